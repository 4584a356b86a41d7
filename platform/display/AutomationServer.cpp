// The automation socket: a Unix stream socket owned by this user, served
// by a thread of its own. Lines in, one answer line out per request.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "display/AutomationJson.h"
#include "display/automation_internal.h"

namespace pm::automation {
namespace {

constexpr size_t kMaxLine = 1 << 20;
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kMaxUnsent = 4 << 20;
// How long the process end waits for a request in progress.
constexpr auto kStopGrace = std::chrono::seconds(2);

struct Client {
    int fd = -1;
    std::string in;
    std::string out;
    bool discarding = false;  // inside an over-long line
    bool closing = false;     // the peer has gone; send what is left
};

class Server {
public:
    explicit Server(RequestHandler handler) : handler_(std::move(handler)) {}
    bool start(const std::string& path, std::string& error);
    // False when a request in progress kept the thread from ending.
    bool stop();

private:
    void run();
    void serve(Client& c);
    bool readFrom(Client& c);
    bool writeTo(Client& c);

    RequestHandler handler_;
    std::string path_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    int listenFd_ = -1;
    int stopFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable finished_cv_;
    bool finished_ = false;
    std::vector<Client> clients_;
};

std::string errnoText(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

bool Server::start(const std::string& path, std::string& error)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path || path.find('\0') != std::string::npos) {
        error = "socket path is empty or longer than " + std::to_string(sizeof addr.sun_path - 1) + " bytes";
        return false;
    }
    std::memcpy(addr.sun_path, path.data(), path.size());

    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = path + " exists and is not a socket";
            return false;
        }
        // A socket nobody listens on is left from an earlier run.
        int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool live = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (probe >= 0)
            ::close(probe);
        if (live) {
            error = "another program is listening on " + path;
            return false;
        }
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            error = errnoText("cannot remove the stale socket", path);
            return false;
        }
    }

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = errnoText("cannot make a socket for", path);
        return false;
    }
    // Nobody can connect before listen(), so the mode is right before the
    // first peer can come.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error = errnoText("cannot bind", path);
        ::close(fd);
        return false;
    }
    if (chmod(path.c_str(), 0600) != 0 || lstat(path.c_str(), &st) != 0 || listen(fd, 8) != 0) {
        error = errnoText("cannot listen on", path);
        ::close(fd);
        unlink(path.c_str());
        return false;
    }
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0) {
        error = errnoText("cannot serve", path);
        ::close(fd);
        unlink(path.c_str());
        return false;
    }
    listenFd_ = fd;
    path_ = path;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    stopping_ = false;
    finished_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

bool Server::stop()
{
    if (!thread_.joinable())
        return true;
    stopping_ = true;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
    bool finished;
    {
        std::unique_lock lock(mutex_);
        finished = finished_cv_.wait_for(lock, kStopGrace, [&] { return finished_; });
    }
    // A request waiting for a user-interface thread that has gone cannot
    // finish; leave its thread to the process end.
    if (finished)
        thread_.join();
    else
        thread_.detach();
    // Remove the socket only if it is still ours.
    struct stat st;
    if (lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
        unlink(path_.c_str());
    if (finished) {
        ::close(listenFd_);
        ::close(stopFd_);
    }
    listenFd_ = stopFd_ = -1;
    return finished;
}

void Server::run()
{
    std::vector<pollfd> fds;
    while (!stopping_) {
        fds.clear();
        fds.push_back({listenFd_, POLLIN, 0});
        fds.push_back({stopFd_, POLLIN, 0});
        for (Client& c : clients_)
        {
            // A client that does not read its answers is not read either.
            bool reading = !c.closing && c.out.size() < kMaxUnsent;
            fds.push_back({c.fd, short((reading ? POLLIN : 0) | (c.out.empty() ? 0 : POLLOUT)), 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents)
            break;
        for (size_t i = 0; i < clients_.size(); ++i) {
            Client& c = clients_[i];
            short ev = fds[i + 2].revents;
            bool alive = true;
            if (ev & (POLLIN | POLLHUP | POLLERR))
                alive = readFrom(c);
            if (alive && !c.out.empty())
                alive = writeTo(c);
            if (!alive || (c.closing && c.out.empty())) {
                ::close(c.fd);
                c.fd = -1;
            }
        }
        std::erase_if(clients_, [](const Client& c) { return c.fd < 0; });
        if (fds[0].revents & POLLIN) {
            int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0)
                clients_.push_back(Client{fd});
        }
    }
    for (Client& c : clients_)
        ::close(c.fd);
    clients_.clear();
    std::lock_guard lock(mutex_);
    finished_ = true;
    finished_cv_.notify_all();
}

// Reads what has come and answers every complete line. False when the
// connection is broken.
bool Server::readFrom(Client& c)
{
    char buf[kReadChunk];
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n < 0)
        return errno == EAGAIN || errno == EINTR;
    if (n == 0) {
        // The peer sent its last request without a newline, or nothing.
        if (!c.in.empty() && !c.discarding) {
            c.in += '\n';
            serve(c);
        }
        c.closing = true;
        return true;
    }
    c.in.append(buf, size_t(n));
    serve(c);
    return true;
}

void Server::serve(Client& c)
{
    size_t start = 0;
    for (;;) {
        size_t nl = c.in.find('\n', start);
        if (nl == std::string::npos)
            break;
        std::string_view line(c.in.data() + start, nl - start);
        start = nl + 1;
        if (c.discarding) {
            c.discarding = false;
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;  // a blank line is no request
        c.out += handler_(line, &stopping_);
        c.out += '\n';
        if (stopping_)
            break;
    }
    c.in.erase(0, start);
    if (c.in.size() > kMaxLine) {
        if (!c.discarding) {
            c.out += "{\"ok\":false,\"error\":\"request line too long\"}\n";
        }
        c.discarding = true;
        c.in.clear();
    }
}

bool Server::writeTo(Client& c)
{
    while (!c.out.empty()) {
        ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;
        c.out.erase(0, size_t(n));
    }
    return true;
}

std::mutex gServerMutex;
Server* gServer = nullptr;

void stopAtExit()
{
    stop();
}

}  // namespace

bool startServer(const std::string& path, RequestHandler handler, std::string& error)
{
    std::lock_guard lock(gServerMutex);
    if (gServer) {
        error = "the automation server is already running";
        return false;
    }
    auto* server = new Server(std::move(handler));
    if (!server->start(path, error)) {
        delete server;
        return false;
    }
    gServer = server;
    static bool atExitSet = false;
    if (!atExitSet) {
        atExitSet = true;
        std::atexit(stopAtExit);
    }
    return true;
}

void stop()
{
    Server* server;
    {
        std::lock_guard lock(gServerMutex);
        server = gServer;
        gServer = nullptr;
    }
    if (!server)
        return;
    if (server->stop())
        delete server;  // else its detached thread may still use it
}

}  // namespace pm::automation
