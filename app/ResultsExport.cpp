/*
 * Saves the Results list to a file the user names, as CSV or as one path a line.
 * appSaveResultsList drives the work: it asks for the file, reads the container into rows of
 * strings, turns the rows into one block of bytes and hands that block to appWriteWholeFile, whose
 * system error code decides whether an error box appears. The formatters work on rows alone and
 * never touch the container. Rows are read through the column descriptions in
 * AppSettings.ResultColumns, so fetchColumns has to succeed before the dialog opens.
 */
#include "app/ResultsExport.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "app/FileActions.h"
#include "app/ResultRecord.h"
#include "app/ResultsPage.h"
#include "gui/controls/GuiContainer.h"
#include "gui/core/GuiErrors.h"
#include "services/dialogs/GuiFileDialog.h"
#include "services/services.h"

namespace {

constexpr ULONG StrCaption = 1000;
constexpr ULONG StrHostPathTitle = 1170;
constexpr ULONG StrSaveListTitle = 1171;
constexpr ULONG StrSaveListName = 1172;
constexpr ULONG StrReplaceQuestion = 1173;
constexpr ULONG StrSaveFailed = 1174;
constexpr ULONG StrErrorCode = 1178;
constexpr ULONG ColumnTitles[ResultColumnCount] = {1035, 1036, 1037, 1038, 1087, 1039, 1040};

// Pairs a system error code with the string that explains it; several codes may share one string.
struct WriteErrorText {
    APIRET rc;
    ULONG string;
};
constexpr WriteErrorText WriteErrorTexts[] = {
    {ERROR_DISK_FULL, 1175}, {ERROR_HANDLE_DISK_FULL, 1175}, {ERROR_ACCESS_DENIED, 1176},
    {ERROR_PATH_NOT_FOUND, 1177}, {ERROR_FILE_NOT_FOUND, 1177}, {ERROR_WRITE_PROTECT, 1176},
};

// MB_DEFBUTTON2 makes No the default button, so pressing Enter alone keeps the existing file.
constexpr GuiMessageDef ReplaceQuestion{16, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_MOVEABLE};
constexpr GuiMessageDef SaveErrorBox{13, MB_OK | MB_ICONHAND | MB_MOVEABLE};

// Both suffixes go after the whole name: "list.csv" is written as "list.csv.~part". The working
// files thus stay in the target's own directory, where a move is a plain rename.
constexpr const char* PartSuffix = ".~part";
constexpr const char* OldSuffix = ".~old";

// Only text is folded to lower case, so tail must already be lower case. For "LIST.TXT" and ".txt"
// the comparison starts at index 8 - 4 = 4. The folding covers A to Z and nothing else.
bool endsWithNoCase(const char* text, const char* tail) {
    size_t n = strlen(text), m = strlen(tail);
    if (n < m) return false;
    for (size_t i = 0; i < m; ++i) {
        char a = text[n - m + i], b = tail[i];
        if (a >= 'A' && a <= 'Z') a = (char)(a + 32);
        if (a != b) return false;
    }
    return true;
}

// A std::string must not be built from a null pointer, so null becomes the empty string here.
std::string text(const char* s) { return s ? s : ""; }

// A cell may hold a ULONG or text. The number is tried first; text is passed on only when it
// begins with a digit, so "N/A" becomes an empty cell.
std::string numberCell(PRECORDCORE r, PFIELDINFO column) {
    ULONG value;
    if (GuiContainer::PeekULong(r, column, value)) return std::to_string(value);
    std::string shown = text(GuiContainer::PeekString(r, column));
    return !shown.empty() && shown[0] >= '0' && shown[0] <= '9' ? shown : std::string();
}

// The zero padding gives a fixed width, 7 March 2024 becoming "2024-03-07", so the dates also sort
// correctly as text. A cell whose date can't be read stays empty.
std::string dateCell(PRECORDCORE r, PFIELDINFO column) {
    CDATE d{};
    if (!GuiContainer::PeekDate(r, column, d)) return {};
    char out[16];
    snprintf(out, sizeof out, "%04u-%02u-%02u", (unsigned)d.year, (unsigned)d.month, (unsigned)d.day);
    return out;
}

std::string timeCell(PRECORDCORE r, PFIELDINFO column) {
    CTIME t{};
    if (!GuiContainer::PeekTime(r, column, t)) return {};
    char out[16];
    snprintf(out, sizeof out, "%02u:%02u:%02u", (unsigned)t.hours, (unsigned)t.minutes, (unsigned)t.seconds);
    return out;
}

// Creates or overwrites the file and writes all the bytes, answering the first error met. On
// failure a partial file can remain; the caller deletes it. Empty input leaves an empty file.
APIRET writeNew(const GuiString& path, const std::string& bytes) {
    HFILE file;
    ULONG action;
    APIRET rc = DosOpen(path.text(), &file, &action, 0, FILE_NORMAL,
                        OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE | OPEN_FLAGS_NOINHERIT, nullptr);
    if (rc != NO_ERROR) return rc;
    size_t done = 0;
    while (rc == NO_ERROR && done < bytes.size()) {
        // At most 1 MiB (1u << 20) goes out per call, so 2.5 MiB takes three full writes. A short
        // write is no error: the next round goes on from done.
        ULONG chunk = (ULONG)std::min<size_t>(bytes.size() - done, 1u << 20), wrote = 0;
        rc = DosWrite(file, bytes.data() + done, chunk, &wrote);
        // A write that succeeds but takes no bytes would keep this loop running for ever, so it is
        // counted as a full disk.
        if (rc == NO_ERROR && wrote == 0) rc = ERROR_DISK_FULL;
        done += wrote;
    }
    // The file is closed even after a failed write, since an open handle would block the caller's
    // delete. An error from closing counts only when the writing itself went well.
    APIRET closed = DosClose(file);
    return rc != NO_ERROR ? rc : closed;
}

// Fills the seven column titles in ResultColumn order, then the host path's title in the last
// slot, matching the cell order of appResultsListRows.
ResultsListRow titles() {
    ResultsListRow out;
    for (int i = 0; i < ResultColumnCount; ++i) out[i] = text(loadString(ColumnTitles[i], 0).text());
    out[ResultsListHostPath] = text(loadString(StrHostPathTitle, 0).text());
    return out;
}

// The first slot alone decides whether to fetch, but all seven must be set for success. After
// false, out may be partly filled and must not be used.
bool fetchColumns(PFIELDINFO* out) {
    if (!AppSettings.ResultColumns[0]) appFetchResultColumns();
    for (int i = 0; i < ResultColumnCount; ++i)
        if (!(out[i] = static_cast<PFIELDINFO>(AppSettings.ResultColumns[i]))) return false;
    return true;
}

}  // namespace

ResultsListFormat appResultsListFormatFor(const GuiString& fileName) {
    return fileName.text() && endsWithNoCase(fileName.text(), ".txt") ? ResultsListFormat::PathList
                                                                       : ResultsListFormat::Csv;
}

// A field holding a comma, quote or line break is wrapped in quotes and its own quotes are
// doubled: a"b becomes "a""b". Any other field is returned unchanged.
std::string appCsvField(std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

std::string appResultsCsv(const ResultsListRow& header, const std::vector<ResultsListRow>& rows) {
    std::string out;
    auto line = [&out](const ResultsListRow& cells) {
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i) out += ',';
            out += appCsvField(cells[i]);
        }
        out += "\r\n";
    };
    line(header);
    for (const ResultsListRow& row : rows) line(row);
    return out;
}

std::string appResultsPathList(const std::vector<ResultsListRow>& rows) {
    std::string out;
    for (const ResultsListRow& row : rows) {
        const std::string& host = row[ResultsListHostPath];
        out += host.empty() ? row[ResultColFullPath] : host;
        out += '\n';
    }
    return out;
}

// An unbound container gives no rows, the same answer as an empty one. The columns array must hold
// all seven descriptions, indexed by ResultColumn.
std::vector<ResultsListRow> appResultsListRows(const GuiWindow& cnr, PFIELDINFO const* columns) {
    std::vector<ResultsListRow> rows;
    if (!cnr.isBound()) return rows;
    for (PRECORDCORE r = GuiContainer::QueryRecord(cnr, nullptr, CMA_FIRST); r;
         r = GuiContainer::QueryRecord(cnr, r, CMA_NEXT)) {
        ResultsListRow row;
        row[ResultColName] = text(GuiContainer::PeekString(r, columns[ResultColName]));
        row[ResultColDate] = dateCell(r, columns[ResultColDate]);
        row[ResultColTime] = timeCell(r, columns[ResultColTime]);
        row[ResultColAttributes] = text(GuiContainer::PeekString(r, columns[ResultColAttributes]));
        row[ResultColEaSize] = numberCell(r, columns[ResultColEaSize]);
        row[ResultColSize] = numberCell(r, columns[ResultColSize]);
        row[ResultColFullPath] = text(GuiContainer::PeekString(r, columns[ResultColFullPath]));
        // The host path isn't a container column; it is worked out from the full path just read,
        // so that cell has to be filled first.
        row[ResultsListHostPath] = text(GuiHostPathOf(GuiString(row[ResultColFullPath].c_str())).text());
        rows.push_back(std::move(row));
    }
    return rows;
}

// Writes the new text under a second name, moves any old file aside, then moves the new one into
// place. Until the first move the old file is untouched, so a full disk costs the user nothing.
APIRET appWriteWholeFile(const GuiString& path, const std::string& bytes) {
    if (path.length() == 0) return ERROR_FILE_NOT_FOUND;
    GuiFileAttr attributes = 0;
    // A directory of that name is refused before anything is written. When the attributes can't be
    // read, as for a file that doesn't exist yet, the write goes ahead.
    if (GuiQueryAttributes(path, attributes) == GFR_OK && (attributes & GFA_DIRECTORY)) return ERROR_ACCESS_DENIED;
    GuiString part = path + PartSuffix;
    APIRET rc = writeNew(part, bytes);
    if (rc != NO_ERROR) {
        DosDelete(part.text());
        return rc;
    }
    // The old file steps aside first: a move never lands on a file here.
    GuiString old = path + OldSuffix;
    bool replacing = GuiFileExists(path);
    if (replacing) {
        // A ".~old" file left from before would make the next move fail, so it goes first.
        DosDelete(old.text());
        if ((rc = DosMove(path.text(), old.text())) != NO_ERROR) {
            DosDelete(part.text());
            return rc;
        }
    }
    if ((rc = DosMove(part.text(), path.text())) != NO_ERROR) {
        // The new file did not get its place, so the old one is moved back to its name before the
        // error is reported.
        if (replacing) DosMove(old.text(), path.text());
        DosDelete(part.text());
        return rc;
    }
    if (replacing) DosDelete(old.text());
    return NO_ERROR;
}

// Codes outside the table are still reported, by their number after a general text.
GuiString appWriteErrorText(APIRET rc) {
    for (const WriteErrorText& e : WriteErrorTexts)
        if (e.rc == rc) return loadString(e.string, 0);
    return loadString(StrErrorCode, 0) + GuiString(std::to_string(rc).c_str());
}

void appSaveResultsList() {
    GuiWindow cnr = appResultsContainer();
    PFIELDINFO columns[ResultColumnCount];
    const GuiWindow& page = AppSettings.ResultsPage;
    if (!cnr.isBound() || !page.hwnd || !fetchColumns(columns)) return;
    LONG x = 0, y = 0;
    GuiString path;
    if (!GuiFileDialog(page, FDS_SAVEAS_DIALOG, FDS_CENTER, loadString(StrSaveListTitle, 0),
                       loadString(StrSaveListName, 0), x, y, path))
        return;
    GuiString caption = loadString(StrCaption, 0);
    if (GuiFileExists(path) &&
        messageBoxText(AppSettings.MainFrame, ReplaceQuestion, caption, loadString(StrReplaceQuestion, 0) + path) !=
            MBID_YES)
        return;
    // The wait pointer lives only in this block, so it is gone before an error box opens.
    APIRET rc;
    {
        AppWaitPointer wait;
        std::vector<ResultsListRow> rows = appResultsListRows(cnr, columns);
        std::string bytes = appResultsListFormatFor(path) == ResultsListFormat::PathList
                                ? appResultsPathList(rows)
                                : appResultsCsv(titles(), rows);
        rc = appWriteWholeFile(path, bytes);
    }
    if (rc != NO_ERROR)
        messageBoxText(AppSettings.MainFrame, SaveErrorBox, caption,
                       loadString(StrSaveFailed, 0) + path + "\n" + appWriteErrorText(rc));
}
