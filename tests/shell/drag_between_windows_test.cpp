// Drags between our own windows with DrgDragFiles: the window under the
// pointer is asked, the release over a welcoming window drops, the
// source hears how each file ended; Esc, refusals and the bare desktop
// cancel. Driven by the input sink and by the automation server.
#include "drag_fixture.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "display/AutomationJson.h"
#include "display/display_driver.h"

using namespace dragtest;
using wintest::Recorder;

namespace {

SocketEnvironment* gEnv = static_cast<SocketEnvironment*>(::testing::AddGlobalTestEnvironment(new SocketEnvironment));

struct Completion {
    std::string file;
    USHORT flags;
};

// Source A on the left, target B on the right with a child C that knows
// nothing of drags.
class BetweenWindows : public DragTest {
protected:
    void SetUp() override
    {
        DragTest::SetUp();
        a = topWindow(100, 100, 200, 200, 1);
        b = topWindow(400, 100, 200, 200, 2);
        c = makeWindow(b, WS_VISIBLE, 0, 0, 100, 100, 3);
        pump();
        Recorder::instance().on(a, WM_BUTTON2DOWN, [this](HWND, ULONG, MPARAM, MPARAM) {
            pressed = true;
            return MRFROMSHORT(TRUE);
        });
        // The drag starts on the first move with button 2 down, as the
        // container's CN_INITDRAG does.
        Recorder::instance().on(a, WM_MOUSEMOVE, [this](HWND hwnd, ULONG, MPARAM, MPARAM) {
            if (!pressed || started)
                return MRFROMSHORT(TRUE);
            started = true;
            if (escFirst)
                WinPostMsg(hwnd, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_ESC));
            if (quitFirst)
                WinPostQueueMsg(hmq, WM_QUIT, nullptr, nullptr);
            HPOINTER before = WinQueryPointer(HWND_DESKTOP);
            std::vector<PSZ> list;
            for (std::string& f : files)
                list.push_back(f.data());
            result = DrgDragFiles(hwnd, list.data(), nullptr, nullptr, ULONG(list.size()),
                                  WinQuerySysPointer(HWND_DESKTOP, SPTR_FILE, FALSE), VK_ENDDRAG, FALSE, 0);
            pointerRestored = WinQueryPointer(HWND_DESKTOP) == before;
            QMSG quit;
            quitLeftWaiting = WinPeekMsg(hab, &quit, NULLHANDLE, WM_QUIT, WM_QUIT, PM_REMOVE);
            return MRFROMSHORT(TRUE);
        });
        Recorder::instance().on(a, DM_DRAGFILECOMPLETE, [this](HWND, ULONG, MPARAM mp1, MPARAM mp2) {
            completions.push_back({nameOf(HSTR(mp1)), SHORT1FROMMP(mp2)});
            return MRESULT(nullptr);
        });
        Recorder::instance().on(b, DM_DRAGOVER, [this](HWND, ULONG, MPARAM mp1, MPARAM) {
            itemsOf(static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)));
            return answer(bAnswer);
        });
        Recorder::instance().on(b, DM_DROP, [this](HWND, ULONG, MPARAM mp1, MPARAM) {
            auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
            dropped = itemsOf(info);
            dropOperation = info->usOperation;
            dropSource = info->hwndSource;
            captureAtDrop = WinQueryCapture(HWND_DESKTOP);
            pointerAtDrop = WinQueryPointer(HWND_DESKTOP);
            return MRESULT(nullptr);
        });
        Recorder::instance().clear();
    }

    // Button 2 down on A, a move there, then the path given, then the
    // release at its last point (none without a path).
    void drag(std::vector<POINTL> path, unsigned releaseMods = 0)
    {
        // All of it is queued before A runs: A has the mouse from the
        // press on, as it would have had it when the press came.
        WinSetCapture(HWND_DESKTOP, a);
        pm::input::mouse(150, 150, 2, pm::MouseAction::Down, 0);
        pm::input::mouse(160, 160, 0, pm::MouseAction::Move, 0);
        WinPostMsg(a, WM_NULL, nullptr, nullptr);  // keeps queued moves apart
        for (POINTL p : path) {
            pm::input::mouse(p.x, p.y, 0, pm::MouseAction::Move, 0);
            WinPostMsg(a, WM_NULL, nullptr, nullptr);
        }
        if (!path.empty())
            pm::input::mouse(path.back().x, path.back().y, 2, pm::MouseAction::Up, releaseMods);
        pump();
    }

    HWND a = NULLHANDLE, b = NULLHANDLE, c = NULLHANDLE;
    bool pressed = false, started = false, escFirst = false, quitFirst = false;
    bool pointerRestored = false, quitLeftWaiting = false;
    HPOINTER pointerAtDrop = NULLHANDLE;
    std::vector<std::string> files{"D:\\Sub\\a.txt"};
    USHORT bAnswer = DOR_DROP;
    BOOL result = 2;
    std::vector<Completion> completions;
    std::vector<SeenItem> dropped;
    USHORT dropOperation = 0;
    HWND dropSource = NULLHANDLE, captureAtDrop = HWND(1);
};

TEST_F(BetweenWindows, AReleaseOverAWelcomingWindowDrops)
{
    files = {"D:\\Sub\\a.txt", "D:\\Sub\\b c.txt"};
    drag({{450, 150}, {500, 250}}, pm::ModCtrl);
    EXPECT_EQ(result, BOOL(TRUE));
    // C passes the question on to B; then B itself; the release with
    // Ctrl asks B again for the copy.
    EXPECT_EQ(dragLog({a, b, c}), (std::vector<std::pair<HWND, ULONG>>{{c, DM_DRAGOVER},
                                                                        {b, DM_DRAGOVER},
                                                                        {b, DM_DRAGOVER},
                                                                        {b, DM_DRAGOVER},
                                                                        {b, DM_DROP},
                                                                        {a, DM_DRAGFILECOMPLETE},
                                                                        {a, DM_DRAGFILECOMPLETE}}));
    EXPECT_EQ(dropped, (std::vector<SeenItem>{{"D:\\Sub\\", "a.txt"}, {"D:\\Sub\\", "b c.txt"}}));
    EXPECT_EQ(dropOperation, DO_COPY);  // Ctrl held at the release
    EXPECT_EQ(dropSource, a);
    EXPECT_EQ(captureAtDrop, NULLHANDLE);  // the target may open a dialog
    EXPECT_EQ(pointerAtDrop, WinQuerySysPointer(HWND_DESKTOP, SPTR_FILE, FALSE));
    EXPECT_TRUE(pointerRestored);
    // The target only took the names: nothing moved.
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_EQ(completions[0].file, "D:\\Sub\\a.txt");
    EXPECT_EQ(completions[1].file, "D:\\Sub\\b c.txt");
    for (const Completion& done : completions)
        EXPECT_EQ(done.flags, DF_SOURCE | DF_SUCCESSFUL);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
}

struct CancelCase {
    const char* name;
    USHORT bAnswer;
    bool escFirst;
    bool quitFirst;
    std::vector<POINTL> path;
    std::vector<std::pair<int, ULONG>> log;  // 0 a, 1 b, 2 c
};

TEST_F(BetweenWindows, DragsThatEndWithoutADrop)
{
    const CancelCase cases[] = {
        // Over C then B's own part: B, once it said never, is not asked
        // again while the pointer stays over it.
        {"target never takes drops", DOR_NEVERDROP, false, false, {{450, 150}, {500, 250}},
         {{2, DM_DRAGOVER}, {1, DM_DRAGOVER}, {1, DM_DRAGLEAVE}}},
        {"target not now", DOR_NODROP, false, false, {{500, 250}}, {{1, DM_DRAGOVER}, {1, DM_DRAGLEAVE}}},
        {"released over the bare desktop", DOR_DROP, false, false, {{500, 250}, {900, 900}},
         {{1, DM_DRAGOVER}, {1, DM_DRAGLEAVE}}},
        // The source's own Esc, posted as it starts the drag, ends it
        // before the pointer moves on.
        // A quit ends the drag and stays for the loops around it.
        {"quit waiting when the drag starts", DOR_DROP, false, true, {}, {}},
        {"Esc waiting when the drag starts", DOR_DROP, true, false, {}, {}},
    };
    for (const CancelCase& k : cases) {
        SCOPED_TRACE(k.name);
        pressed = started = false;
        result = 2;
        completions.clear();
        dropped.clear();
        bAnswer = k.bAnswer;
        escFirst = k.escFirst;
        quitFirst = k.quitFirst;
        quitLeftWaiting = pointerRestored = false;
        Recorder::instance().clear();
        drag(k.path);
        EXPECT_EQ(result, BOOL(FALSE));
        EXPECT_EQ(quitLeftWaiting, k.quitFirst);
        EXPECT_TRUE(pointerRestored);
        std::vector<std::pair<HWND, ULONG>> want;
        for (auto [who, msg] : k.log)
            want.emplace_back(who == 0 ? a : who == 1 ? b : c, msg);
        EXPECT_EQ(dragLog({a, b, c}), want);
        EXPECT_TRUE(completions.empty());
        EXPECT_TRUE(dropped.empty());
        EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    }
}

TEST_F(BetweenWindows, ADisabledWindowIsNotAsked)
{
    WinEnableWindow(b, FALSE);  // as under a modal dialog of its own
    drag({{500, 250}, {510, 240}});
    WinEnableWindow(b, TRUE);
    EXPECT_EQ(result, BOOL(FALSE));
    EXPECT_EQ(dragLog({a, b, c}), (std::vector<std::pair<HWND, ULONG>>{}));
}

// DrgDrag with the source's own items: it ends on the release of the
// button it names and answers the window that took the drop.
TEST_F(BetweenWindows, DrgDragEndsOnItsButtonAndNamesTheTarget)
{
    HWND target = HWND(1);
    Recorder::instance().on(a, WM_MOUSEMOVE, [&](HWND hwnd, ULONG, MPARAM, MPARAM) {
        if (!pressed || started)
            return MRFROMSHORT(TRUE);
        started = true;
        PDRAGINFO info = DrgAllocDraginfo(1);
        DRAGITEM item{};
        item.hwndItem = hwnd;
        item.hstrType = DrgAddStrHandle(DRT_TEXT);
        item.hstrSourceName = DrgAddStrHandle("note");
        item.hstrContainerName = DrgAddStrHandle("D:\\Sub\\");
        DrgSetDragitem(info, &item, sizeof item, 0);
        DRAGIMAGE image{};
        image.cb = sizeof image;
        image.fl = DRG_ICON;
        image.hImage = WinQuerySysPointer(HWND_DESKTOP, SPTR_FOLDER, FALSE);
        target = DrgDrag(hwnd, info, &image, 1, VK_BUTTON1, nullptr);
        DrgDeleteDraginfoStrHandles(info);
        DrgFreeDraginfo(info);
        return MRFROMSHORT(TRUE);
    });
    WinSetCapture(HWND_DESKTOP, a);
    pm::input::mouse(150, 150, 2, pm::MouseAction::Down, 0);
    pm::input::mouse(160, 160, 0, pm::MouseAction::Move, 0);
    WinPostMsg(a, WM_NULL, nullptr, nullptr);
    pm::input::mouse(500, 250, 0, pm::MouseAction::Move, 0);
    pm::input::mouse(500, 250, 2, pm::MouseAction::Up, 0);  // not the drag's button
    WinPostMsg(a, WM_NULL, nullptr, nullptr);
    pm::input::mouse(510, 240, 0, pm::MouseAction::Move, 0);
    pm::input::mouse(510, 240, 1, pm::MouseAction::Up, 0);
    pump();
    EXPECT_EQ(target, b);
    EXPECT_EQ(dropped, (std::vector<SeenItem>{{"D:\\Sub\\", "note"}}));
    EXPECT_EQ(pointerAtDrop, WinQuerySysPointer(HWND_DESKTOP, SPTR_FOLDER, FALSE));
    // Not a file drag: nothing is reported back per file.
    EXPECT_TRUE(completions.empty());
}

TEST_F(BetweenWindows, ASourceDestroyedOnTheWayEndsTheDrag)
{
    Recorder::instance().on(b, DM_DRAGOVER, [this](HWND, ULONG, MPARAM, MPARAM) {
        WinDestroyWindow(a);
        return answer(DOR_DROP);
    });
    drag({{500, 250}, {510, 240}});
    EXPECT_EQ(result, BOOL(FALSE));
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
}

TEST_F(BetweenWindows, ATargetOfAnotherThreadIsAskedAndDropsToo)
{
    HWND d = NULLHANDLE;
    HMQ otherQueue = NULLHANDLE;
    std::vector<SeenItem> seenThere;
    std::mutex lock;
    std::thread other([&] {
        HAB hab = WinInitialize(0);
        HMQ queue = WinCreateMsgQueue(hab, 0);
        HWND w = WinCreateWindow(HWND_DESKTOP, wintest::kRecorderClass, "", WS_VISIBLE, 700, 100, 200, 200,
                                 NULLHANDLE, HWND_TOP, 4, nullptr, nullptr);
        Recorder::instance().on(w, DM_DRAGOVER, [](HWND, ULONG, MPARAM, MPARAM) { return answer(DOR_DROP); });
        Recorder::instance().on(w, DM_DROP, [&](HWND, ULONG, MPARAM mp1, MPARAM) {
            seenThere = itemsOf(static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)));
            return MRESULT(nullptr);
        });
        {
            std::lock_guard g(lock);
            d = w;
            otherQueue = queue;
        }
        WinPostQueueMsg(hmq, WM_USER, nullptr, nullptr);  // wakes the loop below
        QMSG m;
        while (WinGetMsg(hab, &m, NULLHANDLE, 0, 0))
            WinDispatchMsg(hab, &m);
        WinDestroyWindow(w);
        WinDestroyMsgQueue(queue);
        WinTerminate(hab);
        WinPostQueueMsg(hmq, WM_QUIT, nullptr, nullptr);  // done: the loop below ends
    });
    // Showing a window of another thread needs this, the user-interface
    // thread, to run.
    auto made = [&] {
        std::lock_guard g(lock);
        return d != NULLHANDLE;
    };
    QMSG m;
    while (!made() && WinGetMsg(hab, &m, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &m);
    ASSERT_TRUE(made());
    drag({{750, 150}, {760, 160}});
    // Hiding its window at the end needs this thread to run as well.
    WinPostQueueMsg(otherQueue, WM_QUIT, nullptr, nullptr);
    while (WinGetMsg(hab, &m, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &m);
    other.join();
    EXPECT_EQ(result, BOOL(TRUE));
    EXPECT_EQ(seenThere, (std::vector<SeenItem>{{"D:\\Sub\\", "a.txt"}}));
    ASSERT_EQ(completions.size(), 1u);
}

// Over the automation socket, as a test script drives the program: the
// drag's own loop runs the server's requests while it waits.
class Client {
public:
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
    bool ok(const std::string& line)
    {
        std::string text = line + "\n";
        if (send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size()))
            return false;
        for (;;) {
            size_t nl = buffered_.find('\n');
            if (nl != std::string::npos) {
                pm::json::Value v;
                std::string error;
                pm::json::parse(buffered_.substr(0, nl), v, error);
                buffered_.erase(0, nl + 1);
                const pm::json::Value* f = v.find("ok");
                return f && f->isBool() && f->asBool();
            }
            char buf[4096];
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            buffered_.append(buf, size_t(n));
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string buffered_;
};

TEST_F(BetweenWindows, TheAutomationServerDrivesADragWithButtonTwo)
{
    std::vector<bool> answers;
    std::thread client([&] {
        Client k;
        if (k.connected()) {
            for (const char* line : {
                     R"({"op":"mouse","x":150,"y":150,"button":2,"action":"down"})",
                     R"({"op":"mouse","x":170,"y":170,"action":"move"})",
                     R"({"op":"idle","timeout_ms":10000})",
                     R"({"op":"mouse","x":550,"y":250,"action":"move"})",
                     R"({"op":"idle","timeout_ms":10000})",
                     R"({"op":"mouse","x":550,"y":250,"button":2,"action":"up"})",
                     R"({"op":"idle","timeout_ms":10000})",
                 })
                answers.push_back(k.ok(line));
        }
        WinPostQueueMsg(hmq, WM_QUIT, nullptr, nullptr);
    });
    QMSG m;
    while (WinGetMsg(hab, &m, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &m);
    client.join();
    EXPECT_EQ(answers, std::vector<bool>(7, true));
    EXPECT_EQ(result, BOOL(TRUE));
    EXPECT_EQ(dropped, (std::vector<SeenItem>{{"D:\\Sub\\", "a.txt"}}));
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].flags, DF_SOURCE | DF_SUCCESSFUL);
}

}  // namespace
