// What a screen reader is told about our windows, apart from any
// accessibility toolkit: every object is a window or a part of one (a
// list item, a notebook tab), read fresh from the window tree through
// the public Win* calls and the controls' own messages. The ATK adapter
// (AccessibleAtk.cpp) is a thin layer over this. User-interface thread only.
#ifndef QUILLON_ACCESSIBLE_MODEL_H
#define QUILLON_ACCESSIBLE_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "os2def.h"

namespace pm::a11y {

enum class Role {
    Frame, Dialog, Alert, Panel, Filler, Image, Animation,
    PushButton, CheckBox, RadioButton,
    Entry, PasswordText, Label,
    ComboBox, List, ListItem, SpinButton,
    PageTabList, PageTab,
    Table, ScrollBar, Document,
};

const char* roleName(Role role);  // "push button", as at-spi spells it

enum State : unsigned {
    Enabled = 1u << 0,
    Sensitive = 1u << 1,
    Focusable = 1u << 2,
    Focused = 1u << 3,
    Showing = 1u << 4,
    Visible = 1u << 5,
    Checkable = 1u << 6,
    Checked = 1u << 7,
    Indeterminate = 1u << 8,
    Selectable = 1u << 9,
    Selected = 1u << 10,
    Editable = 1u << 11,
    ReadOnly = 1u << 12,
    Modal = 1u << 13,
    SingleLine = 1u << 14,
    MultiSelectable = 1u << 15,
    Default = 1u << 16,
    Active = 1u << 17,
};

// One object: a window (part Window) or a part of it by index.
enum class Part { Window, ListItem, PageTab };

struct Ref {
    HWND hwnd = NULLHANDLE;
    Part part = Part::Window;
    long index = -1;  // item index, or the tab's page id

    bool operator==(const Ref& o) const { return hwnd == o.hwnd && part == o.part && index == o.index; }
    bool operator!=(const Ref& o) const { return !(*this == o); }
    bool operator<(const Ref& o) const
    {
        if (hwnd != o.hwnd) return hwnd < o.hwnd;
        if (part != o.part) return part < o.part;
        return index < o.index;
    }
};

// The kind of control a window is, from its class (a framework subclass
// counts as the platform class it extends) and style.
enum class Kind {
    Other, Frame, TitleBar, Button, Static, Entry, ListBox, ComboBox, SpinButton, Notebook, Container, ScrollBar,
    PictureButton, HelpText,
};
Kind kindOf(HWND hwnd);

// The object's role, name and states now.
Role roleOf(const Ref& ref);
std::string nameOf(const Ref& ref);
unsigned statesOf(const Ref& ref);
// The text shown without the mnemonic markers: "A~ll" is "All", "~~" a tilde.
std::string withoutMnemonic(const std::string& text);
// Desktop rectangle, bottom-left origin; empty when not shown.
RECTL boundsOf(const Ref& ref);

// The tree. Title bars and the frame's own controls, which the host
// window manager shows, are left out.
std::vector<Ref> childrenOf(const Ref& ref);
Ref parentOf(const Ref& ref);  // hwnd NULLHANDLE above a top-level window
bool exists(const Ref& ref);
// The object for a window: itself, or the control it is a working part of
// (a spin button's field).
Ref objectForWindow(HWND hwnd);
// The object with the keyboard focus (a list's cursored item), or none.
Ref focusObject();

// Actions, acting as the keyboard would through the window's messages.
std::vector<std::string> actionsOf(const Ref& ref);  // "click", "toggle", "activate", "press"
bool doAction(const Ref& ref, size_t index);

// Text of entry fields, static texts and the notebook's status line:
// offsets count characters (not bytes).
bool hasText(const Ref& ref);
std::string textOf(const Ref& ref);
long caretOf(const Ref& ref);
bool selectionOf(const Ref& ref, long& start, long& end);  // false: nothing selected
bool setSelection(const Ref& ref, long start, long end);
// Editing an editable field as typing would: the field gets the typed
// characters (or its own clear, cut, copy and paste messages), so its
// owner hears EN_CHANGE as from a person. False for a field that is
// read-only, disabled or no field at all.
bool isEditableField(const Ref& ref);
bool replaceText(const Ref& ref, const std::string& utf8);
bool insertText(const Ref& ref, long position, const std::string& utf8);
bool deleteText(const Ref& ref, long start, long end);  // end -1: to the end
bool copyText(const Ref& ref, long start, long end);
bool cutText(const Ref& ref, long start, long end);
bool pasteText(const Ref& ref, long position);
long characterCount(const std::string& utf8);
std::string characters(const std::string& utf8, long start, long end);  // end -1: to the end

// Numbers of spin buttons.
bool valueOf(const Ref& ref, long& value, long& lower, long& upper);
bool setValue(const Ref& ref, long value);

// The container in details view as a table.
struct TableShape {
    long rows = 0;
    std::vector<std::string> columns;
    long cursorRow = -1;  // among the shown rows
};
bool isTable(const Ref& ref);
TableShape tableShape(HWND container);
std::string cellText(HWND container, long row, long column);
std::vector<long> selectedRows(HWND container);
bool isRowSelected(HWND container, long row);
bool selectRow(HWND container, long row);  // as a click on the row would
bool activateRow(HWND container, long row);  // as Enter on the row would
// The row with the container's cursor, -1 for none; the cursored record
// itself (0 for none) tells cheaply whether it moved.
long cursorRow(HWND container);
uintptr_t cursorRecord(HWND container);

// Events: a snapshot of what a reader has been told, and what changed.
struct Seen {
    Ref ref;
    Role role = Role::Filler;
    std::string name;
    unsigned states = 0;
    std::string text;     // for objects with text
    long rows = -1;       // for tables
    uintptr_t cursor = 0; // for tables: the cursored record
    std::vector<Ref> children;
};
struct Snapshot {
    Ref focus;
    std::vector<Seen> objects;  // in tree order
};
Snapshot snapshotOf(HWND topLevel);

enum class EventKind {
    Focus, NameChanged, StateChanged, TextChanged, ChildAdded, ChildRemoved, RowCountChanged, CursorRowChanged,
};
struct Event {
    EventKind kind;
    Ref ref;
    unsigned state = 0;  // StateChanged: the one state bit
    bool on = false;     // StateChanged: now set
    Ref child;           // ChildAdded / ChildRemoved
    long index = -1;     // ChildAdded / ChildRemoved: place in the parent
    long rows = 0;       // RowCountChanged: the new count; CursorRowChanged: the row
};
std::vector<Event> changesBetween(const Snapshot& before, const Snapshot& after);

}  // namespace pm::a11y

#endif
