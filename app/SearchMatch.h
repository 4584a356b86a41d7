// The matching test of the search criteria, and the splitting of the
// pattern text into single patterns.
#ifndef QUILLON_SEARCH_MATCH_H
#define QUILLON_SEARCH_MATCH_H

#include <stdint.h>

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

#endif
