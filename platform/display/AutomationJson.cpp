/*
 * Reads JSON text into a tree of Value nodes and writes such a tree back as compact text. parse()
 * runs a recursive descent Parser in which a method that succeeds leaves pos_ just behind what it
 * consumed, and a failure travels up as false with the first reason kept. An object holds its
 * names and values in two parallel vectors, so order survives and a look-up is a linear scan.
 * Writing recurses through dumpTo(), which appends to one string and leaves texts to quoteTo() and
 * numbers to numberTo().
 */
#include "display/AutomationJson.h"
#include "win/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace pm::json {

const Value* Value::find(std::string_view key) const
{
    // Runs from the back so that the last of several equal names is found: {"a":1,"a":2} gives 2.
    // The pointer leads into items_, so adding another member may leave it dangling.
    for (size_t i = keys_.size(); i-- > 0;)
        if (keys_[i] == key)
            return &items_[i];
    return nullptr;
}

// The reference returned leads into items_ and holds until the next member is added to this
// object; a caller that fills a nested value through it must finish that first.
Value& Value::set(std::string_view key, Value v)
{
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key)
            return items_[i] = std::move(v);
    keys_.emplace_back(key);
    items_.push_back(std::move(v));
    return items_.back();
}

Value& Value::append(std::string_view key, Value v)
{
    // keys_ and items_ have to grow together, since find() and dumpTo() pair them by index.
    keys_.emplace_back(key);
    items_.push_back(std::move(v));
    return items_.back();
}

Value& Value::push(Value v)
{
    items_.push_back(std::move(v));
    return items_.back();
}

std::string Value::dump() const
{
    std::string out;
    dumpTo(out);
    return out;
}

// Appends to the caller's string instead of returning one, so nested values do not build and copy
// a text at each level.
void Value::dumpTo(std::string& out) const
{
    switch (type_) {
    case Type::Null: out += "null"; break;
    case Type::Bool: out += bool_ ? "true" : "false"; break;
    case Type::Number: numberTo(out, number_); break;
    case Type::String: quoteTo(out, string_); break;
    case Type::Array:
        out += '[';
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i)
                out += ',';
            items_[i].dumpTo(out);
        }
        out += ']';
        break;
    case Type::Object:
        out += '{';
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i)
                out += ',';
            quoteTo(out, keys_[i]);
            out += ':';
            items_[i].dumpTo(out);
        }
        out += '}';
        break;
    }
}

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t utf8SequenceLength(std::string_view s, size_t i)
{
    size_t length;
    decodeUtf8At(s, i, length);
    return length;
}

// Writes the shortest form for the code point: U+00E9 becomes C3 A9, U+20AC becomes E2 82 AC.
// Surrogates are not checked here; string() has refused or combined them before it calls.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Serves one text: position and error are not reset between runs. s_ is a view, so the text has to
// outlive the parser.
class Parser {
public:
    Parser(std::string_view text, int maxDepth) : s_(text), maxDepth_(maxDepth) {}

    bool run(Value& out, std::string& error)
    {
        skipSpace();
        bool ok = value(out, 0);
        if (ok) {
            skipSpace();
            // One value must fill the whole text: "{} x" fails here at offset 3.
            ok = pos_ == s_.size() || fail("trailing characters");
        }
        if (!ok) {
            error = error_ + " at offset " + std::to_string(errorPos_);
            return false;
        }
        return true;
    }

private:
    bool fail(const char* why)
    {
        // Keeps the first reason and its offset, so a later failure on the way out cannot replace
        // the place where it went wrong.
        if (error_.empty()) {
            error_ = why;
            errorPos_ = pos_;
        }
        return false;
    }

    void skipSpace()
    {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }

    bool literal(std::string_view word)
    {
        // What follows the word is not looked at here: in "truex" the word matches, and the caller
        // then refuses the x.
        if (s_.substr(pos_, word.size()) != word)
            return fail("unknown word");
        pos_ += word.size();
        return true;
    }

    bool value(Value& out, int depth)
    {
        if (pos_ >= s_.size())
            return fail("unexpected end");
        switch (s_[pos_]) {
        case '{': return object(out, depth + 1);
        case '[': return array(out, depth + 1);
        case '"': {
            std::string str;
            if (!string(str))
                return false;
            out = Value(std::move(str));
            return true;
        }
        // out is set before the word is checked, which does no harm because parse() passes its
        // result on only after success.
        case 't': out = Value(true); return literal("true");
        case 'f': out = Value(false); return literal("false");
        case 'n': out = Value(); return literal("null");
        default: return number(out);
        }
    }

    bool object(Value& out, int depth)
    {
        // The outermost container has depth 1, so with a limit of 64 the 65th nested bracket is
        // refused. This bounds the recursion, and with it the stack a hostile or broken text can
        // use.
        if (depth > maxDepth_)
            return fail("nested too deeply");
        out = Value::object();
        ++pos_;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            // Also reached after a comma, which is why {"a":1,} is refused: a name has to follow,
            // not the closing brace.
            if (pos_ >= s_.size() || s_[pos_] != '"')
                return fail("expected a member name");
            std::string key;
            if (!string(key))
                return false;
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':')
                return fail("expected ':'");
            ++pos_;
            skipSpace();
            Value member;
            if (!value(member, depth))
                return false;
            // Repeated names are kept; find() sees the last, as most
            // readers do. Looking for them here would cost quadratic time.
            out.append(key, std::move(member));
            skipSpace();
            if (pos_ >= s_.size())
                return fail("unexpected end");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    bool array(Value& out, int depth)
    {
        if (depth > maxDepth_)
            return fail("nested too deeply");
        out = Value::array();
        ++pos_;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            Value item;
            // The depth goes on unchanged because value() adds the one for a nested container.
            // After a comma a value must come, so "[1,]" fails at the bracket.
            if (!value(item, depth))
                return false;
            out.push(std::move(item));
            skipSpace();
            if (pos_ >= s_.size())
                return fail("unexpected end");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    bool hex4(uint32_t& out)
    {
        if (pos_ + 4 > s_.size())
            return fail("short \\u escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            out <<= 4;
            if (c >= '0' && c <= '9') out |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') out |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') out |= uint32_t(c - 'A' + 10);
            else return fail("bad \\u escape");
        }
        return true;
    }

    bool string(std::string& out)
    {
        ++pos_;  // opening quote
        for (;;) {
            if (pos_ >= s_.size())
                return fail("unterminated string");
            // Taken as unsigned, since bytes from 0x80 up would be negative in a signed char and
            // pass for control characters below.
            unsigned char c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20)
                return fail("control character in string");
            if (c != '\\') {
                // Copies a whole checked sequence at a time, so a string that parses holds valid
                // UTF-8; code that later splits it into characters relies on that.
                size_t len = utf8SequenceLength(s_, pos_);
                if (!len)
                    return fail("invalid UTF-8");
                out.append(s_.substr(pos_, len));
                pos_ += len;
                continue;
            }
            if (++pos_ >= s_.size())
                return fail("unterminated string");
            char e = s_[pos_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t cp;
                if (!hex4(cp))
                    return false;
                // A low surrogate means something only behind a high one, and that case is
                // consumed further down, so one met here stands alone.
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return fail("lone low surrogate");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    uint32_t low;
                    if (s_.substr(pos_, 2) != "\\u")
                        return fail("lone high surrogate");
                    pos_ += 2;
                    if (!hex4(low))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return fail("lone high surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                // Steps back onto the character after the backslash so that the offset reported
                // points at it.
                --pos_;
                return fail("bad escape");
            }
        }
    }

    bool number(Value& out)
    {
        // The grammar is walked by hand first because from_chars accepts more than JSON does, such
        // as "1.", "01" or "inf". It then converts exactly the span that was walked.
        size_t start = pos_;
        auto digits = [&] {
            size_t from = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9')
                ++pos_;
            return pos_ - from;
        };
        if (pos_ < s_.size() && s_[pos_] == '-')
            ++pos_;
        // A leading zero stands alone: "01" ends after the 0, and the caller refuses the 1 that is
        // left.
        if (pos_ < s_.size() && s_[pos_] == '0') {
            ++pos_;
        } else if (!digits()) {
            // If pos_ has not moved there was no number at all; if it has, a minus sign stood
            // without digits.
            return fail(pos_ == start ? "unexpected character" : "bad number");
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (!digits())
                return fail("bad number");
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-'))
                ++pos_;
            if (!digits())
                return fail("bad number");
        }
        double d = 0;
        auto res = std::from_chars(s_.data() + start, s_.data() + pos_, d);
        if (res.ec == std::errc::result_out_of_range) {
            // Goes back to the first character so that the error names where the number starts, as
            // for 1e999.
            pos_ = start;
            return fail("number out of range");
        }
        if (res.ec != std::errc() || res.ptr != s_.data() + pos_) {
            pos_ = start;
            return fail("bad number");
        }
        out = Value(d);
        return true;
    }

    std::string_view s_;
    int maxDepth_;
    size_t pos_ = 0;
    std::string error_;
    size_t errorPos_ = 0;
};

}  // namespace

bool parse(std::string_view text, Value& out, std::string& error, int maxDepth)
{
    // Parsed into a local first, so out keeps its old value when the text is refused.
    Value result;
    if (!Parser(text, maxDepth).run(result, error))
        return false;
    out = std::move(result);
    return true;
}

void quoteTo(std::string& out, std::string_view s)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            size_t len = utf8SequenceLength(s, i);
            if (len) {
                out.append(s.substr(i, len));
                i += len;
            } else {
                // Writes U+FFFD for this one byte and goes on with the next, so a good sequence
                // right behind a bad byte is still kept.
                out += "\xEF\xBF\xBD";
                ++i;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += char(c);
            }
        }
        ++i;
    }
    out += '"';
}

std::string quote(std::string_view utf8)
{
    std::string out;
    quoteTo(out, utf8);
    return out;
}

void numberTo(std::string& out, double d)
{
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[32];
    // The bound keeps the cast within long long, and the integer route writes 5.0 as 5 and 1e17 in
    // plain digits. Whole numbers from 1e18 up take the general route below.
    if (d == std::trunc(d) && std::fabs(d) < 1e18) {
        auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
        out.append(buf, res.ptr);
        return;
    }
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, res.ptr);
}

bool asUnsigned(const Value& v, uint64_t& out)
{
    if (!v.isNumber())
        return false;
    double d = v.asNumber();
    // Written as !(d >= 0) so that NaN is refused as well. The upper bound is 2^64, the first
    // value that no longer fits, and casting it would be undefined.
    if (!(d >= 0) || d != std::trunc(d) || d >= 18446744073709551616.0)
        return false;
    out = static_cast<uint64_t>(d);
    return true;
}

bool asInteger(const Value& v, int64_t& out)
{
    if (!v.isNumber())
        return false;
    double d = v.asNumber();
    // The bounds differ in kind: -2^63 itself fits and passes, 2^63 does not. NaN is unequal to
    // itself and so fails the first test.
    if (d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return false;
    out = static_cast<int64_t>(d);
    return true;
}

}  // namespace pm::json
