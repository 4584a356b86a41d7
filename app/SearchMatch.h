// The matching test of the search criteria, and the splitting of the
// pattern text into single patterns.
#ifndef QUILLON_SEARCH_MATCH_H
#define QUILLON_SEARCH_MATCH_H

#include <stdint.h>

#include <string>
#include <vector>

#include "app/AppSettings.h"

struct FileFacts {
    SHORT year, month, day;  // last write
    SHORT hour, minute;
    // Sizes of 2 GB and more are real on this host: the test compares the
    // true size, so such a file never matches by a wrapped-around value.
    int64_t size;
    SHORT readOnly, system, hidden, archive, hasEas;  // 0 or 1
};

bool appMatchFile(const SearchCriteria& criteria, const FileFacts& file);

std::vector<GuiString> appSplitPatterns(const GuiString& pattern, const GuiString& separator);

// A name fits a wildcard pattern as the directory search fits it: without
// regard to case, "*" any run, "?" one character or none before a dot or
// the end, and a "." also fitting the end of a name ("*.*" fits all).
bool appNameFits(const char* pattern, const char* name);

// The folder name patterns of a "|"-separated list, blanks trimmed, empty
// pieces left out.
std::vector<GuiString> appFolderPatterns(const GuiString& list, const GuiString& separator);

// The text a file's contents must hold, prepared once per search. Without
// match case both sides are folded alike: ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic capitals become small letters, each
// keeping its UTF-8 length, so folded data lines up with what was read.
class ContentPattern {
public:
    ContentPattern(const GuiString& text, bool matchCase);

    bool empty() const { return needle_.empty(); }
    bool matchCase() const { return matchCase_; }
    size_t length() const { return needle_.size(); }
    const std::string& needle() const { return needle_; }

    // Folds count bytes in place; a two-byte sequence cut at the end is
    // left for the caller to fold with the bytes that follow it.
    // Answers how many bytes were folded (count, or count - 1).
    size_t fold(char* data, size_t count) const;
    // True when data (already folded unless match case) holds the text.
    bool foundIn(const char* data, size_t count) const;

private:
    std::string needle_;
    bool matchCase_;
    size_t rareAt_ = 0;  // the needle byte looked for first
};

// The small letter of one code point below U+0800 with a small letter of
// the same UTF-8 length; any other code point as it is.
uint32_t appFoldCodePoint(uint32_t codePoint);

#endif
