/*
 * Joins the stored prefix, the selected paths and the stored suffix with blanks into the texts an
 * editor start receives. Only the paths are quoted; prefix and suffix go in as they stand, so each
 * may hold several arguments.
 */
#include "app/EditorCommandLine.h"

#include <string>

#include "app/AppSettings.h"

namespace {

bool needsQuotes(const char* text) {
    for (const char* p = text; *p; ++p)
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '"') return true;
    return false;
}

std::string textOf(const GuiString& s) { return s.text() ? std::string(s.text()) : std::string(); }

}  // namespace

EditorCommandShape appEditorShapeFromSettings() {
    EditorCommandShape shape;
    shape.prefix = AppSettings.EditorPrefix;
    shape.suffix = AppSettings.EditorSuffix;
    shape.multiFile = AppSettings.EditorMultiFile != 0;
    shape.prefixPerFile = AppSettings.EditorPrefixPerFile != 0;
    shape.suffixPerFile = AppSettings.EditorSuffixPerFile != 0;
    return shape;
}

GuiString appEditorQuotedPath(const GuiString& path) {
    if (!path.text() || !needsQuotes(path.text())) return path;
    // Backslashes count only before a quote: there 2n give n and keep the
    // quote's meaning, so they are doubled before an inner quote (which
    // itself is escaped) and before the closing one.
    std::string out = "\"";
    size_t slashes = 0;
    for (const char* p = path.text(); *p; ++p) {
        if (*p == '\\') {
            ++slashes;
            continue;
        }
        if (*p == '"') {
            // One backslash before an inner quote becomes three: two for itself and one to escape
            // the quote.
            out.append(slashes * 2 + 1, '\\');
            out.push_back('"');
        } else {
            out.append(slashes, '\\');
            out.push_back(*p);
        }
        slashes = 0;
    }
    out.append(slashes * 2, '\\');
    out.push_back('"');
    return GuiString(out.c_str());
}

std::vector<GuiString> appEditorArgumentTexts(const EditorCommandShape& shape, const std::vector<GuiString>& paths) {
    std::vector<GuiString> starts;
    if (paths.empty()) return starts;
    const std::string prefix = textOf(shape.prefix);
    const std::string suffix = textOf(shape.suffix);
    // Here the two per-file flags have no effect, as every start gets both prefix and suffix.
    if (!shape.multiFile) {
        for (const GuiString& path : paths) {
            std::string args = prefix + " " + textOf(appEditorQuotedPath(path)) + " " + suffix;
            starts.emplace_back(args.c_str());
        }
        return starts;
    }
    std::string args;
    // With prefix /r per file, suffix /q once and the paths A and B, the result is "/r A /r B /q".
    if (!shape.prefixPerFile) args = prefix + " ";
    for (const GuiString& path : paths) {
        if (shape.prefixPerFile) args += prefix + " ";
        args += textOf(appEditorQuotedPath(path)) + " ";
        if (shape.suffixPerFile) args += suffix + " ";
    }
    if (!shape.suffixPerFile) args += suffix;
    starts.emplace_back(args.c_str());
    return starts;
}
