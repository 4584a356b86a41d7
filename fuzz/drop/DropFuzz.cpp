// Host paths, one a line, dropped on a window that takes them as the
// Search page does: the items carry drive names, and the start path made
// from the first one is a folder name on a drive, never a file's.
#include <stdlib.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "os2.h"
#include "win/WinInternal.h"
#include "display/display_driver.h"
#include "app/StartPaths.h"
#include "services/files/GuiFileInfo.h"
#include "services/files/GuiFileSystem.h"

namespace {

// Turns input lines into host paths and drops them on a window whose procedure plays the part of
// the real target. setUp builds one scratch tree, maps it as drive X: and creates the window;
// later inputs reuse all three. The drop reaches targetProc as a DM_DROP message, where the names
// of each item are read and the first item's start path is checked. A broken rule aborts inside
// the window procedure, so the entry point itself has nothing to compare.
std::string gRoot;
HWND gTarget = NULLHANDLE;
int gDrops = 0;

GuiString nameOf(HSTR handle)
{
    // The length leaves out the terminator, hence the extra byte in the buffer and in the size
    // passed; the copy must report the same length again.
    ULONG length = DrgQueryStrNameLen(handle);
    std::string text(length + 1, '\0');
    if (DrgQueryStrName(handle, length + 1, text.data()) != length)
        abort();
    return GuiString(text.c_str());
}

void checkStartPath(const GuiString& path)
{
    const char* t = path.text();
    int n = path.length();
    if (!t || n < 3 || t[1] != ':' || t[2] != '\\')
        abort();
    // Only a drive root keeps its backslash.
    if (n > 3 && t[n - 1] == '\\')
        abort();
}

MRESULT EXPENTRY targetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case DM_DRAGOVER:
        return MRFROM2SHORT(DOR_DROP, DO_MOVE);
    case DM_DROP: {
        auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
        if (!info || !DrgAccessDraginfo(info))
            abort();
        ++gDrops;
        ULONG n = DrgQueryDragitemCount(info);
        for (ULONG i = 0; i < n; ++i) {
            PDRAGITEM item = DrgQueryDragitemPtr(info, i);
            if (!item)
                abort();
            GuiString container = nameOf(item->hstrContainerName);
            GuiString source = nameOf(item->hstrSourceName);
            if (i == 0)
                checkStartPath(appDropTargetPath(container, source));
        }
        // The items are reached through info, so it is freed only after the last one has been
        // read.
        DrgFreeDraginfo(info);
        return nullptr;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void make(const std::string& relative, bool folder)
{
    std::string path = gRoot + "/" + relative;
    if (folder)
        mkdir(path.c_str(), 0755);
    else
        close(open(path.c_str(), O_CREAT | O_WRONLY, 0644));
}

void setUp()
{
    if (!gRoot.empty())
        return;
    char dir[] = "/tmp/quillon-fuzz-drop-XXXXXX";
    if (!mkdtemp(dir))
        abort();
    gRoot = dir;
    setenv("PM_DISPLAY", "headless", 1);
    setenv("OS2_DRIVES", ("C:=/,X:=" + gRoot).c_str(), 1);
    // Parents come before their contents, because mkdir makes only one level.
    make("d", true);
    make("d/e", true);
    make("d/e/f.txt", false);
    make("a b", true);
    make("a b/c d.txt", false);
    make("back\\slash", false);
    // These bytes are not valid UTF-8, so names in another encoding are covered too.
    make("\xe9t\xe9", true);
    make("f", false);
    symlink("/nonexistent", (gRoot + "/dangling").c_str());
    // The target is relative and resolves to the folder d beside the link.
    symlink("d", (gRoot + "/link").c_str());
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "FuzzDropTarget", targetProc, 0, 0);
    gTarget = WinCreateWindow(HWND_DESKTOP, "FuzzDropTarget", "", WS_VISIBLE, 0, 0, 200, 200, NULLHANDLE, HWND_TOP, 1,
                              nullptr, nullptr);
    if (!gTarget)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUp();
    // Relative lines are under the drive X: tree; absolute ones anywhere.
    std::vector<std::string> paths;
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    // The <= lets an empty last line count: "a\n" gives "a" and then "", which names the root
    // folder itself. Lines skipped for a NUL do not use up the limit of eight.
    while (start <= text.size() && paths.size() < 8) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.find('\0') != std::string::npos)
            continue;
        paths.push_back(!line.empty() && line[0] == '/' ? line : gRoot + "/" + line);
    }
    pm::input::drop(gTarget, 0, 0, paths, {}, false);
    QMSG qmsg;
    HAB hab = WinQueryAnchorBlock(gTarget);
    // Empties the queue, so that no message from this drop is left for the next input.
    while (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
        WinDispatchMsg(hab, &qmsg);
    return 0;
}
