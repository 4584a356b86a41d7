/*
 * Turns the token stream of a resource script into binary resources, each a type, an id and bytes.
 * compileScript() builds a ScriptParser, whose run() calls statement() until the tokens run out;
 * the keyword picks a method that reads the operands, packs them low byte first and hands the
 * result to add(). Dialogs take one more step: item() builds a tree of DialogItemDef and
 * writeDialogTemplate() lays it out in bytes. The parser's methods share one cursor, i_, which
 * ExpressionReader moves too, so operands must be read in script order. The first error throws
 * RcError and nothing is returned.
 */
#include "RcScript.h"

#include <cctype>
#include <map>
#include <set>

#include "RcExpression.h"

namespace rc {

namespace {

// Public classes and the style bits the short control forms start from.
// Styles given in the script are added to these; NOT takes bits away.
constexpr uint16_t kClassFrame = 1, kClassComboBox = 2, kClassButton = 3, kClassStatic = 5,
                   kClassEntryField = 6, kClassListBox = 7, kClassMle = 10, kClassSpinButton = 0x20,
                   kClassContainer = 0x25, kClassSlider = 0x26, kClassValueSet = 0x27, kClassNotebook = 0x28;
// These three lie above the low 16 bits while the class styles below stay within them, so the two
// groups can be ORed together without touching each other.
constexpr uint32_t kVisible = 0x80000000u, kGroup = 0x00010000u, kTabStop = 0x00020000u;
// The button kinds 0 to 4 are numbers, not separate bits. ORing 2 into a CHECKBOX (1) gives 3, the
// radio kind; "NOT 1 | 2" gives (1 | 2) & ~1 = 2.
constexpr uint32_t kBsPush = 0, kBsCheck = 1, kBsAutoCheck = 2, kBsRadio = 3, kBsAutoRadio = 4, kBsDefault = 0x0400;
constexpr uint32_t kSsText = 1, kSsGroupBox = 2, kSsIcon = 3, kDtCenter = 0x0100, kDtRight = 0x0200;
constexpr uint32_t kCbsSimple = 1;
// Deeper than any dialog; the template reader refuses deeper ones too.
constexpr int kMaxNesting = 30;

// None changes how a control is parsed: item() then reads neither a text argument nor the comma
// after it, and the id comes first.
enum class TextArg { None, Text, ImageId };

// One control keyword with the class and styles it implies. The keyword must be in capitals,
// because item() compares it with the result of upper().
struct ShortForm {
    const char* keyword;
    uint16_t classNumber;
    uint32_t style;
    TextArg text;
};

// ICON here is the control inside a dialog, reached from item(); ICON as a statement of its own is
// handled by statement() and names a file.
const ShortForm kShortForms[] = {
    {"PUSHBUTTON", kClassButton, kBsPush | kTabStop | kVisible, TextArg::Text},
    {"DEFPUSHBUTTON", kClassButton, kBsPush | kBsDefault | kTabStop | kVisible, TextArg::Text},
    {"CHECKBOX", kClassButton, kBsCheck | kTabStop | kVisible, TextArg::Text},
    {"AUTOCHECKBOX", kClassButton, kBsAutoCheck | kTabStop | kVisible, TextArg::Text},
    {"RADIOBUTTON", kClassButton, kBsRadio | kTabStop | kVisible, TextArg::Text},
    {"AUTORADIOBUTTON", kClassButton, kBsAutoRadio | kTabStop | kVisible, TextArg::Text},
    {"LTEXT", kClassStatic, kSsText | kGroup | kVisible, TextArg::Text},
    {"CTEXT", kClassStatic, kSsText | kDtCenter | kGroup | kVisible, TextArg::Text},
    {"RTEXT", kClassStatic, kSsText | kDtRight | kGroup | kVisible, TextArg::Text},
    {"GROUPBOX", kClassStatic, kSsGroupBox | kVisible, TextArg::Text},
    {"ICON", kClassStatic, kSsIcon | kVisible, TextArg::ImageId},
    {"ENTRYFIELD", kClassEntryField, kTabStop | kVisible, TextArg::Text},
    {"MLE", kClassMle, kTabStop | kVisible, TextArg::Text},
    {"COMBOBOX", kClassComboBox, kCbsSimple | kTabStop | kVisible, TextArg::Text},
    {"LISTBOX", kClassListBox, kTabStop | kVisible, TextArg::None},
    {"SPINBUTTON", kClassSpinButton, kTabStop | kVisible, TextArg::None},
    {"CONTAINER", kClassContainer, kTabStop | kVisible, TextArg::None},
    {"NOTEBOOK", kClassNotebook, kTabStop | kVisible, TextArg::None},
    {"VALUESET", kClassValueSet, kTabStop | kVisible, TextArg::None},
    {"SLIDER", kClassSlider, kTabStop | kVisible, TextArg::None},
};

std::string upper(std::string s) {
    // toupper() is undefined for negative values, so bytes from 0x80 up have to pass through
    // unsigned char first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Bits above the low 16 are dropped without notice, so callers check the range first or mask on
// purpose.
void putWord(std::vector<uint8_t>& v, uint32_t w) {
    v.push_back(static_cast<uint8_t>(w & 0xFF));
    v.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
}

// Low word first, which makes all four bytes little-endian: 0x00010400 becomes 00 04 01 00.
void putLong(std::vector<uint8_t>& v, uint32_t l) {
    putWord(v, l & 0xFFFF);
    putWord(v, l >> 16);
}

class ScriptParser {
public:
    // Both arguments are kept as references, so the token vector and the reader must outlive the
    // parser.
    ScriptParser(const std::vector<Token>& toks, const FileReader& read) : t_(toks), read_(read) {}

    std::vector<CompiledResource> run() {
        while (!atEnd()) statement();
        // The move empties out_, so a parser is good for one run.
        return std::move(out_);
    }

private:
    bool atEnd() const { return i_ >= t_.size(); }
    // Throwing at the end of the tokens is what stops the body loops when an END is missing:
    // peekEnd() stays false there, and the next read through peek() raises the error.
    const Token& peek() const {
        if (atEnd()) throw RcError(lastPos(), "unexpected end of the script");
        return t_[i_];
    }
    SourcePos lastPos() const { return t_.empty() ? SourcePos{"<script>", 0} : t_.back().pos; }
    const Token& next() {
        const Token& t = peek();
        ++i_;
        return t;
    }
    // The token's text is raised to capitals but kw is not, so kw must be passed in capitals.
    static bool isKw(const Token& t, const char* kw) { return t.kind == TokKind::Ident && upper(t.text) == kw; }
    bool peekKw(const char* kw) const { return !atEnd() && isKw(t_[i_], kw); }
    bool peekPunct(const char* p) const { return !atEnd() && t_[i_].isPunct(p); }
    bool peekBegin() const { return peekKw("BEGIN") || peekPunct("{"); }
    // The opening form is not remembered, so a block begun with BEGIN may be closed by } and the
    // other way round.
    bool peekEnd() const { return peekKw("END") || peekPunct("}"); }
    void expectBegin(const char* what) {
        // atEnd() is tested before peek() is used for the position; otherwise peek() would throw
        // its general message in place of this one.
        if (!peekBegin()) throw RcError(atEnd() ? lastPos() : peek().pos, std::string("BEGIN expected after ") + what);
        ++i_;
    }
    void expectComma() {
        if (!peekPunct(",")) throw RcError(atEnd() ? lastPos() : peek().pos, "',' expected");
        ++i_;
    }
    // The result tells the caller whether another argument follows, which is how trailing optional
    // arguments and value lists are read.
    bool optionalComma() {
        if (!peekPunct(",")) return false;
        ++i_;
        return true;
    }

    int64_t expression() {
        // The reader works on i_ by reference, so the cursor already stands behind the expression
        // when full() returns. The false makes an unknown name an error instead of 0.
        ExpressionReader r(t_, i_, false);
        return r.full();
    }
    int64_t ranged(const char* what, int64_t lo, int64_t hi) {
        // Taken before the expression is read, so that a range error points at its first token and
        // not at what follows it.
        SourcePos pos = peek().pos;
        int64_t v = expression();
        if (v < lo || v > hi)
            throw RcError(pos, std::string(what) + " " + std::to_string(v) + " is out of range " + std::to_string(lo) +
                                   " to " + std::to_string(hi));
        return v;
    }
    uint16_t resourceId() { return static_cast<uint16_t>(ranged("resource id", 0, 0xFFFF)); }
    // Window ids are 16-bit words; -1 (DID_STATIC) is 0xFFFF.
    uint16_t windowId() { return static_cast<uint16_t>(ranged("window id", -32768, 0xFFFF)); }
    // Negative positions are allowed; the value is stored later as its 16-bit pattern, so -1 is
    // written as FF FF.
    int16_t coordinate() { return static_cast<int16_t>(ranged("coordinate", -32768, 32767)); }

    void skipLoadOptions() {
        static const char* opts[] = {"PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED", "DISCARDABLE",
                                     "PURE", "IMPURE", "SEGALIGN", "NONSHARED", "SHARED"};
        // One pass over the list catches only options written in the list's order, so passes
        // repeat until one finds nothing. "FIXED PRELOAD" takes two passes to consume and a third
        // to stop.
        for (;;) {
            bool any = false;
            for (const char* o : opts)
                if (peekKw(o)) ++i_, any = true;
            if (!any) return;
        }
    }

    std::string stringValue() {
        if (atEnd() || peek().kind != TokKind::String) throw RcError(atEnd() ? lastPos() : peek().pos, "string expected");
        // Neighbouring strings are joined as in C: "ab" "cd" gives abcd. This lets a long text run
        // over several lines.
        std::string s;
        while (!atEnd() && peek().kind == TokKind::String) s += next().text;
        return s;
    }

    // A quoted name, or the rest of the line as written.
    std::string fileName() {
        const Token& first = peek();
        if (first.kind == TokKind::String) return next().text;
        auto line = first.lineText;
        // The name is cut from the raw line because an unquoted path may have been split into
        // several tokens. The tokens of that line are then skipped, so an unquoted name takes up
        // the rest of its line and the next statement must start on a new one.
        std::string name = line->substr(first.column);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
        while (!atEnd() && t_[i_].lineText == line && t_[i_].pos.line == first.pos.line) ++i_;
        if (name.empty()) throw RcError(first.pos, "file name expected");
        return name;
    }

    void add(uint32_t type, uint32_t id, std::vector<uint8_t> data, const SourcePos& pos) {
        // The key is the pair of type and id, so STRINGTABLE 5 and MENU 5 can live side by side,
        // while a second string 5 is an error even from another table.
        if (!seen_.insert({type, id}).second)
            throw RcError(pos, "resource " + std::to_string(id) + " of type " + std::to_string(type) + " is defined twice");
        out_.push_back(CompiledResource{type, id, std::move(data), pos});
    }

    void statement() {
        const Token& kw = next();
        if (kw.kind != TokKind::Ident) throw RcError(kw.pos, "a statement is expected, not '" + kw.text + "'");
        std::string k = upper(kw.text);
        if (k == "DLGTEMPLATE") return dialogTemplate(kw.pos);
        if (k == "STRINGTABLE") return stringTable(kRtString, kw.pos);
        if (k == "MESSAGETABLE") return stringTable(kRtMessage, kw.pos);
        if (k == "POINTER") return fileResource(kRtPointer, kw.pos);
        if (k == "ICON") return fileResource(kRtIcon, kw.pos);
        if (k == "BITMAP") return fileResource(kRtBitmap, kw.pos);
        if (k == "RESOURCE") {
            // The type is read here and the id in fileResource(), with the comma between them
            // optional.
            uint32_t type = static_cast<uint32_t>(ranged("resource type", 1, 0xFFFF));
            optionalComma();
            return fileResource(type, kw.pos);
        }
        if (k == "HELPTABLE") return helpTable(kw.pos);
        if (k == "HELPSUBTABLE") return helpSubTable(kw.pos);
        if (k == "CODEPAGE") {
            // The value is parsed only to move the cursor past it, then dropped;
            // writeDialogTemplate() writes its own fixed code page.
            expression();
            return;
        }
        if (k == "MENU") return menu(kw.pos);
        // Known keywords that cannot be compiled get their own message, apart from misspelt ones.
        // Skipping them instead would need knowledge of where their bodies end.
        if (k == "ACCELTABLE" || k == "ASSOCTABLE" || k == "FONT" || k == "DLGINCLUDE")
            throw RcError(kw.pos, k + " is not supported");
        throw RcError(kw.pos, "unknown statement " + kw.text);
    }

    void fileResource(uint32_t type, const SourcePos& pos) {
        uint16_t id = resourceId();
        skipLoadOptions();
        if (atEnd()) throw RcError(pos, "file name expected");
        // Copied before fileName() moves the cursor; the reader gets the position of the name,
        // while the resource keeps that of the statement.
        SourcePos at = peek().pos;
        std::string name = fileName();
        add(type, id, read_(name, at), pos);
    }

    // The table itself has no id: each entry becomes a resource of its own under the entry's id
    // and position, and an empty table adds nothing. The bytes are stored without a closing NUL,
    // so the length is that of the data vector.
    void stringTable(uint32_t type, const SourcePos& pos) {
        skipLoadOptions();
        expectBegin(type == kRtString ? "STRINGTABLE" : "MESSAGETABLE");
        while (!peekEnd()) {
            SourcePos at = peek().pos;
            uint16_t id = resourceId();
            optionalComma();
            std::string s = stringValue();
            add(type, id, std::vector<uint8_t>(s.begin(), s.end()), at);
        }
        ++i_;
    }

    // Items of one popup menu; submenus are not needed by the program.
    void menu(const SourcePos& pos) {
        // A style given in the script replaces kTextItem instead of being ORed into it, unlike the
        // styles of dialog controls.
        constexpr uint32_t kTextItem = 0x0001, kSeparatorItem = 0x0004;
        uint16_t id = resourceId();
        skipLoadOptions();
        expectBegin("MENU");
        std::vector<uint8_t> items;
        uint32_t count = 0;
        while (!peekEnd()) {
            const Token& item = next();
            if (!isKw(item, "MENUITEM")) throw RcError(item.pos, "MENUITEM expected in a MENU");
            uint32_t style = kTextItem, attributes = 0, itemId = 0;
            std::string text;
            // A separator has no further operands, yet it still writes all three words and an
            // empty text, so that every item has the same shape.
            if (peekKw("SEPARATOR")) {
                ++i_;
                style = kSeparatorItem;
            } else {
                text = stringValue();
                expectComma();
                itemId = resourceId();
                if (optionalComma()) {
                    style = static_cast<uint32_t>(ranged("menu item style", 0, 0xFFFF));
                    if (optionalComma()) attributes = static_cast<uint32_t>(ranged("menu item attributes", 0, 0xFFFF));
                }
            }
            putWord(items, style);
            putWord(items, attributes);
            putWord(items, itemId);
            items.insert(items.end(), text.begin(), text.end());
            // The NUL is the only mark of where the text ends. MENUITEM "Open", 5 gives 01 00 00
            // 00 05 00, then the four letters and 00: 11 bytes.
            items.push_back(0);
            // The count is stored in one word, and a larger one would be cut off by putWord().
            if (++count > 0xFFFF) throw RcError(item.pos, "too many menu items");
        }
        ++i_;
        std::vector<uint8_t> data;
        // The count stands first but is known only after the body has been read, which is why the
        // items are gathered in a separate buffer.
        putWord(data, count);
        data.insert(data.end(), items.begin(), items.end());
        add(kRtMenu, id, std::move(data), pos);
    }

    void helpTable(const SourcePos& pos) {
        uint16_t id = resourceId();
        skipLoadOptions();
        expectBegin("HELPTABLE");
        std::vector<uint8_t> data;
        while (!peekEnd()) {
            const Token& item = next();
            if (!isKw(item, "HELPITEM")) throw RcError(item.pos, "HELPITEM expected in a HELPTABLE");
            uint16_t window = resourceId();
            expectComma();
            uint16_t sub = resourceId();
            expectComma();
            uint16_t ext = resourceId();
            // Four words per item, in the order window, subtable, 0xFFFF, extended panel. The
            // script supplies three of them; the third word is constant.
            putWord(data, window);
            putWord(data, sub);
            putWord(data, 0xFFFF);
            putWord(data, ext);
        }
        ++i_;
        // No count is stored; this zero word closes the list, so an empty table is just these two
        // bytes.
        putWord(data, 0);
        add(kRtHelpTable, id, std::move(data), pos);
    }

    void helpSubTable(const SourcePos& pos) {
        uint16_t id = resourceId();
        skipLoadOptions();
        // Numbers per HELPSUBITEM, 2 unless SUBITEMSIZE says otherwise. It is written as the first
        // word, since the length of an item cannot be told from the data alone. With SUBITEMSIZE
        // 3, one item gives five words: 3, the three numbers and the closing 0.
        int64_t size = 2;
        if (peekKw("SUBITEMSIZE")) {
            ++i_;
            size = ranged("SUBITEMSIZE", 2, 64);
        }
        expectBegin("HELPSUBTABLE");
        std::vector<uint8_t> data;
        putWord(data, static_cast<uint32_t>(size));
        while (!peekEnd()) {
            const Token& item = next();
            if (!isKw(item, "HELPSUBITEM")) throw RcError(item.pos, "HELPSUBITEM expected in a HELPSUBTABLE");
            for (int64_t n = 0; n < size; ++n) {
                if (n > 0) {
                    if (!peekPunct(","))
                        throw RcError(item.pos, "HELPSUBITEM needs " + std::to_string(size) + " numbers");
                    ++i_;
                }
                putWord(data, resourceId());
            }
            // Without this test a surplus number would surface in the next round as "HELPSUBITEM
            // expected", which hides the real cause.
            if (peekPunct(",")) throw RcError(item.pos, "HELPSUBITEM has more than " + std::to_string(size) + " numbers");
        }
        ++i_;
        putWord(data, 0);
        add(kRtHelpSubTable, id, std::move(data), pos);
    }

    void dialogTemplate(const SourcePos& pos) {
        uint16_t id = resourceId();
        skipLoadOptions();
        expectBegin("DLGTEMPLATE");
        // Tested before item(), which would otherwise take END for a control keyword and call it
        // unknown.
        if (peekEnd()) throw RcError(pos, "DLGTEMPLATE " + std::to_string(id) + " holds no window");
        DialogItemDef root = item();
        if (!peekEnd()) throw RcError(peek().pos, "a DLGTEMPLATE holds one window; put the others inside it");
        ++i_;
        add(kRtDialog, id, writeDialogTemplate(root, pos), pos);
    }

    // Reads terms joined by | and applies them to the defaults. Bits after NOT are gathered apart
    // and removed last, so NOT wins wherever it stands in the list. With defaults 0x80020000, "NOT
    // 0x00020000 | 0x0400" gives 0x80000400.
    uint32_t style(uint32_t defaults) {
        uint32_t on = 0, off = 0;
        for (;;) {
            bool negate = false;
            if (peekKw("NOT")) ++i_, negate = true;
            ExpressionReader r(t_, i_, false);
            // The reader has to stop before each |, because NOT applies to one term only; full()
            // would swallow the following terms into the negated value.
            uint32_t v = static_cast<uint32_t>(r.withoutOr());
            (negate ? off : on) |= v;
            if (!peekPunct("|")) break;
            ++i_;
        }
        return (defaults | on) & ~off;
    }

    std::vector<uint8_t> textArg(TextArg kind) {
        if (!atEnd() && peek().kind == TokKind::String) {
            std::string s = stringValue();
            // No NUL is added here; writeDialogTemplate() appends it and stores the length without
            // it.
            return std::vector<uint8_t>(s.begin(), s.end());
        }
        // A number names an image: a marker byte and the id, low byte first.
        uint16_t imageId = resourceId();
        // Image 300 is 0x012C and becomes FF 2C 01.
        return {0xFF, static_cast<uint8_t>(imageId & 0xFF), static_cast<uint8_t>(imageId >> 8)};
    }

    void classArg(DialogItemDef& d) {
        if (!atEnd() && peek().kind == TokKind::String) {
            SourcePos at = peek().pos;
            d.className = stringValue();
            if (d.className.empty()) throw RcError(at, "empty class name");
            // "#3" names public class 3, as the headers spell WC_BUTTON.
            if (d.className[0] == '#') {
                uint32_t n = 0;
                // At most five digits after the #, so n cannot exceed 99999 and the sum below
                // cannot overflow. "#65536" passes this test and is refused by the range check
                // after the loop.
                bool digits = d.className.size() > 1 && d.className.size() <= 6;
                for (size_t k = 1; k < d.className.size() && digits; ++k) {
                    if (!std::isdigit(static_cast<unsigned char>(d.className[k]))) digits = false;
                    else n = n * 10 + static_cast<uint32_t>(d.className[k] - '0');
                }
                if (!digits || n == 0 || n > 0xFFFF) throw RcError(at, "bad public class " + d.className);
                d.classNumber = static_cast<uint16_t>(n);
                // An empty className is what tells writeDialogTemplate() to use classNumber.
                d.className.clear();
            }
            return;
        }
        SourcePos at = peek().pos;
        uint64_t v = static_cast<uint64_t>(expression()) & 0xFFFFFFFFull;
        // A class constant may carry 0xFFFF in its high word. 0xFFFF0003 is reduced to 3, and a
        // plain 3 is left alone; any other high word fails the next check.
        if ((v >> 16) == 0xFFFF) v &= 0xFFFF;
        if (v == 0 || v > 0xFFFF) throw RcError(at, "bad window class");
        d.classNumber = static_cast<uint16_t>(v);
    }

    // Commas are required between the numbers, but the one after cy is left to the caller, since
    // what follows depends on the kind of statement.
    void geometry(DialogItemDef& d, bool withId) {
        if (withId) {
            d.id = windowId();
            expectComma();
        }
        d.x = coordinate();
        expectComma();
        d.y = coordinate();
        expectComma();
        d.cx = coordinate();
        expectComma();
        d.cy = coordinate();
    }

    // Reads one window with its options and children, calling itself for each child, so a whole
    // subtree is complete when it returns. The root has depth 0 and the deepest window accepted
    // has depth kMaxNesting; the limit also bounds the recursion here and in flatten().
    DialogItemDef item(int depth = 0) {
        const Token& kw = next();
        if (depth > kMaxNesting) throw RcError(kw.pos, "windows nested too deeply");
        if (kw.kind != TokKind::Ident) throw RcError(kw.pos, "a window or control statement is expected");
        std::string k = upper(kw.text);
        DialogItemDef d;
        if (k == "DIALOG" || k == "FRAME") {
            d.text = textArg(TextArg::Text);
            expectComma();
            geometry(d, true);
            d.classNumber = kClassFrame;
            uint32_t frameFlags = 0;
            if (optionalComma()) {
                d.style = style(0);
                // The creation flags go through style() as well, so they may be joined with | and
                // carry NOT.
                if (optionalComma()) frameFlags = style(0);
            }
            // A frame's control data is its creation flags.
            d.hasCtlData = true;
            putLong(d.ctlData, frameFlags);
        } else if (k == "WINDOW" || k == "CONTROL") {
            d.text = textArg(TextArg::Text);
            expectComma();
            geometry(d, true);
            expectComma();
            classArg(d);
            // There are no defaults for this form, so a control without WS_VISIBLE in its style is
            // written without that bit.
            if (optionalComma()) d.style = style(0);
        } else {
            const ShortForm* form = nullptr;
            for (const ShortForm& f : kShortForms)
                if (k == f.keyword) form = &f;
            if (!form) throw RcError(kw.pos, "unknown control statement " + kw.text);
            d.classNumber = form->classNumber;
            if (form->text != TextArg::None) {
                d.text = textArg(form->text);
                expectComma();
            }
            geometry(d, true);
            // Covers the case of no style argument; when one is given, style() starts again from
            // the same defaults.
            d.style = form->style;
            if (optionalComma()) d.style = style(form->style);
        }
        // Options must come before BEGIN: once the children are read, the next token belongs to
        // the enclosing block.
        options(d);
        if (peekBegin()) {
            ++i_;
            while (!peekEnd()) d.children.push_back(item(depth + 1));
            ++i_;
        }
        return d;
    }

    // Takes PRESPARAMS and CTLDATA lines in whatever order they come and stops at the first other
    // token. PRESPARAMS lines add up, while a second CTLDATA is an error.
    void options(DialogItemDef& d) {
        std::vector<uint8_t> params;
        bool ctlSeen = false;
        for (;;) {
            if (peekKw("PRESPARAMS")) {
                SourcePos at = next().pos;
                uint32_t attr = static_cast<uint32_t>(ranged("presentation parameter", 1, 0xFFFFFFFFll));
                std::vector<uint8_t> value;
                while (optionalComma()) {
                    if (!atEnd() && peek().kind == TokKind::String) {
                        std::string s = stringValue();
                        value.insert(value.end(), s.begin(), s.end());
                        value.push_back(0);
                    } else {
                        putLong(value, static_cast<uint32_t>(expression()));
                    }
                }
                if (value.empty()) throw RcError(at, "PRESPARAMS needs a value");
                putLong(params, attr);
                // The size counts the value bytes only, without the attribute and the size field
                // itself.
                putLong(params, static_cast<uint32_t>(value.size()));
                params.insert(params.end(), value.begin(), value.end());
            } else if (peekKw("CTLDATA")) {
                SourcePos at = next().pos;
                if (ctlSeen) throw RcError(at, "second CTLDATA for one control");
                ctlSeen = true;
                d.hasCtlData = true;
                // Drops the four bytes of creation flags that item() stored for a frame, so a
                // CTLDATA line replaces them instead of following them.
                d.ctlData.clear();
                do {
                    if (!atEnd() && peek().kind == TokKind::String) {
                        std::string s = stringValue();
                        d.ctlData.insert(d.ctlData.end(), s.begin(), s.end());
                        d.ctlData.push_back(0);
                        // In a do-while, continue jumps to the condition, so optionalComma() still
                        // runs and decides whether another value follows.
                        continue;
                    }
                    size_t start = i_;
                    SourcePos vp = peek().pos;
                    int64_t v = expression();
                    bool isLong = false;
                    // The suffix is looked for in the tokens the expression used, since its value
                    // no longer shows it. One L anywhere makes the whole value four bytes: "5, 5L"
                    // gives 05 00 05 00 00 00.
                    for (size_t k = start; k < i_; ++k)
                        if (t_[k].kind == TokKind::Number && t_[k].isLong) isLong = true;
                    if (isLong) {
                        putLong(d.ctlData, static_cast<uint32_t>(v));
                    } else {
                        // The range covers both signed and unsigned words: -1 and 0xFFFF are both
                        // written as FF FF.
                        if (v < -32768 || v > 0xFFFF)
                            throw RcError(vp, "CTLDATA value " + std::to_string(v) + " does not fit in a word; write it with L");
                        putWord(d.ctlData, static_cast<uint32_t>(v) & 0xFFFF);
                    }
                } while (optionalComma());
                // writeDialogTemplate() stores this length in one word.
                if (d.ctlData.size() > 0xFFFF) throw RcError(at, "CTLDATA is longer than 65535 bytes");
            } else {
                break;
            }
        }
        if (!params.empty()) {
            // The block starts with its own length, not counting these four bytes. One PRESPARAMS
            // line with the value "abc" takes 4 + 4 + 4 = 12 bytes, so presParams holds 16.
            putLong(d.presParams, static_cast<uint32_t>(params.size()));
            d.presParams.insert(d.presParams.end(), params.begin(), params.end());
        }
    }

    const std::vector<Token>& t_;
    const FileReader& read_;
    size_t i_ = 0;
    std::vector<CompiledResource> out_;
    // Type and id of the resources added so far, checked by add().
    std::set<std::pair<uint32_t, uint32_t>> seen_;
};

// Lists a parent before its children and each subtree in one run. Together with the child count in
// each record, this order is enough to rebuild the tree. The pointers lead into the caller's tree,
// which must stay unchanged while the list is in use.
void flatten(const DialogItemDef& d, std::vector<const DialogItemDef*>& out) {
    out.push_back(&d);
    for (const DialogItemDef& c : d.children) flatten(c, out);
}

}  // namespace

// Layout: a 14-byte header, a 30-byte record per window, then the variable data that the records
// point to by offset from the start. A lone FRAME "Hi" has its data at 44: the text with its NUL
// takes 3 bytes, the control data at 47 takes a length word and 4 bytes, and the total is 53.
std::vector<uint8_t> writeDialogTemplate(const DialogItemDef& root, const SourcePos& pos) {
    // These must match what is written below: seven words for the header, thirteen words and one
    // long for a record. A field added there without changing these would shift every offset.
    constexpr size_t kHeader = 14, kItem = 30;
    std::vector<const DialogItemDef*> items;
    flatten(root, items);
    std::vector<uint8_t> data;  // everything after the item array
    size_t base = kHeader + kItem * items.size();
    auto offsetOf = [&](size_t inData) -> uint16_t {
        size_t off = base + inData;
        // 0xFFFF marks an absent block in offPres and offCtl, so no real offset may reach it.
        if (off > 0xFFFE) throw RcError(pos, "dialog template is larger than 64 KB");
        return static_cast<uint16_t>(off);
    };
    std::vector<uint8_t> itemBytes;
    for (const DialogItemDef* d : items) {
        // The field has two meanings: with a class length of 0 it holds the public class number,
        // otherwise the offset of the name.
        uint16_t cchClass = 0, offClass = d->classNumber;
        if (!d->className.empty()) {
            if (d->className.size() > 0xFFFF) throw RcError(pos, "class name too long");
            cchClass = static_cast<uint16_t>(d->className.size());
            // The offset is taken before the bytes are appended, since data.size() is where they
            // will start. The same holds for the text and both blocks below.
            offClass = offsetOf(data.size());
            data.insert(data.end(), d->className.begin(), d->className.end());
            data.push_back(0);
        }
        uint16_t cchText = 0, offText = 0;
        if (!d->text.empty()) {
            if (d->text.size() > 0xFFFF) throw RcError(pos, "window text too long");
            cchText = static_cast<uint16_t>(d->text.size());
            offText = offsetOf(data.size());
            data.insert(data.end(), d->text.begin(), d->text.end());
            data.push_back(0);
        }
        uint16_t offPres = 0xFFFF, offCtl = 0xFFFF;
        if (!d->presParams.empty()) {
            offPres = offsetOf(data.size());
            data.insert(data.end(), d->presParams.begin(), d->presParams.end());
        }
        if (d->hasCtlData) {
            offCtl = offsetOf(data.size());
            // Control data gets its length word here, whereas presParams already carries its own
            // length from options().
            putWord(data, static_cast<uint32_t>(d->ctlData.size()));
            data.insert(data.end(), d->ctlData.begin(), d->ctlData.end());
        }
        putWord(itemBytes, 0);  // item status
        putWord(itemBytes, static_cast<uint32_t>(d->children.size()));
        putWord(itemBytes, cchClass);
        putWord(itemBytes, offClass);
        putWord(itemBytes, cchText);
        putWord(itemBytes, offText);
        putLong(itemBytes, d->style);
        putWord(itemBytes, static_cast<uint16_t>(d->x));
        putWord(itemBytes, static_cast<uint16_t>(d->y));
        putWord(itemBytes, static_cast<uint16_t>(d->cx));
        putWord(itemBytes, static_cast<uint16_t>(d->cy));
        putWord(itemBytes, d->id);
        putWord(itemBytes, offPres);
        putWord(itemBytes, offCtl);
    }
    size_t total = base + data.size();
    // offsetOf() checks only where a block starts; the last one may still run past the limit, and
    // the total has to fit in the header's first word.
    if (total > 0xFFFF) throw RcError(pos, "dialog template is larger than 64 KB");
    std::vector<uint8_t> out;
    putWord(out, static_cast<uint32_t>(total));
    putWord(out, 0);       // template type
    putWord(out, 1208);    // code page of the texts: UTF-8
    putWord(out, kHeader); // offset of the item array
    putWord(out, 0);       // template status
    putWord(out, 0xFFFF);  // focus item: none
    putWord(out, 0);       // presentation parameters of the template: none
    out.insert(out.end(), itemBytes.begin(), itemBytes.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<CompiledResource> compileScript(const std::vector<Token>& tokens, const FileReader& readFile) {
    ScriptParser p(tokens, readFile);
    return p.run();
}

}  // namespace rc
