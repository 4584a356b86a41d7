// Actions of accessible objects. Each one does what the keyboard does:
// the control takes the focus and gets the key a person would press, so
// the program hears exactly the notifications it hears from a person.
#include "display/AccessibleModel.h"
#include "display/AccessibleWindows.h"
#include "display/display_driver.h"
#include "os2.h"

namespace pm::a11y {
namespace {

// The key names no window, so the focus must already be on the control that is meant to get it.
void press(VirtualKey vk)
{
    input::key(vk, true, 0);
    input::key(vk, false, 0);
}

// True means the key was sent, not that the control acted on it.
bool focusAndPress(HWND hwnd, VirtualKey vk)
{
    if (!WinIsWindowEnabled(hwnd) || !WinIsWindowVisible(hwnd))
        return false;
    if (WinQueryFocus(HWND_DESKTOP) != hwnd && !WinSetFocus(HWND_DESKTOP, hwnd))
        return false;
    press(vk);
    return true;
}

}  // namespace

// The focus belongs to a window, but a reader wants the part in use: the top page's tab of a
// notebook, or the cursored item of a list. With no top page or no valid cursor the control itself
// is the answer.
Ref focusObject()
{
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    Ref ref = objectForWindow(focus);
    if (ref.hwnd && kindOf(ref.hwnd) == Kind::Notebook) {
        if (ULONG top = topPageOf(ref.hwnd))
            return Ref{ref.hwnd, Part::PageTab, long(top)};
    }
    if (ref.hwnd && kindOf(ref.hwnd) == Kind::ListBox) {
        long cursor = listCursor(ref.hwnd);
        if (cursor >= 0 && cursor < listItemCount(ref.hwnd))
            return Ref{ref.hwnd, Part::ListItem, cursor};
    }
    return ref;
}

// The position in this list is the index doAction takes. No role has more than one action, so
// index 0 is the one that can succeed.
std::vector<std::string> actionsOf(const Ref& ref)
{
    switch (roleOf(ref)) {
    case Role::PushButton: return {"click"};
    case Role::CheckBox: return {"toggle"};
    case Role::RadioButton: return {"click"};
    case Role::Entry:
    case Role::PasswordText: return {"activate"};
    case Role::ListItem: return {"activate"};
    case Role::PageTab: return {"switch"};
    case Role::ComboBox: return {"press"};
    default: return {};
    }
}

bool doAction(const Ref& ref, size_t index)
{
    if (!exists(ref) || index >= actionsOf(ref).size())
        return false;
    HWND hwnd = ref.hwnd;
    switch (roleOf(ref)) {
    case Role::PushButton:
    case Role::CheckBox:
    case Role::RadioButton:
        return focusAndPress(hwnd, VirtualKey::Space);
    case Role::Entry:
    case Role::PasswordText:
        return focusAndPress(hwnd, VirtualKey::Enter);
    case Role::ListItem:
        if (!WinIsWindowEnabled(hwnd) || !WinSetFocus(HWND_DESKTOP, hwnd))
            return false;
        // The item is selected before Enter is pressed, so that Enter acts on this item and not on
        // the one selected before.
        WinSendMsg(hwnd, LM_SELECTITEM, MPFROMSHORT(SHORT(ref.index)), MPFROMSHORT(TRUE));
        press(VirtualKey::Enter);
        return true;
    case Role::PageTab:
        if (!WinIsWindowEnabled(hwnd))
            return false;
        // The index of a page tab is its page id, as focusObject fills it in. The page is turned
        // by message, with no key press.
        return WinSendMsg(hwnd, BKM_TURNTOPAGE, MPFROMLONG(ref.index), nullptr) != nullptr;
    case Role::ComboBox: {
        if (!WinIsWindowEnabled(hwnd))
            return false;
        // The action toggles: an open list is closed and a closed one is opened.
        bool showing = WinSendMsg(hwnd, CBM_ISLISTSHOWING, nullptr, nullptr) != nullptr;
        WinSendMsg(hwnd, CBM_SHOWLIST, MPFROMSHORT(showing ? FALSE : TRUE), nullptr);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace pm::a11y
