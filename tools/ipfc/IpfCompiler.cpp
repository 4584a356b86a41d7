// Tags understood: :userdoc. :euserdoc. :title. :h1. to :h6. (res=, name=,
// id=) :p. :ul. :li. :eul. :hp1. to :hp9. and their ends; the symbols
// below; ".*" comment lines. Text flows: line ends and runs of blanks
// become one blank.
#include "IpfCompiler.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace ipfc {

namespace {

using pm::help::HelpBlock;
using pm::help::HelpBlockKind;
using pm::help::HelpDocument;
using pm::help::HelpPanel;

// Also keeps the number within the uint16_t that heading() casts it to.
constexpr long kMaxPanelNumber = 64000;
// The help file counts and measures in 16-bit words.
constexpr size_t kMaxCount = 0xFFFF;
// Counted in bytes. Longer names, titles and headings are refused, while tidy() splits longer
// running text into several spans.
constexpr size_t kMaxText = 0xFFFF;

// Keys are lower case because symbol() lowers the name before the lookup. Values are UTF-8.
const std::map<std::string, std::string> kSymbols = {
    {"colon", ":"}, {"amp", "&"}, {"per", "."}, {"lt", "<"}, {"gt", ">"},
    {"apos", "'"},  {"quot", "\""}, {"bullet", "\xE2\x80\xA2"}, {"dash", "\xE2\x80\x94"},
};

// Carries the first error out of any depth of the compiler; compile() turns it into a Diagnostic.
struct CompileError {
    int line;
    std::string message;
};

// The unsigned char cast matters for bytes above 0x7F: tolower is undefined for negative values
// other than EOF.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

// Works in one pass, with at_ as the read position. run() picks a reader by the next character,
// apply() changes the state for each tag, text() adds to the open block, and endPanel() checks and
// cleans a finished panel. An object serves for one run, since run() moves the document out.
class Compiler {
public:
    // Only a reference is kept, so the source must outlive the compiler.
    explicit Compiler(const std::string& source) : src_(source) {}

    HelpDocument run() {
        while (at_ < src_.size()) {
            // A full stop is special only as the first character of a line; elsewhere it is plain
            // text.
            if (atLineStart() && src_[at_] == '.') {
                controlWord();
                continue;
            }
            char c = src_[at_];
            // A symbol's result goes straight to text() and is not scanned again, so &colon.
            // yields a colon that does not open a tag.
            if (c == ':') tag();
            else if (c == '&') text(symbol());
            else {
                // The one place where lines are counted. It suffices because the other readers
                // stop before a line end or refuse it; one that consumed a line end would put
                // later error lines out.
                if (c == '\n') ++line_;
                text(std::string(1, c));
                ++at_;
            }
        }
        // With neither flag set the document never began. If it began but did not end, the error
        // points at the line of :userdoc. rather than at the end of the source.
        if (!inDoc_ && !ended_) throw CompileError{line_, "no :userdoc. tag"};
        if (!ended_) throw CompileError{userdocLine_, ":userdoc. is not ended by :euserdoc."};
        return std::move(doc_);
    }

private:
    bool atLineStart() const { return at_ == 0 || src_[at_ - 1] == '\n'; }

    [[noreturn]] void error(const std::string& message) const { throw CompileError{line_, message}; }

    void controlWord() {
        size_t end = src_.find('\n', at_);
        if (end == std::string::npos) end = src_.size();
        // Only ".*" is accepted, so a text line that starts with a full stop has to be written
        // with &per. instead.
        if (src_.compare(at_, 2, ".*") != 0) error("unknown control word '" + src_.substr(at_, end - at_) + "'");
        at_ = end;  // the line end itself is text
    }

    // ":name attr=value ... ." -> name and attributes.
    void tag() {
        size_t start = at_ + 1, end = start;
        while (end < src_.size() && src_[end] != '.' && src_[end] != '\n') ++end;
        // The first full stop ends the tag, inside quotes too, so an attribute value cannot hold
        // one. A tag cannot run over a line end either.
        if (end >= src_.size() || src_[end] != '.') error("tag is not ended by a full stop");
        std::string body = src_.substr(start, end - start);
        // Must move before apply(), because titles and headings read the rest of the line from
        // at_.
        at_ = end + 1;
        // For ":h1 res=100 name=main." the name is "h1" and " res=100 name=main" goes to
        // attributes().
        size_t sp = body.find_first_of(" \t");
        std::string name = lower(body.substr(0, sp));
        std::map<std::string, std::string> attrs = attributes(sp == std::string::npos ? "" : body.substr(sp));
        apply(name, attrs);
    }

    // Keys are lowered, values keep their case. A key without '=' gets an empty value, and a
    // repeated key keeps the last one.
    std::map<std::string, std::string> attributes(const std::string& text) const {
        std::map<std::string, std::string> out;
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && std::isspace((unsigned char)text[i])) ++i;
            if (i >= text.size()) break;
            size_t k = i;
            while (k < text.size() && text[k] != '=' && !std::isspace((unsigned char)text[k])) ++k;
            std::string key = lower(text.substr(i, k - i));
            std::string value;
            if (k < text.size() && text[k] == '=') {
                ++k;
                // Zero means unquoted, and the value then runs to the next blank.
                char quote = k < text.size() && (text[k] == '\'' || text[k] == '"') ? text[k] : 0;
                if (quote) {
                    size_t close = text.find(quote, k + 1);
                    if (close == std::string::npos) error("attribute " + key + " has no closing quote");
                    value = text.substr(k + 1, close - k - 1);
                    k = close + 1;
                } else {
                    size_t v = k;
                    while (k < text.size() && !std::isspace((unsigned char)text[k])) ++k;
                    value = text.substr(v, k - v);
                }
            }
            out[key] = value;
            i = k;
        }
        return out;
    }

    // Reads letters and digits up to a full stop and leaves at_ behind it. A bare ampersand, as in
    // "A & B", is therefore an error and has to be written &amp. in the source.
    std::string symbol() {
        size_t end = at_ + 1;
        while (end < src_.size() && std::isalnum((unsigned char)src_[end])) ++end;
        if (end >= src_.size() || src_[end] != '.' || end == at_ + 1) error("symbol is not ended by a full stop");
        std::string name = lower(src_.substr(at_ + 1, end - at_ - 1));
        auto it = kSymbols.find(name);
        if (it == kSymbols.end()) error("unknown symbol &" + name + ".");
        at_ = end + 1;
        return it->second;
    }

    // The rest of the line, symbols resolved, for :title. and headings.
    std::string restOfLine() {
        std::string out;
        // The line end stays unread, so that run() counts it.
        while (at_ < src_.size() && src_[at_] != '\n') {
            if (src_[at_] == '&') out += symbol();
            else if (src_[at_] == ':') error("a tag cannot stand in a heading or title");
            else out += src_[at_++];
        }
        out = trim(out);
        if (out.size() > kMaxText) error("line is too long for a heading or title");
        return out;
    }

    static std::string trim(const std::string& s) {
        // Including the carriage return keeps CR LF sources from leaving one at the end of a
        // title.
        size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    }

    // The checks run from the outside in: document, then panel, then list or phrase. Branches
    // below the panel_ test may use the panel without checking, so a new tag that needs one
    // belongs there.
    void apply(const std::string& name, const std::map<std::string, std::string>& attrs) {
        if (name == "userdoc") {
            if (inDoc_ || ended_) error(":userdoc. appears twice");
            inDoc_ = true;
            userdocLine_ = line_;
            return;
        }
        if (!inDoc_) error(ended_ ? "tag :" + name + ". after :euserdoc." : "tag :" + name + ". before :userdoc.");
        if (name == "euserdoc") {
            // No heading follows the last panel, so it is closed here.
            endPanel();
            inDoc_ = false;
            ended_ = true;
            return;
        }
        if (name == "title") {
            if (panel_) error(":title. must come before the first heading");
            doc_.title = restOfLine();
            return;
        }
        // The six levels are treated alike; the digit is not passed on.
        if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') return heading(attrs);
        if (!panel_) error("tag :" + name + ". before the first heading");
        if (name == "p") {
            if (inList_) error(":p. inside a list; end it with :eul. first");
            newBlock(HelpBlockKind::Paragraph);
        } else if (name == "ul") {
            if (inList_) error("nested lists are not supported");
            inList_ = true;
            // With no open block inside a list, text() refuses text until :li. opens an item.
            block_ = nullptr;
        } else if (name == "li") {
            if (!inList_) error(":li. outside a list");
            newBlock(HelpBlockKind::ListItem);
        } else if (name == "eul") {
            if (!inList_) error(":eul. without :ul.");
            inList_ = false;
            // Text after the list then starts a paragraph of its own.
            block_ = nullptr;
        } else if (name.size() == 3 && name.compare(0, 2, "hp") == 0 && name[2] >= '1' && name[2] <= '9') {
            if (!highlight_.empty()) error("highlighted phrase :" + name + ". inside another one");
            // The full name is kept so that the end tag must match: :hp2. is closed by :ehp2. and
            // not by :ehp1. The spans record only whether text is highlighted, not which level.
            highlight_ = name;
            spanBreak_ = true;
        } else if (name.size() == 4 && name.compare(0, 3, "ehp") == 0) {
            if (highlight_ != name.substr(1)) error(":" + name + ". does not close an open :" + name.substr(1) + ".");
            highlight_.clear();
            spanBreak_ = true;
        } else {
            error("unknown tag :" + name + ".");
        }
    }

    void heading(const std::map<std::string, std::string>& attrs) {
        int tagLine = line_;
        // Closes the previous panel first, so its errors come before those of the new heading, and
        // panel_ is cleared before push_back below may move the panels.
        endPanel();
        auto res = attrs.find("res");
        if (res == attrs.end()) error("heading without res=");
        char* end = nullptr;
        long n = std::strtol(res->second.c_str(), &end, 10);
        // *end catches trailing characters as in "12x". Numbers too large for strtol come back as
        // LONG_MAX and fail the upper limit.
        if (res->second.empty() || *end || n < 1 || n > kMaxPanelNumber)
            error("res=" + res->second + " is not a panel number from 1 to 64000");
        if (!numbers_.insert(n).second) error("panel res=" + res->second + " is defined twice");
        // name= wins over id=. Panels without either are allowed, and only non-empty names have to
        // be unique.
        std::string name;
        if (auto it = attrs.find("name"); it != attrs.end()) name = it->second;
        else if (auto id = attrs.find("id"); id != attrs.end()) name = id->second;
        if (name.size() > kMaxText) error("panel name is too long");
        if (!name.empty() && !names_.insert(name).second) error("panel name " + name + " is defined twice");
        doc_.panels.push_back(HelpPanel{uint16_t(n), name, restOfLine(), {}});
        // Stays valid because no panel is added until endPanel() has cleared it.
        panel_ = &doc_.panels.back();
        panelLine_ = tagLine;
        block_ = nullptr;
    }

    // Does nothing when no panel is open, so the first heading can call it too.
    void endPanel() {
        if (!panel_) return;
        if (!highlight_.empty()) error(":" + highlight_ + ". is not closed in the panel that starts on line " +
                                       std::to_string(panelLine_));
        if (inList_) error("list is not ended by :eul. in the panel that starts on line " + std::to_string(panelLine_));
        for (HelpBlock& b : panel_->blocks) tidy(b);
        // Runs after tidy(), which removes empty spans, so blocks that held only blanks disappear.
        // The limits below then count just what is kept.
        std::erase_if(panel_->blocks, [](const HelpBlock& b) { return b.spans.empty(); });
        std::string where = " in the panel that starts on line " + std::to_string(panelLine_);
        if (panel_->blocks.size() > kMaxCount) error("too many paragraphs and list items" + where);
        for (const HelpBlock& b : panel_->blocks)
            if (b.spans.size() > kMaxCount) error("too many highlighted phrases in one paragraph" + where);
        panel_ = nullptr;
        block_ = nullptr;
    }

    void newBlock(HelpBlockKind kind) {
        panel_->blocks.push_back(HelpBlock{kind, {}});
        // Taken afresh after push_back, which may have moved the earlier blocks.
        block_ = &panel_->blocks.back();
        spanBreak_ = true;
    }

    // Takes one source character or one resolved symbol. Outside a block blanks are dropped; other
    // text is an error outside a panel or before a list's first item, and otherwise opens a
    // paragraph, so :p. is optional after a heading.
    void text(const std::string& t) {
        bool blank = t.size() == 1 && std::isspace((unsigned char)t[0]);
        if (!inDoc_) {
            if (!blank) error(ended_ ? "text after :euserdoc." : "text before :userdoc.");
            return;
        }
        if (!panel_) {
            if (!blank) error("text before the first heading");
            return;
        }
        if (!block_) {
            if (blank) return;
            if (inList_) error("text in a list before its first :li.");
            newBlock(HelpBlockKind::Paragraph);
        }
        // Spans start only when text arrives, and take the highlight state of that moment.
        if (spanBreak_ || block_->spans.empty()) {
            block_->spans.push_back(pm::help::HelpSpan{"", !highlight_.empty()});
            spanBreak_ = false;
        }
        std::string& s = block_->spans.back().text;
        if (blank) {
            // Collapses blanks within one span only; tidy() handles runs that cross spans.
            if (!s.empty() && s.back() == ' ') return;
            s += ' ';
        } else {
            s += t;
        }
    }

    // Blanks collapse across spans; the block carries none at its ends.
    static void tidy(HelpBlock& b) {
        // Starting as true drops leading blanks. The flag lives across spans, so "a " followed by
        // " b" becomes "a " and "b".
        bool lastBlank = true;
        for (pm::help::HelpSpan& s : b.spans) {
            std::string out;
            for (char c : s.text) {
                if (c == ' ' || c == '\r') {
                    if (!lastBlank) out += ' ';
                    lastBlank = true;
                } else {
                    out += c;
                    lastBlank = false;
                }
            }
            s.text = out;
        }
        while (!b.spans.empty() && !b.spans.back().text.empty() && b.spans.back().text.back() == ' ')
            b.spans.back().text.pop_back();
        std::erase_if(b.spans, [](const pm::help::HelpSpan& s) { return s.text.empty(); });
        std::vector<pm::help::HelpSpan> pieces;
        for (pm::help::HelpSpan& s : b.spans) {
            size_t at = 0;
            while (s.text.size() - at > kMaxText) {
                // 70000 bytes of ASCII become pieces of 65535 and 4465 bytes. The loop below moves
                // the cut back while it points at a UTF-8 continuation byte.
                size_t cut = at + kMaxText;
                while (cut > at && (static_cast<unsigned char>(s.text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
                if (cut == at) cut = at + kMaxText;  // not UTF-8: cut anywhere
                pieces.push_back({s.text.substr(at, cut - at), s.highlighted});
                at = cut;
            }
            pieces.push_back({s.text.substr(at), s.highlighted});
        }
        b.spans = std::move(pieces);
    }

    const std::string& src_;
    size_t at_ = 0;
    int line_ = 1;
    HelpDocument doc_;
    // Points into doc_.panels and is null between panels; block_ likewise points into the panel's
    // blocks and is null when the next text has to open one.
    HelpPanel* panel_ = nullptr;
    HelpBlock* block_ = nullptr;
    int panelLine_ = 0, userdocLine_ = 0;
    bool inDoc_ = false, ended_ = false, inList_ = false, spanBreak_ = true;
    std::string highlight_;
    // Kept for the whole run, since numbers and names must be unique across panels.
    std::set<long> numbers_;
    std::set<std::string> names_;
};

}  // namespace

bool compile(const std::string& source, HelpDocument& out, Diagnostic& error) {
    try {
        // run() throws before the assignment, so out is unchanged on failure.
        out = Compiler(source).run();
        return true;
    } catch (const CompileError& e) {
        error = Diagnostic{e.line, e.message};
        return false;
    }
}

}  // namespace ipfc
