// Save List...: the Results list as it is shown, row by row, written to a
// file the user names: CSV, or one path a line for a name ending in .txt.
#ifndef QUILLON_APP_RESULTS_EXPORT_H
#define QUILLON_APP_RESULTS_EXPORT_H

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppSettings.h"
#include "gui/core/GuiWindow.h"
#include "gui/text/GuiString.h"
#include "os2.h"

// The seven columns, then the host path beside the drive-form one.
constexpr int ResultsListColumns = ResultColumnCount + 1;
constexpr int ResultsListHostPath = ResultColumnCount;
using ResultsListRow = std::array<std::string, ResultsListColumns>;

enum class ResultsListFormat { Csv, PathList };

ResultsListFormat appResultsListFormatFor(const GuiString& fileName);

// One CSV field: quoted when it holds a comma, a quote or a line break,
// its quotes doubled.
std::string appCsvField(std::string_view text);
// A header line of titles, then a line a row; lines end in CR LF.
std::string appResultsCsv(const ResultsListRow& titles, const std::vector<ResultsListRow>& rows);
// The host path of every row, one a line (the drive form where the host
// has none).
std::string appResultsPathList(const std::vector<ResultsListRow>& rows);

// The rows of a container laid out as the Results container, in the
// order shown: sizes as plain numbers (empty for "N/A"), date and time
// in ISO 8601.
std::vector<ResultsListRow> appResultsListRows(const GuiWindow& cnr, PFIELDINFO const* columns);

// Writes beside the target and renames over it, so a failed write leaves
// the old file (or none) and never a part of the new one.
APIRET appWriteWholeFile(const GuiString& path, const std::string& bytes);
// The text an error box shows for a failed write.
GuiString appWriteErrorText(APIRET rc);

// The menu item: asks for a file, asks before replacing one, writes.
void appSaveResultsList();

#endif
