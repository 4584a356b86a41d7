// One found file in the Results container: the platform record with the
// seven column slots the container lays out after it. Column values are
// read and written through the column descriptions the search fetched
// into AppSettings.ResultColumns.
#ifndef QUILLON_APP_RESULT_RECORD_H
#define QUILLON_APP_RESULT_RECORD_H

#include <stdint.h>

#include "app/DirectoryWalk.h"
#include "gui/core/GuiWindow.h"
#include "gui/text/GuiString.h"
#include "os2.h"

using ResultRecord = RECORDCORE;

enum ResultColumn : int {
    ResultColName = 0,
    ResultColDate = 1,
    ResultColTime = 2,
    ResultColAttributes = 3,
    ResultColEaSize = 4,
    ResultColSize = 5,
    ResultColFullPath = 6,
};

constexpr ULONG StrResultsTitleSuffix = 1029;  // "files matching search pattern"
constexpr ULONG StrResultsInitialTitle = 1034;

// The Results container as a control object; unbound before the page exists.
GuiWindow appResultsContainer();
// The fetched description of one column (null before the first search).
PFIELDINFO appResultColumn(ResultColumn column);

GuiString appResultName(PRECORDCORE record);
GuiString appResultFullPath(PRECORDCORE record);
bool appSetResultName(PRECORDCORE record, const GuiString& name);
bool appSetResultFullPath(PRECORDCORE record, const GuiString& path);

// The Size column's text. The platform reports sizes of 4 GiB and more
// as 0xFFFFFFFF; that value is shown as a lower bound, never as a size.
GuiString appSizeText(int64_t size);
// The same text into out (room for 24 bytes); answers its length.
int appSizeDigits(char* out, int64_t size);

// Makes and inserts the record of one found file in the given container,
// bound once by the caller for a whole search.
bool appAddResultRecordTo(const GuiWindow& cnr, const WalkFound& found);

#endif
