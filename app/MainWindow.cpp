// FRMMain, the main frame's client: builds the notebook of the three pages
// when the frame has been loaded, keeps the notebook filling the frame,
// and keeps the frame's position in the profile.
#include "app/MainWindow.h"

#include <algorithm>

#include "app/AppSettings.h"
#include "app/PreferencesPage.h"
#include "app/ResultsPage.h"
#include "app/SearchPage.h"
#include "app/SearchThread.h"
#include "app/StoredSettings.h"
#include "gui/controls/GuiControlClass.h"
#include "gui/controls/GuiNotebook.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"

namespace {

constexpr ULONG StrMainTitle = 1000;
constexpr ULONG StrFirstTabBefore = 1046;  // page i has tab text 1046 + i
constexpr USHORT PageStyle = BKA_STATUSTEXTON | BKA_MAJOR | BKA_AUTOPAGESIZE;

struct PageDefinition {
    GuiWindow AppSettingsRecord::*object;
    ULONG templateId;
    PFNWP procedure;
    POINTL templateSize;  // dialog units, as in the page's template
};

const PageDefinition notebookPages[3] = {
    {&AppSettingsRecord::SearchPage, SearchPageTemplate, SearchPageProc, {295, 134}},
    {&AppSettingsRecord::ResultsPage, ResultsPageTemplate, ResultsPageProc, {295, 134}},
    {&AppSettingsRecord::PreferencesPage, PreferencesPageTemplate, PreferencesPageProc, {295, 148}},
};

bool bindNotebook(GuiWindow& book) {
    return book.bindChild(AppSettings.MainFrame, MainNotebookId, "Notebook");
}

void sizeNotebook() {
    GuiWindow book;
    if (!bindNotebook(book)) return;
    SWP frame;
    if (!WinQueryWindowPos(AppSettings.MainFrame.hwnd, &frame)) return;
    LONG x, y, cx, cy;
    AppSettings.MainFrame.clientArea(x, y, cx, cy);
    book.setInt(GuiPropWidth, frame.cx);
    book.setInt(GuiPropHeight, cy);
}

// On a first start the frame takes the template's size, whose notebook
// page area is smaller than the pages with this platform's notebook
// borders and tabs; the frame grows until every page fits whole.
void fitFrameToPages(const GuiWindow& book, LONG pageCx, LONG pageCy) {
    RECTL needed{0, 0, pageCx, pageCy};
    if (!WinSendMsg(book.hwnd, BKM_CALCPAGERECT, MPFROMP(&needed), MPFROMLONG(FALSE))) return;
    SWP framePos;
    HWND frame = AppSettings.MainFrame.hwnd;
    if (!WinQueryWindowPos(frame, &framePos)) return;
    // A maximised frame grows the size it goes back to.
    bool maximized = framePos.fl & SWP_MAXIMIZE;
    if (maximized) {
        framePos.x = SHORT(WinQueryWindowUShort(frame, QWS_XRESTORE));
        framePos.y = SHORT(WinQueryWindowUShort(frame, QWS_YRESTORE));
        framePos.cx = SHORT(WinQueryWindowUShort(frame, QWS_CXRESTORE));
        framePos.cy = SHORT(WinQueryWindowUShort(frame, QWS_CYRESTORE));
    }
    // The notebook is as wide as the frame and as high as its client.
    RECTL client{framePos.x, framePos.y, framePos.x + framePos.cx, framePos.y + framePos.cy};
    WinCalcFrameRect(AppSettings.MainFrame.hwnd, &client, TRUE);
    LONG growX = std::max<LONG>(0, LONG(needed.xRight - needed.xLeft) - framePos.cx);
    LONG growY = std::max<LONG>(0, LONG(needed.yTop - needed.yBottom) - LONG(client.yTop - client.yBottom));
    if (!growX && !growY) return;
    // Grow downwards so that the title bar stays where the template put it.
    LONG y = std::max<LONG>(0, framePos.y - growY);
    if (maximized) {
        WinSetWindowUShort(frame, QWS_YRESTORE, USHORT(y));
        WinSetWindowUShort(frame, QWS_CXRESTORE, USHORT(framePos.cx + growX));
        WinSetWindowUShort(frame, QWS_CYRESTORE, USHORT(framePos.cy + growY));
        return;
    }
    WinSetWindowPos(frame, NULLHANDLE, framePos.x, y, framePos.cx + growX, framePos.cy + growY, SWP_MOVE | SWP_SIZE);
}

void buildNotebook() {
    GuiWindow book;
    bindNotebook(book);
    ULONG previous = 0;
    LONG pageCx = 0, pageCy = 0;
    for (int i = 0; i < 3; ++i) {
        const PageDefinition& definition = notebookPages[i];
        GuiWindow& page = AppSettings.*definition.object;
        page.define(definition.templateId, "Dialog", definition.procedure, 0);
        // A page that fails to load has been reported; its tab stays.
        page.load(GuiApplication::nullWindow());
        // A page's own stored size says nothing here: the notebook sizes
        // its pages; what a page needs is its template's size.
        POINTL size = definition.templateSize;
        WinMapDlgPoints(HWND_DESKTOP, &size, 1, TRUE);
        pageCx = std::max(pageCx, size.x);
        pageCy = std::max(pageCy, size.y);
        ULONG id = GuiNotebook::InsertPage(book, previous, page.isBound() ? &page : nullptr, PageStyle,
                                           i == 0 ? BKA_FIRST : BKA_NEXT);
        AppSettings.PageIds[i] = id;
        if (id) previous = id;
    }
    for (int i = 0; i < 3; ++i)
        if (AppSettings.PageIds[i])
            GuiNotebook::SetTabText(book, AppSettings.PageIds[i], loadString(StrFirstTabBefore + i + 1, 0));

    // A size stored at a smaller font resolution is too small for the
    // pages now; it grows as a first start does, from the stored corner.
    WinRestoreWindowPos(AppProfileName, KeyMainWindow, AppSettings.MainFrame.hwnd);
    LONG searchCx, searchCy;
    if (appSearchPageMinimumSize(searchCx, searchCy)) {
        pageCx = std::max(pageCx, searchCx);
        pageCy = std::max(pageCy, searchCy);
    }
    fitFrameToPages(book, pageCx, pageCy);
    appLoadSettings();
    WinSetWindowText(AppSettings.MainFrame.hwnd, loadString(StrMainTitle, 0).text());
}

// At start the first page's first tab stop has the focus, as a dialog's
// first tab stop has, so the keyboard works before any click.
void focusFirstPage(HWND client) {
    HWND first = AppSettings.SearchPage.hwnd ? WinEnumDlgItem(AppSettings.SearchPage.hwnd, 0, EDI_FIRSTTABITEM) : 0;
    if (!first) return;
    HWND frame = AppSettings.MainFrame.hwnd;
    WinSetWindowPtr(frame, QWL_HWNDFOCUSSAVE, reinterpret_cast<PVOID>(first));
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    if (focus == frame || focus == client) WinSetFocus(HWND_DESKTOP, first);
}

PFNWP framePlatformProc = nullptr;

// A quit request from the system (SIGTERM, the end of the session) asks
// the main frame first; the program lets it end through its normal path.
// Either way, and whatever else destroys the frame, the worker threads
// have stopped before a window or a record goes.
MRESULT EXPENTRY mainFrameQuitProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_GUIQUERYQUIT) {
        appStopThreadsForClose();
        return MRFROMLONG(1);
    }
    if (msg == WM_DESTROY) appStopThreadsForClose();
    return framePlatformProc ? framePlatformProc(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

bool sizeChanged(MPARAM mp1) {
    auto* swp = static_cast<PSWP>(PVOIDFROMMP(mp1));
    return swp && (swp->fl & SWP_SIZE);
}

void paintClient(HWND hwnd) {
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    if (WinIsWindowShowing(hwnd)) paintBackground(hwnd, hps);
    WinEndPaint(hps);
}

}  // namespace

bool appRegisterWindowClasses(HAB hab) {
    bool ok = guiRegisterStandardControlClasses(hab);
    return WinRegisterClass(hab, MainClientClass, MainWindowProc, CS_SIZEREDRAW | CS_MOVENOTIFY, 0) && ok;
}

MRESULT EXPENTRY MainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_GUIGETWINDOW) {
        auto* object = static_cast<GuiWindow*>(PVOIDFROMMP(mp2));
        if (object) *object = AppSettings.MainFrame;
        return 0;
    }
    if (!AppSettings.MainFrame.hwnd) return frameProc(WinDefWindowProc, hwnd, msg, mp1, mp2);

    switch (msg) {
        case WM_GUIWINDOWLOADED:
            framePlatformProc = WinSubclassWindow(AppSettings.MainFrame.hwnd, mainFrameQuitProc);
            buildNotebook();
            sizeNotebook();
            focusFirstPage(hwnd);
            return 0;
        case WM_WINDOWPOSCHANGED:
            if (sizeChanged(mp1)) {
                broadcast(hwnd, WM_GUIPARENTRESIZED, 0, 0);
                sizeNotebook();
            }
            break;
        case WM_PAINT:
            paintClient(hwnd);
            return 0;
        case WM_PRESPARAMCHANGED:
            WinInvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_CHAR:
            if (dialogKeys(hwnd, SHORT1FROMMP(mp1), mp2)) return MRFROMLONG(1);
            break;
        case WM_COMMAND:
            return 0;
        case WM_CLOSE:
            appStopThreadsForClose();
            AppSettings.MainFrame.dismiss(0);
            return 0;
        case WM_DESTROY:
            WinStoreWindowPos(AppProfileName, KeyMainWindow, AppSettings.MainFrame.hwnd);
            appFreeDragNames();
            break;
        case WM_GUIQUERYHELPLIB:
            selectHelp(nullptr, 0);
            return MRFROMLONG(1);
        default:
            break;
    }
    return frameProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
}
