// ATK over the accessible model: one GObject per model object, made when
// a reader first asks and kept while its window lives, so a reader sees
// the same object for the same control. Each call asks the model afresh.
#include "display/AccessibleAtk.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "display/AccessibleModel.h"
#include "display/AccessibleWindows.h"
#include "display/display_driver.h"
#include "os2.h"

namespace pm::a11y {
namespace {

// Interfaces an object offers, by what it is.
enum Offer : unsigned { OfferAction = 1, OfferText = 2, OfferTable = 4, OfferValue = 8, OfferEditing = 16 };
// Five offer bits make 32 combinations. A new bit must double this number, because typeFor takes
// its argument modulo this value and would otherwise drop the new bit.
constexpr unsigned kOfferCombinations = 32;
// On reaching this number cellFor empties the whole cell cache and starts again.
constexpr size_t kMaxCachedCells = 4096;

// What the model needs to answer for one ATK object. The two strings live here because ATK takes
// names as borrowed pointers; each stays valid until the next call that refills it on the same
// object.
struct Holder {
    Ref ref;
    std::string name;
    std::string actionName;
    // Cells: the table they belong to, their row and column (row -1: a header).
    bool isCell = false;
    long row = 0, column = 0;
};

// The ATK instance comes first so that one pointer serves as both types. The holder is a separate
// allocation because GObject hands out raw memory and runs no C++ constructors.
struct QAccessible {
    AtkObject parent;
    Holder* h;
};

struct QAccessibleClass {
    AtkObjectClass parent;
};

// Works for instances of the types made by typeFor; the accessibles of the host widgets have no
// holder.
Holder& holderOf(gpointer object) { return *reinterpret_cast<QAccessible*>(object)->h; }

// ---- Registry ---------------------------------------------------------------

struct Registry {
    // The registry owns one reference to each object in this map and in the cell map.
    std::map<Ref, AtkObject*> objects;
    std::map<std::tuple<HWND, long, long>, AtkObject*> cells;
    // Plain pointers without a reference; areaDestroyed takes an entry out when its area goes.
    std::map<HWND, GtkWidget*> hosts;     // top-level window -> its drawing area
    std::map<HWND, Snapshot> told;        // what readers were last told
    // Set on the first hostRefChild call and not reset, so that newHostArea can follow later
    // windows from their start.
    bool readerAround = false;            // a reader has asked for some window's objects
};

Registry& registry()
{
    static Registry* r = new Registry;  // outlives GTK's own teardown
    return *r;
}

GType typeFor(unsigned offers);

// Decides the object's GType, which can't change after creation. The interfaces are therefore
// settled when the object is first made, and whatever can vary later has to be answered inside the
// calls.
unsigned offersOf(const Ref& ref)
{
    unsigned offers = 0;
    if (!actionsOf(ref).empty())
        offers |= OfferAction;
    if (hasText(ref))
        offers |= OfferText;
    if (isTable(ref))
        offers |= OfferTable;
    Role role = roleOf(ref);
    if (role == Role::SpinButton)
        offers |= OfferValue;
    // Every field offers editing; a read-only one refuses it when asked.
    if (ref.part == Part::Window && (role == Role::Entry || role == Role::PasswordText))
        offers |= OfferEditing;
    return offers;
}

// Returns a borrowed pointer, as the registry keeps the reference. Callers that must hand out
// ownership, such as refChild, add their own.
AtkObject* objectFor(const Ref& ref)
{
    if (!ref.hwnd)
        return nullptr;
    Registry& r = registry();
    auto it = r.objects.find(ref);
    if (it != r.objects.end())
        return it->second;
    auto* object = ATK_OBJECT(g_object_new(typeFor(offersOf(ref)), nullptr));
    // instanceInit leaves the holder blank, so the ref is filled in before ATK initializes the
    // object and before others can find it.
    holderOf(object).ref = ref;
    atk_object_initialize(object, nullptr);
    r.objects[ref] = object;
    return object;
}

// A row of -1 asks for the column's header. The result is borrowed, and a later call may empty the
// cache, so don't keep it across calls without taking a reference.
AtkObject* cellFor(HWND table, long row, long column)
{
    Registry& r = registry();
    auto key = std::make_tuple(table, row, column);
    auto it = r.cells.find(key);
    if (it != r.cells.end())
        return it->second;
    // A cell that a reader still holds survives through the reader's own reference, but the next
    // request for the same position makes a new object.
    if (r.cells.size() >= kMaxCachedCells) {
        for (auto& [k, cell] : r.cells)
            g_object_unref(cell);
        r.cells.clear();
    }
    // Body cells offer an action, headers offer nothing beyond the component interface.
    auto* cell = ATK_OBJECT(g_object_new(typeFor(row >= 0 ? unsigned(OfferAction) : 0u), nullptr));
    Holder& h = holderOf(cell);
    // The ref names the table's window, so for a cell exists(h.ref) tells whether the table is
    // still there.
    h.ref = Ref{table, Part::Window, -1};
    h.isCell = true;
    h.row = row;
    h.column = column;
    atk_object_initialize(cell, nullptr);
    r.cells[key] = cell;
    return cell;
}

HWND topLevelOf(HWND hwnd)
{
    // The depth limit ends the climb even if the parents should form a loop.
    for (int depth = 0; hwnd && depth < 64; ++depth) {
        Ref parent = parentOf(Ref{hwnd, Part::Window, -1});
        if (!parent.hwnd)
            return hwnd;
        hwnd = parent.hwnd;
    }
    return hwnd;
}

// A top-level window shown by a host window: the host window's own
// accessible already carries its title and role, so ours stays unnamed.
bool isHostedRoot(const Holder& h)
{
    return !h.isCell && h.ref.part == Part::Window && registry().hosts.count(h.ref.hwnd) &&
           !parentOf(h.ref).hwnd;
}

// ---- AtkObject ----------------------------------------------------------------

AtkRole atkRole(Role role)
{
    switch (role) {
    case Role::Frame: return ATK_ROLE_FRAME;
    case Role::Dialog: return ATK_ROLE_DIALOG;
    case Role::Alert: return ATK_ROLE_ALERT;
    case Role::Panel: return ATK_ROLE_PANEL;
    case Role::Filler: return ATK_ROLE_FILLER;
    case Role::Image: return ATK_ROLE_IMAGE;
    case Role::Animation: return ATK_ROLE_ANIMATION;
    case Role::PushButton: return ATK_ROLE_PUSH_BUTTON;
    case Role::CheckBox: return ATK_ROLE_CHECK_BOX;
    case Role::RadioButton: return ATK_ROLE_RADIO_BUTTON;
    case Role::Entry: return ATK_ROLE_ENTRY;
    case Role::PasswordText: return ATK_ROLE_PASSWORD_TEXT;
    case Role::Label: return ATK_ROLE_LABEL;
    case Role::ComboBox: return ATK_ROLE_COMBO_BOX;
    case Role::List: return ATK_ROLE_LIST;
    case Role::ListItem: return ATK_ROLE_LIST_ITEM;
    case Role::SpinButton: return ATK_ROLE_SPIN_BUTTON;
    case Role::PageTabList: return ATK_ROLE_PAGE_TAB_LIST;
    case Role::PageTab: return ATK_ROLE_PAGE_TAB;
    case Role::Table: return ATK_ROLE_TABLE;
    case Role::ScrollBar: return ATK_ROLE_SCROLL_BAR;
    case Role::Document: return ATK_ROLE_DOCUMENT_TEXT;
    }
    return ATK_ROLE_UNKNOWN;
}

struct StateMap {
    unsigned ours;
    AtkStateType atk;
};

// Read in both directions: refStateSet turns a set of bits into ATK states, and atkState looks up
// a single bit. A model state without a row here reaches no reader.
const StateMap kStates[] = {
    {Enabled, ATK_STATE_ENABLED},       {Sensitive, ATK_STATE_SENSITIVE},   {Focusable, ATK_STATE_FOCUSABLE},
    {Focused, ATK_STATE_FOCUSED},       {Showing, ATK_STATE_SHOWING},       {Visible, ATK_STATE_VISIBLE},
    {Checkable, ATK_STATE_CHECKABLE},   {Checked, ATK_STATE_CHECKED},       {Indeterminate, ATK_STATE_INDETERMINATE},
    {Selectable, ATK_STATE_SELECTABLE}, {Selected, ATK_STATE_SELECTED},     {Editable, ATK_STATE_EDITABLE},
    {ReadOnly, ATK_STATE_READ_ONLY},    {Modal, ATK_STATE_MODAL},           {SingleLine, ATK_STATE_SINGLE_LINE},
    {MultiSelectable, ATK_STATE_MULTISELECTABLE}, {Default, ATK_STATE_DEFAULT}, {Active, ATK_STATE_ACTIVE},
};

// A null name means the object is gone, an empty one that it has nothing to say. The pointer is
// into the holder and is overwritten by the next call for the same object.
const gchar* getName(AtkObject* object)
{
    Holder& h = holderOf(object);
    if (!exists(h.ref))
        return nullptr;
    if (h.isCell)
        h.name = h.row < 0 ? [&] {
            TableShape shape = tableShape(h.ref.hwnd);
            // A header may outlive its column when the table changes shape, and then gets an empty
            // name.
            return size_t(h.column) < shape.columns.size() ? shape.columns[size_t(h.column)] : std::string();
        }()
                           : cellText(h.ref.hwnd, h.row, h.column);
    else if (isHostedRoot(h))
        h.name.clear();
    else
        h.name = nameOf(h.ref);
    return h.name.c_str();
}

AtkRole getRole(AtkObject* object)
{
    Holder& h = holderOf(object);
    // Cells are answered before the existence check, so a cell keeps its role even after its table
    // has gone.
    if (h.isCell)
        return h.row < 0 ? ATK_ROLE_COLUMN_HEADER : ATK_ROLE_TABLE_CELL;
    if (!exists(h.ref))
        return ATK_ROLE_INVALID;
    return isHostedRoot(h) ? ATK_ROLE_FILLER : atkRole(roleOf(h.ref));
}

gint getNChildren(AtkObject* object)
{
    Holder& h = holderOf(object);
    if (h.isCell || !exists(h.ref))
        return 0;
    // The children are listed afresh on each call. The count can be out of date by the time
    // refChild is called, which is why refChild checks the index again.
    return gint(childrenOf(h.ref).size());
}

AtkObject* refChild(AtkObject* object, gint i)
{
    Holder& h = holderOf(object);
    if (h.isCell || !exists(h.ref) || i < 0)
        return nullptr;
    std::vector<Ref> children = childrenOf(h.ref);
    if (size_t(i) >= children.size())
        return nullptr;
    AtkObject* child = objectFor(children[size_t(i)]);
    // The caller owns the reference it gets here, unlike the borrowed pointer from getParent.
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

AtkObject* getParent(AtkObject* object)
{
    Holder& h = holderOf(object);
    if (h.isCell)
        return objectFor(h.ref);
    if (!exists(h.ref))
        return nullptr;
    Ref parent = parentOf(h.ref);
    if (parent.hwnd)
        return objectFor(parent);
    // A window without a PM parent continues into GTK: its parent is the accessible of the drawing
    // area that shows it, or null if no area does.
    auto host = registry().hosts.find(h.ref.hwnd);
    return host == registry().hosts.end() ? nullptr : gtk_widget_get_accessible(host->second);
}

gint getIndexInParent(AtkObject* object)
{
    Holder& h = holderOf(object);
    if (h.isCell) {
        TableShape shape = tableShape(h.ref.hwnd);
        // Cells are numbered row by row, as in indexAt: with four columns, row 2 and column 1 give
        // 9.
        return gint(h.row < 0 ? h.column : h.row * long(shape.columns.size()) + h.column);
    }
    if (!exists(h.ref))
        return -1;
    Ref parent = parentOf(h.ref);
    // A top-level window is the single child of its drawing area, hence index 0.
    if (!parent.hwnd)
        return 0;
    std::vector<Ref> siblings = childrenOf(parent);
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == h.ref)
            return gint(i);
    return -1;
}

AtkStateSet* refStateSet(AtkObject* object)
{
    AtkStateSet* set = atk_state_set_new();
    Holder& h = holderOf(object);
    if (!exists(h.ref)) {
        // A dead object reports this one state, and nothing more is asked of the model. The caller
        // owns the set.
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    unsigned states = statesOf(h.ref);
    if (isHostedRoot(h))
        states &= ~Modal;  // the host window says it, with the role
    if (h.isCell) {
        // The states so far are the table window's. Just these four hold for a cell as well;
        // without the mask a focused table would make each of its cells look focused.
        states &= Enabled | Sensitive | Showing | Visible;
        if (h.row >= 0) {
            states |= Selectable;
            if (isRowSelected(h.ref.hwnd, h.row))
                states |= Selected;
        }
    }
    for (const StateMap& s : kStates)
        if (states & s.ours)
            atk_state_set_add_state(set, s.atk);
    return set;
}

// Runs when the last reference goes. The parent class is found from the object's actual class, so
// no type may be derived from those of typeFor: its objects would end up calling this function
// again from here.
void finalize(GObject* object)
{
    delete reinterpret_cast<QAccessible*>(object)->h;
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

// GObject calls this for each new instance, before objectFor or cellFor fills in the holder.
void instanceInit(GTypeInstance* instance, gpointer)
{
    reinterpret_cast<QAccessible*>(instance)->h = new Holder;
}

void classInit(gpointer klass, gpointer)
{
    G_OBJECT_CLASS(klass)->finalize = finalize;
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = getName;
    atk->get_role = getRole;
    atk->get_n_children = getNChildren;
    atk->ref_child = refChild;
    atk->get_parent = getParent;
    atk->get_index_in_parent = getIndexInParent;
    atk->ref_state_set = refStateSet;
}

// ---- AtkComponent --------------------------------------------------------------

void getExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type)
{
    Holder& h = holderOf(component);
    // A cell reports the bounds of its whole table, because its ref is the table window. An object
    // that is gone has no width or height.
    RECTL r = exists(h.ref) ? boundsOf(h.ref) : RECTL{0, 0, 0, 0};
    LONG desktopHeight = displayDriver().desktopSize().cy;
    // PM counts y upwards from the bottom of the desktop, ATK downwards from the top. On a desktop
    // 768 high, a yTop of 700 becomes 68.
    gint left = r.xLeft, top = desktopHeight - r.yTop;
    if (type == ATK_XY_WINDOW) {
        RECTL frame = boundsOf(Ref{topLevelOf(h.ref.hwnd), Part::Window, -1});
        left -= frame.xLeft;
        // Window coordinates are measured from the frame's top left corner. With a frame yTop of
        // 740 its top is at 28, so the 68 above becomes 40.
        top -= desktopHeight - frame.yTop;
    }
    *x = left;
    *y = top;
    *width = r.xRight - r.xLeft;
    *height = r.yTop - r.yBottom;
}

gboolean grabFocus(AtkComponent* component)
{
    Holder& h = holderOf(component);
    // A part such as a list item has no window of its own, so the focus goes to the control that
    // holds it.
    return exists(h.ref) && (statesOf(h.ref) & Focusable) && WinSetFocus(HWND_DESKTOP, h.ref.hwnd);
}

void componentInit(gpointer iface, gpointer)
{
    auto* c = static_cast<AtkComponentIface*>(iface);
    c->get_extents = getExtents;
    c->grab_focus = grabFocus;
}

// ---- AtkAction -----------------------------------------------------------------

gint nActions(AtkAction* action)
{
    Holder& h = holderOf(action);
    if (h.isCell)
        return h.row >= 0 ? 1 : 0;
    return exists(h.ref) ? gint(actionsOf(h.ref).size()) : 0;
}

const gchar* actionName(AtkAction* action, gint i)
{
    Holder& h = holderOf(action);
    if (h.isCell) {
        // Kept apart from the holder's name, so asking for the action doesn't overwrite an object
        // name the reader still uses.
        h.actionName = "activate";
        return i == 0 ? h.actionName.c_str() : nullptr;
    }
    std::vector<std::string> names = exists(h.ref) ? actionsOf(h.ref) : std::vector<std::string>{};
    if (i < 0 || size_t(i) >= names.size())
        return nullptr;
    h.actionName = names[size_t(i)];
    return h.actionName.c_str();
}

gboolean doAtkAction(AtkAction* action, gint i)
{
    Holder& h = holderOf(action);
    if (i < 0 || !exists(h.ref))
        return FALSE;
    // Activating a cell activates its whole row, whichever column it is in. Headers have no
    // action.
    if (h.isCell)
        return i == 0 && h.row >= 0 && activateRow(h.ref.hwnd, h.row);
    return doAction(h.ref, size_t(i));
}

void actionInit(gpointer iface, gpointer)
{
    auto* a = static_cast<AtkActionIface*>(iface);
    a->get_n_actions = nActions;
    a->get_name = actionName;
    a->do_action = doAtkAction;
}

// ---- AtkText -------------------------------------------------------------------

std::string textNow(AtkText* text)
{
    Holder& h = holderOf(text);
    return exists(h.ref) ? textOf(h.ref) : std::string();
}

// Offsets are in characters, not bytes, and the caller frees the copy.
gchar* getText(AtkText* text, gint start, gint end) { return g_strdup(characters(textNow(text), start, end).c_str()); }

gint getCharacterCount(AtkText* text) { return gint(characterCount(textNow(text))); }

gunichar characterAtOffset(AtkText* text, gint offset)
{
    std::string one = characters(textNow(text), offset, offset + 1);
    // Zero stands for no character, for instance at an offset past the end.
    return one.empty() ? 0 : g_utf8_get_char(one.c_str());
}

gchar* stringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end)
{
    std::string all = textNow(text);
    long count = characterCount(all);
    // The offset is clamped to the text. In a text of five characters, offset 7 gives start and
    // end 5 and an empty string, while offset -1 gives the first character.
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
        *start = std::min<gint>(std::max(offset, 0), gint(count));
        *end = std::min<gint>(*start + 1, gint(count));
    } else {
        // Fields and status lines hold one line: every larger unit is all of it.
        *start = 0;
        *end = gint(count);
    }
    return g_strdup(characters(all, *start, *end).c_str());
}

gint caretOffset(AtkText* text)
{
    Holder& h = holderOf(text);
    return exists(h.ref) ? gint(caretOf(h.ref)) : -1;
}

// There is at most one selection, so the calls below accept just index 0.
gint nSelections(AtkText* text)
{
    Holder& h = holderOf(text);
    long start, end;
    return exists(h.ref) && selectionOf(h.ref, start, end) ? 1 : 0;
}

gchar* getSelection(AtkText* text, gint i, gint* start, gint* end)
{
    Holder& h = holderOf(text);
    long s = 0, e = 0;
    // The offsets are set to zero on failure too, so a caller that ignores the null result doesn't
    // read stale values.
    if (i != 0 || !exists(h.ref) || !selectionOf(h.ref, s, e)) {
        *start = *end = 0;
        return nullptr;
    }
    *start = gint(s);
    *end = gint(e);
    return g_strdup(characters(textNow(text), s, e).c_str());
}

gboolean setTextSelection(AtkText* text, gint i, gint start, gint end)
{
    Holder& h = holderOf(text);
    return i == 0 && exists(h.ref) && setSelection(h.ref, start, end);
}

// Goes the same way as setting selection 0, since a field has no room for a second one.
gboolean addSelection(AtkText* text, gint start, gint end) { return setTextSelection(text, 0, start, end); }

gboolean setCaret(AtkText* text, gint offset)
{
    Holder& h = holderOf(text);
    // The caret is moved by setting an empty selection at the offset.
    return exists(h.ref) && setSelection(h.ref, offset, offset);
}

void textInit(gpointer iface, gpointer)
{
    auto* t = static_cast<AtkTextIface*>(iface);
    t->get_text = getText;
    t->get_character_count = getCharacterCount;
    t->get_character_at_offset = characterAtOffset;
    t->get_string_at_offset = stringAtOffset;
    t->get_caret_offset = caretOffset;
    t->get_n_selections = nSelections;
    t->get_selection = getSelection;
    t->set_selection = setTextSelection;
    t->add_selection = addSelection;
    t->set_caret_offset = setCaret;
}

// ---- AtkEditableText ----------------------------------------------------------

const Ref& fieldOf(AtkEditableText* text) { return holderOf(text).ref; }

void setTextContents(AtkEditableText* text, const gchar* contents)
{
    // Null contents clear the field.
    replaceText(fieldOf(text), contents ? contents : "");
}

// Position is both input and output: it comes in as the place to insert and leaves just after the
// inserted text, or unchanged if the insertion was refused.
void insertAtkText(AtkEditableText* text, const gchar* string, gint length, gint* position)
{
    if (!string || !position)
        return;
    // A negative length means the string ends at its NUL. Otherwise length is in bytes, and
    // strnlen stops at an earlier NUL so that nothing behind it is read.
    std::string bytes = length < 0 ? std::string(string) : std::string(string, strnlen(string, size_t(length)));
    long before = characterCount(windowText(fieldOf(text).hwnd));
    // The position moves by what the field really gained, in characters. A text that grows from 10
    // to 13 moves it by 3, however many bytes were passed.
    if (insertText(fieldOf(text), *position, bytes))
        *position += gint(characterCount(windowText(fieldOf(text).hwnd)) - before);
}

void deleteAtkText(AtkEditableText* text, gint start, gint end) { deleteText(fieldOf(text), start, end); }
void copyAtkText(AtkEditableText* text, gint start, gint end) { copyText(fieldOf(text), start, end); }
void cutAtkText(AtkEditableText* text, gint start, gint end) { cutText(fieldOf(text), start, end); }
void pasteAtkText(AtkEditableText* text, gint position) { pasteText(fieldOf(text), position); }

void editingInit(gpointer iface, gpointer)
{
    auto* e = static_cast<AtkEditableTextIface*>(iface);
    e->set_text_contents = setTextContents;
    e->insert_text = insertAtkText;
    e->delete_text = deleteAtkText;
    e->copy_text = copyAtkText;
    e->cut_text = cutAtkText;
    e->paste_text = pasteAtkText;
}

// ---- AtkTable ------------------------------------------------------------------

HWND tableOf(AtkTable* table) { return holderOf(table).ref.hwnd; }

gint nRows(AtkTable* table) { return gint(tableShape(tableOf(table)).rows); }

gint nColumns(AtkTable* table) { return gint(tableShape(tableOf(table)).columns.size()); }

// Keeps positions outside the table from filling the cell cache, and row -1 from coming back as a
// header through refAt.
bool inTable(AtkTable* table, gint row, gint column)
{
    TableShape shape = tableShape(tableOf(table));
    return row >= 0 && row < shape.rows && column >= 0 && size_t(column) < shape.columns.size();
}

AtkObject* refAt(AtkTable* table, gint row, gint column)
{
    if (!inTable(table, row, column))
        return nullptr;
    return ATK_OBJECT(g_object_ref(cellFor(tableOf(table), row, column)));
}

gint indexAt(AtkTable* table, gint row, gint column) { return row * nColumns(table) + column; }

gint rowAtIndex(AtkTable* table, gint index)
{
    gint columns = nColumns(table);
    // An index of 9 with four columns is row 2, and column 1 in columnAtIndex. A table without
    // columns gives -1 in both, as the division needs a divisor other than zero.
    return columns > 0 ? index / columns : -1;
}

gint columnAtIndex(AtkTable* table, gint index)
{
    gint columns = nColumns(table);
    return columns > 0 ? index % columns : -1;
}

AtkObject* columnHeader(AtkTable* table, gint column)
{
    if (column < 0 || column >= nColumns(table))
        return nullptr;
    // Borrowed, where refAt adds a reference for its caller.
    return cellFor(tableOf(table), -1, column);
}

const gchar* columnDescription(AtkTable* table, gint column)
{
    // The text belongs to the header cell's holder, so it is good until that header is next asked
    // for its name.
    AtkObject* header = columnHeader(table, column);
    return header ? atk_object_get_name(header) : nullptr;
}

// The caller frees the array with g_free. With no row selected the array is null and the count 0.
gint getSelectedRows(AtkTable* table, gint** selected)
{
    std::vector<long> rows = selectedRows(tableOf(table));
    *selected = rows.empty() ? nullptr : g_new(gint, rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        (*selected)[i] = gint(rows[i]);
    return gint(rows.size());
}

gboolean rowSelected(AtkTable* table, gint row) { return isRowSelected(tableOf(table), row); }

gboolean addRowSelection(AtkTable* table, gint row) { return selectRow(tableOf(table), row); }

void tableInit(gpointer iface, gpointer)
{
    auto* t = static_cast<AtkTableIface*>(iface);
    t->ref_at = refAt;
    t->get_index_at = indexAt;
    t->get_row_at_index = rowAtIndex;
    t->get_column_at_index = columnAtIndex;
    t->get_n_rows = nRows;
    t->get_n_columns = nColumns;
    t->get_column_header = columnHeader;
    t->get_column_description = columnDescription;
    t->get_selected_rows = getSelectedRows;
    t->is_row_selected = rowSelected;
    t->add_row_selection = addRowSelection;
}

// ---- AtkValue ------------------------------------------------------------------

void valueAndText(AtkValue* object, gdouble* value, gchar** text)
{
    Holder& h = holderOf(object);
    long v = 0, lower = 0, upper = 0;
    // If the object is gone or the model gives no value, the zeros set above can stand as the
    // answer.
    if (exists(h.ref))
        valueOf(h.ref, v, lower, upper);
    *value = double(v);
    if (text)
        *text = g_strdup_printf("%ld", v);
}

AtkRange* range(AtkValue* object)
{
    Holder& h = holderOf(object);
    long v = 0, lower = 0, upper = 0;
    if (!exists(h.ref) || !valueOf(h.ref, v, lower, upper))
        return nullptr;
    // The caller owns the range.
    return atk_range_new(double(lower), double(upper), nullptr);
}

void setAtkValue(AtkValue* object, gdouble value)
{
    Holder& h = holderOf(object);
    // The cast drops the fraction, so 3.9 sets 3.
    if (exists(h.ref))
        setValue(h.ref, long(value));
}

// Serves three getters: which is 0 for the current value, negative for the lower limit and
// positive for the upper one.
void gvalueOf(AtkValue* object, GValue* out, int which)
{
    Holder& h = holderOf(object);
    long v = 0, lower = 0, upper = 0;
    if (exists(h.ref))
        valueOf(h.ref, v, lower, upper);
    // The GValue must arrive zeroed, because g_value_init refuses one that already has a type.
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, double(which == 0 ? v : which < 0 ? lower : upper));
}

void valueInit(gpointer iface, gpointer)
{
    auto* v = static_cast<AtkValueIface*>(iface);
    v->get_value_and_text = valueAndText;
    v->get_range = range;
    v->set_value = setAtkValue;
    // ATK has an older set of calls that pass a GValue and a newer one with plain numbers; both
    // are answered from the same model.
    v->get_current_value = [](AtkValue* o, GValue* out) { gvalueOf(o, out, 0); };
    v->get_minimum_value = [](AtkValue* o, GValue* out) { gvalueOf(o, out, -1); };
    v->get_maximum_value = [](AtkValue* o, GValue* out) { gvalueOf(o, out, 1); };
}

// Makes one GObject type for each combination of offers, on first use. A reader looks at the type
// to learn what an object can do, so the object must not carry interfaces it can't serve.
GType typeFor(unsigned offers)
{
    static GType types[kOfferCombinations] = {};
    offers %= kOfferCombinations;
    // A type name can be registered just once in a process, so the finished type is kept for the
    // next request.
    if (types[offers])
        return types[offers];
    GTypeInfo info{};
    info.class_size = sizeof(QAccessibleClass);
    info.class_init = classInit;
    info.instance_size = sizeof(QAccessible);
    info.instance_init = instanceInit;
    // The number is the sum of the offer bits: action, text and editing are 1 + 2 + 16, which
    // makes QuillonAccessible19.
    std::string name = "QuillonAccessible" + std::to_string(offers);
    GType type = g_type_register_static(ATK_TYPE_OBJECT, name.c_str(), &info, GTypeFlags(0));
    // Each combination has a position and can be asked to take the focus. The interfaces are added
    // before the type is returned, thus before the first object creates its class.
    const GInterfaceInfo component{componentInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_COMPONENT, &component);
    if (offers & OfferAction) {
        const GInterfaceInfo i{actionInit, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_ACTION, &i);
    }
    if (offers & OfferText) {
        const GInterfaceInfo i{textInit, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_TEXT, &i);
    }
    if (offers & OfferTable) {
        const GInterfaceInfo i{tableInit, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_TABLE, &i);
    }
    if (offers & OfferValue) {
        const GInterfaceInfo i{valueInit, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_VALUE, &i);
    }
    if (offers & OfferEditing) {
        const GInterfaceInfo i{editingInit, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_EDITABLE_TEXT, &i);
    }
    types[offers] = type;
    return type;
}

// ---- The host widget ----------------------------------------------------------

// The drawing area's accessible: a plain widget accessible whose one
// child is the top-level window it shows.
// The PM top-level window a host window or drawing area shows.
constexpr char kHostedWindowKey[] = "quillon-hwnd";

// The handle itself is stored as the pointer value, so there is nothing to free. A widget without
// the key, or no widget at all, gives NULLHANDLE.
HWND hwndOf(GtkWidget* widget)
{
    return widget ? HWND(uintptr_t(g_object_get_data(G_OBJECT(widget), kHostedWindowKey))) : NULLHANDLE;
}

void setHwndOf(GtkWidget* widget, HWND hwnd)
{
    g_object_set_data(G_OBJECT(widget), kHostedWindowKey, reinterpret_cast<gpointer>(uintptr_t(hwnd)));
}

struct HostAccessible {
    GtkWidgetAccessible parent;
};
struct HostAccessibleClass {
    GtkWidgetAccessibleClass parent;
};

HWND shownBy(AtkObject* hostAccessible)
{
    // GTK answers null once the widget is destroyed, and hwndOf turns that into no window.
    return hwndOf(gtk_accessible_get_widget(GTK_ACCESSIBLE(hostAccessible)));
}

gint hostNChildren(AtkObject* object)
{
    HWND hwnd = shownBy(object);
    // The PM window can go before its drawing area does, so the stored handle is tested before it
    // is used.
    return hwnd && WinIsWindow(NULLHANDLE, hwnd) ? 1 : 0;
}

// This is the step from GTK's tree into ours, and it marks the moment a reader takes an interest.
// Besides returning the child it starts the change reports for this window.
AtkObject* hostRefChild(AtkObject* object, gint i)
{
    HWND hwnd = shownBy(object);
    if (i != 0 || !hwnd || !WinIsWindow(NULLHANDLE, hwnd))
        return nullptr;
    AtkObject* root = objectFor(Ref{hwnd, Part::Window, -1});
    Registry& r = registry();
    r.readerAround = true;
    // The first snapshot is the baseline, so what is on the screen already isn't announced as new.
    // A later call must keep it, or changes not yet told would be lost.
    if (!r.told.count(hwnd))
        r.told[hwnd] = snapshotOf(hwnd);  // from now on, changes are told
    return ATK_OBJECT(g_object_ref(root));
}

AtkRole hostRole(AtkObject*) { return ATK_ROLE_FILLER; }

// Filled in by hostClassInit, which GObject runs before the first instance exists, so hostStateSet
// can rely on it.
AtkObjectClass* hostParentClass = nullptr;

// The drawing area holds the host's keyboard focus for all our windows;
// the focus a reader should hear is our control's, told by its object.
AtkStateSet* hostStateSet(AtkObject* object)
{
    AtkStateSet* set = hostParentClass->ref_state_set(object);
    atk_state_set_remove_state(set, ATK_STATE_FOCUSED);
    atk_state_set_remove_state(set, ATK_STATE_FOCUSABLE);
    return set;
}

void hostClassInit(gpointer klass, gpointer)
{
    hostParentClass = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass));
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = hostNChildren;
    atk->ref_child = hostRefChild;
    atk->get_role = hostRole;
    atk->ref_state_set = hostStateSet;
}

// Derives a type that adds no fields of its own. Sizes are taken from the parent at run time, so
// it fits whatever GTK's own structures occupy.
GType subclass(GType parent, const char* name, GClassInitFunc classInit)
{
    GTypeQuery query;
    g_type_query(parent, &query);
    GTypeInfo info{};
    info.class_size = guint16(query.class_size);
    info.class_init = classInit;
    info.instance_size = guint16(query.instance_size);
    return g_type_register_static(parent, name, &info, GTypeFlags(0));
}

GType hostAccessibleType()
{
    // A static local registers the type on the first call; registering the same name again would
    // fail. The other type functions below do the same.
    static GType type = subclass(GTK_TYPE_WIDGET_ACCESSIBLE, "QuillonHostAccessible", hostClassInit);
    return type;
}

void areaClassInit(gpointer klass, gpointer)
{
    // GTK accepts this setting during class setup, and the accessible type must derive from the
    // one the parent widget class uses.
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), hostAccessibleType());
}

GType hostAreaType()
{
    static GType type = subclass(GTK_TYPE_DRAWING_AREA, "QuillonHostArea", areaClassInit);
    return type;
}

// ---- The host window ------------------------------------------------------

// GTK tells a window modal only when it grabs the input for it, which
// would take PM's own modal handling out of our hands; the host window's
// accessible says so itself, from the window it shows.
AtkObjectClass* hostWindowParentClass = nullptr;

AtkStateSet* hostWindowStateSet(AtkObject* object)
{
    AtkStateSet* set = hostWindowParentClass->ref_state_set(object);
    // The window is read from the widget on each call, so the modal state is as current as the
    // model's.
    HWND hwnd = hwndOf(gtk_accessible_get_widget(GTK_ACCESSIBLE(object)));
    if (hwnd && WinIsWindow(NULLHANDLE, hwnd) && (statesOf(Ref{hwnd, Part::Window, -1}) & Modal))
        atk_state_set_add_state(set, ATK_STATE_MODAL);
    return set;
}

// The host window takes the role of the window it shows (a dialog, an
// alert), so a reader hears the kind of window once, with its title; a
// menu or other popup keeps the host's own.
AtkRole hostWindowRole(AtkObject* object)
{
    AtkRole own = hostWindowParentClass->get_role(object);
    HWND hwnd = hwndOf(gtk_accessible_get_widget(GTK_ACCESSIBLE(object)));
    Ref root{hwnd, Part::Window, -1};
    if (!hwnd || !WinIsWindow(NULLHANDLE, hwnd) || parentOf(root).hwnd)
        return own;
    Role ours = roleOf(root);
    return ours == Role::Frame || ours == Role::Dialog || ours == Role::Alert ? atkRole(ours) : own;
}

void hostWindowAccessibleClassInit(gpointer klass, gpointer)
{
    hostWindowParentClass = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass));
    ATK_OBJECT_CLASS(klass)->ref_state_set = hostWindowStateSet;
    ATK_OBJECT_CLASS(klass)->get_role = hostWindowRole;
}

GType hostWindowAccessibleType()
{
    static GType type =
        subclass(GTK_TYPE_WINDOW_ACCESSIBLE, "QuillonHostWindowAccessible", hostWindowAccessibleClassInit);
    return type;
}

void windowClassInit(gpointer klass, gpointer)
{
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), hostWindowAccessibleType());
}

GType hostWindowType()
{
    static GType type = subclass(GTK_TYPE_WINDOW, "QuillonHostWindow", windowClassInit);
    return type;
}

// The accessible of the host window that shows `topLevel`.
AtkObject* hostWindowAccessibleOf(HWND topLevel)
{
    auto host = registry().hosts.find(topLevel);
    if (host == registry().hosts.end())
        return nullptr;
    // This returns the topmost ancestor whatever it is. An area not yet placed in a window would
    // give itself, hence the check that follows.
    GtkWidget* window = gtk_widget_get_toplevel(host->second);
    return GTK_IS_WINDOW(window) ? gtk_widget_get_accessible(window) : nullptr;
}

// Must run when the area is destroyed: the registry holds no reference to it, and getParent would
// otherwise use a dead widget. The model objects themselves stay until dropDeadObjects finds them.
void forgetWindow(HWND topLevel)
{
    Registry& r = registry();
    r.hosts.erase(topLevel);
    r.told.erase(topLevel);
}

void areaDestroyed(GtkWidget* area, gpointer)
{
    // The handle is still attached to the area while "destroy" is being emitted.
    forgetWindow(hwndOf(area));
}

// Runs ahead of the driver's own draw handler, which ends the emission:
// the window tree already holds what the frame being drawn shows.
gboolean beforeDraw(GtkWidget* area, cairo_t*, gpointer)
{
    announceChanges(hwndOf(area));
    // FALSE lets the emission go on to the handlers that do the drawing.
    return FALSE;
}

// Objects of windows that are gone: told defunct, then let go.
void dropDeadObjects()
{
    Registry& r = registry();
    // Erasing yields the next entry, so the loop moves on by itself just for the objects it keeps.
    for (auto it = r.objects.begin(); it != r.objects.end();) {
        if (exists(it->first)) {
            ++it;
            continue;
        }
        // The notice goes out before the unref, which may release the last reference.
        atk_object_notify_state_change(it->second, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(it->second);
        it = r.objects.erase(it);
    }
    for (auto it = r.cells.begin(); it != r.cells.end();) {
        // A cell stays as long as its table's window, even when its row has gone, and is released
        // without a defunct notice.
        if (WinIsWindow(NULLHANDLE, std::get<0>(it->first))) {
            ++it;
            continue;
        }
        g_object_unref(it->second);
        it = r.cells.erase(it);
    }
}

// Expects a single state bit. A combination matches no row and gives ATK_STATE_INVALID.
AtkStateType atkState(unsigned ours)
{
    for (const StateMap& s : kStates)
        if (s.ours == ours)
            return s.atk;
    return ATK_STATE_INVALID;
}

// Turns one model event into ATK signals. The earlier snapshot supplies the old text lengths and
// row counts, which the window itself can no longer answer.
void tell(const Event& e, const Snapshot& before)
{
    Registry& r = registry();
    auto known = r.objects.find(e.ref);
    // Objects no reader has asked for need no events, except the focus.
    AtkObject* object = known != r.objects.end() ? known->second : nullptr;
    switch (e.kind) {
    case EventKind::Focus:
        // Made here if need be: a reader has to hear where the focus went even if it has not
        // walked down to that control yet.
        object = objectFor(e.ref);
        atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
        // The focus is told in two ways, as a state change and as ATK's older focus event, for
        // readers that listen to either.
        g_signal_emit_by_name(object, "focus-event", TRUE);
        return;
    case EventKind::NameChanged:
        if (object)
            g_object_notify(G_OBJECT(object), "accessible-name");
        return;
    case EventKind::StateChanged:
        if (e.state == Modal && e.ref.part == Part::Window && !parentOf(e.ref).hwnd) {
            // Told by the host window, which carries the window's role.
            if (AtkObject* window = hostWindowAccessibleOf(e.ref.hwnd))
                atk_object_notify_state_change(window, ATK_STATE_MODAL, e.on);
            return;
        }
        // Gaining the focus is told by the Focus event above, so it is left out here and not said
        // twice.
        if (object && e.state != Focused)
            atk_object_notify_state_change(object, atkState(e.state), e.on);
        return;
    // The change is told as the whole old text going and the whole new one coming. When "hello"
    // becomes "help", 5 characters are deleted at 0 and 4 inserted at 0; an empty side is skipped.
    case EventKind::TextChanged:
        if (object && ATK_IS_TEXT(object)) {
            long old = 0;
            for (const Seen& s : before.objects)
                if (s.ref == e.ref)
                    old = characterCount(s.text);
            if (old > 0)
                g_signal_emit_by_name(object, "text-changed::delete", 0, gint(old));
            gint now = atk_text_get_character_count(ATK_TEXT(object));
            if (now > 0)
                g_signal_emit_by_name(object, "text-changed::insert", 0, now);
        }
        return;
    // Rows are taken to come and go at the end. From 3 to 5 rows, two are inserted at 3; from 5 to
    // 3, two are deleted at 3.
    case EventKind::RowCountChanged:
        if (object && ATK_IS_TABLE(object)) {
            long old = 0;
            for (const Seen& s : before.objects)
                if (s.ref == e.ref)
                    old = s.rows;
            if (e.rows > old)
                g_signal_emit_by_name(object, "row-inserted", gint(old), gint(e.rows - old));
            else
                g_signal_emit_by_name(object, "row-deleted", gint(e.rows), gint(old - e.rows));
        }
        return;
    // In this event the rows field holds the cursor's row, not a count. The row is represented by
    // its cell in column 0.
    case EventKind::CursorRowChanged:
        // Readers hear a table's current row as its active descendant.
        if (object && ATK_IS_TABLE(object))
            g_signal_emit_by_name(object, "active-descendant-changed", cellFor(e.ref.hwnd, e.rows, 0));
        return;
    case EventKind::ChildAdded:
        // The new child's object is made here, so the reader gets something it can ask at once.
        if (object)
            g_signal_emit_by_name(object, "children-changed::add", guint(e.index), objectFor(e.child));
        return;
    case EventKind::ChildRemoved:
        if (object) {
            // A removed child is just looked up, as a new object for a vanished window would be of
            // no use. If no reader knew it, null is sent.
            auto child = r.objects.find(e.child);
            g_signal_emit_by_name(object, "children-changed::remove", guint(e.index),
                                  child != r.objects.end() ? child->second : nullptr);
        }
        return;
    }
}

}  // namespace

GtkWidget* newHostWindow(HWND topLevel, GtkWindowType type)
{
    // GTK takes the window type at construction and not afterwards, so it is passed to
    // g_object_new.
    GtkWidget* window = GTK_WIDGET(g_object_new(hostWindowType(), "type", type, nullptr));
    setHwndOf(window, topLevel);
    return window;
}

GtkWidget* newHostArea(HWND topLevel)
{
    GtkWidget* area = GTK_WIDGET(g_object_new(hostAreaType(), nullptr));
    setHwndOf(area, topLevel);
    Registry& r = registry();
    // From here on the PM window counts as hosted: isHostedRoot, getParent and
    // hostWindowAccessibleOf all look it up in this map.
    r.hosts[topLevel] = area;
    // With a reader about, a new window is told from its first frame on:
    // the focus it takes (a message box's button) is heard at once.
    if (r.readerAround && !r.told.count(topLevel))
        r.told[topLevel] = Snapshot{};
    g_signal_connect(area, "destroy", G_CALLBACK(areaDestroyed), nullptr);
    // Handlers run in the order they were connected. Connecting before the area is returned puts
    // this one ahead of any the caller adds.
    g_signal_connect(area, "draw", G_CALLBACK(beforeDraw), nullptr);
    return area;
}

// Compares the window with what readers were last told and announces the differences. beforeDraw
// calls it ahead of each frame, so it returns early for windows nobody follows.
void announceChanges(HWND topLevel)
{
    Registry& r = registry();
    auto told = r.told.find(topLevel);
    if (told == r.told.end())
        return;  // no reader has looked at this window
    Snapshot now = snapshotOf(topLevel);
    Snapshot before = std::move(told->second);
    // The new snapshot is stored before the events go out. A listener that leads back into this
    // function then compares with the new state, and the same changes aren't told twice.
    told->second = now;
    for (const Event& e : changesBetween(before, now))
        tell(e, before);
    // Comes after the events, because ChildRemoved still needs the removed child's object from the
    // registry.
    dropDeadObjects();
}

// Looks up without creating: null means no object has been made for this window so far. The
// pointer is borrowed.
AtkObject* accessibleOf(HWND hwnd)
{
    auto it = registry().objects.find(Ref{hwnd, Part::Window, -1});
    return it == registry().objects.end() ? nullptr : it->second;
}

AtkObject* hostAccessibleOf(HWND topLevel)
{
    auto it = registry().hosts.find(topLevel);
    return it == registry().hosts.end() ? nullptr : gtk_widget_get_accessible(it->second);
}

}  // namespace pm::a11y
