/*
 * Evaluates integer constant expressions straight from a token list, without building a tree.
 * binary() climbs through the operator precedences and takes its operands from unary(), which
 * handles signs, complements and casts and passes the rest to primary(); a parenthesis there leads
 * back to full(). The methods share the position i_, and each leaves it behind what it has read.
 * Reading stops at the first token that cannot continue the expression, which is left for the
 * caller. Errors are thrown as RcError with a source position.
 */
#include "RcExpression.h"

#include <map>
#include <string>

namespace rc {

namespace {

// A higher prec binds tighter.
struct BinaryOp {
    const char* text;
    int prec;
};

// Whole token texts are compared, so "<" cannot match "<<" and the order of entries does not
// matter. The ranks follow C.
const BinaryOp kBinaryOps[] = {
    {"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6},
    {"<", 7},  {">", 7},  {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9},
    {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10},
};

// Widths of the type names that header constants are cast to.
int castBits(const std::string& name) {
    static const std::map<std::string, int> widths = {
        {"UCHAR", 8},  {"BYTE", 8},    {"CHAR", 8},  {"char", 8},   {"USHORT", 16}, {"SHORT", 16},
        {"short", 16}, {"ULONG", 32},  {"LONG", 32}, {"BOOL", 32},  {"int", 32},    {"long", 32},
        {"unsigned", 32}, {"COLOR", 32}, {"uint32_t", 32}, {"int32_t", 32}, {"uint16_t", 16},
        {"int16_t", 16}, {"uint8_t", 8}, {"int8_t", 8},
    };
    auto it = widths.find(name);
    // Zero means an unknown name, which unary() treats as an unsigned 32-bit type.
    return it == widths.end() ? 0 : it->second;
}

// Sums are done unsigned because signed overflow is undefined; this brings the same bits back as a
// signed value.
int64_t wrap(uint64_t v) { return static_cast<int64_t>(v); }

bool isSignedType(const std::string& name) {
    return name == "SHORT" || name == "short" || name == "CHAR" || name == "char" || name == "LONG" ||
           name == "long" || name == "int" || name == "int32_t" || name == "int16_t" || name == "int8_t";
}

}  // namespace

ExpressionReader::ExpressionReader(const std::vector<Token>& tokens, size_t& index, bool unknownIsZero)
    : toks_(tokens), i_(index), unknownIsZero_(unknownIsZero) {}

// Does no bounds check, so callers test atEnd() first.
const Token& ExpressionReader::cur() const { return toks_[i_]; }

void ExpressionReader::fail(const std::string& what) const {
    // Past the last token the error is placed at that last token, or at a default position if
    // there are none.
    SourcePos pos = i_ < toks_.size() ? toks_[i_].pos : (toks_.empty() ? SourcePos{} : toks_.back().pos);
    throw RcError(pos, what);
}

int64_t ExpressionReader::full() { return binary(1, true); }
// Starts above the rank of "|", so "A | B" yields A and leaves the bar to the caller. Inside
// parentheses "|" works as usual.
int64_t ExpressionReader::withoutOr() { return binary(4, false); }

int64_t ExpressionReader::binary(int minPrec, bool allowOr) {
    int64_t lhs = unary();
    for (;;) {
        if (atEnd() || cur().kind != TokKind::Punct) return lhs;
        const BinaryOp* op = nullptr;
        for (const BinaryOp& b : kBinaryOps)
            if (cur().text == b.text) op = &b;
        if (!op || op->prec < minPrec || (!allowOr && op->prec <= 3)) return lhs;
        ++i_;
        // Asking for prec + 1 makes operators group from the left: in 10 - 4 - 3 the right side of
        // the first minus is just 4, giving 6 and then 3.
        int64_t rhs = binary(op->prec + 1, allowOr);
        std::string o = op->text;
        // Both sides have been read and computed by now, so nothing is short-circuited.
        if (o == "||") lhs = (lhs || rhs);
        else if (o == "&&") lhs = (lhs && rhs);
        else if (o == "|") lhs |= rhs;
        else if (o == "^") lhs ^= rhs;
        else if (o == "&") lhs &= rhs;
        else if (o == "==") lhs = (lhs == rhs);
        else if (o == "!=") lhs = (lhs != rhs);
        else if (o == "<") lhs = (lhs < rhs);
        else if (o == ">") lhs = (lhs > rhs);
        else if (o == "<=") lhs = (lhs <= rhs);
        else if (o == ">=") lhs = (lhs >= rhs);
        else if (o == "<<") lhs = (rhs < 0 || rhs > 62) ? 0 : static_cast<int64_t>(static_cast<uint64_t>(lhs) << rhs);
        else if (o == ">>") lhs = (rhs < 0 || rhs > 62) ? 0 : (lhs >> rhs);
        // Arithmetic wraps, as the platform's unsigned words do.
        else if (o == "+") lhs = wrap(static_cast<uint64_t>(lhs) + static_cast<uint64_t>(rhs));
        else if (o == "-") lhs = wrap(static_cast<uint64_t>(lhs) - static_cast<uint64_t>(rhs));
        else if (o == "*") lhs = wrap(static_cast<uint64_t>(lhs) * static_cast<uint64_t>(rhs));
        else {
            if (rhs == 0) fail("division by zero");
            // Handled apart because dividing the smallest int64_t by -1 overflows. The remainder
            // by -1 is 0 for any value.
            if (rhs == -1) lhs = (o == "/") ? wrap(0 - static_cast<uint64_t>(lhs)) : 0;
            else lhs = (o == "/") ? lhs / rhs : lhs % rhs;
        }
    }
}

// Helps unary() tell a cast from a name in parentheses: without an operand after it, "(NAME)" is a
// value.
bool ExpressionReader::startsOperand(size_t at) const {
    if (at >= toks_.size()) return false;
    const Token& t = toks_[at];
    if (t.kind == TokKind::Number || t.kind == TokKind::Ident) return true;
    return t.isPunct("(") || t.isPunct("~") || t.isPunct("-") || t.isPunct("+") || t.isPunct("!");
}

namespace {

// Keeps absurdly nested expressions from exhausting the stack.
constexpr int kMaxDepth = 200;

// Counts down on every way out, including a thrown error.
struct DepthGuard {
    explicit DepthGuard(int& d) : d_(d) { ++d_; }
    ~DepthGuard() { --d_; }
    int& d_;
};

}  // namespace

int64_t ExpressionReader::unary() {
    DepthGuard guard(depth_);
    // Nested parentheses and chains of prefix operators both pass through here, so one check
    // limits both.
    if (depth_ > kMaxDepth) fail("expression nested too deeply");
    if (atEnd()) fail("expression expected");
    const Token& t = cur();
    // The comma steps past the sign before unary() reads the operand.
    if (t.isPunct("-")) return ++i_, wrap(0 - static_cast<uint64_t>(unary()));
    if (t.isPunct("+")) return ++i_, unary();
    // Complements in 32 bits and widens without a sign: ~1 gives 4294967294, not -2.
    if (t.isPunct("~")) return ++i_, static_cast<int64_t>(~static_cast<uint32_t>(unary()));
    if (t.isPunct("!")) return ++i_, !unary();
    // A cast: parentheses holding only type names and stars, followed by
    // an operand.
    if (t.isPunct("(")) {
        // Looks ahead with k and leaves i_ alone until the cast is certain; otherwise primary()
        // reads the same parenthesis afresh.
        size_t k = i_ + 1;
        std::string lastType;
        while (k < toks_.size() && (toks_[k].kind == TokKind::Ident || toks_[k].isPunct("*"))) {
            if (toks_[k].kind == TokKind::Ident) lastType = toks_[k].text;
            ++k;
        }
        if (k > i_ + 1 && k < toks_.size() && toks_[k].isPunct(")") && !lastType.empty() && startsOperand(k + 1)) {
            bool pointer = toks_[k - 1].isPunct("*");
            i_ = k + 1;
            // A cast covers just the next operand: in (UCHAR)300 + 1 only 300 is cut, to 44, and
            // the sum is 45.
            int64_t v = unary();
            int bits = pointer ? 0 : castBits(lastType);
            if (bits > 0) {
                uint64_t mask = (bits == 64) ? ~0ull : ((1ull << bits) - 1);
                uint64_t u = static_cast<uint64_t>(v) & mask;
                // (SHORT)0xFFFF has its top bit set, so 65535 - 65536 gives -1, while
                // (USHORT)0xFFFF stays 65535.
                if (isSignedType(lastType) && (u >> (bits - 1)) & 1) v = static_cast<int64_t>(u) - static_cast<int64_t>(1ull << bits);
                else v = static_cast<int64_t>(u);
            } else {
                // Pointers and unknown types keep the low 32 bits, unsigned.
                v = static_cast<int64_t>(static_cast<uint32_t>(v));
            }
            return v;
        }
    }
    return primary();
}

int64_t ExpressionReader::primary() {
    if (atEnd()) fail("expression expected");
    const Token& t = cur();
    if (t.kind == TokKind::Number) {
        ++i_;
        return t.value;
    }
    if (t.isPunct("(")) {
        ++i_;
        // Restarts at the lowest precedence, whatever limit applies outside the parentheses.
        int64_t v = full();
        if (atEnd() || !cur().isPunct(")")) fail("')' expected");
        ++i_;
        return v;
    }
    if (t.kind == TokKind::Ident) {
        // In this mode a name counts as 0, as C does for undefined names in #if.
        if (unknownIsZero_) {
            ++i_;
            return 0;
        }
        fail("unknown name " + t.text);
    }
    if (t.kind == TokKind::String) fail("a number is expected here, not a string");
    fail("unexpected '" + t.text + "' in an expression");
}

}  // namespace rc
