/*
 * Runs the context menu of the Results page and carries out its commands. appResultsContextMenu
 * first settles which records are selected, then pops the menu up with the page as owner; the
 * choice comes back later through appResultsMenuCommand. Between the two calls the container's
 * selection is what links them: the open, rename and copy helpers here walk the selected records
 * afresh when the command arrives. Copying offers paths in several clipboard formats at once,
 * built in a single pass.
 */
#include "app/ResultsMenu.h"

#include <algorithm>
#include <string>

#include "app/AppSettings.h"
#include "app/FileActions.h"
#include "app/ResultRecord.h"
#include "app/ResultsExport.h"
#include "app/ResultsPage.h"
#include "gui/controls/GuiContainer.h"
#include "gui/core/GuiApplication.h"
#include "services/services.h"

namespace {

// Loaded on first use and kept for later menus. The handle can outlive its window, so it is
// checked with WinIsWindow before reuse.
HWND menuWindow = NULLHANDLE;

// As file managers do: a menu asked for on a record outside the selection
// makes that record the selection, so every item acts on what it shows.
void focusOn(const GuiWindow& cnr, PRECORDCORE record) {
    // With no record, as for a click on empty space, or with one already selected, the selection
    // stays as it is, so a selection of several records survives.
    if (!record || (GuiContainer::QueryRecordFlags(cnr, record) & CRA_SELECTED)) return;
    GuiContainer::SetEmphasisAll(cnr, false, CRA_SELECTED);
    GuiContainer::SetEmphasis(cnr, record, true, CRA_SELECTED | CRA_CURSORED);
}

PRECORDCORE cursored(const GuiWindow& cnr) {
    return GuiContainer::QueryEmphasis(cnr, guiRecordOrder(CMA_FIRST), CRA_CURSORED);
}

// Each selected record asks for its own folder; a folder for which no desktop object is found is
// passed over.
void openFolders(const GuiWindow& cnr) {
    for (PRECORDCORE r = GuiContainer::QuerySelected(cnr, guiRecordOrder(CMA_FIRST)); r;
         r = GuiContainer::QuerySelected(cnr, r)) {
        GuiString path = appResultFullPath(r);
        GuiString folder = GuiPathDrive(path) + GuiPathDirectory(path);
        // The closing backslash is cut off before the lookup, so "C:\DOCS\" is asked for as
        // "C:\DOCS".
        if (folder.length() > 2 && folder.text()[folder.length() - 1] == '\\') folder = folder.left(folder.length() - 1);
        if (HOBJECT object = WinQueryObject(folder.text())) WinSetObjectData(object, "OPEN=DEFAULT");
    }
}

// Works on the first selected record, whichever record has the cursor. It only opens the Name cell
// for editing; the rename itself follows when the edit ends.
void renameCursored(const GuiWindow& cnr) {
    PRECORDCORE r = GuiContainer::QuerySelected(cnr, guiRecordOrder(CMA_FIRST));
    if (!r) return;
    GuiContainer::OpenEdit(cnr, r, appResultColumn(ResultColName), CID_LEFTDVWND);
}

// Pasted into a terminal or a file manager, a path must be the host's.
GuiString hostPath(const GuiString& path) {
    GuiString host = GuiHostPathOf(path);
    return host.length() ? host : path;
}

void selectAll(const GuiWindow& cnr) { GuiContainer::SetEmphasisAll(cnr, true, CRA_SELECTED); }

}  // namespace

std::string appFileUri(const std::string& hostPath) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // The byte must be unsigned: a negative char would make c >> 4 a negative index into hex.
    for (unsigned char c : hostPath) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            uri += (char)c;
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

void appCopyResults(bool names) {
    GuiWindow cnr = appResultsContainer();
    if (!cnr.isBound()) return;
    // The three texts differ in their line ends: plain text ends each line in LF, the URI list in
    // CR LF, and the file managers' form starts with "copy" and puts LF before each URI, with none
    // at the end.
    std::string text, uris, copied = "copy";
    for (PRECORDCORE r = GuiContainer::QuerySelected(cnr, guiRecordOrder(CMA_FIRST)); r;
         r = GuiContainer::QuerySelected(cnr, r)) {
        if (names) {
            text += appResultName(r).text();
            text += '\n';
            continue;
        }
        std::string path = hostPath(appResultFullPath(r)).text();
        text += path + '\n';
        uris += appFileUri(path) + "\r\n";
        copied += "\n" + appFileUri(path);
    }
    // With nothing selected the function leaves before emptying the clipboard, so its earlier
    // contents remain.
    if (text.empty()) return;
    HAB hab = GuiApplication::instance().anchorBlock();
    if (!WinOpenClipbrd(hab)) return;
    WinEmptyClipbrd(hab);
    WinSetClipbrdData(hab, (LHANDLE)(uintptr_t)text.c_str(), CF_TEXT, CFI_POINTER);
    // Paths go as files too: a URI list, and the form GNOME's file
    // managers and their kin paste.
    static const ATOM uriList = WinAddAtom(WinQuerySystemAtomTable(), "text/uri-list");
    static const ATOM copiedFiles = WinAddAtom(WinQuerySystemAtomTable(), "x-special/gnome-copied-files");
    if (!names && uriList) WinSetClipbrdData(hab, (LHANDLE)(uintptr_t)uris.c_str(), uriList, CFI_POINTER);
    if (!names && copiedFiles) WinSetClipbrdData(hab, (LHANDLE)(uintptr_t)copied.c_str(), copiedFiles, CFI_POINTER);
    WinCloseClipbrd(hab);
}

void appResultsContextMenu(PRECORDCORE under, bool fromKeyboard) {
    GuiWindow cnr = appResultsContainer();
    HWND page = AppSettings.ResultsPage.hwnd;
    if (!cnr.isBound() || !page) return;
    // A keyboard request names no record, so the cursored one stands in. This must come before
    // focusOn, which may change the selection to it.
    if (!under && fromKeyboard) under = cursored(cnr);
    focusOn(cnr, under);
    if (!menuWindow || !WinIsWindow(0, menuWindow)) menuWindow = WinLoadMenu(page, NULLHANDLE, ResultsMenuId);
    if (!menuWindow) return;
    POINTL at{};
    LONG x, y, cx, cy;
    if (fromKeyboard && under && GuiContainer::QueryRecordRect(cnr, under, CMA_TEXT, false, x, y, cx, cy)) {
        // A long name's text runs past the window's edge.
        RECTL shown{};
        WinQueryWindowRect(cnr.hwnd, &shown);
        // The menu opens a quarter of the way into the name, held inside the window. With x = 200,
        // cx = 4000 and a window 600 wide, 1200 is cut to 599, as the right and top edges lie just
        // outside. The inner max keeps the upper limit from falling below the lower one in an
        // empty window, which std::clamp does not allow.
        at = POINTL{std::clamp(x + cx / 4, shown.xLeft, std::max(shown.xLeft, shown.xRight - 1)),
                    std::clamp(y, shown.yBottom, std::max(shown.yBottom, shown.yTop - 1))};
        WinMapWindowPoints(cnr.hwnd, HWND_DESKTOP, &at, 1);
    } else {
        WinQueryPointerPos(HWND_DESKTOP, &at);
    }
    WinPopupMenu(HWND_DESKTOP, page, menuWindow, at.x, at.y, 0,
                 PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | (fromKeyboard ? PU_KEYBOARD : 0));
}

// True means the id belongs to this menu, not that the command achieved anything. Select All marks
// the records directly, without the worker thread that the page's All button starts.
bool appResultsMenuCommand(USHORT id) {
    GuiWindow cnr = appResultsContainer();
    switch (id) {
        case ResultsMenuOpen: appRunSelected(); return true;
        case ResultsMenuOpenFolder: openFolders(cnr); return true;
        case ResultsMenuEdit: appEditSelected(); return true;
        case ResultsMenuRename: renameCursored(cnr); return true;
        case ResultsMenuCopyPath: appCopyResults(false); return true;
        case ResultsMenuCopyName: appCopyResults(true); return true;
        case ResultsMenuDelete: appDeleteSelected(); return true;
        case ResultsMenuSelectAll: selectAll(cnr); return true;
        case ResultsMenuSaveList: appSaveResultsList(); return true;
        default: return false;
    }
}
