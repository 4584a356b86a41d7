// DrgDrag and DrgDragFiles: drags started by the program.
#include <string>
#include <vector>

#include "dos/DosProcInternal.h"
#include "os2.h"
#include "shell/DragLoop.h"
#include "win/WinInternal.h"

namespace {

// A drag runs on the thread that owns the source window.
bool ownSourceWindow(HWND hwnd)
{
    pm::win::WindowPtr w = pm::win::findWindow(hwnd);
    // False as well for a handle that names no window and for a window without a queue.
    return w && w->queue && w->queue == pm::win::currentQueue();
}

HPOINTER pointerOf(PDRAGIMAGE images, ULONG count)
{
    // Only the first image is considered, and only when it is an icon with a handle; otherwise the
    // system's file pointer is shown.
    if (images && count > 0 && (images[0].fl & DRG_ICON) && images[0].hImage)
        return images[0].hImage;
    return WinQuerySysPointer(HWND_DESKTOP, SPTR_FILE, FALSE);
}

void reportCompletion(HWND source, const std::vector<std::string>& fullNames, USHORT flags)
{
    for (const std::string& name : fullNames) {
        // Tested again before each name, because the window may be destroyed while it handles the
        // previous message.
        if (!WinIsWindow(0, source))
            return;
        // The string handle lives only for the duration of the send, so a receiver that wants the
        // name later must copy it. If no handle can be made, the message still goes out with a
        // zero name.
        HSTR h = DrgAddStrHandle(name.c_str());
        WinSendMsg(source, DM_DRAGFILECOMPLETE, reinterpret_cast<MPARAM>(h), MPFROMSHORT(flags));
        if (h)
            DrgDeleteStrHandle(h);
    }
}

}  // namespace

HWND APIENTRY DrgDrag(HWND hwndSource, PDRAGINFO pdinfo, PDRAGIMAGE pdimg, ULONG cdimg, LONG vkTerminate,
                      PVOID)
{
    if (!ownSourceWindow(hwndSource))
        return pm::win::fail(PMERR_INVALID_HWND, HWND(NULLHANDLE));
    if (!DrgAccessDraginfo(pdinfo))
        return pm::win::fail(PMERR_INVALID_PARAMETER, HWND(NULLHANDLE));
    DrgFreeDraginfo(pdinfo);
    pdinfo->hwndSource = hwndSource;
    // Held for the whole of runDrag and released after it. Unlike DrgDragFiles, this function
    // leaves the item strings alone, since the caller made them.
    pm::drag::holdDraginfo(pdinfo);
    pm::drag::DragRequest request;
    request.source = hwndSource;
    request.info = pdinfo;
    request.pointer = pointerOf(pdimg, cdimg);
    request.vkTerminate = vkTerminate;
    pm::drag::DragOutcome out = pm::drag::runDrag(request);
    pm::drag::releaseDraginfo(pdinfo);
    return out.target;
}

BOOL APIENTRY DrgDragFiles(HWND hwnd, PSZ* apszFiles, PSZ* apszTypes, PSZ* apszTargets, ULONG cFiles,
                           HPOINTER hptrDrag, ULONG vkTerm, BOOL, ULONG)
{
    if (!ownSourceWindow(hwnd))
        return pm::win::fail(PMERR_INVALID_HWND, BOOL(FALSE));
    // 0xFFFF is the most a 16-bit item count can hold.
    if (!apszFiles || cFiles == 0 || cFiles > 0xFFFF)
        return pm::win::fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    // The first three lists run in step, one entry per file; hostPaths may end up shorter.
    std::vector<std::string> fullNames, containers, sources, hostPaths;
    for (ULONG i = 0; i < cFiles; ++i) {
        const char* file = apszFiles[i];
        if (!file || !*file)
            return pm::win::fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
        // Empty for a bare name such as "A.TXT". One unusable name fails the whole call, before
        // anything has been allocated.
        std::string full = pm::drag::driveFormName(file);
        size_t slash = full.rfind('\\');
        if (full.empty() || slash == std::string::npos)
            return pm::win::fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
        fullNames.push_back(full);
        // "C:\DIR\A.TXT" has its last backslash at 6, giving the container "C:\DIR\" and the
        // source "A.TXT". The container keeps its backslash so that the two join to the full path.
        containers.push_back(full.substr(0, slash + 1));
        sources.push_back(full.substr(slash + 1));
        std::string host = pm::proc::os2ToHostPath(full);
        // A file without a host path does not stop the drag, but the shorter list is noticed below
        // and the host is then offered no files.
        if (!host.empty())
            hostPaths.push_back(host);
    }
    // Each item starts with the source name as its target name and an unknown type.
    PDRAGINFO info = pm::drag::allocFileDraginfo(hwnd, containers, sources, DO_COPYABLE | DO_MOVEABLE);
    if (!info)
        return pm::win::fail(PMERR_NO_MEMORY, BOOL(FALSE));
    for (ULONG i = 0; i < cFiles; ++i) {
        PDRAGITEM item = DrgQueryDragitemPtr(info, i);
        // The caller's type and target name replace the defaults.
        if (apszTypes && apszTypes[i] && *apszTypes[i]) {
            // The new string is made before the old one is deleted, so the item keeps its default
            // if that fails.
            if (HSTR h = DrgAddStrHandle(apszTypes[i])) {
                DrgDeleteStrHandle(item->hstrType);
                item->hstrType = h;
            }
        }
        if (apszTargets && apszTargets[i] && *apszTargets[i]) {
            if (HSTR h = DrgAddStrHandle(apszTargets[i])) {
                DrgDeleteStrHandle(item->hstrTargetName);
                item->hstrTargetName = h;
            }
        }
    }
    pm::drag::holdDraginfo(info);
    pm::drag::DragRequest request;
    request.source = hwnd;
    request.info = info;
    request.pointer = hptrDrag ? hptrDrag : WinQuerySysPointer(HWND_DESKTOP, cFiles > 1 ? SPTR_MULTFILE : SPTR_FILE, FALSE);
    request.vkTerminate = LONG(vkTerm);
    // Only when every file has a host path can the host be given the set.
    if (hostPaths.size() == cFiles)
        request.hostPaths = hostPaths;
    pm::drag::DragOutcome out = pm::drag::runDrag(request);
    // The strings go first, while the structure that holds their handles is still there; the hold
    // taken before the drag is given up last.
    DrgDeleteDraginfoStrHandles(info);
    DrgFreeDraginfo(info);
    pm::drag::releaseDraginfo(info);

    switch (out.end) {
    case pm::drag::DragEnd::Cancelled:
        return FALSE;
    case pm::drag::DragEnd::Dropped:
        // Our windows take the names; the files stay where they are.
        reportCompletion(hwnd, fullNames, DF_SOURCE | DF_SUCCESSFUL);
        return TRUE;
    case pm::drag::DragEnd::ToHost:
        // DF_MOVE is added only when the host reports a move, which lets the source window tell it
        // from a copy.
        reportCompletion(hwnd, fullNames,
                         USHORT(DF_SOURCE | DF_SUCCESSFUL | (out.host == pm::HostDragResult::Moved ? DF_MOVE : 0)));
        return TRUE;
    }
    return FALSE;
}
