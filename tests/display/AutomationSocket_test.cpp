// The automation socket on its own: framing, paths and permissions, with
// a request handler that echoes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "../dos/host_limits_fixture.h"

#include "display/AutomationJson.h"
#include "display/automation_internal.h"

namespace {

// Wraps the parsed request in an answer, or reports the parse error. It adds no newline, so the
// line ends that readLine() waits for come from the server.
std::string echo(std::string_view line, const std::atomic<bool>*)
{
    pm::json::Value request;
    std::string error;
    pm::json::Value answer = pm::json::Value::object();
    if (!pm::json::parse(line, request, error)) {
        answer.set("ok", false);
        answer.set("error", "bad JSON: " + error);
    } else {
        answer.set("ok", true);
        answer.set("echo", request);
    }
    return answer.dump();
}

class AutomationSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, since mkdtemp() fills in the X characters in place.
        char tmpl[] = "/tmp/quillon-socket-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/pm.sock";
    }
    void TearDown() override
    {
        // The order matters: the server lets go of the path first, and rmdir() removes only an
        // empty directory. stop() also runs after tests in which no server started or it was
        // stopped already.
        pm::automation::stop();
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }

    bool start(std::string* error = nullptr, pm::automation::RequestHandler handler = echo)
    {
        std::string e;
        bool ok = pm::automation::startServer(path_, std::move(handler), e);
        if (error)
            *error = e;
        return ok;
    }

    // Returns a connected descriptor that the caller must close, or -1 when nobody accepts
    // connections at the path.
    int connectClient()
    {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // Copies at most one byte less than the array holds, so the zero from addr{} still ends
        // the string.
        std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    static void send(int fd, std::string_view text)
    {
        // MSG_NOSIGNAL turns a closed peer into a failed assertion instead of a SIGPIPE that would
        // kill the whole test run. A failure here leaves only this helper, not the calling test.
        ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
    }

    // One answer line, without its newline; empty at end of stream.
    static std::string readLine(int fd, std::string& buffered)
    {
        for (;;) {
            // One recv() may bring several answers or part of one. What follows the newline stays
            // in buffered, so each connection needs its own string, passed in again on every call.
            size_t nl = buffered.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffered.substr(0, nl);
                buffered.erase(0, nl + 1);
                return line;
            }
            char buf[4096];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            // A receive error looks the same to the caller as the end of the stream.
            if (n <= 0)
                return {};
            buffered.append(buf, size_t(n));
        }
    }

    std::string dir_;
    std::string path_;
};

TEST_F(AutomationSocket, AnswersEveryRequestLineInOrder)
{
    ASSERT_TRUE(start());
    int fd = connectClient();
    ASSERT_GE(fd, 0);
    std::string buffered;
    // Several requests in one write, one split over two writes, a CRLF
    // line, blank lines in between, and junk.
    send(fd, "{\"n\":1}\n\n  \n{\"n\":2}\r\n{\"n\":");
    // Completes the request begun at the end of the previous write, giving {"n":3}. Blank lines
    // get no answer, so four answers follow in all.
    send(fd, "3}\nnot json\n");
    EXPECT_EQ(readLine(fd, buffered), R"({"ok":true,"echo":{"n":1}})");
    EXPECT_EQ(readLine(fd, buffered), R"({"ok":true,"echo":{"n":2}})");
    EXPECT_EQ(readLine(fd, buffered), R"({"ok":true,"echo":{"n":3}})");
    std::string junk = readLine(fd, buffered);
    EXPECT_EQ(junk.rfind(R"({"ok":false,"error":"bad JSON: )", 0), 0u) << junk;
    // The last request may end the stream without a newline.
    send(fd, "{\"n\":4}");
    // Closes only the sending half, so the server sees the end of input while its answer can still
    // be read.
    shutdown(fd, SHUT_WR);
    EXPECT_EQ(readLine(fd, buffered), R"({"ok":true,"echo":{"n":4}})");
    EXPECT_EQ(readLine(fd, buffered), "");
    close(fd);
}

TEST_F(AutomationSocket, RefusesAnOverlongLineOnceAndGoesOn)
{
    ASSERT_TRUE(start());
    int fd = connectClient();
    ASSERT_GE(fd, 0);
    std::string buffered;
    // 3 MiB without a newline, more than the server takes as one line.
    std::string huge(3 << 20, 'x');
    // Written while the answers are read, so neither side blocks.
    size_t sent = 0;
    std::string answers;
    while (sent < huge.size()) {
        ssize_t n = ::send(fd, huge.data() + sent, huge.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += size_t(n);
        pollfd p{fd, POLLIN, 0};
        // After progress the poll only peeks; when the socket buffer is full it waits up to 10 ms
        // before sending again. An answer that arrives early goes into buffered for readLine() to
        // find.
        if (poll(&p, 1, n > 0 ? 0 : 10) > 0) {
            char buf[256];
            ssize_t got = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (got > 0)
                buffered.append(buf, size_t(got));
        }
    }
    // The newline ends the overlong line. The server must drop everything up to it and then treat
    // what follows as a new request.
    send(fd, "\n{\"n\":5}\n");
    EXPECT_EQ(readLine(fd, buffered), R"({"ok":false,"error":"request line too long"})");
    EXPECT_EQ(readLine(fd, buffered), R"({"ok":true,"echo":{"n":5}})");
    close(fd);
}

TEST_F(AutomationSocket, ServesSeveralClientsAtOnce)
{
    ASSERT_TRUE(start());
    int a = connectClient();
    int b = connectClient();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    std::string bufA, bufB;
    send(a, "{\"from\":\"a\"}\n");
    send(b, "{\"from\":\"b\"}\n");
    // b is read first although a wrote first and is still connected, so a server that finished one
    // client before taking the next would hang here.
    EXPECT_EQ(readLine(b, bufB), R"({"ok":true,"echo":{"from":"b"}})");
    EXPECT_EQ(readLine(a, bufA), R"({"ok":true,"echo":{"from":"a"}})");
    close(a);
    // The server survives a client that vanishes with answers unread.
    send(b, "{\"x\":1}\n");
    EXPECT_EQ(readLine(b, bufB), R"({"ok":true,"echo":{"x":1}})");
    close(b);
}

// A handler whose "hold" requests wait until released, and which counts
// the requests it was given.
struct HoldingHandler {
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    int holding = 0;
    bool released = false;

    std::string operator()(std::string_view line, const std::atomic<bool>* stopping)
    {
        std::unique_lock lock(mutex);
        ++calls;
        changed.notify_all();
        if (line.find("hold") != std::string_view::npos) {
            ++holding;
            changed.notify_all();
            changed.wait(lock, [&] { return released || stopping->load(); });
            return "{\"ok\":true}";
        }
        if (line.find("big") != std::string_view::npos)
            return "{\"ok\":true,\"big\":\"" + std::string(1 << 20, 'b') + "\"}";
        return "{\"ok\":true,\"calls\":" + std::to_string(calls) + "}";
    }
    void waitFor(const std::function<bool()>& condition)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, condition);
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// An answer line within a generous deadline; empty when none came.
std::string answerWithin(int fd, std::string& buffered, int deadlineMs)
{
    pollfd p {fd, POLLIN, 0};
    if (buffered.find('\n') == std::string::npos && poll(&p, 1, deadlineMs) <= 0)
        return {};
    std::string line;
    for (;;) {
        size_t nl = buffered.find('\n');
        if (nl != std::string::npos) {
            line = buffered.substr(0, nl);
            buffered.erase(0, nl + 1);
            return line;
        }
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return {};
        buffered.append(buf, size_t(n));
    }
}

TEST_F(AutomationSocket, ARequestThatWaitsHoldsUpOnlyItsOwnClient)
{
    HoldingHandler handler;
    ASSERT_TRUE(start(nullptr, [&](std::string_view line, const std::atomic<bool>* stopping) {
        return handler(line, stopping);
    }));
    int waiting = connectClient();
    int other = connectClient();
    ASSERT_GE(waiting, 0);
    ASSERT_GE(other, 0);
    send(waiting, "{\"op\":\"hold\"}\n");
    handler.waitFor([&] { return handler.holding == 1; });
    std::string bufWaiting, bufOther;
    send(other, "{\"op\":\"calls\"}\n");
    EXPECT_EQ(answerWithin(other, bufOther, 30000), R"({"ok":true,"calls":2})");
    handler.release();
    EXPECT_EQ(readLine(waiting, bufWaiting), R"({"ok":true})");
    close(waiting);
    close(other);
}

TEST_F(AutomationSocket, AClientThatDoesNotReadIsNotAnsweredAhead)
{
    HoldingHandler handler;
    ASSERT_TRUE(start(nullptr, [&](std::string_view line, const std::atomic<bool>* stopping) {
        return handler(line, stopping);
    }));
    int silent = connectClient();
    int other = connectClient();
    ASSERT_GE(silent, 0);
    ASSERT_GE(other, 0);
    std::string requests;
    for (int i = 0; i < 50; ++i)
        requests += "{\"op\":\"big\"}\n";
    send(silent, requests);
    handler.waitFor([&] { return handler.calls >= 1; });
    // Each unread answer is a megabyte: only the one being sent is made.
    std::string buffered;
    send(other, "{\"op\":\"calls\"}\n");
    std::string answer = readLine(other, buffered);
    EXPECT_TRUE(answer == R"({"ok":true,"calls":2})" || answer == R"({"ok":true,"calls":3})") << answer;
    close(silent);
    close(other);
}

TEST_F(AutomationSocket, ClientsBeyondTheCapAreTurnedAwayAndTheRestServed)
{
    ASSERT_TRUE(start());
    std::vector<int> clients;
    std::string buffered;
    for (;;) {
        int fd = connectClient();
        ASSERT_GE(fd, 0);
        clients.push_back(fd);
        // A client turned away may be gone before its request is sent.
        ::send(fd, "{\"n\":1}\n", 8, MSG_NOSIGNAL);
        std::string answer = readLine(fd, buffered);
        ASSERT_TRUE(buffered.empty());
        if (answer != R"({"ok":true,"echo":{"n":1}})") {
            EXPECT_EQ(answer, R"({"ok":false,"error":"too many automation clients"})");
            EXPECT_EQ(readLine(fd, buffered), "");
            break;
        }
        ASSERT_LT(clients.size(), 1000u) << "no cap";
    }
    EXPECT_GT(clients.size(), 8u);
    close(clients.back());
    clients.pop_back();
    // Those let in are still served, and a place that comes free is taken.
    send(clients.front(), "{\"n\":2}\n");
    EXPECT_EQ(readLine(clients.front(), buffered), R"({"ok":true,"echo":{"n":2}})");
    close(clients.front());
    clients.erase(clients.begin());
    std::string answer;
    for (int attempt = 0; attempt < 1000 && answer != R"({"ok":true,"echo":{"n":3}})"; ++attempt) {
        // The server may not have seen the close yet: try again.
        int fd = connectClient();
        ASSERT_GE(fd, 0);
        ::send(fd, "{\"n\":3}\n", 8, MSG_NOSIGNAL);
        std::string mine;
        answer = readLine(fd, mine);
        close(fd);
    }
    EXPECT_EQ(answer, R"({"ok":true,"echo":{"n":3}})");
    for (int fd : clients)
        close(fd);
}

TEST_F(AutomationSocket, AConnectionMadeWhileOutOfDescriptorsIsServedOnceOneIsFree)
{
    ASSERT_TRUE(start());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    {
        NoSpareDescriptors exhausted;
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        send(fd, "{\"n\":1}\n");
    }
    std::string buffered;
    EXPECT_EQ(readLine(fd, buffered), R"({"ok":true,"echo":{"n":1}})");
    close(fd);
}

TEST_F(AutomationSocket, SocketIsForItsOwnerAndGoesAwayAtStop)
{
    ASSERT_TRUE(start());
    struct stat st;
    ASSERT_EQ(lstat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Read and write for the owner alone; on Linux, connecting needs write permission on the
    // socket file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string error;
    EXPECT_FALSE(pm::automation::startServer(path_, echo, error)) << "one server a process";
    pm::automation::stop();
    EXPECT_NE(lstat(path_.c_str(), &st), 0);
}

TEST_F(AutomationSocket, RefusesAPathThatIsNoSocketAndLeavesItAlone)
{
    {
        std::ofstream(path_) << "keep me";
    }
    std::string error;
    EXPECT_FALSE(start(&error));
    EXPECT_NE(error.find("is not a socket"), std::string::npos) << error;
    std::ifstream in(path_);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
    unlink(path_.c_str());

    // A directory at the path must be refused just like the plain file above.
    ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
    EXPECT_FALSE(start(&error));
    rmdir(path_.c_str());

    // 205 characters, while sun_path holds 108 bytes on Linux.
    std::string tooLong = "/tmp/" + std::string(200, 'p');
    EXPECT_FALSE(pm::automation::startServer(tooLong, echo, error));
    EXPECT_NE(error.find("longer than"), std::string::npos) << error;
}

TEST_F(AutomationSocket, ReplacesAStaleSocketButNotALiveOne)
{
    // A socket left bound by a program that has gone.
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closing a bound socket leaves its file behind. Nothing listens on it any more, so a
    // connection attempt is refused, which marks it as stale.
    close(stale);
    ASSERT_TRUE(start());
    int fd = connectClient();
    ASSERT_GE(fd, 0);
    std::string buffered;
    send(fd, "{}\n");
    EXPECT_EQ(readLine(fd, buffered), R"({"ok":true,"echo":{}})");
    close(fd);
    pm::automation::stop();

    // A socket someone listens on stays theirs.
    int live = socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding to the same address works only because stop() removed the file; otherwise it would
    // fail with the address in use.
    ASSERT_EQ(bind(live, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(live, 1), 0);
    std::string error;
    EXPECT_FALSE(start(&error));
    EXPECT_NE(error.find("another program"), std::string::npos) << error;
    struct stat st;
    // The refused start must not have removed the other listener's file.
    EXPECT_EQ(lstat(path_.c_str(), &st), 0);
    close(live);
}

}  // namespace
