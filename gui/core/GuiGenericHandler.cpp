// What every framework window answers: its kind, its framework words, and
// the generic properties (id, parent, owner, position, size, text,
// visibility, enabled state, updating, mouse pointer).
#include <stdlib.h>
#include <string.h>

#include "gui/core/GuiApplication.h"
#include "gui/core/GuiFrameRecord.h"
#include "gui/core/GuiMessages.h"
#include "gui/core/GuiWindow.h"
#include "gui/images/GuiImage.h"

namespace {

// Lets WM_MOUSEMOVE recognise a frame's client, whose direct parent is the frame itself.
constexpr USHORT ClientId = 0x8008;

// The framework words' pointer slot of a framework control, or -1.
LONG pointerWordIndex(HWND hwnd) {
    // The high half of the answer must be 1, which a window outside the framework normally does
    // not return; the low half is the byte index of the words. An answer of 0x10004 gives slot 4 +
    // 8 = 12, while 0x1FFFF has no words and gives -1.
    ULONG index = LONGFROMMR(WinSendMsg(hwnd, WM_GUIDATAINDEX, 0, 0));
    if ((index >> 16) != 1 || (index & 0xFFFF) == 0xFFFF) return -1;
    return (LONG)(index & 0xFFFF) + (LONG)GuiWordPointer;
}

// Null means either that the window has no framework words or that no pointer is set.
GuiImage* ownPointer(HWND hwnd) {
    LONG index = pointerWordIndex(hwnd);
    return index < 0 ? nullptr : static_cast<GuiImage*>(WinQueryWindowPtr(hwnd, index));
}

// Asks by message instead of reading the words, so a window that keeps its pointer elsewhere can
// answer, as frameProc does from the frame record.
HPOINTER pointerProperty(HWND hwnd) {
    auto* image = static_cast<const GuiImage*>(PVOIDFROMMR(
        WinSendMsg(hwnd, WM_GUIGETPROPERTY, guiPropertyParam(GuiPropPointer, WinQueryWindowUShort(hwnd, QWS_ID)), 0)));
    return guiPointerHandle(image);
}

// The ancestor of `window` that is a direct child of `parent`; the
// desktop when `window` does not lie under `parent`.
HWND childOfUnder(HWND window, HWND parent) {
    // For a grandchild G of P, inside child C, the walk goes from G to C, finds that C's parent is
    // P and returns C. No window gives 0, and `parent` itself gives the desktop since it is not
    // its own child.
    if (!window) return 0;
    for (HWND w = window; w && w != HWND_DESKTOP; w = WinQueryWindow(w, QW_PARENT))
        if (WinQueryWindow(w, QW_PARENT) == parent) return w;
    return HWND_DESKTOP;
}

// Starts from the current placement and sets only the move or the size flag, so changing x keeps y
// and leaves the size alone. SWP_NOADJUST keeps the window from altering the requested values.
void moveTo(HWND hwnd, ULONG property, LONG value) {
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    LONG x = swp.x, y = swp.y, cx = swp.cx, cy = swp.cy;
    ULONG flags = SWP_NOADJUST;
    switch (property) {
        case GuiPropX: x = value; flags |= SWP_MOVE; break;
        case GuiPropY: y = value; flags |= SWP_MOVE; break;
        case GuiPropWidth: cx = value; flags |= SWP_SIZE; break;
        case GuiPropHeight: cy = value; flags |= SWP_SIZE; break;
        default: return;
    }
    WinSetWindowPos(hwnd, 0, x, y, cx, cy, flags);
    WinInvalidateRect(hwnd, nullptr, TRUE);
}

MRESULT getProperty(HWND hwnd, ULONG property, MPARAM mp2) {
    SWP swp;
    switch (property) {
        case GuiPropId: return MRFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID));
        case GuiPropParent:
        case GuiPropOwner: {
            // The caller owns the object and gets it filled in place; the return value carries
            // nothing.
            auto* object = static_cast<GuiWindow*>(PVOIDFROMMP(mp2));
            if (object) guiFillFromHandle(*object, WinQueryWindow(hwnd, property == GuiPropParent ? QW_PARENT : QW_OWNER));
            return 0;
        }
        // Position and size travel as 16 bits without sign extension: x = -5 comes back as 0xFFFB,
        // which getInt reads as 65531 and getShort as -5.
        case GuiPropX: WinQueryWindowPos(hwnd, &swp); return MRFROMSHORT((USHORT)swp.x);
        case GuiPropY: WinQueryWindowPos(hwnd, &swp); return MRFROMSHORT((USHORT)swp.y);
        case GuiPropWidth: WinQueryWindowPos(hwnd, &swp); return MRFROMSHORT((USHORT)swp.cx);
        case GuiPropHeight: WinQueryWindowPos(hwnd, &swp); return MRFROMSHORT((USHORT)swp.cy);
        case GuiPropText: {
            LONG length = WinQueryWindowTextLength(hwnd);
            // The block passes to the caller, who must release it with free(), as
            // GuiWindow::getText does. The extra byte holds the closing NUL.
            char* block = static_cast<char*>(malloc((size_t)length + 1));
            if (!block) return 0;
            WinQueryWindowText(hwnd, length + 1, block);
            return MRFROMP(block);
        }
        case GuiPropVisible: return MRFROMLONG(WinIsWindowVisible(hwnd) ? 1 : 0);
        case GuiPropEnabled: return MRFROMLONG(WinIsWindowEnabled(hwnd) ? 1 : 0);
        case GuiPropPointer: return MRFROMP(ownPointer(hwnd));
        default: return 0;
    }
}

void setProperty(HWND hwnd, ULONG property, MPARAM mp2) {
    switch (property) {
        case GuiPropId: WinSetWindowUShort(hwnd, QWS_ID, SHORT1FROMMP(mp2)); break;
        case GuiPropParent: {
            auto* object = static_cast<const GuiWindow*>(PVOIDFROMMP(mp2));
            HWND parent = object ? object->hwnd : 0;
            // Without a usable parent handle the window stays where it is.
            if (!parent) break;
            HWND owner = WinQueryWindow(hwnd, QW_OWNER);
            // An owner is replaced by its ancestor directly under the new parent, making it a
            // sibling of this window, or by the desktop if it lies elsewhere. A window without an
            // owner stays without one.
            WinSetOwner(hwnd, owner ? childOfUnder(owner, parent) : owner);
            WinSetParent(hwnd, parent, FALSE);
            WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
            break;
        }
        case GuiPropOwner: {
            auto* object = static_cast<const GuiWindow*>(PVOIDFROMMP(mp2));
            if (!object || !object->hwnd) break;
            // The owner is brought to the window's own level in the same way: naming a control
            // inside a neighbouring frame makes that frame the owner.
            WinSetOwner(hwnd, childOfUnder(object->hwnd, WinQueryWindow(hwnd, QW_PARENT)));
            break;
        }
        case GuiPropX:
        case GuiPropY:
        case GuiPropWidth:
        // The cast restores the sign, so 0xFFFB moves the window to -5.
        case GuiPropHeight: moveTo(hwnd, property, (SHORT)SHORT1FROMMP(mp2)); break;
        case GuiPropText: {
            const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
            WinSetWindowText(hwnd, text ? text : "");
            break;
        }
        case GuiPropVisible: WinShowWindow(hwnd, mp2 ? TRUE : FALSE); break;
        case GuiPropEnabled: WinEnableWindow(hwnd, mp2 ? TRUE : FALSE); break;
        case GuiPropUpdate: WinEnableWindowUpdate(hwnd, mp2 ? TRUE : FALSE); break;
        case GuiPropPointer: {
            LONG index = pointerWordIndex(hwnd);
            if (index < 0) break;
            guiReleasePointer(static_cast<GuiImage*>(WinQueryWindowPtr(hwnd, index)));
            GuiImage* copy = guiCopyPointer(static_cast<const GuiImage*>(PVOIDFROMMP(mp2)));
            WinSetWindowPtr(hwnd, index, copy);
            // A disabled control stores its pointer but does not show it, in line with the
            // WM_MOUSEMOVE case.
            if (WinIsWindowEnabled(hwnd)) setPointerIfInside(hwnd, guiPointerHandle(copy));
            break;
        }
        default: break;
    }
}

}  // namespace

// Settles the special handles first, because they cannot be asked with a message. A missing parent
// or owner, handle 0, is reported as the desktop.
void guiFillFromHandle(GuiWindow& object, HWND hwnd) {
    if (hwnd == HWND_DESKTOP || hwnd == 0) {
        object = GuiApplication::desktop();
        return;
    }
    if (hwnd == HWND_OBJECT) {
        object = GuiApplication::objectWindow();
        return;
    }
    PID pid = 0;
    TID tid = 0;
    // WM_GUIGETWINDOW passes the object's address, which means nothing in another process, so
    // foreign windows give the null window.
    if (!WinQueryWindowProcess(hwnd, &pid, &tid) || pid != GuiApplication::instance().processId()) {
        object = GuiApplication::nullWindow();
        return;
    }
    char className[32] = "";
    WinQueryClassName(hwnd, sizeof className, className);
    // "#1" is the platform's frame class. Its client, when there is one, answers in its place.
    if (strcmp(className, "#1") == 0) {
        HWND client = WinWindowFromID(hwnd, FID_CLIENT);
        if (client) hwnd = client;
    }
    WinSendMsg(hwnd, WM_GUIGETWINDOW, 0, MPFROMP(&object));
}

// Cases that break go on to defaultProc. It may be null, as when GuiWindow::sendGui calls directly
// for the desktop; such messages answer 0.
MRESULT guiGenericHandler(PFNWP defaultProc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: {
            LONG index = pointerWordIndex(hwnd);
            // The slot must start out null, since setting the pointer property releases whatever
            // it finds there.
            if (index >= 0) WinSetWindowPtr(hwnd, index, nullptr);
            break;
        }
        case WM_CONTROLPOINTER: {
            // The window's own pointer wins over that of the control. A disabled control
            // contributes none, and the default procedure then decides.
            HPOINTER own = pointerProperty(hwnd);
            if (own) return MRFROMLONG(own);
            HWND control = WinWindowFromID(hwnd, SHORT1FROMMP(mp1));
            if (control && WinIsWindowEnabled(control)) {
                HPOINTER pointer = guiPointerHandle(ownPointer(control));
                if (pointer) return MRFROMLONG(pointer);
            }
            break;
        }
        case WM_MOUSEMOVE: {
            HWND parent = WinQueryWindow(hwnd, QW_PARENT);
            // From a client the search skips its frame and looks at the frame's parent. For a
            // client in a top-level frame that is the desktop, so only its own pointer counts.
            if (WinQueryWindowUShort(hwnd, QWS_ID) == ClientId) parent = WinQueryWindow(parent, QW_PARENT);
            HPOINTER pointer = parent && parent != HWND_DESKTOP ? pointerProperty(parent) : 0;
            // A parent's pointer takes precedence and shows even over a disabled window; the
            // window's own needs it enabled.
            if (!pointer && WinIsWindowEnabled(hwnd)) pointer = pointerProperty(hwnd);
            if (pointer) {
                WinSetPointer(HWND_DESKTOP, pointer);
                // Returning here keeps the default procedure from setting its own pointer over
                // this one.
                return MRFROMLONG(1);
            }
            break;
        }
        case WM_GUIDATAINDEX:
            // Stands for words at byte index 0, which puts the pointer slot at 8.
            return MRFROMLONG(GuiDataIndexFramework);
        case WM_GUIGETWINDOW: {
            auto* object = static_cast<GuiWindow*>(PVOIDFROMMP(mp2));
            if (!object) return 0;
            object->id = WinQueryWindowUShort(hwnd, QWS_ID);
            // A plain window is its own client; both handles are the same.
            object->hwnd = object->hwndClient = hwnd;
            object->hwndParent = WinQueryWindow(hwnd, QW_PARENT);
            object->procedure = defaultProc;
            guiSetKind(*object, "Unknown");
            return 0;
        }
        case WM_GUIGETPROPERTY:
            return getProperty(hwnd, guiPropertyOf(mp1), mp2);
        case WM_GUISETPROPERTY:
            setProperty(hwnd, guiPropertyOf(mp1), mp2);
            return 0;
        default:
            break;
    }
    if (!defaultProc) return 0;
    return defaultProc(hwnd, msg, mp1, mp2);
}
