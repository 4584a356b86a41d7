/*
 * Queries windows and controls for what an accessible object has to tell: positions and styles,
 * and the texts, selection, pages and view of list boxes, notebooks and containers. Nothing is
 * kept between calls, so an answer reflects the control at the moment it was asked. A text that
 * cannot be had comes back empty, a missing page as 0 or NULLHANDLE. The page ids gathered by
 * walking a notebook are the ones its tab, status line and page window queries take.
 */
#include "display/AccessibleWindows.h"

#include <algorithm>
#include <cstring>

#include "display/AutomationJson.h"
#include "display/automation_internal.h"
#include "os2.h"

namespace pm::a11y {

constexpr LONG kItemTextRoom = 4096;

ULONG styleOf(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }

bool isDesktopWindow(HWND hwnd)
{
    // The desktop goes by two values, the constant HWND_DESKTOP and its real handle, and a parent
    // query may give the latter, so both are compared.
    return hwnd == HWND_DESKTOP || hwnd == WinQueryDesktopWindow(NULLHANDLE, NULLHANDLE);
}

bool isTopLevelWindow(HWND hwnd) { return isDesktopWindow(WinQueryWindow(hwnd, QW_PARENT)); }

RECTL windowBounds(HWND hwnd)
{
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    POINTL origin{0, 0};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &origin, 1);
    // PM's origin is the bottom left, so the order is left, bottom, right, top: a 100 by 50 window
    // at (10, 20) gives 10, 20, 110, 70.
    return {origin.x, origin.y, origin.x + swp.cx, origin.y + swp.cy};
}

long listItemCount(HWND list) { return LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr)); }

std::string listItemText(HWND list, long index)
{
    LONG len = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(SHORT(index)), nullptr));
    if (len <= 0)
        return {};
    // One byte more than the text, for the terminating NUL: a length of 10 makes a buffer of 11.
    std::string text(size_t(std::min(len, kItemTextRoom)) + 1, '\0');
    LONG got = LONGFROMMR(
        WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(SHORT(index), SHORT(text.size())), MPFROMP(text.data())));
    // A negative result becomes an empty text, and the NUL's byte is cut off.
    text.resize(size_t(std::clamp<LONG>(got, 0, LONG(text.size()) - 1)));
    return text;
}

bool listItemSelected(HWND list, long index)
{
    // The first selected item after index - 1 (LIT_FIRST for the first).
    return LONGFROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(SHORT(index - 1)), nullptr)) == index;
}

long listCursor(HWND list)
{
    return SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_CURSOR), nullptr));
}

std::vector<ULONG> pageIdsOf(HWND notebook)
{
    std::vector<ULONG> ids;
    LONG id = LONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_FIRST, 0)));
    // A result of zero or below ends the walk; the size bound ends it if the page chain should
    // loop.
    while (id > 0 && ids.size() < 4096) {
        ids.push_back(ULONG(id));
        id = LONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGEID, MPFROMLONG(id), MPFROM2SHORT(BKA_NEXT, 0)));
    }
    return ids;
}

ULONG topPageOf(HWND notebook)
{
    LONG id = LONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_TOP, 0)));
    return id > 0 ? ULONG(id) : 0;
}

namespace {

std::string bookText(HWND notebook, ULONG msg, ULONG pageId)
{
    char buffer[kItemTextRoom] = {};
    BOOKTEXT text{buffer, sizeof buffer};
    LONG len = LONGFROMMR(WinSendMsg(notebook, msg, MPFROMLONG(pageId), MPFROMP(&text)));
    if (len <= 0)
        return {};
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

}  // namespace

std::string tabText(HWND notebook, ULONG pageId) { return bookText(notebook, BKM_QUERYTABTEXT, pageId); }

std::string statusText(HWND notebook, ULONG pageId) { return bookText(notebook, BKM_QUERYSTATUSLINETEXT, pageId); }

HWND pageWindowOf(HWND notebook, ULONG pageId)
{
    auto page = uintptr_t(WinSendMsg(notebook, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(pageId), nullptr));
    // The notebook reports an invalid page as all bits set, which must not pass for a handle.
    return page == uintptr_t(-1) ? NULLHANDLE : HWND(page);
}

std::string containerTitle(HWND container)
{
    CNRINFO info{};
    info.cb = sizeof info;
    if (!WinSendMsg(container, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMLONG(sizeof info)) || !info.pszCnrTitle)
        return {};
    return info.pszCnrTitle;
}

bool containerInDetailsView(HWND container)
{
    CNRINFO info{};
    info.cb = sizeof info;
    if (!WinSendMsg(container, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMLONG(sizeof info)))
        return false;
    return (info.flWindowAttr & CV_DETAIL) != 0;
}

}  // namespace pm::a11y
