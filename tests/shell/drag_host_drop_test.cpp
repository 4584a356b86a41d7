// Files dropped on our windows by the host, by direct calls of the input
// sink and through the automation server's "drop": DM_DRAGOVER first,
// DM_DROP only for a window that answers DOR_DROP, the names in drive
// form.
#include "drag_fixture.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "display/AutomationJson.h"
#include "display/display_driver.h"

using namespace dragtest;
using wintest::Recorder;

namespace {

// Checks how files coming from the host are offered to our windows. pm::input::drop takes a
// window, or a desktop point when the handle is null, and host paths; the Recorder logs which
// windows got drag messages and runs the handlers that welcomes installs. The first tests call it
// directly and compare the log, the names received and the returned acceptance. The last sends
// such requests as JSON lines over the automation socket from a second thread, while this thread
// dispatches messages.
SocketEnvironment* gEnv = static_cast<SocketEnvironment*>(::testing::AddGlobalTestEnvironment(new SocketEnvironment));

class HostDrop : public DragTest {
protected:
    void SetUp() override
    {
        DragTest::SetUp();
        page = topWindow(100, 100, 300, 200, 1);
        // Child coordinates count from the page, so the field covers desktop x 110 to 209 and y
        // 110 to 139. The point (120, 120) hits it, while (150, 150) hits the page only.
        field = makeWindow(page, WS_VISIBLE, 10, 10, 100, 30, 2);
        other = topWindow(500, 100, 100, 100, 3);
        pump();
        Recorder::instance().clear();
    }
    // A window that welcomes the drop and notes what it got.
    void welcomes(HWND hwnd, USHORT dor = DOR_DROP)
    {
        Recorder::instance().on(hwnd, DM_DRAGOVER, [dor](HWND, ULONG, MPARAM mp1, MPARAM) {
            // The list is thrown away; the call reads the items' names while the window is only
            // being asked.
            itemsOf(static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)));
            return answer(dor);
        });
        Recorder::instance().on(hwnd, DM_DROP, [this](HWND, ULONG, MPARAM mp1, MPARAM) {
            auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
            dropped = itemsOf(info);
            dropSource = info->hwndSource;
            return MRESULT(nullptr);
        });
    }
    std::string host(const char* rel) { return gEnv->root + rel; }

    HWND page = NULLHANDLE, field = NULLHANDLE, other = NULLHANDLE;
    std::vector<SeenItem> dropped;
    // Starts as a value that is not NULLHANDLE, so the test can tell that DM_DROP wrote it.
    HWND dropSource = HWND(1);
};

TEST_F(HostDrop, AWelcomingWindowGetsTheFilesInDriveForm)
{
    welcomes(page);
    // Three paths make one drop: one DM_DRAGOVER and one DM_DROP carry all of them, and a
    // directory is passed like a file.
    EXPECT_TRUE(pm::input::drop(page, 0, 0, {host("/Sub/a.txt"), host("/Sub/b c.txt"), host("/Sub/Deeper")}));
    EXPECT_EQ(dragLog({page, field}),
              (std::vector<std::pair<HWND, ULONG>>{{page, DM_DRAGOVER}, {page, DM_DROP}}));
    EXPECT_EQ(dropped, (std::vector<SeenItem>{{"D:\\Sub\\", "a.txt"}, {"D:\\Sub\\", "b c.txt"},
                                              {"D:\\Sub\\", "Deeper"}}));
    EXPECT_EQ(dropSource, NULLHANDLE);  // the host is no window of ours
}

struct AnswerCase {
    const char* name;
    bool fieldAnswers;  // else it answers 0, as windows that know nothing of drags
    USHORT fieldAnswer, pageAnswer;
    bool accepted;
    std::vector<std::pair<int, ULONG>> log;  // 0 page, 1 field
};

TEST_F(HostDrop, TheAnswerToDragOverDecides)
{
    // A window that answers 0 passes the question on to its parent. A real answer settles it, even
    // a refusal: the field's DOR_NEVERDROP is final although the page would say DOR_DROP, and the
    // window that refused then gets DM_DRAGLEAVE.
    const AnswerCase cases[] = {
        {"page welcomes, field knows nothing", false, 0, DOR_DROP, true,
         {{1, DM_DRAGOVER}, {0, DM_DRAGOVER}, {0, DM_DROP}}},
        {"field never takes drops", true, DOR_NEVERDROP, DOR_DROP, false, {{1, DM_DRAGOVER}, {1, DM_DRAGLEAVE}}},
        {"field not with this operation", true, DOR_NODROPOP, DOR_DROP, false,
         {{1, DM_DRAGOVER}, {1, DM_DRAGLEAVE}}},
        {"field welcomes", true, DOR_DROP, DOR_NEVERDROP, true, {{1, DM_DRAGOVER}, {1, DM_DROP}}},
        {"page not now", false, 0, DOR_NODROP, false, {{1, DM_DRAGOVER}, {0, DM_DRAGOVER}, {0, DM_DRAGLEAVE}}},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Handlers of the case before would otherwise answer for a field that is meant to know
        // nothing.
        Recorder::instance().clearHandlers();
        welcomes(page, c.pageAnswer);
        if (c.fieldAnswers)
            welcomes(field, c.fieldAnswer);
        dropped.clear();
        Recorder::instance().clear();
        // At a desktop point inside the field: the window under it.
        EXPECT_EQ(pm::input::drop(NULLHANDLE, 100 + 20, 100 + 20, {host("/Sub/a.txt")}), c.accepted);
        std::vector<std::pair<HWND, ULONG>> want;
        for (auto [who, msg] : c.log)
            want.emplace_back(who ? field : page, msg);
        EXPECT_EQ(dragLog({page, field}), want);
        EXPECT_EQ(dropped.size(), c.accepted ? 1u : 0u);
    }
}

TEST_F(HostDrop, NothingReachesWindowsThatCannotTakeIt)
{
    welcomes(page);
    welcomes(other);
    struct Case {
        const char* name;
        HWND hwnd;
        LONG x, y;
        std::vector<std::string> paths;
    } cases[] = {
        {"no OS/2 path can name it", page, 0, 0, {host("/Sub/back\\slash")}},
        {"over the bare desktop", NULLHANDLE, 1000, 900, {host("/Sub/a.txt")}},
        {"not a window", HWND(0x7777), 0, 0, {host("/Sub/a.txt")}},
    };
    // Not even DM_DRAGOVER may be sent: the name, the place or the handle is ruled out before a
    // window is asked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder::instance().clear();
        EXPECT_FALSE(pm::input::drop(c.hwnd, c.x, c.y, c.paths));
        EXPECT_EQ(dragLog({page, other}), (std::vector<std::pair<HWND, ULONG>>{}));
    }
    // A disabled window (one under a modal dialog too) takes no drop.
    WinEnableWindow(page, FALSE);
    Recorder::instance().clear();
    // Tried by handle and by desktop point, since the two find the window in different ways.
    EXPECT_FALSE(pm::input::drop(page, 0, 0, {host("/Sub/a.txt")}));
    EXPECT_FALSE(pm::input::drop(NULLHANDLE, 150, 150, {host("/Sub/a.txt")}));
    EXPECT_EQ(dragLog({page, field}), (std::vector<std::pair<HWND, ULONG>>{}));
    WinEnableWindow(page, TRUE);
}

TEST_F(HostDrop, DriveNamesAreFoundWhateverTheirPlaceInTheTree)
{
    welcomes(page);
    // Drive D: stands for gEnv->root, and a host path outside it is named from C:, as /etc is. A
    // slash at the end of a path does not change the item's name.
    struct Case {
        std::string path;
        SeenItem seen;
    } cases[] = {
        {host(""), {"D:", "\\"}},  // a root: both names non-empty, still joined to "D:\\"
        {host("/Sub"), {"D:\\", "Sub"}},
        {host("/Sub/Deeper/"), {"D:\\SUB\\", "Deeper"}},
        {"/etc", {"C:\\", "etc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        dropped.clear();
        EXPECT_TRUE(pm::input::drop(page, 0, 0, {c.path}));
        ASSERT_EQ(dropped.size(), 1u);
        EXPECT_EQ(dropped[0].source, c.seen.source);
        // The container's case is the drive table's business; compare
        // without it.
        EXPECT_STRCASEEQ(dropped[0].container.c_str(), c.seen.container.c_str());
    }
}

// The automation server's "drop", from a client thread while this one,
// the user-interface thread, runs its queue.
class Client {
public:
    // A failed connection is only noted: the client thread then leaves the answers empty, and the
    // test thread reports it.
    Client()
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, gEnv->socketPath.c_str(), sizeof addr.sun_path - 1);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Client() { close(fd_); }
    bool connected() const { return connected_; }
    // Sends one line and blocks until one whole line has come back. A failed send or a closed
    // socket gives an empty value, which flag reads as false.
    pm::json::Value request(const std::string& line)
    {
        std::string text = line + "\n";
        if (send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size()))
            return {};
        for (;;) {
            size_t nl = buffered_.find('\n');
            if (nl != std::string::npos) {
                pm::json::Value v;
                std::string error;
                pm::json::parse(buffered_.substr(0, nl), v, error);
                // Bytes after the newline stay for the next request.
                buffered_.erase(0, nl + 1);
                return v;
            }
            char buf[4096];
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                return {};
            buffered_.append(buf, size_t(n));
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string buffered_;
};

bool flag(const pm::json::Value& v, const char* key)
{
    const pm::json::Value* f = v.find(key);
    return f && f->isBool() && f->asBool();
}

TEST_F(HostDrop, TheAutomationServerDropsLikeAFileManager)
{
    welcomes(page);
    // The page asks the user something on the drop: a modal loop that
    // ends when the client, told of the drop, goes on (or after a while).
    bool clientWentOn = false;
    Recorder::instance().on(page, DM_DROP, [&](HWND h, ULONG, MPARAM mp1, MPARAM) {
        dropped = itemsOf(static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)));
        // Bounds the loop: if the server answered only after this handler returned, the client
        // could never post WM_USER, and the timer would end the wait with clientWentOn false.
        WinStartTimer(hab, h, 1, 10000);
        QMSG m;
        while (WinGetMsg(hab, &m, NULLHANDLE, 0, 0)) {
            if (m.hwnd == h && (m.msg == WM_USER || m.msg == WM_TIMER)) {
                clientWentOn = m.msg == WM_USER;
                break;
            }
            WinDispatchMsg(hab, &m);
        }
        WinStopTimer(hab, h, 1);
        return MRESULT(nullptr);
    });
    std::vector<pm::json::Value> answers;
    std::string hwnd = std::to_string(static_cast<unsigned long long>(page));
    std::string file = host("/Sub/a.txt");
    std::thread client([&] {
        Client c;
        if (c.connected()) {
            answers.push_back(c.request(R"({"op":"drop","hwnd":)" + hwnd + R"(,"paths":[")" + file + R"("]})"));
            WinPostMsg(page, WM_USER, nullptr, nullptr);
            // (550, 150) lies in other, which spans 500 to 600 across and 100 to 200 up.
            answers.push_back(c.request(R"({"op":"drop","x":550,"y":150,"paths":[")" + file + R"("]})"));
            answers.push_back(c.request(R"({"op":"drop","hwnd":)" + hwnd + R"(,"paths":["relative/path"]})"));
            answers.push_back(c.request(R"({"op":"drop","hwnd":)" + hwnd + R"(,"paths":[]})"));
        }
        WinPostQueueMsg(hmq, WM_QUIT, nullptr, nullptr);
    });
    QMSG m;
    while (WinGetMsg(hab, &m, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &m);
    client.join();
    ASSERT_EQ(answers.size(), 4u) << "no automation server";
    EXPECT_TRUE(flag(answers[0], "ok"));
    EXPECT_TRUE(flag(answers[0], "accepted"));
    EXPECT_TRUE(clientWentOn);
    // ok says the request was valid, accepted whether a window took the files; the relative path
    // and the empty list below already fail the first.
    EXPECT_TRUE(flag(answers[1], "ok"));
    EXPECT_FALSE(flag(answers[1], "accepted"));  // `other` knows nothing of drops
    EXPECT_FALSE(flag(answers[2], "ok"));
    EXPECT_FALSE(flag(answers[3], "ok"));
    // Still the first drop's item, since the three later requests brought no DM_DROP to the page.
    EXPECT_EQ(dropped, (std::vector<SeenItem>{{"D:\\Sub\\", "a.txt"}}));
}

}  // namespace
