// The automation socket: a Unix stream socket owned by this user. One
// thread accepts; each client has a thread of its own, so a request that
// waits (an "idle") holds up only its own client. Lines in, one answer
// line out per request; a client's next request is read only once the
// answer to the last one is on its way, so a client that never reads
// costs one answer, not one per request it sent.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

#include "display/AutomationJson.h"
#include "display/automation_internal.h"

namespace pm::automation {
namespace {

constexpr size_t kMaxLine = 1 << 20;
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kMaxClients = 64;
constexpr int kBacklog = SOMAXCONN;
// accept() failing for want of descriptors or memory stays failing while
// the connection waits: wait a while before trying again.
constexpr int kFirstBackoffMs = 10;
constexpr int kLastBackoffMs = 1000;
// How long the process end waits for a request in progress.
constexpr auto kStopGrace = std::chrono::seconds(2);
constexpr char kTooLong[] = "{\"ok\":false,\"error\":\"request line too long\"}\n";
constexpr char kTooMany[] = "{\"ok\":false,\"error\":\"too many automation clients\"}\n";

bool shortOfResources(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

class Server {
public:
    explicit Server(RequestHandler handler) : handler_(std::move(handler)) {}
    bool start(const std::string& path, std::string& error);
    // False when a request in progress kept a thread from ending.
    bool stop();

private:
    struct ClientThread {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void acceptLoop();
    void acceptOne();
    void reapClients();
    void serveClient(int fd);
    // Answers the complete lines of `in`; false when the client is gone or
    // the server stops.
    bool answerLines(int fd, std::string& in, bool& discarding);
    bool sendAll(int fd, std::string_view text);
    // Waits for `events` on fd or for the stop; false on the stop.
    bool waitFor(int fd, short events);

    RequestHandler handler_;
    std::string path_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    int listenFd_ = -1;
    int stopFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::list<ClientThread> clients_;  // accept thread only
    std::mutex mutex_;
    std::condition_variable finished_cv_;
    size_t serving_ = 0;  // client threads not yet finished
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
    if (chmod(path.c_str(), 0600) != 0 || lstat(path.c_str(), &st) != 0 || listen(fd, kBacklog) != 0) {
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
    serving_ = 0;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

bool Server::stop()
{
    if (!acceptThread_.joinable())
        return true;
    stopping_ = true;
    uint64_t one = 1;
    // Never read: it stays readable for every thread that polls it.
    [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
    // The accept thread only ever waits in poll, which the stop wakes.
    acceptThread_.join();
    bool finished;
    {
        std::unique_lock lock(mutex_);
        finished = finished_cv_.wait_for(lock, kStopGrace, [&] { return serving_ == 0; });
    }
    // A request waiting for a user-interface thread that has gone cannot
    // finish; leave its thread to the process end.
    for (ClientThread& c : clients_) {
        if (finished)
            c.thread.join();
        else
            c.thread.detach();
    }
    clients_.clear();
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

void Server::acceptLoop()
{
    int backoffMs = 0;
    while (!stopping_) {
        // While backing off the listening socket is not watched: it stays
        // readable, and polling it would spin.
        pollfd fds[2] = {{stopFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
        int ready = poll(fds, backoffMs ? 1 : 2, backoffMs ? backoffMs : -1);
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        reapClients();
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (shortOfResources(errno))
                backoffMs = std::min(kLastBackoffMs, backoffMs ? backoffMs * 2 : kFirstBackoffMs);
            continue;
        }
        backoffMs = 0;
        if (clients_.size() >= kMaxClients) {
            [[maybe_unused]] ssize_t sent = send(fd, kTooMany, sizeof kTooMany - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            // Unread requests at the close would reset the connection and
            // could take the refusal with them.
            char unread[4096];
            while (recv(fd, unread, sizeof unread, MSG_DONTWAIT) > 0) {
            }
            ::close(fd);
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            ++serving_;
        }
        ClientThread& c = clients_.emplace_back();
        try {
            c.thread = std::thread([this, fd, &c] {
                serveClient(fd);
                ::close(fd);
                std::lock_guard lock(mutex_);
                c.done = true;
                --serving_;
                finished_cv_.notify_all();
            });
        } catch (const std::system_error&) {
            // Out of threads: like being out of descriptors.
            clients_.pop_back();
            ::close(fd);
            std::lock_guard lock(mutex_);
            --serving_;
            backoffMs = kLastBackoffMs;
        }
    }
}

void Server::reapClients()
{
    for (auto it = clients_.begin(); it != clients_.end();) {
        if (it->done) {
            it->thread.join();
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
}

bool Server::waitFor(int fd, short events)
{
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {stopFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (fds[1].revents || stopping_)
            return false;
        if (fds[0].revents)
            return true;
    }
}

bool Server::sendAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t n = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n >= 0) {
            text.remove_prefix(size_t(n));
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || !waitFor(fd, POLLOUT))
            return false;
    }
    return true;
}

bool Server::answerLines(int fd, std::string& in, bool& discarding)
{
    size_t start = 0;
    bool alive = true;
    while (alive) {
        size_t nl = in.find('\n', start);
        if (nl == std::string::npos)
            break;
        std::string_view line(in.data() + start, nl - start);
        start = nl + 1;
        if (discarding) {
            discarding = false;
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;  // a blank line is no request
        std::string answer = handler_(line, &stopping_);
        answer += '\n';
        alive = sendAll(fd, answer) && !stopping_;
    }
    in.erase(0, start);
    if (alive && in.size() > kMaxLine) {
        if (!discarding)
            alive = sendAll(fd, kTooLong);
        discarding = true;
        in.clear();
    }
    return alive;
}

void Server::serveClient(int fd)
{
    std::string in;
    bool discarding = false;
    char buf[kReadChunk];
    while (waitFor(fd, POLLIN)) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return;
        }
        if (n == 0) {
            // The peer sent its last request without a newline, or nothing.
            if (!in.empty() && !discarding) {
                in += '\n';
                answerLines(fd, in, discarding);
            }
            return;
        }
        in.append(buf, size_t(n));
        if (!answerLines(fd, in, discarding))
            return;
    }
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
        delete server;  // else its detached threads may still use it
}

}  // namespace pm::automation
