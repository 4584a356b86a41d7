// Integer expressions: the constants of the included headers (casts,
// shifts, | + - and the rest of C's integer operators) and #if lines.
#ifndef QUILLON_RC_EXPRESSION_H
#define QUILLON_RC_EXPRESSION_H

#include <cstdint>
#include <functional>
#include <vector>

#include "RcToken.h"

namespace rc {

class ExpressionReader {
public:
    // In #if lines a name left after macro expansion counts as 0; in
    // resource statements it is an error.
    ExpressionReader(const std::vector<Token>& tokens, size_t& index, bool unknownIsZero);

    // A full expression, stopping before the first token that cannot
    // continue it (a comma, a keyword...).
    int64_t full();
    // An expression without the | operator, for style lists where |
    // joins terms that may carry NOT.
    int64_t withoutOr();
    bool atEnd() const { return i_ >= toks_.size(); }

private:
    int64_t binary(int minPrec, bool allowOr);
    int64_t unary();
    int64_t primary();
    const Token& cur() const;
    bool startsOperand(size_t at) const;
    [[noreturn]] void fail(const std::string& what) const;

    const std::vector<Token>& toks_;
    size_t& i_;
    bool unknownIsZero_;
    int depth_ = 0;
};

}  // namespace rc

#endif
