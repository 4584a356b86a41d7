// Dragging result files to other windows, and taking moved files off the
// list when the drag ends.
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "app/AppSettings.h"
#include "app/FileActions.h"
#include "app/ResultRecord.h"
#include "gui/controls/GuiContainer.h"
#include "services/files/GuiFileInfo.h"

namespace {

constexpr ULONG StrFileNotFound = 1028;

bool contains(const std::vector<PRECORDCORE>& records, PRECORDCORE record) {
    return std::find(records.begin(), records.end(), record) != records.end();
}

// Whether the record is still in the container, found by address alone:
// a record taken off the list may since have been freed.
bool isListed(const GuiWindow& container, PRECORDCORE record) {
    for (PRECORDCORE r = GuiContainer::QueryRecord(container, nullptr, CMA_FIRST); r;
         r = GuiContainer::QueryRecord(container, r, CMA_NEXT))
        if (r == record) return true;
    return false;
}

}  // namespace

bool appStoreDragNames(const std::vector<GuiString>& paths) {
    size_t textBytes = 0;
    for (const GuiString& path : paths) textBytes += (path.text() ? strlen(path.text()) : 0) + 1;
    size_t pointerBytes = (paths.size() + 1) * sizeof(char*);
    void* text = realloc(AppSettings.DragNames[0], std::max(textBytes, DragNameBlockSize));
    if (!text) return false;
    AppSettings.DragNames[0] = text;
    void* pointers = realloc(AppSettings.DragNames[1], std::max(pointerBytes, DragNameBlockSize));
    if (!pointers) return false;
    AppSettings.DragNames[1] = pointers;

    auto* at = static_cast<char*>(text);
    auto** names = static_cast<char**>(pointers);
    for (const GuiString& path : paths) {
        size_t length = path.text() ? strlen(path.text()) : 0;
        if (length) memcpy(at, path.text(), length);
        at[length] = '\0';
        *names++ = at;
        at += length + 1;
    }
    *names = nullptr;
    return true;
}

void appBeginResultsDrag(PRECORDCORE underPointer) {
    AppSettings.DragRecord = underPointer;
    if (!underPointer) return;
    GuiWindow container = appResultsContainer();
    std::vector<PRECORDCORE> selected = appSelectedResults(container);
    std::vector<GuiString> paths;
    bool missing = false;
    if (contains(selected, underPointer)) {
        for (PRECORDCORE record : selected) {
            if (appQuitPending()) return;
            GuiString path = appResultFullPath(record);
            if (GuiFileExists(path)) {
                paths.push_back(path);
            } else {
                appShowFileError(AppSettings.ResultsPage, StrFileNotFound, path);
                missing = true;
            }
        }
    } else {
        paths.push_back(appResultFullPath(underPointer));
    }
    if (paths.empty() || !appStoreDragNames(paths)) return;
    // The drag that starts now sees this Esc first and ends at once. It is
    // posted only when a drag follows: on its own the page would take it.
    if (missing)
        WinPostMsg(AppSettings.ResultsPage.hwnd, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_ESC));
    HPOINTER pointer = WinQuerySysPointer(HWND_DESKTOP, paths.size() == 1 ? SPTR_FILE : SPTR_MULTFILE, FALSE);
    DrgDragFiles(AppSettings.ResultsPage.hwnd, static_cast<PSZ*>(AppSettings.DragNames[1]), nullptr, nullptr,
                 (ULONG)paths.size(), pointer, VK_ENDDRAG, FALSE, 0);
}

MRESULT appResultsDragComplete(MPARAM mp1, MPARAM mp2) {
    if (!(SHORT1FROMMP(mp2) & DF_MOVE)) return 0;
    auto* dragged = static_cast<PRECORDCORE>(AppSettings.DragRecord);
    if (!dragged) return 0;
    GuiWindow container = appResultsContainer();
    if (!container.isBound()) return 0;
    AppWaitPointer wait;
    std::vector<PRECORDCORE> selected = appSelectedResults(container);
    if (contains(selected, dragged)) {
        for (PRECORDCORE record : selected) appDropResult(container, record);
    } else if (isListed(container, dragged)) {
        appDropResult(container, dragged);
    }
    return 0;
}
