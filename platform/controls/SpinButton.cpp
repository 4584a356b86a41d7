// WC_SPINBUTTON: a field of numbers or of an array of texts with an up and
// a down arrow. A master's arrows drive the servant that has the focus.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/ControlSupport.h"
#include "controls/Theme.h"
#include "display/automation.h"
#include "win/WinInternal.h"
#include "pmfields.h"
#include "pmgpi.h"
#include "pmspin.h"
#include "pmwin.h"

namespace {

using namespace pm::controls;

constexpr LONG kArrowWidth = 14;        // the master's arrow column
constexpr ULONG kRepeatTimer = 0x7FF1;  // auto-repeat while an arrow is held
constexpr ULONG kFirstRepeatMs = 400;
constexpr ULONG kRepeatMs = 60;
// At 60 ms a repeat the step doubles about every 0.7 seconds.
constexpr int kFastSpinEvery = 12;      // repeats before a fast spin doubles its step
// Tested before doubling, so 512 still becomes 1024 and the step then stays there, after 120
// repeats.
constexpr LONG kFastSpinMaxStep = 1024;
constexpr USHORT kDefaultTextLimit = 32;

enum class Arrow { None, Up, Down };

// One per spin button, allocated in create, kept in the window's QWL_USER pointer and freed in
// destroy. Outside that span stateOf answers null.
struct SpinState {
    bool isArray = false;
    std::vector<std::string> items;
    LONG lower = 0;
    LONG upper = 0;
    LONG value = 0;  // the number, or the index into items
    HWND field = NULLHANDLE;
    PFNWP fieldProc = nullptr;
    // A master and its servants point at each other. Both ends have to change together, or one
    // would be left holding the handle of a window that is gone.
    HWND master = NULLHANDLE;
    std::vector<HWND> servants;
    // Set when a servant's field gets the focus. The arrow keys and the wheel replace it for the
    // length of one step and then restore it.
    HWND activeServant = NULLHANDLE;
    Arrow pressed = Arrow::None;
    int repeats = 0;
    // arrowStep reads this from the window whose arrows are used, not from the servant being
    // moved.
    LONG step = 1;
    // Set by SPBM_SETCURRENTVALUE; arrowStep clears it before asking the owner and looks at it
    // afterwards.
    bool ownerTookStep = false;
};

// Every spin button's field is an entry field: one procedure to pass on
// to, kept apart from the spin button's state, which dies first.
PFNWP entryFieldProcedure = nullptr;

SpinState* stateOf(HWND hwnd) { return static_cast<SpinState*>(WinQueryWindowPtr(hwnd, QWL_USER)); }
ULONG styleOf(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }
bool isMaster(HWND hwnd) { return (styleOf(hwnd) & SPBS_MASTER) != 0; }

// The message is sent, not posted, so the owner's handler has run when this returns and may
// already have changed the spin button's value.
void notify(HWND hwnd, USHORT code) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner) WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(windowId(hwnd), code), MPFROMHWND(hwnd));
}

// The sign is not counted: -250 gives 3.
int digitsOf(LONG n) {
    char text[16];
    return snprintf(text, sizeof text, "%ld", (long)(n < 0 ? -n : n));
}

std::string textOf(HWND hwnd, const SpinState& s, LONG value) {
    // An index without an item, such as 0 in an empty array, gives an empty text.
    if (s.isArray) return value >= 0 && (size_t)value < s.items.size() ? s.items[(size_t)value] : std::string();
    char text[24];
    // The upper limit sets the width: with an upper limit of 100 the value 7 is shown as 007.
    if (styleOf(hwnd) & SPBS_PADWITHZEROS)
        snprintf(text, sizeof text, "%0*ld", digitsOf(s.upper), (long)value);
    else
        snprintf(text, sizeof text, "%ld", (long)value);
    return text;
}

void showValue(HWND hwnd, const SpinState& s) {
    if (s.field) WinSetWindowText(s.field, textOf(hwnd, s, s.value).c_str());
}

LONG count(const SpinState& s) { return s.isArray ? (LONG)s.items.size() : 0; }
LONG lowest(const SpinState& s) { return s.isArray ? 0 : s.lower; }
// An empty array gives -1, which is below lowest. That makes spin do nothing and
// SPBM_SETCURRENTVALUE refuse every index.
LONG highest(const SpinState& s) { return s.isArray ? count(s) - 1 : s.upper; }

// Moves by `steps`, wrapping round at the limits as the platform does.
void spin(HWND hwnd, SpinState& s, LONG steps) {
    LONG lo = lowest(s), hi = highest(s);
    if (hi < lo) return;
    // Widened, because the distance between two far limits plus one does not fit a 32-bit LONG.
    long long span = (long long)hi - lo + 1;
    // Counted from the lower limit so that the remainder wraps. With limits 1 to 10, value 9 and 3
    // steps, (9 - 1 + 3) % 10 is 1, so the next value is 2.
    long long offset = ((long long)s.value - lo + steps) % span;
    // The remainder keeps the sign of a downward move. From 1 in 1 to 10, one step down gives -1,
    // which becomes 9 and so the value 10.
    if (offset < 0) offset += span;
    LONG next = (LONG)(lo + offset);
    // A move by whole turns ends where it began and leaves the field's text alone.
    if (next == s.value) return;
    s.value = next;
    showValue(hwnd, s);
}

// The value the field's text stands for, when it is one the spin button
// can hold.
bool parseField(const SpinState& s, LONG& value) {
    // Without a field there is no text to judge, so the kept value counts as valid.
    if (!s.field) {
        value = s.value;
        return true;
    }
    char text[512] = "";
    WinQueryWindowText(s.field, sizeof text, text);
    if (s.isArray) {
        // The whole text must equal an item, case included; the first equal item gives the index.
        for (size_t i = 0; i < s.items.size(); ++i)
            if (s.items[i] == text) {
                value = (LONG)i;
                return true;
            }
        return false;
    }
    char* end = nullptr;
    long n = strtol(text, &end, 10);
    // Refuses empty text, trailing characters as in 12a, and numbers outside the limits. The
    // output is written only on success; readField passes the kept value itself as the output and
    // relies on that.
    if (end == text || *end != '\0' || n < s.lower || n > s.upper) return false;
    value = (LONG)n;
    return true;
}

// What the field stands for while it is typed in: the typed value, or the
// kept one while the text is none.
LONG shownValue(const SpinState& s) {
    LONG value = s.value;
    return parseField(s, value) ? value : s.value;
}

// The text in the field, kept as the value when it is one the spin button
// can hold. Answers whether it was.
bool readField(SpinState& s) { return parseField(s, s.value); }

// Text the spin button cannot hold is refused audibly and replaced by the
// value kept from before it was typed: the field never shows another
// value than the one its owner reads.
void rejectInvalidText(HWND hwnd, SpinState& s) {
    // Valid text is adopted here as the value, so this call also commits what was typed.
    if (readField(s)) return;
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    showValue(hwnd, s);
}

// What the arrows of `hwnd` move: the servant with the focus, else itself.
HWND arrowTarget(HWND hwnd, const SpinState& s) {
    if (s.activeServant && WinIsWindow(0, s.activeServant)) return s.activeServant;
    return hwnd;
}

// The window `hwnd` supplies the step size and chooses the target; the target supplies the value,
// the limits and the owner that is notified. The order matters: take over typed text, ask the
// owner, then move unless the owner already did.
void arrowStep(HWND hwnd, Arrow arrow) {
    SpinState* master = stateOf(hwnd);
    if (!master) return;
    HWND target = arrowTarget(hwnd, *master);
    SpinState* s = stateOf(target);
    if (!s) return;
    // An owner that sets the value itself in answer to the arrow takes
    // over the step.
    readField(*s);  // the arrows go on from a typed value
    // Must come before the notification, since the owner may send SPBM_SETCURRENTVALUE from inside
    // it.
    s->ownerTookStep = false;
    notify(target, arrow == Arrow::Up ? SPBN_UPARROW : SPBN_DOWNARROW);
    if (s->ownerTookStep) return;
    // Taken after the typed text was read, so SPBN_CHANGE here reports only a move by the arrow.
    // With equal limits nothing moves and none is sent.
    LONG before = s->value;
    spin(target, *s, arrow == Arrow::Up ? master->step : -master->step);
    if (s->value != before) notify(target, SPBN_CHANGE);
}

RECTL upArrowRect(HWND hwnd) {
    RECTL r = windowRect(hwnd);
    // In a window narrower than the arrow column the arrows take the full width instead of
    // reaching past the left edge.
    r.xLeft = std::max(r.xLeft, r.xRight - kArrowWidth);
    // The origin is at the bottom left, so the upper half runs from the middle to yTop.
    r.yBottom = (r.yBottom + r.yTop) / 2;
    return r;
}

RECTL downArrowRect(HWND hwnd) {
    RECTL r = windowRect(hwnd);
    r.xLeft = std::max(r.xLeft, r.xRight - kArrowWidth);
    r.yTop = (r.yBottom + r.yTop) / 2;
    return r;
}

// The right and top edges lie outside. The two arrow rectangles share their middle line, and this
// gives that row to the up arrow alone.
bool inside(const RECTL& r, LONG x, LONG y) { return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop; }

void layoutField(HWND hwnd, SpinState& s) {
    if (!s.field) return;
    RECTL r = windowRect(hwnd);
    // Only a master keeps the arrow column free; the field of any other spin button fills the
    // window.
    LONG width = r.xRight - r.xLeft - (isMaster(hwnd) ? kArrowWidth : 0);
    WinSetWindowPos(s.field, HWND_TOP, 0, 0, std::max<LONG>(width, 0), r.yTop - r.yBottom, SWP_MOVE | SWP_SIZE);
}

void detachFromMaster(HWND hwnd, SpinState& s) {
    if (!s.master) return;
    if (SpinState* m = stateOf(s.master)) {
        m->servants.erase(std::remove(m->servants.begin(), m->servants.end(), hwnd), m->servants.end());
        // Otherwise the master's arrows would go on aiming at a spin button that no longer belongs
        // to it.
        if (m->activeServant == hwnd) m->activeServant = NULLHANDLE;
    }
    s.master = NULLHANDLE;
}

MRESULT EXPENTRY fieldProc(HWND field, ULONG msg, MPARAM mp1, MPARAM mp2);

// The wheel spins a spin button one step a notch, as its arrow keys do:
// a servant moves itself through its master.
void wheelStep(HWND spinner, SpinState& s, USHORT command) {
    if (command != SB_LINEUP && command != SB_LINEDOWN) return;
    HWND driver = s.master ? s.master : spinner;
    SpinState* d = stateOf(driver);
    // The spin button under the wheel must be enabled; the state of its master is not asked.
    if (!d || !isEnabled(spinner)) return;
    // A held arrow with fast spin may have left a larger step behind.
    d->step = 1;
    // Aims the driver at this spin button for one step, wherever the focus is. Without a master
    // the target is cleared, so the button moves itself and not its active servant.
    HWND saved = d->activeServant;
    d->activeServant = s.master ? spinner : NULLHANDLE;
    arrowStep(driver, command == SB_LINEUP ? Arrow::Up : Arrow::Down);
    d->activeServant = saved;
    // No button or key is let go after a notch, so each one ends its own spin.
    notify(spinner, SPBN_ENDSPIN);
}

MRESULT create(HWND hwnd, MPARAM mp2) {
    auto* s = new SpinState;
    // Attached before the field is created, so that messages the field sends to its owner
    // meanwhile find a state.
    WinSetWindowPtr(hwnd, QWL_USER, s);
    auto* cs = static_cast<PCREATESTRUCT>(PVOIDFROMMP(mp2));
    ULONG style = cs ? cs->flStyle : styleOf(hwnd);
    ULONG fieldStyle = WS_VISIBLE | ES_AUTOSCROLL;
    if (!(style & SPBS_NOBORDER)) fieldStyle |= ES_MARGIN;
    if (style & SPBS_READONLY) fieldStyle |= ES_READONLY;
    // SPBS_JUSTCENTER includes the bit of SPBS_JUSTRIGHT, so it serves both as the mask and as one
    // of the values.
    switch (style & SPBS_JUSTCENTER) {
        case SPBS_JUSTRIGHT: fieldStyle |= ES_RIGHT; break;
        case SPBS_JUSTCENTER: fieldStyle |= ES_CENTER; break;
        default: break;
    }
    LONG cx = cs ? cs->cx : 0, cy = cs ? cs->cy : 0;
    // The spin button is both parent and owner: fieldProc finds it as the parent, and WM_CONTROL
    // reaches it as the owner. The text "0" matches the initial value.
    s->field = WinCreateWindow(hwnd, WC_ENTRYFIELD, "0", fieldStyle, 0, 0, cx, cy, hwnd, HWND_TOP,
                               cs ? (ULONG)cs->id : windowId(hwnd), nullptr, nullptr);
    if (s->field) {
        WinSendMsg(s->field, EM_SETTEXTLIMIT, MPFROMSHORT(kDefaultTextLimit), nullptr);
        s->fieldProc = WinSubclassWindow(s->field, fieldProc);
        if (!entryFieldProcedure) entryFieldProcedure = s->fieldProc;
        layoutField(hwnd, *s);
    }
    // A null answer lets the creation go on, even when the field could not be made; users of the
    // field test for that.
    return nullptr;
}

void destroy(HWND hwnd) {
    SpinState* s = stateOf(hwnd);
    if (!s) return;
    // The links in both directions are cut while the state still exists, so neither a master nor a
    // servant keeps this handle.
    detachFromMaster(hwnd, *s);
    for (HWND servant : s->servants)
        if (SpinState* v = stateOf(servant)) v->master = NULLHANDLE;
    // Cleared before the delete, so that messages still arriving for the window or its field find
    // no state instead of a freed one.
    WinSetWindowPtr(hwnd, QWL_USER, nullptr);
    delete s;
}

void paint(HWND hwnd) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    if (!hps) return;
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL all = windowRect(hwnd);
    WinFillRect(hps, &all, pm_theme_sys_color(SYSCLR_DIALOGBACKGROUND));
    if (isMaster(hwnd)) {
        SpinState* s = stateOf(hwnd);
        bool disabled = !isEnabled(hwnd);
        pm::theme::drawScrollBarArrow(hps, upArrowRect(hwnd), pm::theme::ScrollArrow::Up,
                                      s && s->pressed == Arrow::Up, disabled);
        pm::theme::drawScrollBarArrow(hps, downArrowRect(hwnd), pm::theme::ScrollArrow::Down,
                                      s && s->pressed == Arrow::Down, disabled);
    }
    WinEndPaint(hps);
}

void press(HWND hwnd, SpinState& s, Arrow arrow) {
    s.pressed = arrow;
    s.repeats = 0;
    s.step = 1;
    // With the capture the button's release arrives here even when the pointer has left the
    // window.
    WinSetCapture(HWND_DESKTOP, hwnd);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    arrowStep(hwnd, arrow);
    // Started after the first step, so the time an owner spends on that step does not shorten the
    // initial delay.
    WinStartTimer(0, hwnd, kRepeatTimer, kFirstRepeatMs);
}

void release(HWND hwnd, SpinState& s) {
    // A button release also arrives when no arrow was hit; it must not send SPBN_ENDSPIN or drop
    // the capture.
    if (s.pressed == Arrow::None) return;
    s.pressed = Arrow::None;
    WinStopTimer(0, hwnd, kRepeatTimer);
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    notify(arrowTarget(hwnd, s), SPBN_ENDSPIN);
}

void repeat(HWND hwnd, SpinState& s) {
    // A timer message may still be waiting when the arrow is let go.
    if (s.pressed == Arrow::None) return;
    // The first tick comes after the long delay and restarts the same timer at the short interval.
    if (s.repeats == 0) WinStartTimer(0, hwnd, kRepeatTimer, kRepeatMs);
    ++s.repeats;
    // Doubled before the move, so with fast spin the 12th repeat already moves by 2 and the 24th
    // by 4.
    if ((styleOf(hwnd) & SPBS_FASTSPIN) && s.repeats % kFastSpinEvery == 0 && s.step < kFastSpinMaxStep) s.step *= 2;
    arrowStep(hwnd, s.pressed);
}

// SPBQ_DONOTUPDATE answers what the field shows without keeping it; the
// other two keep a valid text as the value, and SPBQ_ALWAYSUPDATE puts
// the kept value back over text that is none.
MRESULT queryValue(HWND hwnd, SpinState& s, MPARAM mp1, MPARAM mp2) {
    USHORT room = SHORT1FROMMP(mp2);
    USHORT how = SHORT2FROMMP(mp2);
    LONG value = s.value;
    bool valid = true;
    if (how == SPBQ_DONOTUPDATE) {
        value = shownValue(s);
    } else {
        valid = readField(s);
        // The answer stays FALSE after the text is replaced, although the kept value is still
        // delivered.
        if (!valid && how == SPBQ_ALWAYSUPDATE) rejectInvalidText(hwnd, s);
        value = s.value;
    }
    // Without a buffer only the validity is answered, but the value has been updated as asked.
    if (!mp1) return MRFROMLONG(valid);
    // No room for text means that mp1 points to a LONG, which gets the number or the array index.
    if (room == 0) {
        *static_cast<LONG*>(PVOIDFROMMP(mp1)) = value;
    } else {
        std::string text = textOf(hwnd, s, value);
        // Cut to leave space for the terminating zero: with room for 4, 12345 is returned as 123.
        size_t n = std::min<size_t>(text.size(), room - 1u);
        memcpy(PVOIDFROMMP(mp1), text.data(), n);
        static_cast<char*>(PVOIDFROMMP(mp1))[n] = '\0';
    }
    return MRFROMLONG(valid);
}

// Uses shownValue, so looking at the control does not commit half-typed text. An array reports its
// index and index limits, not its texts.
std::string automationData(HWND hwnd) {
    SpinState* s = stateOf(hwnd);
    if (!s) return "{}";
    char text[96];
    snprintf(text, sizeof text, "{\"value\":%ld,\"lower\":%ld,\"upper\":%ld}", (long)shownValue(*s), (long)lowest(*s),
             (long)highest(*s));
    return text;
}

MRESULT EXPENTRY spinProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Handled before the state is looked up, because create is what makes it.
    if (msg == WM_CREATE) return create(hwnd, mp2);
    SpinState* s = stateOf(hwnd);
    if (!s) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_DESTROY:
            destroy(hwnd);
            return nullptr;
        case WM_PAINT:
            paint(hwnd);
            return nullptr;
        case WM_SIZE:
            layoutField(hwnd, *s);
            return nullptr;
        case WM_SETFOCUS:
            // The window keeps no focus of its own; on gaining it, it hands it to the field.
            if (SHORT1FROMMP(mp2) && s->field) WinSetFocus(HWND_DESKTOP, s->field);
            return nullptr;
        case WM_ENABLE:
            if (s->field) WinEnableWindow(s->field, SHORT1FROMMP(mp1));
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return nullptr;
        case WM_BUTTON1DOWN: {
            // Positions are signed 16-bit values, so the sign has to be kept when they are
            // widened.
            LONG x = (SHORT)SHORT1FROMMP(mp1), y = (SHORT)SHORT2FROMMP(mp1);
            if (!isMaster(hwnd) || !isEnabled(hwnd)) break;
            if (inside(upArrowRect(hwnd), x, y)) press(hwnd, *s, Arrow::Up);
            else if (inside(downArrowRect(hwnd), x, y)) press(hwnd, *s, Arrow::Down);
            return MRFROMLONG(TRUE);
        }
        case WM_BUTTON1UP:
            release(hwnd, *s);
            return MRFROMLONG(TRUE);
        case WM_TIMER:
            if (SHORT1FROMMP(mp1) == kRepeatTimer) {
                repeat(hwnd, *s);
                return nullptr;
            }
            break;
        // The field was created with the spin button's own id, so its messages can be told by the
        // id as well as by the handle.
        case WM_CONTROL:
            // The field's notifications become the spin button's own.
            if (HWNDFROMMP(mp2) == s->field || SHORT1FROMMP(mp1) == windowId(hwnd)) {
                switch (SHORT2FROMMP(mp1)) {
                    case EN_CHANGE:
                        notify(hwnd, SPBN_CHANGE);
                        break;
                    case EN_SETFOCUS:
                        if (s->master)
                            if (SpinState* m = stateOf(s->master)) m->activeServant = hwnd;
                        // Focus in the master's own field makes its arrows move the master again.
                        if (isMaster(hwnd)) s->activeServant = NULLHANDLE;
                        notify(hwnd, SPBN_SETFOCUS);
                        break;
                    // The text is settled before the owner hears of it, so a query from its
                    // handler gets a value within the limits. The master's activeServant is left
                    // as it is: the arrows keep driving the servant that had the focus last.
                    case EN_KILLFOCUS:
                        rejectInvalidText(hwnd, *s);
                        notify(hwnd, SPBN_KILLFOCUS);
                        break;
                    default: break;
                }
                return nullptr;
            }
            break;
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_ENTRYFIELD);
        case pm::win::kQueryWheelLines:
            return MRFROMSHORT(SHORT1FROMMP(mp1) ? 0 : 1);
        case WM_VSCROLL:
            wheelStep(hwnd, *s, SHORT2FROMMP(mp2));
            return nullptr;
        case SPBM_SPINUP:
        case SPBM_SPINDOWN: {
            LONG steps = (LONG)LONGFROMMP(mp1);
            // Steps start from typed text, as with the arrows, but here the owner is not asked
            // first and no servant is driven.
            readField(*s);
            LONG before = s->value;
            spin(hwnd, *s, msg == SPBM_SPINUP ? steps : -steps);
            if (s->value != before) notify(hwnd, SPBN_CHANGE);
            return MRFROMLONG(TRUE);
        }
        case SPBM_SETCURRENTVALUE: {
            LONG v = (LONG)LONGFROMMP(mp1);
            if (v < lowest(*s) || v > highest(*s)) return MRFROMLONG(FALSE);
            // A value set outside an arrow notification sets this too, without effect, since
            // arrowStep clears it before the next one.
            s->ownerTookStep = true;
            s->value = v;
            showValue(hwnd, *s);
            return MRFROMLONG(TRUE);
        }
        case SPBM_SETLIMITS:
        case SPBM_OVERRIDESETLIMITS: {
            LONG upper = (LONG)LONGFROMMP(mp1), lower = (LONG)LONGFROMMP(mp2);
            if (upper < lower) return MRFROMLONG(FALSE);
            // Limits turn an array back into a number field and drop its texts. The old index is
            // carried over as the number and clamped: 50 with limits 0 to 20 becomes 20.
            s->isArray = false;
            s->items.clear();
            s->upper = upper;
            s->lower = lower;
            s->value = std::clamp(s->value, lower, upper);
            // One character more than the longer limit has digits, which leaves room for a minus
            // sign: -5 to 100 allows 4.
            if (s->field)
                WinSendMsg(s->field, EM_SETTEXTLIMIT,
                           MPFROMSHORT((USHORT)std::max(digitsOf(upper), digitsOf(lower)) + 1), nullptr);
            showValue(hwnd, *s);
            return MRFROMLONG(TRUE);
        }
        case SPBM_QUERYLIMITS:
            // Either pointer may be null when the caller wants only one limit.
            if (PVOIDFROMMP(mp1)) *static_cast<LONG*>(PVOIDFROMMP(mp1)) = highest(*s);
            if (PVOIDFROMMP(mp2)) *static_cast<LONG*>(PVOIDFROMMP(mp2)) = lowest(*s);
            return MRFROMLONG(TRUE);
        case SPBM_SETARRAY: {
            auto** array = static_cast<char**>(PVOIDFROMMP(mp1));
            ULONG n = LONGFROMMP(mp2);
            s->items.clear();
            // The texts are copied, so the caller's array need not outlive the message. A null
            // entry becomes an empty text, and a null array leaves the list empty.
            for (ULONG i = 0; array && i < n; ++i) s->items.emplace_back(array[i] ? array[i] : "");
            s->isArray = true;
            s->value = 0;
            showValue(hwnd, *s);
            return MRFROMLONG(TRUE);
        }
        case SPBM_QUERYVALUE:
            return queryValue(hwnd, *s, mp1, mp2);
        case SPBM_SETTEXTLIMIT:
            if (s->field) return WinSendMsg(s->field, EM_SETTEXTLIMIT, mp1, nullptr);
            return MRFROMLONG(FALSE);
        case SPBM_SETMASTER: {
            HWND master = HWNDFROMMP(mp1);
            // Unlinked first, so a servant is in one list at most and naming the same master twice
            // does not enter it twice. A null master, or the window itself, just leaves it on its
            // own.
            detachFromMaster(hwnd, *s);
            if (master && master != hwnd) {
                if (SpinState* m = stateOf(master)) {
                    m->servants.push_back(hwnd);
                    s->master = master;
                }
            }
            return MRFROMLONG(TRUE);
        }
        default:
            break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The field passes the arrow keys to the spin button that drives it.
MRESULT EXPENTRY fieldProc(HWND field, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND spinner = WinQueryWindow(field, QW_PARENT);
    SpinState* s = stateOf(spinner);
    PFNWP next = entryFieldProcedure ? entryFieldProcedure : WinDefWindowProc;
    if (msg == WM_CHAR && s) {
        USHORT flags = SHORT1FROMMP(mp1);
        USHORT vk = SHORT2FROMMP(mp2);
        if ((flags & KC_VIRTUALKEY) && (vk == VK_UP || vk == VK_DOWN)) {
            // Letting the key go ends the spin, as releasing an arrow does; both halves of the key
            // stroke are kept from the entry field.
            if (flags & KC_KEYUP) {
                notify(spinner, SPBN_ENDSPIN);
                return MRFROMLONG(TRUE);
            }
            HWND driver = s->master ? s->master : spinner;
            if (SpinState* d = stateOf(driver)) {
                // Keys move by single steps even while held; fast spin belongs to the mouse
                // arrows. The target is swapped for one step as in wheelStep.
                d->step = 1;
                HWND saved = d->activeServant;
                d->activeServant = s->master ? spinner : NULLHANDLE;
                arrowStep(driver, vk == VK_UP ? Arrow::Up : Arrow::Down);
                d->activeServant = saved;
            }
            return MRFROMLONG(TRUE);
        }
        if ((styleOf(spinner) & SPBS_NUMERICONLY) && (flags & KC_CHAR) && !(flags & KC_VIRTUALKEY)) {
            USHORT ch = SHORT1FROMMP(mp2);
            // Swallows printable ASCII other than digits and the minus sign. Control characters
            // such as backspace pass, and so do codes from 0x80 up; whether the whole text is a
            // number is left to parseField.
            if (ch < 0x80 && ch >= 0x20 && !(ch >= '0' && ch <= '9') && ch != '-') return MRFROMLONG(TRUE);
        }
    }
    return next(field, msg, mp1, mp2);
}

}  // namespace

// Has to run before the first spin button is created. The extra window bytes hold the one pointer
// that stateOf reads.
extern "C" void pm_register_spinbutton_class(void) {
    WinRegisterClass(0, WC_SPINBUTTON, spinProc, CS_PUBLIC | CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW,
                     sizeof(void*));
    pm::automation::registerClassData(WC_SPINBUTTON, automationData);
}
