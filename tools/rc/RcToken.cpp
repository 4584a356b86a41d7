/*
 * Turns one line of text into tokens by a single left-to-right scan, in which the first character
 * of each token decides how the rest is read. The index i is shared by the whole scan: readEscape
 * takes it by reference and leaves it just past the escape, so string and character literals
 * resume from there. Numbers and escapes are decoded here, so later stages get values and bytes
 * instead of spellings. Bad input throws RcError with the position passed in, and the tokens
 * gathered so far are dropped.
 */
#include "RcToken.h"

#include <cctype>

namespace rc {

RcError::RcError(const SourcePos& p, const std::string& m)
    : std::runtime_error(p.file + ":" + std::to_string(p.line) + ": error: " + m), pos(p), message(m) {}

namespace {

// The cast matters for bytes above 0x7F: where char is signed they are negative, and the cctype
// functions are undefined for negative values other than EOF.
bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Returns -1 for a non-digit, which callers use both to end a run of digits and to reject a bad
// one.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One escape after a backslash; i points at the character after it.
void readEscape(const std::string& s, size_t& i, std::string& out, const SourcePos& pos) {
    if (i >= s.size()) throw RcError(pos, "backslash at the end of a string");
    char c = s[i++];
    switch (c) {
    case 'n': out += '\n'; return;
    case 't': out += '\t'; return;
    case 'r': out += '\r'; return;
    case 'a': out += '\a'; return;
    case 'b': out += '\b'; return;
    case 'f': out += '\f'; return;
    case 'v': out += '\v'; return;
    case '\\': out += '\\'; return;
    case '"': out += '"'; return;
    case '\'': out += '\''; return;
    case '?': out += '?'; return;
    case 'x': {
        // At most two digits are taken, so \x414 gives the byte 0x41 followed by the character 4.
        int v = 0, n = 0;
        while (i < s.size() && n < 2 && hexDigit(s[i]) >= 0) v = v * 16 + hexDigit(s[i++]), ++n;
        if (n == 0) throw RcError(pos, "\\x without hexadecimal digits");
        out += static_cast<char>(v);
        return;
    }
    default:
        if (c >= '0' && c <= '7') {
            int v = c - '0', n = 1;
            while (i < s.size() && n < 3 && s[i] >= '0' && s[i] <= '7') v = v * 8 + (s[i++] - '0'), ++n;
            // Three octal digits can reach 511, so the mask keeps the low byte: \777 becomes 0xFF.
            out += static_cast<char>(v & 0xFF);
            return;
        }
        throw RcError(pos, std::string("unknown escape \\") + c);
    }
}

}  // namespace

std::vector<Token> tokenizeLine(const std::shared_ptr<const std::string>& line, const SourcePos& pos) {
    std::vector<Token> out;
    const std::string& s = *line;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        Token t;
        t.pos = pos;
        // Tokens share ownership of the line, so its text stays alive as long as one of them does.
        t.lineText = line;
        t.column = i;
        if (isIdentStart(c)) {
            size_t b = i;
            while (i < s.size() && isIdentChar(s[i])) ++i;
            t.kind = TokKind::Ident;
            t.text = s.substr(b, i - b);
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t b = i;
            while (i < s.size() && isIdentChar(s[i])) ++i;
            std::string lit = s.substr(b, i - b);
            size_t end = lit.size();
            // Suffix letters come off in any order before the base is chosen; neither l nor u is a
            // hexadecimal digit, so no digit is lost. 10UL gives 10 with isLong set, while 10U
            // leaves isLong false.
            while (end > 0 && (lit[end - 1] == 'l' || lit[end - 1] == 'L' || lit[end - 1] == 'u' || lit[end - 1] == 'U')) {
                if (lit[end - 1] == 'l' || lit[end - 1] == 'L') t.isLong = true;
                --end;
            }
            std::string digits = lit.substr(0, end);
            int base = 10;
            size_t k = 0;
            if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
                base = 16;
                k = 2;
            } else if (digits.size() > 1 && digits[0] == '0') {
                // A leading zero means octal, so 010 is 8. A lone 0 stays decimal.
                base = 8;
                k = 1;
            }
            uint64_t v = 0;
            if (k >= digits.size() && base == 16) throw RcError(pos, "bad number " + lit);
            for (; k < digits.size(); ++k) {
                int d = hexDigit(digits[k]);
                // The literal was cut at the end of its identifier characters, so 12ab arrives
                // here whole and fails at a, as 09 fails at 9 in base 8.
                if (d < 0 || d >= base) throw RcError(pos, "bad number " + lit);
                v = v * base + d;
                // Checking after each digit keeps v within 32 bits before the next multiplication,
                // so the 64-bit sum cannot wrap however long the literal is. 0xFFFFFFFF is the
                // largest value accepted.
                if (v > 0xFFFFFFFFull) throw RcError(pos, "number too large: " + lit);
            }
            t.kind = TokKind::Number;
            t.value = static_cast<int64_t>(v);
            t.text = lit;
        } else if (c == '"') {
            ++i;
            std::string v;
            for (;;) {
                if (i >= s.size()) throw RcError(pos, "string not closed on its line");
                char d = s[i++];
                if (d == '"') {
                    // The resource-script form writes a quote inside a string as "".
                    if (i < s.size() && s[i] == '"') {
                        // Both quotes are consumed and one is stored, so "a""b" is a single token
                        // holding a"b.
                        v += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
                if (d == '\\') {
                    readEscape(s, i, v, pos);
                    continue;
                }
                v += d;
            }
            t.kind = TokKind::String;
            t.text = v;
        } else if (c == '\'') {
            ++i;
            std::string v;
            if (i < s.size() && s[i] == '\\') {
                ++i;
                readEscape(s, i, v, pos);
            } else if (i < s.size()) {
                v += s[i++];
            }
            // Exactly one decoded byte must stand before the closing quote, so 'ab' is refused
            // while '\x41' passes.
            if (v.size() != 1 || i >= s.size() || s[i] != '\'') throw RcError(pos, "bad character literal");
            ++i;
            t.kind = TokKind::Number;
            // Going through unsigned char keeps the value in 0 to 255, so '\xFF' is 255 and not
            // -1.
            t.value = static_cast<unsigned char>(v[0]);
            t.text = "'" + v + "'";
        } else {
            static const char* twoChar[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "##"};
            t.kind = TokKind::Punct;
            // Start from the single character and let a matching pair replace it, so << is one
            // token and a < followed by a space is another. A character of no known meaning also
            // becomes a one-character Punct, without an error here.
            t.text = std::string(1, c);
            for (const char* op : twoChar) {
                if (i + 1 < s.size() && s[i] == op[0] && s[i + 1] == op[1]) {
                    t.text = op;
                    break;
                }
            }
            // Advances by one or two characters, according to which form was chosen.
            i += t.text.size();
        }
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace rc
