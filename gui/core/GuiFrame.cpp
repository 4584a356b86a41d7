// The framework's subclass of every loaded frame and dialog, and its
// default procedure for frame clients and dialogs.
#include <stdio.h>

#include <new>

#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiFrameRecord.h"
#include "gui/core/GuiMessages.h"
#include "gui/core/GuiWindow.h"
#include "gui/core/GuiWindowRegistry.h"
#include "gui/images/GuiImage.h"

namespace {

// A pointer message carrying one of these ids is about a piece of the frame, so
// guiFrameSubclassProc keeps the framework's own pointer away from it.
constexpr USHORT FrameControlIds[] = {0x8002, 0x8003, 0x8004};  // system menu, title bar, min/max

// The frame's own id counts as a frame control too. It is cut to 16 bits first because
// WM_CONTROLPOINTER carries ids in a SHORT.
bool isFrameControl(USHORT id, ULONG frameId) {
    for (USHORT control : FrameControlIds)
        if (id == control) return true;
    return id == (USHORT)frameId;
}

// Does nothing without a help instance, so the window is not even queried then. Otherwise the
// window becomes the active one for help, and a zero answer to WM_GUIQUERYHELPLIB makes the call
// fall back to selectHelp(nullptr, 0).
void tellHelpActive(HWND hwnd, const char* what) {
    GuiApplication& app = GuiApplication::instance();
    if (!app.helpInstance()) return;
    WinSendMsg(app.helpInstance(), HM_SET_ACTIVE_WINDOW, MPFROMHWND(hwnd), MPFROMHWND(hwnd));
    if (!WinSendMsg(hwnd, WM_GUIQUERYHELPLIB, 0, 0)) {
        selectHelp(nullptr, 0);
        printf("%s sent 0 - %s\n", what, app.defaultHelpFile());
    }
}

// The SHORT casts keep the sign: with the mouse captured, a point left of the window arrives as
// 0xFFFF and must read as -1, not 65535. WinCalcFrameRect turns the frame rectangle into its
// client rectangle, whose right and top edges are excluded.
bool pointInClient(HWND hwnd, MPARAM mp1) {
    LONG x = (SHORT)SHORT1FROMMP(mp1);
    LONG y = (SHORT)SHORT2FROMMP(mp1);
    RECTL rect;
    WinQueryWindowRect(hwnd, &rect);
    WinCalcFrameRect(hwnd, &rect, TRUE);
    return x >= rect.xLeft && x < rect.xRight && y >= rect.yBottom && y < rect.yTop;
}

}  // namespace

GuiFrameRecord* guiFrameRecordOf(HWND hwnd) {
    return static_cast<GuiFrameRecord*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

HPOINTER guiPointerHandle(const GuiImage* image) { return image ? (HPOINTER)image->handle() : 0; }

// A failed allocation gives null, which callers treat like an image that was never set.
GuiImage* guiCopyPointer(const GuiImage* image) { return image ? new (std::nothrow) GuiImage(*image) : nullptr; }

void guiReleasePointer(GuiImage* image) { delete image; }

void guiFreeFrameRecord(GuiFrameRecord* record) {
    if (!record) return;
    guiReleasePointer(record->pointer);
    delete record;
}

// The previous procedure is fetched before the switch because WM_DESTROY may free the record.
// WinDefWindowProc stands in while no record is attached, as between the two steps in load() that
// subclass the window and set QWL_USER.
MRESULT EXPENTRY guiFrameSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    GuiFrameRecord* record = guiFrameRecordOf(hwnd);
    PFNWP previous = record && record->previousProcedure ? record->previousProcedure : WinDefWindowProc;
    GuiApplication& app = GuiApplication::instance();

    switch (msg) {
        case WM_ACTIVATE:
            if (SHORT1FROMMP(mp1))
                tellHelpActive(hwnd, "activate");
            else if (app.helpInstance())
                WinSendMsg(app.helpInstance(), HM_SET_ACTIVE_WINDOW, 0, 0);
            break;
        case WM_INITMENU:
            tellHelpActive(hwnd, "menuinit");
            break;
        case WM_CONTROLPOINTER:
            // Handing back mp2 keeps the pointer the system proposed, so a frame pointer set by
            // the program does not replace the sizing arrows.
            if (record && isFrameControl(SHORT1FROMMP(mp1), record->id)) return (MRESULT)mp2;
            break;
        case WM_WINDOWPOSCHANGED: {
            // The previous procedure runs first, so the frame has handled the change before its
            // client hears WM_SHOW.
            MRESULT result = previous(hwnd, msg, mp1, mp2);
            HWND client = WinWindowFromID(hwnd, FID_CLIENT);
            auto* swp = static_cast<PSWP>(PVOIDFROMMP(mp1));
            if (client && swp) {
                if (swp->fl & SWP_SHOW) WinSendMsg(client, WM_SHOW, MPFROMLONG(1), 0);
                if (swp->fl & SWP_HIDE) WinSendMsg(client, WM_SHOW, MPFROMLONG(0), 0);
            }
            return result;
        }
        case WM_DESTROY: {
            // A frame that dies with its parent, not through destroy(),
            // still gives its record back.
            MRESULT result = previous(hwnd, msg, mp1, mp2);
            // When destroy() has set the flag it frees the record itself after WinDestroyWindow,
            // and freeing here as well would release it twice. Otherwise the word is cleared
            // before the record goes, so a later message finds null.
            if (record && !record->destroying) {
                WinSetWindowPtr(hwnd, QWL_USER, nullptr);
                guiFreeFrameRecord(record);
            }
            return result;
        }
        case WM_QUERYHELPINFO:
            return MRFROMLONG(app.helpInstance());
        // QWL_USER of a frame holds the record, not framework words; this answer stops
        // pointerWordIndex from computing a slot in it.
        case WM_GUIDATAINDEX:
            return MRFROMLONG(GuiDataIndexNoWords);
        default:
            break;
    }
    return previous(hwnd, msg, mp1, mp2);
}

// Handles what frames and dialogs do differently and leaves the rest to guiGenericHandler, which
// ends in defaultProc.
MRESULT frameProc(PFNWP defaultProc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            return 0;
        case WM_ACTIVATE:
            if (SHORT1FROMMP(mp1)) {
                HWND saved = GuiWindowRegistry::savedFocus(hwnd);
                if (saved) WinSetFocus(HWND_DESKTOP, saved);
            } else {
                // The control that has the focus is remembered on deactivation and gets it back on
                // the next activation.
                GuiWindowRegistry::saveFocus(hwnd, WinQueryFocus(HWND_DESKTOP));
            }
            break;
        case WM_INITDLG:
            // A nonzero answer tells the dialog manager not to set the initial focus itself.
            return MRFROMLONG(1);
        case WM_MOUSEMOVE:
            // Over a dialog's border or title bar the move skips the generic handler, which would
            // set the framework pointer there.
            if (defaultProc == WinDefDlgProc && !pointInClient(hwnd, mp1)) return WinDefDlgProc(hwnd, msg, mp1, mp2);
            break;
        case WM_GUIDATAINDEX:
            return MRFROMLONG(GuiDataIndexNoWords);
        case WM_GUIGETPROPERTY:
            if (guiPropertyOf(mp1) == GuiPropPointer) {
                GuiFrameRecord* record = guiFrameRecordOf(hwnd);
                // The record keeps ownership; the caller gets the stored image, not a copy.
                return MRFROMP(record ? record->pointer : nullptr);
            }
            break;
        case WM_GUISETPROPERTY:
            if (guiPropertyOf(mp1) == GuiPropParent) {
                // The window is moved first, so the enumeration below also meets it among the new
                // parent's children. Each child then clips its siblings and stops drawing with the
                // parent's clipping.
                guiGenericHandler(defaultProc, hwnd, msg, mp1, mp2);
                auto* parent = static_cast<const GuiWindow*>(PVOIDFROMMP(mp2));
                if (parent && parent->hwnd && parent->hwnd != HWND_DESKTOP) {
                    HENUM children = WinBeginEnumWindows(parent->hwnd);
                    for (HWND child; (child = WinGetNextWindow(children)) != 0;) {
                        ULONG style = WinQueryWindowULong(child, QWL_STYLE);
                        WinSetWindowULong(child, QWL_STYLE, (style | WS_CLIPSIBLINGS) & ~WS_PARENTCLIP);
                    }
                    WinEndEnumWindows(children);
                }
                return 0;
            }
            if (guiPropertyOf(mp1) == GuiPropPointer) {
                GuiFrameRecord* record = guiFrameRecordOf(hwnd);
                if (record) {
                    guiReleasePointer(record->pointer);
                    record->pointer = guiCopyPointer(static_cast<const GuiImage*>(PVOIDFROMMP(mp2)));
                    // Applied at once, without waiting for the next mouse move; handle 0 stands
                    // for no pointer.
                    setPointerIfInside(hwnd, guiPointerHandle(record->pointer));
                }
                return 0;
            }
            break;
        case WM_GUIQUERYQUIT:
            return MRFROMLONG(1);
        default:
            break;
    }
    return guiGenericHandler(defaultProc, hwnd, msg, mp1, mp2);
}
