// Host limits a test can put the code under: a folder chain whose host
// path is longer than PATH_MAX, and a process with no descriptor to spare.
#ifndef QUILLON_TESTS_HOST_LIMITS_FIXTURE_H
#define QUILLON_TESTS_HOST_LIMITS_FIXTURE_H

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

// top/NAME/NAME/... through descriptors, until the host path is longer
// than PATH_MAX, with one file at the bottom. The destructor takes it
// away again the same way (path-based removal cannot reach it).
class DeepChain {
public:
    static constexpr size_t kNameLength = 200;

    DeepChain(const std::string& top, const std::string& leafFile) : top_(top), leaf_(leafFile)
    {
        int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        size_t length = top.size();
        while (fd >= 0 && length <= PATH_MAX) {
            mkdirat(fd, name_.c_str(), 0755);
            int next = openat(fd, name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(fd);
            fd = next;
            length += 1 + name_.size();
            ++depth_;
        }
        if (fd >= 0) {
            close(openat(fd, leaf_.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
            close(fd);
        }
    }
    ~DeepChain()
    {
        std::vector<int> fds {open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        for (int i = 0; i < depth_ && fds.back() >= 0; ++i)
            fds.push_back(openat(fds.back(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fds.back() >= 0)
            unlinkat(fds.back(), leaf_.c_str(), 0);
        for (size_t i = fds.size() - 1; i > 0; --i) {
            close(fds[i]);
            unlinkat(fds[i - 1], name_.c_str(), AT_REMOVEDIR);
        }
        close(fds[0]);
    }
    // The OS/2 form of the first `levels` folders below an OS/2 top.
    std::string os2Below(const std::string& os2Top, int levels) const
    {
        std::string path = os2Top;
        for (int i = 0; i < levels; ++i)
            path += name_ + "\\";
        return path;
    }
    int depth() const { return depth_; }

private:
    std::string top_;
    std::string leaf_;
    std::string name_ = std::string(kNameLength, 'd');
    int depth_ = 0;
};

// While it lives, every descriptor number the process may use is taken.
class NoSpareDescriptors {
public:
    NoSpareDescriptors()
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        for (;;) {
            int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                break;
            held_.push_back(fd);
            if (held_.size() > 4096) {
                // A large limit: bring it down to what is open now.
                rlimit lower = saved_;
                lower.rlim_cur = static_cast<rlim_t>(fd + 1);
                setrlimit(RLIMIT_NOFILE, &lower);
            }
        }
    }
    ~NoSpareDescriptors()
    {
        for (int fd : held_)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    rlimit saved_ {};
    std::vector<int> held_;
};

#endif
