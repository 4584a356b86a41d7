/*
 * Turns a resource script and the files it includes into one list of macro-expanded tokens. A file
 * is cut into logical lines, and a line is a directive, an RCINCLUDE that recurses into another
 * file, or text whose expansion is appended to out_. The conditional stack belongs to one file,
 * while macros_, onceFiles_ and out_ are shared by the recursion, so a macro defined in an
 * included header holds for the lines after the include. Both run calls clear out_ but keep the
 * macros and once marks, so define() has to come before the run that needs the name.
 */
#include "RcPreprocessor.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "RcExpression.h"

namespace rc {

namespace {

// The script itself has depth 0, so a chain may reach depth 32 and a further include throws. This
// is what ends a file that includes itself without a guard.
constexpr int kMaxIncludeDepth = 32;

// Directories and devices do not count, so a directory that happens to have the wanted name is
// passed over and the search goes on.
bool fileExists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A bare name gives "." so that resolveInclude() can append a slash and a name. A file in the root
// gives an empty string, which the appended slash makes right again.
std::string dirOf(const std::string& p) {
    size_t s = p.rfind('/');
    return s == std::string::npos ? std::string(".") : p.substr(0, s);
}

bool isAbsolute(const std::string& p) { return !p.empty() && p[0] == '/'; }

std::string upper(std::string s) {
    // toupper() is undefined for most negative values, which a plain char can hold for bytes above
    // 127, hence the cast.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Decides whether a quoted include gives statements: "ids.H" counts as a header, "parts.dlg" or a
// name without a dot does not.
bool isHeaderName(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = upper(name.substr(dot));
    return ext == ".H" || ext == ".HPP" || ext == ".HH";
}

// Reads a file into logical lines: comments removed (they may span lines),
// backslash-newline joined. Each line keeps the number it started on.
std::vector<std::pair<int, std::string>> splitLines(const std::string& text) {
    std::vector<std::pair<int, std::string>> lines;
    std::string cur;
    int lineNo = 1, startLine = 1;
    bool inBlock = false, inString = false, inChar = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') continue;
        if (inBlock) {
            if (c == '\n') ++lineNo;
            else if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') inBlock = false, ++i, cur += ' ';
            continue;
        }
        // Tested before the literal state, so a continuation also works inside a string. lineNo
        // advances while startLine stays, which keeps the following lines numbered right.
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\n' || (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n'))) {
            i += text[i + 1] == '\r' ? 2 : 1;
            ++lineNo;
            continue;
        }
        if (c == '\n') {
            lines.emplace_back(startLine, cur);
            cur.clear();
            // A quote left open ends with its line and cannot hide comments further down.
            inString = inChar = false;
            startLine = ++lineNo;
            continue;
        }
        if (inString || inChar) {
            cur += c;
            if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') cur += text[++i];
            else if (inString && c == '"') inString = false;
            else if (inChar && c == '\'') inChar = false;
            continue;
        }
        // The skip stops in front of the newline, so the next round ends the logical line as
        // usual.
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            inBlock = true;
            ++i;
            continue;
        }
        if (c == '"') inString = true;
        // An apostrophe in a bare word (a file name) is not a character literal.
        if (c == '\'' && (cur.empty() || !std::isalnum(static_cast<unsigned char>(cur.back())))) inChar = true;
        cur += c;
    }
    // The last line may lack its newline.
    if (!cur.empty()) lines.emplace_back(startLine, cur);
    return lines;
}

}  // namespace

Preprocessor::Preprocessor(std::vector<std::string> includeDirs) : includeDirs_(std::move(includeDirs)) {
    define("RC_INVOKED", "1");
    define("QUILLON_RC", "1");
}

// The name is taken as it stands and the body becomes a macro without parameters. An earlier macro
// of the same name is replaced.
void Preprocessor::define(const std::string& name, const std::string& body) {
    Macro m;
    auto line = std::make_shared<const std::string>(body);
    m.body = tokenizeLine(line, SourcePos{"<command line>", 0});
    macros_[name] = std::move(m);
}

// Moving out_ to the caller leaves it in an unspecified state, which is why a run starts with
// clear().
std::vector<Token> Preprocessor::run(const std::string& scriptPath) {
    out_.clear();
    if (!fileExists(scriptPath)) throw RcError(SourcePos{scriptPath, 0}, "cannot open the script");
    processFile(scriptPath, false, 0);
    return std::move(out_);
}

// An empty result means not found, and the callers decide whether that is an error. An absolute
// name is tried as it is and nowhere else. A quoted name is first looked for beside the file that
// names it; after that both kinds go through includeDirs_ in order, and the first hit wins.
std::string Preprocessor::resolveInclude(const std::string& name, bool angle, const std::string& fromFile) const {
    if (isAbsolute(name)) return fileExists(name) ? name : std::string();
    if (!angle) {
        std::string p = dirOf(fromFile) + "/" + name;
        if (fileExists(p)) return p;
    }
    for (const std::string& d : includeDirs_) {
        std::string p = d + "/" + name;
        if (fileExists(p)) return p;
    }
    return {};
}

std::string Preprocessor::findDataFile(const std::string& name, const SourcePos& from) const {
    std::string p = resolveInclude(name, false, from.file);
    if (p.empty()) throw RcError(from, "cannot find file \"" + name + "\"");
    return p;
}

// The innermost entry is enough, because directive() makes an entry active just when its parent is
// active too.
bool Preprocessor::active(const std::vector<Conditional>& conds) const {
    return conds.empty() || conds.back().active;
}

std::vector<Token> Preprocessor::runText(const std::string& name, const std::string& text) {
    out_.clear();
    processText(name, text, false, 0);
    return std::move(out_);
}

void Preprocessor::processFile(const std::string& path, bool directivesOnly, int depth) {
    // The mark is the resolved path as text, so the same file reached by another spelling is read
    // again.
    if (onceFiles_.count(path)) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RcError(SourcePos{path, 0}, "cannot read the file");
    std::stringstream ss;
    ss << in.rdbuf();
    // A file included twice is listed once, in the order of first reading.
    if (std::find(filesRead_.begin(), filesRead_.end(), path) == filesRead_.end()) filesRead_.push_back(path);
    processText(path, ss.str(), directivesOnly, depth);
}

void Preprocessor::processText(const std::string& path, const std::string& source, bool directivesOnly, int depth) {
    // The stack is new for each file: an #endif here cannot close an #if of the including file,
    // and an #if left open is reported below.
    std::vector<Conditional> conds;
    for (auto& [lineNo, text] : splitLines(source)) {
        SourcePos pos{path, lineNo};
        size_t first = text.find_first_not_of(" \t\f\v");
        if (first == std::string::npos) continue;
        // Directives are looked at in skipped blocks too, since nested #if and #endif must be
        // tracked to find the end of the block.
        if (text[first] == '#') {
            // The '#' is cut off, so the columns of these tokens count from the character behind
            // it. The #include and #error branches rely on that when they index lineText.
            auto line = std::make_shared<const std::string>(text.substr(first + 1));
            std::vector<Token> toks;
            try {
                toks = tokenizeLine(line, pos);
            } catch (const RcError&) {
                // Lines in skipped blocks need not be valid tokens.
                if (!active(conds)) continue;
                throw;
            }
            directive(toks, pos, path, directivesOnly, depth, conds);
            continue;
        }
        // Leaving before the tokenizer means that skipped lines and the statements in headers need
        // not be valid tokens. An RCINCLUDE inside a header has no effect for the same reason.
        if (!active(conds) || directivesOnly) continue;
        auto line = std::make_shared<const std::string>(text);
        std::vector<Token> toks = tokenizeLine(line, pos);
        // Works on the tokens before expansion, so macros do not touch the file name. Without
        // quotes the name is the rest of the line, inner blanks included.
        if (!toks.empty() && toks[0].kind == TokKind::Ident && upper(toks[0].text) == "RCINCLUDE") {
            if (toks.size() < 2) throw RcError(pos, "RCINCLUDE needs a file name");
            std::string name = toks[1].kind == TokKind::String ? toks[1].text : [&] {
                std::string s = line->substr(toks[1].column);
                while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
                return s;
            }();
            std::string found = resolveInclude(name, false, path);
            if (found.empty()) throw RcError(pos, "cannot find included file \"" + name + "\"");
            if (depth + 1 > kMaxIncludeDepth) throw RcError(pos, "files are included too deeply");
            processFile(found, false, depth + 1);
            continue;
        }
        // Expansion goes line by line, so the arguments of a macro call have to end on the logical
        // line where they begin.
        std::set<std::string> hidden;
        expand(toks, out_, hidden, false);
    }
    if (!conds.empty()) throw RcError(SourcePos{path, 0}, "#if without #endif at the end of the file");
}

// The conditional directives stand first because they must be tracked in skipped blocks; those
// that change macros or read files follow behind the active() test.
void Preprocessor::directive(const std::vector<Token>& toks, const SourcePos& pos, const std::string& file,
                             bool directivesOnly, int depth, std::vector<Conditional>& conds) {
    if (toks.empty()) return;  // a lone '#'
    if (toks[0].kind != TokKind::Ident) {
        if (!active(conds)) return;
        throw RcError(pos, "bad preprocessor line");
    }
    const std::string& d = toks[0].text;
    auto needName = [&](const char* what) -> const std::string& {
        if (toks.size() < 2 || toks[1].kind != TokKind::Ident) throw RcError(pos, std::string(what) + " needs a name");
        return toks[1].text;
    };

    if (d == "ifdef" || d == "ifndef") {
        bool on = active(conds);
        bool cond = false;
        // The name is demanded just in active code. In a skipped block the entry is pushed solely
        // so that its #endif finds a partner.
        if (on) cond = (macros_.count(needName(d.c_str())) != 0) == (d == "ifdef");
        conds.push_back({on, on && cond, on && cond, false});
        return;
    }
    if (d == "if") {
        bool on = active(conds);
        // In a skipped block the expression is not evaluated, so an error in it goes unreported.
        bool cond = on && evaluateIf(toks, 1, file);
        conds.push_back({on, cond, cond, false});
        return;
    }
    if (d == "elif") {
        if (conds.empty()) throw RcError(pos, "#elif without #if");
        Conditional& c = conds.back();
        if (c.seenElse) throw RcError(pos, "#elif after #else");
        // taken tells that a branch of this group has been active. With #if 0, #elif 1, #elif 1
        // the second branch sets it, and the third is switched off without its expression being
        // read.
        if (c.taken || !c.parentActive) {
            c.active = false;
        } else {
            c.active = evaluateIf(toks, 1, file);
            c.taken = c.active;
        }
        return;
    }
    if (d == "else") {
        if (conds.empty()) throw RcError(pos, "#else without #if");
        Conditional& c = conds.back();
        if (c.seenElse) throw RcError(pos, "second #else");
        c.seenElse = true;
        c.active = c.parentActive && !c.taken;
        c.taken = true;
        return;
    }
    if (d == "endif") {
        if (conds.empty()) throw RcError(pos, "#endif without #if");
        conds.pop_back();
        return;
    }
    if (!active(conds)) return;

    if (d == "define") {
        const std::string& name = needName("#define");
        Macro m;
        // With the '#' cut off, "define F(x) x" has F at column 7 and '(' at 8, which is 7 + 1, so
        // x is a parameter. In "define F (x)" the '(' is at 9, and (x) is the body.
        size_t k = 2;
        // Parameters only when '(' follows the name without a blank.
        if (toks.size() > 2 && toks[2].isPunct("(") && toks[2].column == toks[1].column + name.size()) {
            m.functionLike = true;
            k = 3;
            while (k < toks.size() && !toks[k].isPunct(")")) {
                if (toks[k].kind == TokKind::Ident) m.params.push_back(toks[k].text);
                else if (!toks[k].isPunct(",")) throw RcError(pos, "bad parameter list of " + name);
                ++k;
            }
            if (k >= toks.size()) throw RcError(pos, "parameter list of " + name + " not closed");
            ++k;
        }
        m.body.assign(toks.begin() + static_cast<long>(k), toks.end());
        // The body is stored unexpanded, so a macro named in it may be defined or changed later,
        // up to the point of use.
        macros_[name] = std::move(m);
        return;
    }
    if (d == "undef") {
        macros_.erase(needName("#undef"));
        return;
    }
    if (d == "include") {
        if (toks.size() < 2) throw RcError(pos, "#include needs a file name");
        std::string name;
        bool angle = false;
        if (toks[1].kind == TokKind::String) {
            name = toks[1].text;
        } else if (toks[1].isPunct("<")) {
            // The name is cut from the raw line. In "include <a.h>" the '<' is at 8 and the '>' at
            // 12, which gives 12 - 8 - 1 = 3 characters from column 9.
            const std::string& raw = *toks[1].lineText;
            size_t close = raw.find('>', toks[1].column);
            if (close == std::string::npos) throw RcError(pos, "#include <... not closed");
            name = raw.substr(toks[1].column + 1, close - toks[1].column - 1);
            angle = true;
        } else {
            throw RcError(pos, "#include needs \"file\" or <file>");
        }
        std::string found = resolveInclude(name, angle, file);
        if (found.empty()) {
            // System headers that our own headers include (<stdint.h>) hold
            // nothing a script needs.
            if (angle && depth > 0) return;
            throw RcError(pos, "cannot find included file \"" + name + "\"");
        }
        if (depth + 1 > kMaxIncludeDepth) throw RcError(pos, "files are included too deeply");
        // The restriction is passed down: what a header includes is read for directives alone,
        // even a quoted script.
        processFile(found, directivesOnly || angle || isHeaderName(name), depth + 1);
        return;
    }
    if (d == "pragma") {
        // Takes effect at the next include of this path; the current reading goes on to its end.
        if (toks.size() > 1 && toks[1].text == "once") onceFiles_.insert(file);
        return;
    }
    if (d == "error") {
        std::string msg = toks.size() > 1 ? toks[1].lineText->substr(toks[1].column) : std::string();
        throw RcError(pos, "#error " + msg);
    }
    if (d == "warning" || d == "line" || d == "ident") return;
    throw RcError(pos, "unknown preprocessor directive #" + d);
}

// Works in three passes: macros are expanded with defined and __has_include left alone, these two
// are replaced by 0 or 1, and the result goes to ExpressionReader.
bool Preprocessor::evaluateIf(const std::vector<Token>& toks, size_t start, const std::string& file) const {
    std::vector<Token> rest(toks.begin() + static_cast<long>(start), toks.end());
    if (rest.empty()) throw RcError(toks[0].pos, "#if needs an expression");
    std::vector<Token> expanded;
    std::set<std::string> hidden;
    expand(rest, expanded, hidden, true);
    // Replace defined(X) and __has_include(...) by their values.
    std::vector<Token> ready;
    for (size_t i = 0; i < expanded.size(); ++i) {
        const Token& t = expanded[i];
        if (t.kind == TokKind::Ident && (t.text == "defined" || t.text == "__has_include")) {
            bool paren = i + 1 < expanded.size() && expanded[i + 1].isPunct("(");
            // j is the operand: for defined(X) at i it is i + 2, for defined X it is i + 1.
            size_t j = i + (paren ? 2 : 1);
            Token v = t;
            v.kind = TokKind::Number;
            if (t.text == "defined") {
                if (j >= expanded.size() || expanded[j].kind != TokKind::Ident) throw RcError(t.pos, "defined needs a name");
                v.value = macros_.count(expanded[j].text) ? 1 : 0;
            } else {
                if (j >= expanded.size()) throw RcError(t.pos, "__has_include needs a file name");
                std::string name;
                bool angle = false;
                if (expanded[j].kind == TokKind::String) {
                    name = expanded[j].text;
                } else if (expanded[j].isPunct("<")) {
                    size_t k = j + 1;
                    while (k < expanded.size() && !expanded[k].isPunct(">")) name += expanded[k++].text;
                    j = k;
                    angle = true;
                } else {
                    throw RcError(t.pos, "__has_include needs a file name");
                }
                v.value = resolveInclude(name, angle, file).empty() ? 0 : 1;
            }
            if (paren) {
                if (j + 1 >= expanded.size() || !expanded[j + 1].isPunct(")")) throw RcError(t.pos, "')' expected");
                ++j;
            }
            ready.push_back(v);
            // j is the last token used up, and the loop's ++i continues behind it.
            i = j;
            continue;
        }
        ready.push_back(t);
    }
    size_t i = 0;
    ExpressionReader r(ready, i, true);
    int64_t v = r.full();
    // The reader advances i through its reference. For #if 1 2 it stops at the 2, which is
    // reported here instead of being ignored.
    if (i != ready.size()) throw RcError(ready[i].pos, "unexpected '" + ready[i].text + "' in #if");
    return v != 0;
}

// hidden holds the macros being replaced at the moment. A name found in it goes out as a plain
// token, so #define A A, or two macros that name each other, come to an end. Results are appended
// to out, which must not be the same vector as in.
void Preprocessor::expand(const std::vector<Token>& in, std::vector<Token>& out, std::set<std::string>& hidden,
                          bool forIf) const {
    for (size_t i = 0; i < in.size(); ++i) {
        const Token& t = in[i];
        if (t.kind != TokKind::Ident) {
            out.push_back(t);
            continue;
        }
        if (forIf && (t.text == "defined" || t.text == "__has_include")) {
            // Their operands are not expanded.
            out.push_back(t);
            size_t j = i + 1;
            if (j < in.size() && in[j].isPunct("(")) {
                int level = 0;
                for (; j < in.size(); ++j) {
                    out.push_back(in[j]);
                    if (in[j].isPunct("(")) ++level;
                    if (in[j].isPunct(")") && --level == 0) break;
                }
            } else if (j < in.size()) {
                out.push_back(in[j]);
            }
            i = j;
            continue;
        }
        auto it = macros_.find(t.text);
        if (it == macros_.end() || hidden.count(t.text)) {
            out.push_back(t);
            continue;
        }
        const Macro& m = it->second;
        std::vector<Token> body;
        if (m.functionLike) {
            // Without a '(' right behind it in this token list the name of a function-like macro
            // is an ordinary name.
            if (i + 1 >= in.size() || !in[i + 1].isPunct("(")) {
                out.push_back(t);
                continue;
            }
            // Starts with one empty argument. F(a, (b, c)) gives two, because the second comma
            // stands at level 1 and stays part of its argument.
            std::vector<std::vector<Token>> args(1);
            int level = 0;
            size_t j = i + 2;
            for (; j < in.size(); ++j) {
                const Token& a = in[j];
                if (a.isPunct("(")) ++level;
                if (a.isPunct(")")) {
                    if (level == 0) break;
                    --level;
                }
                if (a.isPunct(",") && level == 0) {
                    args.emplace_back();
                    continue;
                }
                args.back().push_back(a);
            }
            if (j >= in.size()) throw RcError(t.pos, "arguments of " + t.text + " not closed on the line");
            // F() reads as one empty argument. That suits a macro with one parameter, but for a
            // macro without parameters it must become none before the counts are compared.
            if (m.params.empty() && args.size() == 1 && args[0].empty()) args.clear();
            if (args.size() != m.params.size())
                throw RcError(t.pos, t.text + " takes " + std::to_string(m.params.size()) + " arguments");
            // Arguments are expanded before the macro's own name is hidden, so in F(F(1)) the
            // inner call is expanded too.
            for (auto& a : args) {
                std::vector<Token> e;
                expand(a, e, hidden, forIf);
                a = std::move(e);
            }
            for (const Token& b : m.body) {
                auto p = std::find(m.params.begin(), m.params.end(), b.text);
                if (b.kind == TokKind::Ident && p != m.params.end()) {
                    const auto& a = args[static_cast<size_t>(p - m.params.begin())];
                    body.insert(body.end(), a.begin(), a.end());
                } else {
                    body.push_back(b);
                }
            }
            i = j;
        } else {
            body = m.body;
        }
        // Tokens from a macro report the place where it was used.
        for (Token& b : body) b.pos = t.pos;
        // The result is scanned again with the name hidden. The erase afterwards lets the next use
        // on the same line expand again.
        hidden.insert(t.text);
        expand(body, out, hidden, forIf);
        hidden.erase(t.text);
    }
}

}  // namespace rc
