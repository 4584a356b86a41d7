// Roles, names and states of accessible objects, from the window class,
// style and text, and the controls' answers to their own messages.
#include <cctype>
#include <cstring>

#include "display/AccessibleModel.h"
#include "display/AccessibleWindows.h"
#include "display/automation_internal.h"
#include "os2.h"

namespace pm::a11y {
namespace {

// Turns a window, or a list item or notebook tab inside it, into what a screen reader announces: a
// role, a name, state bits and a rectangle. kindOf maps the window class to a Kind through a fixed
// table; roleOf refines that Kind with style bits, and statesOf uses the role to decide what else
// to ask the control. nameOf takes the control's own text or, where that text is its value, looks
// for a label among the siblings before it. Nothing is cached here, so the answers follow the live
// window.
struct ClassKind {
    const char* className;
    Kind kind;
};

const ClassKind kClassKinds[] = {
    {WC_FRAME, Kind::Frame},         {WC_TITLEBAR, Kind::TitleBar},     {WC_BUTTON, Kind::Button},
    {WC_STATIC, Kind::Static},       {WC_ENTRYFIELD, Kind::Entry},      {WC_LISTBOX, Kind::ListBox},
    {WC_COMBOBOX, Kind::ComboBox},   {WC_SPINBUTTON, Kind::SpinButton}, {WC_NOTEBOOK, Kind::Notebook},
    {WC_CONTAINER, Kind::Container}, {WC_SCROLLBAR, Kind::ScrollBar},   {"GUIPICBUTTON", Kind::PictureButton},
    {"QuillonHelpText", Kind::HelpText},
};

// Low style bits of a picture button: its kind; 4 only plays frames.
constexpr ULONG kPictureKindMask = 0x0F;
// These are numbers, not flags: radio is 3, not check box plus multi-state. Compare the masked
// style with ==, never bit by bit.
constexpr ULONG kPictureCheckBox = 1, kPictureMultiState = 2, kPictureRadio = 3, kPictureAnimation = 4;

// Masks off flags such as BS_DEFAULT, which would make the equality tests in isCheckStyle and
// isRadioStyle fail.
ULONG buttonStyle(HWND hwnd) { return styleOf(hwnd) & BS_PRIMARYSTYLES; }

bool isCheckStyle(ULONG style)
{
    return style == BS_CHECKBOX || style == BS_AUTOCHECKBOX || style == BS_3STATE || style == BS_AUTO3STATE;
}

bool isRadioStyle(ULONG style) { return style == BS_RADIOBUTTON || style == BS_AUTORADIOBUTTON; }

// The low five bits hold the kind as one number, to be compared whole with the SS_ constants; the
// flags above them are dropped.
ULONG staticKind(HWND hwnd) { return styleOf(hwnd) & 0x1F; }

bool hasSystemIcon(HWND frame)
{
    for (HWND child = WinQueryWindow(frame, QW_TOP); child; child = WinQueryWindow(child, QW_NEXT))
        if (kindOf(child) == Kind::Static && staticKind(child) == SS_SYSICON)
            return true;
    return false;
}

// A window owned by the desktop counts as unowned, so frameRole calls it a frame and not a dialog.
HWND ownerOf(HWND hwnd)
{
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    return isDesktopWindow(owner) ? NULLHANDLE : owner;
}

Role frameRole(HWND hwnd)
{
    if (!isTopLevelWindow(hwnd))
        return Role::Panel;  // a notebook page, a client area
    // Tested before the owner, so an owned message box with an icon becomes an alert and not a
    // plain dialog.
    if (hasSystemIcon(hwnd))
        return Role::Alert;
    return ownerOf(hwnd) ? Role::Dialog : Role::Frame;
}

// Kinds whose name is their label, since their own text is their value.
bool namedByLabel(Kind kind)
{
    return kind == Kind::Entry || kind == Kind::ComboBox || kind == Kind::ListBox || kind == Kind::SpinButton ||
           kind == Kind::Container;
}

// A separator between fields ("/", ":") is no label.
bool says(const std::string& text)
{
    // The unsigned type matters: std::isalnum is undefined for negative values. Bytes from 0x80 up
    // belong to non-ASCII UTF-8 characters and count as text, so "é" is a label while "/" is not.
    for (unsigned char c : text)
        if (std::isalnum(c) || c >= 0x80)
            return true;
    return false;
}

// What the user reads as a field's label: the nearest text before it in
// the tab order that is a static text, a group box, or a check box or
// radio button that switches the field on. A push button ends the search
// (its text is no label), and so does a group box without text.
std::string labelBefore(HWND hwnd)
{
    // Entry fields and other kinds not handled below are passed over, so fields in a row share one
    // label. With "~Date:", field, "/", field, the search from the second field skips "/" and the
    // first field and returns "Date:".
    for (HWND prev = WinQueryWindow(hwnd, QW_PREV); prev; prev = WinQueryWindow(prev, QW_PREV)) {
        Kind kind = kindOf(prev);
        if (kind == Kind::Static) {
            ULONG s = staticKind(prev);
            // Icons, bitmaps, lines and the like say nothing about the field; the search goes on
            // past them.
            if (s != SS_TEXT && s != SS_GROUPBOX)
                continue;
            std::string text = withoutMnemonic(windowText(prev));
            if (says(text))
                return text;
            if (s == SS_GROUPBOX)
                return {};
            continue;
        }
        if (kind == Kind::Button) {
            ULONG s = buttonStyle(prev);
            if (isCheckStyle(s) || isRadioStyle(s))
                return withoutMnemonic(windowText(prev));
            return {};
        }
        // A picture button ends the search as a push button does, whatever its kind, even if it
        // acts as a check box.
        if (kind == Kind::PictureButton)
            return {};
    }
    return {};
}

unsigned windowStates(HWND hwnd)
{
    unsigned states = 0;
    if (WinIsWindowEnabled(hwnd))
        states |= Enabled | Sensitive;
    if (WinIsWindowVisible(hwnd))
        states |= Showing | Visible;
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    if (focus == hwnd)
        states |= Focused;
    return states;
}

bool takesFocus(Kind kind, HWND hwnd)
{
    // Tells whether the kind can take the focus at all; statesOf also requires the window to be
    // enabled. A notebook answers false because its tabs carry Focusable instead.
    switch (kind) {
    case Kind::Button:
    case Kind::Entry:
    case Kind::ListBox:
    case Kind::ComboBox:
    case Kind::SpinButton:
    case Kind::Container:
        return true;
    case Kind::PictureButton:
        return (styleOf(hwnd) & kPictureKindMask) != kPictureAnimation;
    default:
        return false;
    }
}

}  // namespace

Kind kindOf(HWND hwnd)
{
    // The comparison is exact, so a class missing from the table becomes Other, which roleOf
    // reports as a panel.
    std::string cls = automation::platformClassOf(classNameOf(hwnd));
    for (const ClassKind& c : kClassKinds)
        if (cls == c.className)
            return c.kind;
    return Kind::Other;
}

const char* roleName(Role role)
{
    // Without a default label, a compiler that checks enum switches can point out a Role that has
    // no name yet. The return below catches values outside the enum.
    switch (role) {
    case Role::Frame: return "frame";
    case Role::Dialog: return "dialog";
    case Role::Alert: return "alert";
    case Role::Panel: return "panel";
    case Role::Filler: return "filler";
    case Role::Image: return "image";
    case Role::Animation: return "animation";
    case Role::PushButton: return "push button";
    case Role::CheckBox: return "check box";
    case Role::RadioButton: return "radio button";
    case Role::Entry: return "entry";
    case Role::PasswordText: return "password text";
    case Role::Label: return "label";
    case Role::ComboBox: return "combo box";
    case Role::List: return "list";
    case Role::ListItem: return "list item";
    case Role::SpinButton: return "spin button";
    case Role::PageTabList: return "page tab list";
    case Role::PageTab: return "page tab";
    case Role::Table: return "table";
    case Role::ScrollBar: return "scroll bar";
    case Role::Document: return "document text";
    }
    return "unknown";
}

std::string withoutMnemonic(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // A single tilde marks the mnemonic and is dropped, also at the end of the text; a doubled one
    // stands for a real tilde. "~Save" gives "Save" and "A~~B" gives "A~B".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '~') {
            if (i + 1 < text.size() && text[i + 1] == '~')
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

Role roleOf(const Ref& ref)
{
    // Parts come first: their hwnd is the list box or notebook that holds them, so the window's
    // class would give the holder's role.
    if (ref.part == Part::ListItem)
        return Role::ListItem;
    if (ref.part == Part::PageTab)
        return Role::PageTab;
    HWND hwnd = ref.hwnd;
    switch (kindOf(hwnd)) {
    case Kind::Frame: return frameRole(hwnd);
    case Kind::Button: {
        ULONG s = buttonStyle(hwnd);
        if (isCheckStyle(s))
            return Role::CheckBox;
        if (isRadioStyle(s))
            return Role::RadioButton;
        return Role::PushButton;
    }
    case Kind::PictureButton: {
        ULONG k = styleOf(hwnd) & kPictureKindMask;
        if (k == kPictureCheckBox || k == kPictureMultiState)
            return Role::CheckBox;
        if (k == kPictureRadio)
            return Role::RadioButton;
        return k == kPictureAnimation ? Role::Animation : Role::PushButton;
    }
    case Kind::Static:
        switch (staticKind(hwnd)) {
        case SS_TEXT: return Role::Label;
        case SS_GROUPBOX: return Role::Panel;
        case SS_ICON: case SS_BITMAP: case SS_SYSICON: return Role::Image;
        default: return Role::Filler;
        }
    // textOf relies on this distinction to hand out asterisks in place of the field's contents.
    case Kind::Entry: return (styleOf(hwnd) & ES_UNREADABLE) ? Role::PasswordText : Role::Entry;
    case Kind::ListBox: return Role::List;
    case Kind::ComboBox: return Role::ComboBox;
    case Kind::SpinButton: return Role::SpinButton;
    case Kind::Notebook: return Role::PageTabList;
    // The same container changes role when its view changes, so the role must not be remembered
    // across a switch to or from details view.
    case Kind::Container: return isTable(ref) ? Role::Table : Role::List;
    case Kind::ScrollBar: return Role::ScrollBar;
    case Kind::HelpText: return Role::Document;
    case Kind::TitleBar:
    case Kind::Other: break;
    }
    return Role::Panel;
}

std::string nameOf(const Ref& ref)
{
    HWND hwnd = ref.hwnd;
    // Item text is returned as it stands, since a tilde in it is data; a tab's text, below, goes
    // through withoutMnemonic.
    if (ref.part == Part::ListItem)
        return listItemText(hwnd, ref.index);
    if (ref.part == Part::PageTab)
        return withoutMnemonic(tabText(hwnd, ULONG(ref.index)));
    Kind kind = kindOf(hwnd);
    if (kind == Kind::Container) {
        // A container's own title wins; without one it falls through to labelBefore like the other
        // kinds named by a label.
        std::string title = containerTitle(hwnd);
        if (!title.empty())
            return withoutMnemonic(title);
    }
    if (kind == Kind::Entry) {
        // A combo box's field is the combo box to the user: its label too.
        HWND parent = WinQueryWindow(hwnd, QW_PARENT);
        // The search starts from the combo box because the label is a sibling of the combo box,
        // not of the field inside it.
        if (parent && kindOf(parent) == Kind::ComboBox)
            return labelBefore(parent);
    }
    if (namedByLabel(kind))
        return labelBefore(hwnd);
    if (kind == Kind::HelpText)
        return withoutMnemonic(windowText(WinQueryWindow(hwnd, QW_PARENT)));
    return withoutMnemonic(windowText(hwnd));
}

unsigned statesOf(const Ref& ref)
{
    HWND hwnd = ref.hwnd;
    // Focused is taken out because it belongs to the whole control here; otherwise every item or
    // tab of a focused control would claim the focus. The branches below give it back to the one
    // part that holds it.
    unsigned states = windowStates(hwnd) & ~Focused;
    if (ref.part == Part::ListItem) {
        states |= Selectable;
        if (listItemSelected(hwnd, ref.index))
            states |= Selected;
        // Both tests are needed: the list keeps a cursor while another window has the focus.
        if (WinQueryFocus(HWND_DESKTOP) == hwnd && listCursor(hwnd) == ref.index)
            states |= Focused;
        return states;
    }
    if (ref.part == Part::PageTab) {
        // The notebook's focus is on its top page's tab, as readers expect.
        states |= Selectable;
        if (states & Enabled)
            states |= Focusable;
        if (topPageOf(hwnd) == ULONG(ref.index)) {
            states |= Selected;
            if (WinQueryFocus(HWND_DESKTOP) == hwnd)
                states |= Focused;
        }
        return states;
    }
    // From here the ref is the window itself, so its own Focused bit is read again.
    states = windowStates(hwnd);
    Kind kind = kindOf(hwnd);
    if (kind == Kind::Notebook)
        states &= ~Focused;  // held by its top tab
    if (takesFocus(kind, hwnd) && (states & Enabled))
        states |= Focusable;
    Role role = roleOf(ref);
    switch (role) {
    case Role::CheckBox:
    case Role::RadioButton: {
        states |= Checkable;
        // The control answers 0 for unchecked, 1 for checked and 2 for the third state; 0 adds no
        // bit, leaving just Checkable.
        long check = LONGFROMMR(WinSendMsg(hwnd, BM_QUERYCHECK, nullptr, nullptr));
        if (check == 1)
            states |= Checked;
        else if (check == 2)
            states |= Indeterminate;
        break;
    }
    case Role::PushButton:
        if (styleOf(hwnd) & BS_DEFAULT)
            states |= Default;
        break;
    case Role::Entry:
    case Role::PasswordText:
        states |= SingleLine;
        if (WinSendMsg(hwnd, EM_QUERYREADONLY, nullptr, nullptr))
            states |= ReadOnly;
        else
            states |= Editable;
        break;
    case Role::ComboBox:
        // A drop-down list lets the user pick but not type, so it gets no Editable bit.
        if (!(styleOf(hwnd) & CBS_DROPDOWNLIST))
            states |= Editable;
        break;
    case Role::SpinButton:
        if (styleOf(hwnd) & SPBS_READONLY)
            states |= ReadOnly;
        else
            states |= Editable;
        break;
    case Role::List:
        // The kind is tested first because a container outside details view also has the role
        // List, and the LS_ bits mean nothing in its style.
        if (kind == Kind::ListBox && (styleOf(hwnd) & (LS_MULTIPLESEL | LS_EXTENDEDSEL)))
            states |= MultiSelectable;
        break;
    case Role::Table:
        states |= MultiSelectable;
        break;
    case Role::Frame:
    case Role::Dialog:
    case Role::Alert:
        if (WinQueryActiveWindow(HWND_DESKTOP) == hwnd)
            states |= Active;
        // A modal dialog disables its owner while it runs, so a disabled owner is taken as the
        // sign of modality. With an enabled owner the dialog counts as modeless.
        if (role != Role::Frame && ownerOf(hwnd) && !WinIsWindowEnabled(ownerOf(hwnd)))
            states |= Modal;
        break;
    default:
        break;
    }
    return states;
}

RECTL boundsOf(const Ref& ref)
{
    RECTL r{0, 0, 0, 0};
    // A hidden window yields the empty rectangle 0, 0, 0, 0, so callers must be ready for zero
    // width and height.
    if (!WinIsWindowVisible(ref.hwnd))
        return r;
    if (ref.part == Part::PageTab) {
        // A tab is given the rectangle of its page window. Pages that are not showing, or tabs
        // without a page window, give the empty rectangle.
        HWND page = pageWindowOf(ref.hwnd, ULONG(ref.index));
        if (!page || !WinIsWindowVisible(page))
            return r;
        return windowBounds(page);
    }
    // A list item also ends here and gets the rectangle of its whole list box.
    return windowBounds(ref.hwnd);
}

}  // namespace pm::a11y
