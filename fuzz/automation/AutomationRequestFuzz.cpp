// Any line as an automation request, answered against a live window tree
// on a user-interface thread of its own: the answer is always one JSON
// object saying ok or giving an error. Small "hwnd" numbers stand for the
// tree's windows so requests reach them; screenshots go to a scratch
// file and waits are kept short.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "os2.h"
#include "display/AutomationJson.h"
#include "display/automation_internal.h"

namespace {

using pm::json::Value;

std::vector<HWND> gWindows;
std::atomic<bool> gReady{false};
std::string gShot;

// Takes drops and reads their items as a program would.
MRESULT EXPENTRY clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CLOSE:
        return nullptr;  // the tree stays for the next input
    case DM_DRAGOVER:
        return MRFROM2SHORT(DOR_DROP, DO_COPY);
    case DM_DROP: {
        auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
        if (!info || !DrgAccessDraginfo(info))
            return nullptr;
        ULONG n = DrgQueryDragitemCount(info);
        for (ULONG i = 0; i < n; ++i) {
            PDRAGITEM item = DrgQueryDragitemPtr(info, i);
            for (HSTR h : {item->hstrContainerName, item->hstrSourceName}) {
                ULONG length = DrgQueryStrNameLen(h);
                std::string name(length + 1, '\0');
                if (DrgQueryStrName(h, length + 1, name.data()) != length)
                    abort();
            }
        }
        DrgFreeDraginfo(info);
        return nullptr;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void uiThread()
{
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (!hmq)
        abort();
    WinRegisterClass(hab, "FuzzClient", clientProc, CS_SIZEREDRAW, 0);
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SYSMENU | FCF_MINMAX;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "FuzzClient", "Fuzz", 0, NULLHANDLE, 0, &client);
    if (!frame || !client)
        abort();
    WinSetWindowPos(frame, HWND_TOP, 20, 20, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    gWindows = {frame, client};
    struct Child {
        const char* cls;
        const char* text;
        ULONG style;
        LONG x, y, cx, cy;
    };
    const Child children[] = {
        {WC_BUTTON, "~Push", BS_PUSHBUTTON, 10, 10, 80, 24},
        {WC_BUTTON, "~Check", BS_AUTOCHECKBOX, 100, 10, 80, 24},
        {WC_ENTRYFIELD, "text", ES_MARGIN | ES_AUTOSCROLL, 10, 50, 150, 20},
        {WC_STATIC, "Label", SS_TEXT, 170, 50, 80, 20},
        {WC_LISTBOX, "", 0, 10, 80, 150, 100},
        {WC_CONTAINER, "", CCS_EXTENDSEL, 170, 80, 200, 150},
    };
    USHORT id = 100;
    for (const Child& c : children) {
        HWND h = WinCreateWindow(client, c.cls, c.text, WS_VISIBLE | c.style, c.x, c.y, c.cx, c.cy, client, HWND_TOP,
                                 id++, nullptr, nullptr);
        if (h)
            gWindows.push_back(h);
    }
    HWND list = gWindows.size() > 6 ? gWindows[6] : NULLHANDLE;
    for (const char* item : {"one", "two", "three"})
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(item));
    gReady = true;
    QMSG qmsg;
    for (;;) {
        // A quit posted by a request is not the end of the tree.
        if (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
            WinDispatchMsg(hab, &qmsg);
    }
}

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    setenv("PM_DISPLAY", "headless", 1);
    unsetenv("PM_AUTOMATION");
    char dir[] = "/tmp/quillon-fuzz-automation-XXXXXX";
    if (!mkdtemp(dir))
        abort();
    gShot = std::string(dir) + "/shot.png";
    std::thread(uiThread).detach();
    while (!gReady)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Makes a request safe and able to reach the tree; other texts go as
// they are.
std::string prepare(std::string_view line)
{
    Value request;
    std::string error;
    if (!pm::json::parse(line, request, error) || !request.isObject())
        return std::string(line);
    if (Value* h = request.find("hwnd"); h && h->isNumber() && h->asNumber() >= 0 && h->asNumber() < 16)
        *h = Value(static_cast<unsigned long long>(gWindows[size_t(h->asNumber()) % gWindows.size()]));
    if (request.find("path"))
        request.set("path", gShot);
    if (Value* t = request.find("timeout_ms"); t && t->isNumber() && t->asNumber() > 20)
        *t = Value(20);
    else if (const Value* op = request.find("op"); op && op->isString() && op->asString() == "idle" && !t)
        request.set("timeout_ms", 20);
    return request.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUp();
    std::string line = prepare(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string answer = pm::automation::answerRequest(line);
    Value v;
    std::string error;
    if (!pm::json::parse(answer, v, error) || !v.isObject())
        abort();
    const Value* ok = v.find("ok");
    if (!ok || !ok->isBool())
        abort();
    if (!ok->asBool()) {
        const Value* why = v.find("error");
        if (!why || !why->isString() || why->asString().empty())
            abort();
    }
    return 0;
}
