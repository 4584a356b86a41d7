/*
 * Wraps window handles in copyable objects that register themselves for their lifetime. A frame or
 * dialog goes through define, load, process and destroy, and runModal joins the last three;
 * bindChild attaches an object to a control of a loaded window. Properties are read and set with
 * framework messages carrying the property number and the object's id, so the window's own
 * procedure decides how to answer. Most operations first pass requireWindow, which reports an
 * error when there is no handle.
 */
#include "gui/core/GuiWindow.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiFrameRecord.h"
#include "gui/core/GuiMessages.h"
#include "gui/core/GuiWindowRegistry.h"

namespace {

constexpr USHORT DismissedFlag = 0x0010;

bool isFrameKind(const char* kind) { return strcmp(kind, "Frame") == 0; }
bool isDialogKind(const char* kind) { return strcmp(kind, "Dialog") == 0; }

// Leaves the WM_QUIT in the queue, so the message loop still sees it.
bool quitWaiting() {
    QMSG qmsg;
    HAB hab = GuiApplication::instance().anchorBlock();
    return WinPeekMsg(hab, &qmsg, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE);
}

}  // namespace

void guiSetKind(GuiWindow& window, const char* kind) {
    // strncpy writes no NUL when the name fills the room, so the last byte is set by hand and a
    // longer name is cut.
    strncpy(window.kind, kind ? kind : "", GuiKindNameRoom - 1);
    window.kind[GuiKindNameRoom - 1] = '\0';
}

GuiWindow::GuiWindow() : kind{}, id(0), hwnd(0), hwndClient(0), hwndParent(0), procedure(nullptr), module(0) {
    GuiWindowRegistry::add(this);
}

// Delegates to the default constructor so that the copy is registered under its own address.
GuiWindow::GuiWindow(const GuiWindow& other) : GuiWindow() { copyFields(other); }

GuiWindow& GuiWindow::operator=(const GuiWindow& other) {
    if (this != &other) copyFields(other);
    return *this;
}

// Removes just the object from the registry; the window itself lives on until destroy().
GuiWindow::~GuiWindow() { GuiWindowRegistry::remove(this); }

// Copies refer to the same window. destroy() on one clears that object's handles, not those of its
// copies.
void GuiWindow::copyFields(const GuiWindow& other) {
    memcpy(kind, other.kind, sizeof kind);
    id = other.id;
    hwnd = other.hwnd;
    hwndClient = other.hwndClient;
    hwndParent = other.hwndParent;
    procedure = other.procedure;
    module = other.module;
}

bool GuiWindow::requireWindow() const {
    if (hwnd) return true;
    runtimeError(GuiErrWindowNotCreated, 0, nullptr);
    return false;
}

// Records the template and creates nothing; load() uses these values later.
void GuiWindow::define(ULONG templateId, const char* kindName, PFNWP proc, HMODULE resourceModule) {
    id = templateId;
    guiSetKind(*this, kindName);
    procedure = proc;
    module = resourceModule;
    hwndParent = HWND_DESKTOP;
}

// The fields are filled before the parent is checked, so a failed bind still leaves id, kind and
// module set.
bool GuiWindow::bindChild(const GuiWindow& parent, ULONG childId, const char* kindName) {
    id = childId;
    guiSetKind(*this, kindName);
    hwndParent = parent.hwnd;
    module = parent.module;
    hwnd = hwndClient = 0;
    procedure = nullptr;
    if (!parent.hwnd) {
        runtimeError(GuiErrWindowNotCreated, 0, nullptr);
        return false;
    }
    // The menu bar hangs on the frame, while ordinary controls sit in the client. Submenus and
    // menu items have no window here: they share the parent's handle and are told apart by the id
    // in each property message.
    if (strcmp(kindName, "Menu Bar") == 0)
        hwnd = WinWindowFromID(parent.hwnd, FID_MENU);
    else if (strcmp(kindName, "Sub Menu") == 0 || strcmp(kindName, "Menu Item") == 0)
        hwnd = parent.hwnd;
    else
        hwnd = WinWindowFromID(parent.hwndClient, (USHORT)childId);
    hwndClient = hwnd;
    return hwnd != 0;
}

bool GuiWindow::load(const GuiWindow& owner) {
    // With a quit pending no new window opens, and no error is reported.
    if (quitWaiting()) return false;
    // A plain frame loads without a dialog procedure; other kinds use the one given to define().
    PFNWP dialogProc = isFrameKind(kind) ? nullptr : procedure;
    hwnd = 0;
    HWND loaded = WinLoadDlg(hwndParent, owner.hwndClient, dialogProc, module, id, this);
    if (!loaded) {
        runtimeError(GuiErrWindowLoadFailed, WinGetLastError(GuiApplication::instance().anchorBlock()), nullptr);
        return false;
    }
    auto* record = new (std::nothrow) GuiFrameRecord{};
    if (!record) {
        runtimeError(GuiErrWindowLoadFailed, 0, nullptr);
        return false;
    }
    record->id = id;
    // The old procedure is stored before the record is attached, so once guiFrameSubclassProc
    // finds the record it can forward messages.
    record->previousProcedure = WinSubclassWindow(loaded, guiFrameSubclassProc);
    WinSetWindowPtr(loaded, QWL_USER, record);

    HWND client = loaded;
    if (isFrameKind(kind)) {
        HWND frameClient = WinWindowFromID(loaded, FID_CLIENT);
        if (frameClient) client = frameClient;
        // Controls notify their owner, so making the client the owner brings their messages to the
        // client procedure instead of the frame.
        HENUM children = WinBeginEnumWindows(client);
        for (HWND child; (child = WinGetNextWindow(children)) != 0;) WinSetOwner(child, client);
        WinEndEnumWindows(children);
    }

    // The icon shares the template's id and may be missing. WM_UPDATEFRAME follows so that the
    // frame takes it up.
    HPOINTER icon = WinLoadPointer(HWND_DESKTOP, module, id);
    if (icon) WinSendMsg(loaded, WM_SETICON, MPFROMLONG(icon), 0);
    WinSendMsg(loaded, WM_UPDATEFRAME, 0, 0);

    if (isFrameKind(kind) || isDialogKind(kind)) {
        // Stores the first tab stop, or the client if there is none, for process() to give the
        // focus to.
        HWND first = WinEnumDlgItem(client, 0, EDI_FIRSTTABITEM);
        WinSetWindowPtr(loaded, QWL_HWNDFOCUSSAVE, (PVOID)(first ? first : client));
    }
    // The handles are set before WM_GUIWINDOWLOADED goes out, so its handler can already use this
    // object.
    hwnd = loaded;
    hwndClient = client;
    WinSendMsg(client, WM_GUIWINDOWLOADED, 0, 0);
    return true;
}

SHORT GuiWindow::process() {
    if (!requireWindow()) return 0;
    USHORT flags = WinQueryWindowUShort(hwnd, QWS_FLAGS);
    // A window dismissed earlier still carries the flag, which would make WinProcessDlg return at
    // once.
    WinSetWindowUShort(hwnd, QWS_FLAGS, (USHORT)(flags & ~DismissedFlag));
    WinShowWindow(hwnd, TRUE);
    // The focus window is taken out of the word before activation and applied after it, because
    // activation moves the focus itself.
    HWND saved = (HWND)WinQueryWindowPtr(hwnd, QWL_HWNDFOCUSSAVE);
    WinSetWindowPtr(hwnd, QWL_HWNDFOCUSSAVE, nullptr);
    WinSetActiveWindow(HWND_DESKTOP, hwnd);
    if (saved) WinSetFocus(HWND_DESKTOP, saved);
    return (SHORT)WinProcessDlg(hwnd);
}

SHORT GuiWindow::runModal(const GuiWindow& owner) {
    // A result of -1 stands for a failed load. Dismissal only hides the window, so it is destroyed
    // once the result is known.
    if (!load(owner)) return -1;
    SHORT result = process();
    destroy();
    return result;
}

bool GuiWindow::dismiss(USHORT result) {
    if (!requireWindow()) return false;
    return WinDismissDlg(hwnd, result);
}

bool GuiWindow::destroy() {
    if (!requireWindow()) return false;
    PID pid = 0;
    TID ownThread = 0;
    WinQueryWindowProcess(hwnd, &pid, &ownThread);
    // Top-level windows owned by this window or its client but run by another thread lose their
    // owner first, so the destruction does not reach them. Those of the same thread keep it.
    HENUM tops = WinBeginEnumWindows(HWND_DESKTOP);
    for (HWND top; (top = WinGetNextWindow(tops)) != 0;) {
        HWND owner = WinQueryWindow(top, QW_OWNER);
        if (owner != hwnd && owner != hwndClient) continue;
        TID topThread = 0;
        WinQueryWindowProcess(top, &pid, &topThread);
        if (topThread != ownThread) WinSetOwner(top, 0);
    }
    WinEndEnumWindows(tops);

    // The record is read while the window word still exists and freed after WinDestroyWindow,
    // since the subclass procedure uses it during destruction. The flag makes that procedure leave
    // the freeing to this function.
    auto* record = static_cast<GuiFrameRecord*>(WinQueryWindowPtr(hwnd, QWL_USER));
    if (record) record->destroying = true;
    WinDestroyWindow(hwnd);
    guiFreeFrameRecord(record);
    hwnd = hwndClient = 0;
    return true;
}

bool GuiWindow::activate() {
    if (!requireWindow()) return false;
    if (!WinIsWindowVisible(hwnd)) WinShowWindow(hwnd, TRUE);
    return WinSetActiveWindow(HWND_DESKTOP, hwnd);
}

bool GuiWindow::setFocus() {
    if (!requireWindow()) return false;
    return WinSetFocus(HWND_DESKTOP, hwnd);
}

// The origin is the frame's lower left corner. A client rectangle from (4, 4) to (196, 76) gives x
// = 4, y = 4, cx = 192 and cy = 72.
bool GuiWindow::clientArea(LONG& x, LONG& y, LONG& cx, LONG& cy) {
    if (!requireWindow()) return false;
    RECTL rect;
    WinQueryWindowRect(hwnd, &rect);
    BOOL ok = WinCalcFrameRect(hwnd, &rect, TRUE);
    x = rect.xLeft;
    y = rect.yBottom;
    cx = rect.xRight - rect.xLeft;
    cy = rect.yTop - rect.yBottom;
    return ok;
}

MRESULT GuiWindow::sendGui(ULONG msg, MPARAM mp1, MPARAM mp2) const {
    // The desktop and the object window have no framework procedure, so the generic handler is
    // called directly. It still reads their size or position; messages it does not know give 0.
    if (hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return guiGenericHandler(nullptr, hwnd, msg, mp1, mp2);
    return WinSendMsg(hwnd, msg, mp1, mp2);
}

LONG GuiWindow::getInt(ULONG property) const {
    if (!requireWindow()) return 0;
    return (LONG)LONGFROMMR(sendGui(WM_GUIGETPROPERTY, guiPropertyParam(property, id), 0));
}

// Restores the sign of 16-bit values: 65531 from getInt becomes -5.
SHORT GuiWindow::getShort(ULONG property) const { return (SHORT)(getInt(property) & 0xFFFF); }

GuiString GuiWindow::getText(ULONG property) const {
    if (!requireWindow()) return GuiString();
    // The answer is a malloc block that now belongs to this function; GuiString takes its text
    // before the block is freed.
    char* block = (char*)PVOIDFROMMR(sendGui(WM_GUIGETPROPERTY, guiPropertyParam(property, id), 0));
    if (!block) return GuiString();
    GuiString text(block);
    free(block);
    return text;
}

// The return value is 0 in every case and says nothing about success.
LONG GuiWindow::setInt(ULONG property, LONG value) const {
    if (!requireWindow()) return 0;
    sendGui(WM_GUISETPROPERTY, guiPropertyParam(property, id), MPFROMLONG(value));
    return 0;
}

LONG GuiWindow::setShort(ULONG property, USHORT value) const { return setInt(property, value); }

LONG GuiWindow::setText(ULONG property, const GuiString& value) const {
    if (!requireWindow()) return 0;
    // WinSendMsg returns only after the message is handled, so the text must last no longer than
    // this call.
    sendGui(WM_GUISETPROPERTY, guiPropertyParam(property, id), MPFROMP(value.text()));
    return 0;
}

LONG GuiWindow::setObject(ULONG property, const void* object) const {
    if (!requireWindow()) return 0;
    sendGui(WM_GUISETPROPERTY, guiPropertyParam(property, id), MPFROMP(object));
    return 0;
}

// List box messages come with the list box control; without them the item
// functions answer nothing.
#ifdef LM_INSERTITEM
SHORT GuiWindow::insertItem(SHORT index, const GuiString& text) const {
    if (!requireWindow()) return 0;
    return (SHORT)SHORT1FROMMR(WinSendMsg(hwnd, LM_INSERTITEM, MPFROMSHORT(index), MPFROMP(text.text())));
}

bool GuiWindow::deleteItem(SHORT index) const {
    if (!requireWindow()) return false;
    // The list box's answer is ignored; true means just that there was a window to ask.
    WinSendMsg(hwnd, LM_DELETEITEM, MPFROMSHORT(index), 0);
    return true;
}

bool GuiWindow::selectItem(SHORT index, bool select) const {
    if (!requireWindow()) return false;
    return WinSendMsg(hwnd, LM_SELECTITEM, MPFROMSHORT(index), MPFROMLONG(select ? 1 : 0)) != 0;
}

GuiString GuiWindow::itemText(SHORT index) const {
    if (!requireWindow()) return GuiString();
    LONG length = (SHORT)SHORT1FROMMR(WinSendMsg(hwnd, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(index), 0));
    // Empty text and the platform's error reply, -3, both give an empty string before a buffer is
    // made.
    if (length == 0 || length == -3) return GuiString();
    GuiString text = GuiString::buffer("", length);
    // The limit includes the NUL: for "abc" the length is 3 and 4 bytes are requested.
    WinSendMsg(hwnd, LM_QUERYITEMTEXT, MPFROM2SHORT(index, length + 1), MPFROMP(text.text()));
    return text;
}
#else
// These versions still call requireWindow, so using an object without a window reports the same
// error as with list box support.
SHORT GuiWindow::insertItem(SHORT, const GuiString&) const { return requireWindow() ? 0 : 0; }
bool GuiWindow::deleteItem(SHORT) const { return requireWindow() && false; }
bool GuiWindow::selectItem(SHORT, bool) const { return requireWindow() && false; }
GuiString GuiWindow::itemText(SHORT) const { requireWindow(); return GuiString(); }
#endif
