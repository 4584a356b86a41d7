/*
 * Runs the Results page's window: it sets up the buttons and columns, keeps the container fitted
 * to the page and turns messages into calls on the file actions, the menu, sorting, dragging and
 * renaming. ResultsPageProc receives everything; container notifications go through onControl to
 * containerControl, and button and menu commands through onCommand. AppSettings.ResultsPage must
 * hold the window before the page handles its own messages, since the helpers here reach the page
 * through it. AppSettings.EditInProgress keeps the page's shortcut keys out of the way while a
 * name is being edited.
 */
#include "app/ResultsPage.h"

#include "app/AppSettings.h"
#include "app/FileActions.h"
#include "app/ResultRecord.h"
#include "app/ResultsMenu.h"
#include "app/ResultsSort.h"
#include "gui/controls/GuiContainer.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"

namespace {

constexpr ULONG EditButtonId = 3049;
constexpr ULONG RunButtonId = 3050;
constexpr ULONG AllButtonId = 3031;
constexpr ULONG NoneButtonId = 3051;
constexpr ULONG HelpButtonId = 3052;
constexpr LONG ContainerGap = 10;  // between the button row and the container

constexpr ULONG StrApplicationName = 1051;
constexpr ULONG StrPositionKey = 1055;

struct ButtonText {
    ULONG id;
    ULONG string;
};
constexpr ButtonText ButtonTexts[] = {
    {EditButtonId, 1014}, {RunButtonId, 1041}, {AllButtonId, 1018}, {NoneButtonId, 1019}, {HelpButtonId, 1032},
};
// Run-time column titles in column order.
constexpr ULONG ColumnTitles[ResultColumnCount] = {1035, 1036, 1037, 1038, 1087, 1039, 1040};

const GuiWindow& page() { return AppSettings.ResultsPage; }

// Binds a fresh control object at each call, so no button handle is stored that could go stale.
GuiWindow button(ULONG id) {
    GuiWindow b;
    b.bindChild(page(), id, "Push Button");
    return b;
}

// Saving and restoring share one function so that both use the same application name and key; with
// different ones the stored position would not be found again.
void storePosition(HWND hwnd, bool store) {
    GuiString app = loadString(StrApplicationName, 0);
    GuiString key = loadString(StrPositionKey, 0);
    if (store)
        WinStoreWindowPos(app.text(), key.text(), hwnd);
    else
        WinRestoreWindowPos(app.text(), key.text(), hwnd);
}

// Column titles and, for sizes beyond 32 bits, the Size column as text.
void setUpColumns(const GuiWindow& cnr) {
    // Titles are given by position, so the container's columns must come in ResultColumn order.
    // The loop stops at whichever ends first, the columns or the seven titles.
    PFIELDINFO col = GuiContainer::QueryColumn(cnr, nullptr, CMA_FIRST);
    for (int i = 0; col && i < ResultColumnCount; ++i) {
        GuiColumnInfo info;
        GuiContainer::QueryColumnInfo(cnr, col, info);
        info.titleText = loadString(ColumnTitles[i], 0);
        if (i == ResultColSize && info.dataType == CFA_ULONG) info.dataType = CFA_STRING;
        GuiContainer::SetColumnInfo(cnr, col, info);
        col = GuiContainer::QueryColumn(cnr, col, CMA_NEXT);
    }
    // A container doesn't show changed column descriptions until it is told that they have
    // changed.
    GuiContainer::InvalidateColumns(cnr);
}

// The stored position is restored first because the container, sized last, takes its measures from
// the page.
void setUpPage() {
    storePosition(page().hwnd, false);
    for (const ButtonText& b : ButtonTexts) button(b.id).setText(GuiPropText, loadString(b.string, 0));
    GuiWindow cnr = appResultsContainer();
    GuiContainer::SetTitle(cnr, loadString(StrResultsInitialTitle, 0));
    setUpColumns(cnr);
    appSizeResultsContainer();
}

// What mp2 points to depends on the code: a record, a column, an edit description or a drag
// description. Each case therefore casts it on its own.
MRESULT containerControl(USHORT code, MPARAM mp2) {
    switch (code) {
        case CN_ENTER:
            appRunSelected();
            return 0;
        case CN_INITDRAG: {
            auto* init = static_cast<PCNRDRAGINIT>(PVOIDFROMMP(mp2));
            // A missing drag description is passed on as a null record, which clears the
            // remembered record and starts no drag.
            appBeginResultsDrag(init ? init->pRecord : nullptr);
            return 0;
        }
        case CN_REALLOCPSZ:
            // The container waits for this answer: TRUE says there is room for the edited text,
            // FALSE refuses it.
            return MRFROMLONG(GuiContainer::ReallocEditText(static_cast<CNREDITDATA*>(PVOIDFROMMP(mp2))) ? TRUE : FALSE);
        case CN_CONTEXTMENU:
            appResultsContextMenu(static_cast<PRECORDCORE>(PVOIDFROMMP(mp2)), false);
            return 0;
        case CN_COLUMNTITLECLICK:
            appResultsTitleClicked(static_cast<PFIELDINFO>(PVOIDFROMMP(mp2)));
            return 0;
        case CN_BEGINEDIT:
            appResultsBeginEdit();
            return 0;
        case CN_ENDEDIT:
            appResultsEndEdit(static_cast<const CNREDITDATA*>(PVOIDFROMMP(mp2)));
            return 0;
        default:
            return 0;
    }
}

// Notifications from other controls are answered with 0. For the container, a refused enterHandler
// drops the notification; a granted one must be matched by leaveHandler, so the result is held
// until that has run.
MRESULT onControl(MPARAM mp1, MPARAM mp2) {
    if (SHORT1FROMMP(mp1) != ResultsContainerId) return 0;
    GuiApplication& app = GuiApplication::instance();
    USHORT code = SHORT2FROMMP(mp1);
    if (!app.enterHandler(code ? code : 1)) return 0;
    MRESULT result = containerControl(code, mp2);
    app.leaveHandler();
    return result;
}

// Ids that aren't the page's buttons are offered to the context menu, whose popup sends its
// commands to this window. The answer is 0 whether or not the id was known.
MRESULT onCommand(USHORT id) {
    switch (id) {
        case EditButtonId: appEditSelected(); break;
        case RunButtonId: appRunSelected(); break;
        case AllButtonId: appSelectAllResults(); break;
        case NoneButtonId: appSelectNoResults(); break;
        default: appResultsMenuCommand(id); break;
    }
    return 0;
}

// Shift+F10 and the menu key open the context menu; Ctrl+C copies paths.
bool menuOrCopyKey(MPARAM mp1, MPARAM mp2) {
    // The low word of mp1 holds the key flags; mp2 holds the character in its low word and the
    // virtual key in its high word. Releases are turned away first, so one press acts once.
    USHORT flags = SHORT1FROMMP(mp1), ch = SHORT1FROMMP(mp2), vk = SHORT2FROMMP(mp2);
    if (flags & KC_KEYUP) return false;
    if ((flags & KC_VIRTUALKEY) && vk == VK_MENU) {
        appResultsContextMenu(nullptr, true);
        return true;
    }
    // Ctrl+C may arrive as the letter or as its control code: 'C' - '@' is 67 - 64 = 3.
    if ((flags & KC_CTRL) && (flags & KC_CHAR) && (ch == 'c' || ch == 'C' || ch == 'C' - '@')) {
        appCopyResults(false);
        return true;
    }
    return false;
}

}  // namespace

// Leaves the button row and the gap free: a page 400 high with buttons of 30 gives the container
// 400 - 30 - 10 = 360. Nothing happens while the container isn't bound.
void appSizeResultsContainer() {
    GuiWindow cnr = appResultsContainer();
    if (!cnr.isBound()) return;
    LONG buttonHeight = button(EditButtonId).getInt(GuiPropHeight);
    cnr.setInt(GuiPropWidth, page().getInt(GuiPropWidth));
    cnr.setInt(GuiPropHeight, page().getInt(GuiPropHeight) - buttonHeight - ContainerGap);
}

MRESULT EXPENTRY ResultsPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Answered ahead of the check below, so the page's object can be asked for even while its hwnd
    // is still unset.
    if (msg == WM_GUIGETWINDOW) {
        if (auto* object = static_cast<GuiWindow*>(PVOIDFROMMP(mp2))) *object = AppSettings.ResultsPage;
        return 0;
    }
    // Until the page object has its window, messages get default handling only; setUpPage and the
    // sizing code would have no page to work on.
    if (!AppSettings.ResultsPage.hwnd) return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);

    switch (msg) {
        case WM_GUIWINDOWLOADED:
            setUpPage();
            return 0;
        case WM_CHAR:
            // While a name is being edited, keys such as Ctrl+C and Delete belong to the edit
            // field. A key used here is answered with TRUE and goes no further.
            if (!AppSettings.EditInProgress && menuOrCopyKey(mp1, mp2)) return MRFROMSHORT(TRUE);
            // Key down only: the release must not ask a second time.
            if ((SHORT1FROMMP(mp1) & (KC_VIRTUALKEY | KC_KEYUP)) == KC_VIRTUALKEY && SHORT2FROMMP(mp2) == VK_DELETE &&
                !AppSettings.EditInProgress)
                appDeleteSelected();
            break;
        case DM_DRAGFILECOMPLETE:
            return appResultsDragComplete(mp1, mp2);
        // The position is saved here because the window still exists during WM_DESTROY; the
        // message then goes on to the default handling.
        case WM_DESTROY:
            storePosition(hwnd, true);
            break;
        case WM_ACTIVATE:
            if (SHORT1FROMMP(mp1)) button(EditButtonId).setFocus();
            break;
        case WM_COMMAND:
            return onCommand(SHORT1FROMMP(mp1));
        case WM_CONTROL:
            return onControl(mp1, mp2);
        case WM_WINDOWPOSCHANGED: {
            auto* swp = static_cast<PSWP>(PVOIDFROMMP(mp1));
            // A plain move changes no sizes and is skipped. The broadcast is sent, not posted, so
            // the descendants have dealt with it before the container is fitted.
            if (swp && (swp->fl & SWP_SIZE)) {
                WinBroadcastMsg(hwnd, WM_GUIPARENTRESIZED, 0, 0, BMSG_SEND | BMSG_DESCENDANTS);
                appSizeResultsContainer();
            }
            break;
        }
        case WM_GUIQUERYHELPLIB:
            selectHelp(nullptr, 0);
            return MRFROMLONG(TRUE);
        default:
            break;
    }
    return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}
