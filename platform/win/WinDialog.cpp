// Dialogs: loading from templates, WM_INITDLG, the modal loop (which
// nests and disables the owner), dismissal, the dialog keys of
// WinDefDlgProc, dialog units and the dialog item helpers.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "display/display_driver.h"
#include "gpi/gpi_internal.h"
#include "pmctrl.h"
#include "win/WinInternal.h"
#include "win/resources.h"

namespace pm::win {

namespace {

// The default dialog font when the graphics engine cannot measure it.
constexpr SIZEL kAssumedDialogCharCell{6, 16};
// The units of every dialog are converted with this one font's cell; no template is consulted for
// it.
constexpr const char* kDialogFont = "8.Helv";

// The dialog font's cell. Its width stays unrounded: a rounded one is up
// to half a pel a character short, and a label sized in dialog units
// then overflows at resolutions where the mean advance is just under a
// half (6.48 pels at 105.6 dpi).
struct DialogCell {
    double cx;
    LONG cy;
};

// Measured on the first call and then kept for the life of the process, the assumed cell included,
// so all conversions use the same numbers. The static's initialisation is safe against two threads
// calling at once.
const DialogCell& dialogCell()
{
    static DialogCell cell = [] {
        double cx = 0;
        LONG cy = 0;
        if (pm::gpi::dialogCellFor(kDialogFont, cx, cy))
            return DialogCell{cx, cy};
        return DialogCell{double(kAssumedDialogCharCell.cx), kAssumedDialogCharCell.cy};
    }();
    return cell;
}

// A horizontal unit is a quarter of the cell's width, a vertical one an eighth of its height. With
// the assumed 6 by 16 cell, 10 units are 15 pels across and 20 pels up. With a width of 6.48, 100
// units give 162 pels, where a width rounded to 6 would give 150.
LONG dialogUnitsToPelsX(LONG units) { return LONG(std::lround(units * dialogCell().cx / 4)); }
LONG dialogUnitsToPelsY(LONG units) { return LONG(std::lround(units * double(dialogCell().cy) / 8)); }
// Rounding makes the way back inexact: with a width of 6, 1 pel becomes 1 unit, and that unit
// converts to 2 pels.
LONG pelsToDialogUnitsX(LONG pels) { return LONG(std::lround(pels * 4 / dialogCell().cx)); }
LONG pelsToDialogUnitsY(LONG pels) { return LONG(std::lround(pels * 8 / double(dialogCell().cy))); }

// How many WinProcessDlg loops are running on this thread, one inside the other.
thread_local int tModalDepth = 0;
// A WM_QUIT that a modal loop let through ends the loops around it too,
// without asking the hooks again.
thread_local int tQuitAcceptedAt = 0;

// The dialogs whose modal loop runs, on any thread: readers are told
// they are modal.
std::mutex gModalLock;
std::vector<HWND> gInModalLoop;

// Lists a dialog as modal for as long as the object lives, so the entry goes away however the
// block is left, the break on WM_QUIT included.
struct InModalLoop {
    explicit InModalLoop(HWND dlg) : dlg(dlg)
    {
        std::lock_guard g(gModalLock);
        gInModalLoop.push_back(dlg);
    }
    ~InModalLoop()
    {
        std::lock_guard g(gModalLock);
        // The search finds an entry because the constructor added one. If the same handle is
        // listed twice, each object removes one.
        gInModalLoop.erase(std::find(gInModalLoop.begin(), gInModalLoop.end(), dlg));
    }
    HWND dlg;
};

USHORT frameFlags(HWND hwnd) { return WinQueryWindowUShort(hwnd, QWS_FLAGS); }

void setFrameFlags(HWND hwnd, USHORT set, USHORT clear)
{
    // Bits named in neither argument are kept; a bit named in both ends up cleared, because the
    // clearing comes last.
    WinSetWindowUShort(hwnd, QWS_FLAGS, USHORT((frameFlags(hwnd) | set) & ~clear));
}

// The template item this thread is creating at the moment. createItem sets it around
// WinCreateWindow, so that code running inside the creation can ask isCreatingDialogItem before
// any handle has been returned.
struct ItemInCreation {
    HWND parent = NULLHANDLE;
    ULONG id = 0;
    bool active = false;
};
thread_local ItemInCreation tItemInCreation;

} // namespace

bool isCreatingDialogItem(HWND parent, ULONG id)
{
    const ItemInCreation& c = tItemInCreation;
    // HWND_DESKTOP is turned into the real desktop handle here and in createItem, so either
    // spelling of the parent compares equal.
    return c.active && c.parent == (parent == HWND_DESKTOP ? desktopHandle() : parent) && c.id == id;
}

POINTL dialogUnitsToPels(LONG x, LONG y)
{
    return POINTL{dialogUnitsToPelsX(x), dialogUnitsToPelsY(y)};
}

namespace {

// Frame control data in templates is the packed byte form: USHORT cb,
// ULONG flCreateFlags, USHORT hmod, USHORT id.
FRAMECDATA frameDataFromBytes(const std::vector<uint8_t>& b)
{
    FRAMECDATA f{};
    // The size of the structure handed to the frame class, not the packed cb from the template,
    // which is ignored.
    f.cb = sizeof f;
    // The flags are bytes 2 to 5, low byte first: 34 12 00 00 gives 0x1234. Data too short for a
    // field leaves that field zero.
    if (b.size() >= 6) {
        ULONG fl = ULONG(b[2]) | ULONG(b[3]) << 8 | ULONG(b[4]) << 16 | ULONG(b[5]) << 24;
        f.flCreateFlags = fl;
    }
    // Bytes 6 and 7, the hmod, are skipped.
    if (b.size() >= 10)
        f.idResources = USHORT(b[8] | b[9] << 8);
    return f;
}

HWND createItem(HWND parent, HWND owner, const pm::res::DialogItem& item, std::vector<HWND>& flat, POINTL at)
{
    POINTL size = dialogUnitsToPels(item.cx, item.cy);
    // Declared at function scope because ctl may point to it while WinCreateWindow runs.
    FRAMECDATA fcd;
    PVOID ctl = item.ctlData.empty() ? nullptr : const_cast<uint8_t*>(item.ctlData.data());
    if (item.className == WC_FRAME) {
        fcd = frameDataFromBytes(item.ctlData);
        ctl = &fcd;
    }
    PVOID pp = item.presParams.empty() ? nullptr : const_cast<uint8_t*>(item.presParams.data());
    // Creating a window can run code that loads another dialog on this thread, so the outer item
    // is saved here and put back afterwards.
    ItemInCreation outer = tItemInCreation;
    tItemInCreation = {parent == HWND_DESKTOP ? desktopHandle() : parent, item.id, true};
    // WS_VISIBLE is held back so that nothing appears before its children exist; createChildren
    // and loadTemplate show the window later. HWND_BOTTOM puts each item behind the siblings made
    // before it, which keeps the template's order for enumeration and tabbing.
    HWND hwnd = WinCreateWindow(parent, item.className.c_str(), item.text.c_str(), item.style & ~WS_VISIBLE, at.x, at.y,
                                size.x, size.y, owner, HWND_BOTTOM, item.id, ctl, pp);
    tItemInCreation = outer;
    if (!hwnd)
        return NULLHANDLE;
    // The list fills in template order, each parent before its children, with the dialog itself at
    // index 0. The template's focusItem is an index into it.
    flat.push_back(hwnd);
    return hwnd;
}

// Works depth first: each child gets its own children before it is shown. The parent changes with
// the level, but the owner stays the dialog throughout. On failure the windows already made are
// left for loadTemplate, which destroys the dialog with them.
bool createChildren(HWND parent, HWND owner, const pm::res::DialogItem& item, std::vector<HWND>& flat)
{
    for (const pm::res::DialogItem& child : item.children) {
        HWND h = createItem(parent, owner, child, flat, dialogUnitsToPels(child.x, child.y));
        if (!h)
            return false;
        if (!createChildren(h, owner, child, flat))
            return false;
        if (child.style & WS_VISIBLE)
            WinShowWindow(h, TRUE);
    }
    return true;
}

HWND loadTemplate(HWND parent, HWND owner, PFNWP proc, const pm::res::DialogTemplate& t, PVOID params)
{
    if (parent == NULLHANDLE)
        parent = HWND_DESKTOP;
    const pm::res::DialogItem& root = t.root;
    POINTL at = dialogUnitsToPels(root.x, root.y);
    // Without FS_SCREENALIGN a top-level dialog sits relative to its owner.
    if (parent == HWND_DESKTOP && owner && owner != HWND_DESKTOP && !(root.style & FS_SCREENALIGN) &&
        root.className == WC_FRAME) {
        // The owner's lower left corner in desktop coordinates is added to the template's
        // position: an owner at 200,100 and a template at 15,20 pels put the dialog at 215,120.
        POINTL o{0, 0};
        WinMapWindowPoints(owner, HWND_DESKTOP, &o, 1);
        at.x += o.x;
        at.y += o.y;
    }
    std::vector<HWND> flat;
    HWND dlg = createItem(parent, owner, root, flat, at);
    if (!dlg)
        return NULLHANDLE;
    // The dialog procedure goes in once the window exists, so it does not see that window's own
    // creation messages, but it is in place for whatever the children send and for WM_INITDLG.
    if (proc)
        WinSubclassWindow(dlg, proc);
    if (!createChildren(dlg, dlg, root, flat)) {
        WinDestroyWindow(dlg);
        return fail(PMERR_INVALID_TEMPLATE, HWND(NULLHANDLE));
    }
    // The children were added after the frame was created, so the frame is told to take account of
    // them.
    WinSendMsg(dlg, WM_UPDATEFRAME, nullptr, nullptr);
    // Index 0 would be the dialog itself, so 0 and indexes past the list both fall back to the
    // first tab item.
    HWND focus = t.focusItem && t.focusItem < flat.size() ? flat[t.focusItem] : WinEnumDlgItem(dlg, 0, EDI_FIRSTTABITEM);
    // A TRUE answer means the procedure has set the focus itself. After FALSE the chosen item is
    // only saved in the frame, to receive the focus when the frame is activated; the dialog is
    // still hidden here.
    if (!WinSendMsg(dlg, WM_INITDLG, MPFROMHWND(focus), params) && isFrame(dlg) && focus)
        WinSetWindowPtr(dlg, QWL_HWNDFOCUSSAVE, reinterpret_cast<PVOID>(focus));
    // The procedure may have destroyed the dialog while handling WM_INITDLG.
    if (!WinIsWindow(0, dlg))
        return NULLHANDLE;
    if (root.style & WS_VISIBLE)
        WinShowWindow(dlg, TRUE);
    return dlg;
}

USHORT dlgCode(HWND hwnd) { return SHORT1FROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, nullptr, nullptr)); }

// Searches depth first, each window before its children. A default button that is disabled or
// hidden is passed over and the search goes on.
HWND findDefaultButton(HWND root)
{
    HENUM e = WinBeginEnumWindows(root);
    HWND found = NULLHANDLE;
    // Testing found first stops the walk without fetching another window; the enumeration is then
    // ended on the single way out.
    for (HWND h; !found && (h = WinGetNextWindow(e));) {
        USHORT code = dlgCode(h);
        if ((code & DLGC_DEFAULT) && (code & DLGC_BUTTON) && WinIsWindowEnabled(h) && WinIsWindowVisible(h))
            found = h;
        else
            found = findDefaultButton(h);
    }
    WinEndEnumWindows(e);
    return found;
}

// Asks each visible, enabled window whether the character is its mnemonic, a parent before its
// children; the first to say yes wins.
HWND matchMnemonic(HWND root, USHORT ch)
{
    HENUM e = WinBeginEnumWindows(root);
    HWND found = NULLHANDLE;
    for (HWND h; !found && (h = WinGetNextWindow(e));) {
        if (WinIsWindowVisible(h) && WinIsWindowEnabled(h) && WinSendMsg(h, WM_MATCHMNEMONIC, MPFROMSHORT(ch), nullptr))
            found = h;
        else
            found = matchMnemonic(h, ch);
    }
    WinEndEnumWindows(e);
    return found;
}

void click(HWND h) { WinSendMsg(h, BM_CLICK, MPFROMSHORT(TRUE), nullptr); }

// Returns true when the key has been used up. On false, WinDefDlgProc passes the WM_CHAR on to the
// window class.
bool dialogKey(HWND dlg, MPARAM mp1, MPARAM mp2)
{
    USHORT flags = SHORT1FROMMP(mp1);
    USHORT ch = SHORT1FROMMP(mp2), vk = SHORT2FROMMP(mp2);
    // Only the press counts; otherwise one keystroke would act twice.
    if (flags & KC_KEYUP)
        return false;
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    // A focus outside this dialog is treated as none, so navigation does not start from a foreign
    // window.
    if (focus && focus != dlg && !WinIsChild(focus, dlg))
        focus = NULLHANDLE;
    if (flags & KC_VIRTUALKEY) {
        // Stands for "no navigation key", since 0 is itself a valid EDI code.
        ULONG code = ~0u;
        switch (vk) {
        case VK_TAB:
            code = (flags & KC_SHIFT) ? EDI_PREVTABITEM : EDI_NEXTTABITEM;
            break;
        case VK_BACKTAB:
            code = EDI_PREVTABITEM;
            break;
        case VK_LEFT:
        case VK_UP:
            code = EDI_PREVGROUPITEM;
            break;
        case VK_RIGHT:
        case VK_DOWN:
            code = EDI_NEXTGROUPITEM;
            break;
        case VK_NEWLINE:
        case VK_ENTER: {
            // A focused push button takes Enter for itself; from any other item it goes to the
            // default button.
            HWND target = focus && (dlgCode(focus) & DLGC_PUSHBUTTON) ? focus : findDefaultButton(dlg);
            if (!target)
                return false;
            click(target);
            return true;
        }
        case VK_ESC:
            // Posted, so that the dialog procedure receives it as an ordinary command after this
            // key message is finished.
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            return true;
        default:
            break;
        }
        if (code != ~0u) {
            HWND next = WinEnumDlgItem(dlg, focus == dlg ? NULLHANDLE : focus, code);
            if (!next)
                return false;
            WinSetFocus(HWND_DESKTOP, next);
            // The group codes are numbered after the tab codes, so this holds for the arrow keys
            // only: arrows select the radio button they reach, while Tab merely moves the focus to
            // it.
            if (code >= EDI_FIRSTGROUPITEM && (dlgCode(next) & DLGC_RADIOBUTTON))
                click(next);
            return true;
        }
    }
    // A virtual key without a case above falls through to here, so a key that also carries a
    // character can still be a mnemonic.
    if ((flags & KC_CHAR) && !(flags & KC_CTRL) && ch) {
        HWND hit = matchMnemonic(dlg, ch);
        if (!hit)
            return false;
        USHORT code = dlgCode(hit);
        if (code & DLGC_STATIC) {
            // A label's mnemonic selects the item after it.
            HWND next = WinEnumDlgItem(dlg, hit, EDI_NEXTTABITEM);
            if (next)
                WinSetFocus(HWND_DESKTOP, next);
        } else {
            WinSetFocus(HWND_DESKTOP, hit);
            // Buttons are focused and pressed; other controls only get the focus.
            if (code & DLGC_BUTTON)
                click(hit);
        }
        return true;
    }
    return false;
}

}  // namespace

// The cell in whole pels, at least 1 wide: 6.48 becomes 6. The unit conversions use the unrounded
// width instead, so sizes computed from this one can differ from theirs.
SIZEL dialogCharSize()
{
    const DialogCell& cell = dialogCell();
    return SIZEL{std::max<LONG>(1, LONG(std::lround(cell.cx))), cell.cy};
}

}  // namespace pm::win

namespace pm::ui {

bool runsModalLoop(HWND hwnd)
{
    using pm::win::gInModalLoop;
    std::lock_guard g(pm::win::gModalLock);
    return std::find(gInModalLoop.begin(), gInModalLoop.end(), hwnd) != gInModalLoop.end();
}

}  // namespace pm::ui

using namespace pm::win;

extern "C" {

HWND APIENTRY WinCreateDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, PVOID pdlgt, PVOID pCreateParams)
{
    if (!pdlgt)
        return fail(PMERR_INVALID_PARAMETER, HWND(NULLHANDLE));
    auto* bytes = static_cast<const uint8_t*>(pdlgt);
    // The template states its own length in its first two bytes, low byte first: 2C 01 means 300.
    // The caller's block must really be that long, as nothing else tells its size.
    size_t size = size_t(bytes[0] | bytes[1] << 8);
    pm::res::DialogTemplate t;
    if (!pm::res::parseDialogTemplate(bytes, size, t))
        return fail(PMERR_INVALID_TEMPLATE, HWND(NULLHANDLE));
    return loadTemplate(hwndParent, hwndOwner, pfnDlgProc, t, pCreateParams);
}

HWND APIENTRY WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE, ULONG idDlg,
                         PVOID pCreateParams)
{
    const uint8_t* data;
    size_t size;
    // data and size are set only when the resource is found, so they must not be read on the
    // failure path. The module handle plays no part in the search.
    if (!pm::res::findResource(pm::res::RT_DIALOG, idDlg, data, size))
        return fail(PMERR_RESOURCE_NOT_FOUND, HWND(NULLHANDLE));
    pm::res::DialogTemplate t;
    if (!pm::res::parseDialogTemplate(data, size, t))
        return fail(PMERR_INVALID_TEMPLATE, HWND(NULLHANDLE));
    return loadTemplate(hwndParent, hwndOwner, pfnDlgProc, t, pCreateParams);
}

ULONG APIENTRY WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                         PVOID pCreateParams)
{
    HWND dlg = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    if (!dlg)
        return DID_ERROR;
    // The result is stored in the dialog window, so it has to be fetched before the window is
    // destroyed.
    ULONG result = WinProcessDlg(dlg);
    WinDestroyWindow(dlg);
    return result;
}

ULONG APIENTRY WinProcessDlg(HWND hwndDlg)
{
    if (!isFrame(hwndDlg))
        return fail(PMERR_INVALID_HWND, ULONG(DID_ERROR));
    Queue* q = currentQueue();
    if (!q)
        return fail(PMERR_NO_MSG_QUEUE, ULONG(DID_ERROR));
    HWND owner = WinQueryWindow(hwndDlg, QW_OWNER);
    HWND ownerTop = owner ? topLevelOf(owner) : NULLHANDLE;
    // When the dialog lies within the owner's own top-level window, disabling that window would
    // disable the dialog with it, so no owner is disabled.
    if (ownerTop == hwndDlg || ownerTop == topLevelOf(hwndDlg))
        ownerTop = NULLHANDLE;
    bool disabledOwner = false;
    // An owner that is already disabled, for instance by an outer dialog, is left alone. Only the
    // loop that disabled it enables it again.
    if (ownerTop && WinIsWindowEnabled(ownerTop)) {
        WinEnableWindow(ownerTop, FALSE);
        disabledOwner = true;
        setFrameFlags(hwndDlg, FF_OWNERDISABLED, 0);
    }
    // The dialog may have been dismissed already, for example during WM_INITDLG. Then it is not
    // shown, the loop below is skipped and the stored result is returned.
    if (!(frameFlags(hwndDlg) & FF_DLGDISMISSED)) {
        if (!WinIsWindowVisible(hwndDlg))
            WinShowWindow(hwndDlg, TRUE);
        HWND focus = WinQueryFocus(HWND_DESKTOP);
        // A focus that is already inside the dialog is left where it is.
        if (!focus || (focus != hwndDlg && !WinIsChild(focus, hwndDlg)))
            WinSetActiveWindow(HWND_DESKTOP, hwndDlg);
    }

    ++tModalDepth;
    {  // readers are told the dialog is modal while this block lasts
        InModalLoop running(hwndDlg);
        QMSG m;
        // Tested again after every message, because a dispatched one may have dismissed or
        // destroyed the dialog.
        while (WinIsWindow(0, hwndDlg) && !(frameFlags(hwndDlg) & FF_DLGDISMISSED)) {
            // No window filter is given, so messages for the thread's other windows are served as
            // well.
            bool more = WinGetMsg(q->hab, &m, NULLHANDLE, 0, 0);
            if (!more) {
                // If the loop at depth 2 accepts a quit, it stores 2 and reposts the message; the
                // loop at depth 1 then sees 2 > 1 and ends without asking the hooks. Otherwise a
                // hook that returns nonzero swallows the quit and the loop goes on.
                bool accepted = tQuitAcceptedAt > tModalDepth;
                if (!accepted && WinCallMsgFilter(q->hab, &m, MSGF_DIALOGBOX))
                    continue;
                // The quit ends this loop and, reposted, every loop around it.
                tQuitAcceptedAt = tModalDepth;
                WinPostQueueMsg(q->hmq, WM_QUIT, m.mp1, m.mp2);
                // Gives the dialog a defined result, DID_CANCEL, unless it already has one or is
                // gone.
                if (WinIsWindow(0, hwndDlg) && !(frameFlags(hwndDlg) & FF_DLGDISMISSED))
                    WinDismissDlg(hwndDlg, DID_CANCEL);
                break;
            }
            if (!WinCallMsgFilter(q->hab, &m, MSGF_DIALOGBOX))
                WinDispatchMsg(q->hab, &m);
        }
    }
    --tModalDepth;
    // With the outermost loop finished, the next quit has to be put to the hooks afresh.
    if (tModalDepth == 0)
        tQuitAcceptedAt = 0;

    // The owner is enabled before it is activated further down.
    if (disabledOwner && WinIsWindow(0, ownerTop))
        WinEnableWindow(ownerTop, TRUE);
    if (!WinIsWindow(0, hwndDlg))
        return DID_ERROR;
    setFrameFlags(hwndDlg, 0, FF_OWNERDISABLED);
    HWND active = WinQueryActiveWindow(HWND_DESKTOP);
    // The owner is brought forward only if nothing or the dialog itself is active; a window
    // activated in the meantime keeps its place.
    if (ownerTop && (!active || active == hwndDlg) && WinIsWindowVisible(ownerTop))
        WinSetActiveWindow(HWND_DESKTOP, ownerTop);
    return WinQueryWindowUShort(hwndDlg, QWS_RESULT);
}

// Ends the modal loop without destroying the window: it stores the result, sets the flag the loop
// tests, and hides the dialog. Only the low 16 bits of the result are kept, so 0x10001 is read
// back as 1.
BOOL APIENTRY WinDismissDlg(HWND hwndDlg, ULONG usResult)
{
    if (!isFrame(hwndDlg))
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    WinSetWindowUShort(hwndDlg, QWS_RESULT, USHORT(usResult));
    setFrameFlags(hwndDlg, FF_DLGDISMISSED, 0);
    WinShowWindow(hwndDlg, FALSE);
    // Wakes the modal loop even when the dismissal came inside a send.
    WinPostMsg(hwndDlg, WM_NULL, nullptr, nullptr);
    return TRUE;
}

MRESULT APIENTRY WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        // FALSE says the focus was not set here, so loadTemplate saves its own choice.
        return MRFROMSHORT(FALSE);
    case WM_COMMAND:
        // A command the dialog procedure does not handle itself closes the dialog, with the
        // command's id as the result.
        WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
        return nullptr;
    case WM_CLOSE:
        // Closing takes the same path as Esc, so the dialog procedure sees a DID_CANCEL command
        // and can act on it.
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return nullptr;
    case WM_CHAR:
        if (dialogKey(hwndDlg, mp1, mp2))
            return MRFROMSHORT(TRUE);
        break;
    default:
        break;
    }
    // A dialog is a frame as a rule; one whose template makes it some other
    // class still needs that class's own handling (its WM_DESTROY above all).
    WindowPtr w = findWindow(hwndDlg);
    // This is the class's procedure, not the window's current one: that is normally the dialog
    // procedure which called here, and calling it would recurse without end. The comparison below
    // prevents the same for a class registered with WinDefDlgProc itself.
    PFNWP classProc = w && w->cls ? w->cls->proc : nullptr;
    if (classProc && classProc != WinDefDlgProc)
        return classProc(hwndDlg, msg, mp1, mp2);
    return frameWindowProc(hwndDlg, msg, mp1, mp2);
}

// Converts the points in place, dialog units to pels when fCalcWindowCoords is set and back
// otherwise. A null array is accepted if the count is 0.
BOOL APIENTRY WinMapDlgPoints(HWND hwndDlg, PPOINTL prgwptl, ULONG cwpt, BOOL fCalcWindowCoords)
{
    if (!findWindow(hwndDlg))
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    if (cwpt && !prgwptl)
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    for (ULONG i = 0; i < cwpt; ++i) {
        if (fCalcWindowCoords) {
            prgwptl[i].x = dialogUnitsToPelsX(prgwptl[i].x);
            prgwptl[i].y = dialogUnitsToPelsY(prgwptl[i].y);
        } else {
            prgwptl[i].x = pelsToDialogUnitsX(prgwptl[i].x);
            prgwptl[i].y = pelsToDialogUnitsY(prgwptl[i].y);
        }
    }
    return TRUE;
}

MRESULT APIENTRY WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    HWND item = WinWindowFromID(hwndDlg, idItem);
    if (!item)
        return fail(PMERR_INVALID_HWND, MRESULT(nullptr));
    return WinSendMsg(item, msg, mp1, mp2);
}

ULONG APIENTRY WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer)
{
    HWND item = WinWindowFromID(hwndDlg, idItem);
    if (!item) {
        // The buffer is emptied even if the item does not exist, so the caller never reads stale
        // text.
        if (pchBuffer && cchBufferMax > 0)
            pchBuffer[0] = '\0';
        return fail(PMERR_INVALID_HWND, ULONG(0));
    }
    return ULONG(WinQueryWindowText(item, cchBufferMax, pchBuffer));
}

LONG APIENTRY WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem)
{
    HWND item = WinWindowFromID(hwndDlg, idItem);
    if (!item)
        return fail(PMERR_INVALID_HWND, LONG(0));
    return WinQueryWindowTextLength(item);
}

BOOL APIENTRY WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText)
{
    HWND item = WinWindowFromID(hwndDlg, idItem);
    if (!item)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    return WinSetWindowText(item, pszText);
}

BOOL APIENTRY WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, PSHORT pResult, BOOL fSigned)
{
    char text[64];
    if (!pResult)
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    HWND item = WinWindowFromID(hwndDlg, idItem);
    if (!item)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    WinQueryWindowText(item, sizeof text, text);
    const char* p = text;
    while (*p == ' ')
        ++p;
    // Empty text is no number, and an unsigned query refuses any minus sign, even in "-0".
    if (!*p || (!fSigned && *p == '-'))
        return FALSE;
    char* end;
    // strtol reports overflow only through errno and leaves it untouched on success, so an old
    // value must be cleared first.
    errno = 0;
    long v = strtol(p, &end, 10);
    while (*end == ' ')
        ++end;
    // The whole text must be a number: "12 " passes, "12a" stops at the a and fails. An unsigned
    // 65535 is within range and is stored in the SHORT with the bits of -1, so the caller has to
    // read it back as unsigned.
    if (*end || errno || (fSigned ? (v < -32768 || v > 32767) : (v < 0 || v > 65535)))
        return FALSE;
    *pResult = SHORT(v);
    return TRUE;
}

BOOL APIENTRY WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned)
{
    char text[16];
    // fSigned decides how the same 16 bits are read: 0xFFFF is written as "-1" when signed and
    // "65535" when not.
    snprintf(text, sizeof text, fSigned ? "%d" : "%u", fSigned ? int(SHORT(usValue)) : unsigned(usValue));
    return WinSetDlgItemText(hwndDlg, idItem, text);
}

HACCEL APIENTRY WinLoadAccelTable(HAB, HMODULE, ULONG idAccelTable)
{
    const uint8_t* data;
    size_t size;
    if (!pm::res::findResource(pm::res::RT_ACCELTABLE, idAccelTable, data, size))
        return fail(PMERR_RESOURCE_NOT_FOUND, HACCEL(NULLHANDLE));
    return fail(PMERR_INVALID_TEMPLATE, HACCEL(NULLHANDLE));
}

BOOL APIENTRY WinSetAccelTable(HAB, HACCEL haccel, HWND)
{
    return haccel == NULLHANDLE;
}

BOOL APIENTRY WinDestroyAccelTable(HACCEL)
{
    return FALSE;
}

}  // extern "C"
