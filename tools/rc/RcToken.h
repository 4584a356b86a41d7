// Tokens of resource scripts and of the headers they include, with the
// place each came from so that every error names a file and a line.
#ifndef QUILLON_RC_TOKEN_H
#define QUILLON_RC_TOKEN_H

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

struct SourcePos {
    std::string file;
    int line = 0;
};

// A script error; what() is "file:line: error: message".
class RcError : public std::runtime_error {
public:
    RcError(const SourcePos& pos, const std::string& message);
    SourcePos pos;
    std::string message;
};

enum class TokKind { Ident, Number, String, Punct };

struct Token {
    TokKind kind = TokKind::Punct;
    std::string text;     // identifier, punctuator, or the decoded bytes of a string
    int64_t value = 0;    // numbers and character literals
    bool isLong = false;  // the number carried an L suffix
    SourcePos pos;
    // The raw line and this token's column, so that a bare file name
    // (quillon.ico) can be taken as written.
    std::shared_ptr<const std::string> lineText;
    size_t column = 0;

    bool is(TokKind k, const char* t) const { return kind == k && text == t; }
    bool isPunct(const char* p) const { return is(TokKind::Punct, p); }
};

// Splits one line (comments already removed) into tokens.
std::vector<Token> tokenizeLine(const std::shared_ptr<const std::string>& line, const SourcePos& pos);

}  // namespace rc

#endif
