// Files and folders dropped onto the Search page, from file managers or
// from our own windows: the folder of the first item becomes a start path.
#include "app/AppSettings.h"
#include "app/SearchPage.h"
#include "app/StartPaths.h"
#include "services/files/GuiFileInfo.h"
#include "services/files/GuiFileSystem.h"

namespace {

// A name of the drag, whatever its length; false when it cannot be read.
bool dragName(HSTR handle, GuiString& name) {
    ULONG length = DrgQueryStrNameLen(handle);
    if (length == 0) return false;
    GuiString buffer = GuiString::buffer("", (int)length);
    if (buffer.isNull() || DrgQueryStrName(handle, length + 1, buffer.text()) == 0) return false;
    name = buffer;
    return true;
}

MRESULT dragOver(PDRAGINFO info) {
    if (info && DrgAccessDraginfo(info)) DrgFreeDraginfo(info);
    return MRFROM2SHORT(DOR_DROP, DO_MOVE);
}

void drop(PDRAGINFO info) {
    if (!info || !DrgAccessDraginfo(info)) return;
    PDRAGITEM item = DrgQueryDragitemCount(info) > 0 ? DrgQueryDragitemPtr(info, 0) : nullptr;
    GuiString container, source;
    if (item && dragName(item->hstrContainerName, container) && dragName(item->hstrSourceName, source)) {
        GuiWindow entry = appSearchControl(SearchPathEntry, SearchKindEntryField);
        entry.setText(GuiPropText, appDropTargetPath(container, source));
        if (!WinPostMsg(AppSettings.SearchPage.hwnd, WM_STARTPATHDROPADD, 0, 0)) appStartPathAdd();
    }
    DrgFreeDraginfo(info);
}

}  // namespace

GuiString appDropTargetPath(const GuiString& containerName, const GuiString& sourceName) {
    GuiString path = containerName + sourceName;
    if (!GuiFileExists(path)) path = containerName;
    int n = path.length();
    if (n > 0 && path.text()[n - 1] == '\\') path = path.left(--n);

    if (!appStartPathIsFolder(path)) {
        int cut = -1;
        for (int i = 0; i < n; ++i)
            if (path.text()[i] == '\\') cut = i;
        if (cut >= 0) path = path.left(cut);
    }
    // What is left of "C:\FILE" is "C:": a drive root again.
    if (path.length() >= 2 && path.length() <= 3) path = path.left(2) + "\\";
    return path;
}

bool appStartPathDragMessage(ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result) {
    switch (msg) {
        case DM_DRAGOVER: result = dragOver(static_cast<PDRAGINFO>(PVOIDFROMMP(mp1))); return true;
        case WM_CONTROL:
            // The entry field asks on behalf of a drag over it; its second
            // parameter is not the drag information.
            if (SHORT1FROMMP(mp1) != SearchPathEntry || SHORT2FROMMP(mp1) != StartPathEntryDragOver) return false;
            result = MRFROM2SHORT(DOR_DROP, DO_MOVE);
            return true;
        case DM_DROP:
            drop(static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)));
            result = 0;
            return false;
        case WM_STARTPATHDROPADD:
            appStartPathAdd();
            result = 0;
            return true;
        default: return false;
    }
}
