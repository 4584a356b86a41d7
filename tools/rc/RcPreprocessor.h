// The script's preprocessor: #include (headers give only their
// definitions; scripts named by RCINCLUDE or a quoted non-header include
// give their statements too), #define with and without parameters,
// #undef, #if/#ifdef/#ifndef/#elif/#else/#endif, comments. The result is
// one token stream with every macro expanded.
#ifndef QUILLON_RC_PREPROCESSOR_H
#define QUILLON_RC_PREPROCESSOR_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "RcToken.h"

namespace rc {

class Preprocessor {
public:
    explicit Preprocessor(std::vector<std::string> includeDirs);

    void define(const std::string& name, const std::string& body);
    // Tokens of the script and everything it includes.
    std::vector<Token> run(const std::string& scriptPath);
    // The same for a script held in memory; its includes are looked up
    // along the include directories.
    std::vector<Token> runText(const std::string& name, const std::string& text);
    // Every file read, for the build's dependency file.
    const std::vector<std::string>& filesRead() const { return filesRead_; }
    // Finds a file named by a statement (POINTER 1 "x.ptr"): relative to
    // the script that names it, then along the include directories.
    std::string findDataFile(const std::string& name, const SourcePos& from) const;

private:
    struct Macro {
        bool functionLike = false;
        std::vector<std::string> params;
        std::vector<Token> body;
    };
    struct Conditional {
        bool parentActive;
        bool active;
        bool taken;
        bool seenElse;
    };

    void processFile(const std::string& path, bool directivesOnly, int depth);
    void processText(const std::string& path, const std::string& text, bool directivesOnly, int depth);
    void directive(const std::vector<Token>& toks, const SourcePos& pos, const std::string& file,
                   bool directivesOnly, int depth, std::vector<Conditional>& conds);
    bool active(const std::vector<Conditional>& conds) const;
    std::string resolveInclude(const std::string& name, bool angle, const std::string& fromFile) const;
    void expand(const std::vector<Token>& in, std::vector<Token>& out, std::set<std::string>& hidden,
                bool forIf) const;
    bool evaluateIf(const std::vector<Token>& toks, size_t start, const std::string& file) const;

    std::vector<std::string> includeDirs_;
    std::map<std::string, Macro> macros_;
    std::set<std::string> onceFiles_;
    std::vector<std::string> filesRead_;
    std::vector<Token> out_;
};

}  // namespace rc

#endif
