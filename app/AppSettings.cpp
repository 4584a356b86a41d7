/*
 * Holds the program's single settings record and gives it values in two stages. appSettingsAtStart
 * blanks the criteria and window objects and sets the defaults for the editor, drives, layout and
 * priority. appSettingsReset then puts a usable search into the criteria and allocates the drag
 * blocks, but leaves the editor, drive, layout and priority fields as they are. Both go through
 * appFreeDragNames, which owns the release of those blocks.
 */
#include "app/AppSettings.h"

#include <stdlib.h>

AppSettingsRecord AppSettings;

namespace {

constexpr AppOperator NoOperator = ' ';
constexpr LONG DefaultSizeBytes = 4096;
constexpr LONG DefaultLayoutSpacing = 10;

// Differs from the reset values: the operators are blank instead of '=' and the pattern is empty
// instead of "*.*".
void clearCriteria(SearchCriteria& c) {
    c.NameCheck = 0;
    c.Pattern = GuiString::empty();
    c.DateCheck = 0;
    c.DateYear = c.DateMonth = c.DateDay = 0;
    c.DateOp = NoOperator;
    c.TimeCheck = 0;
    c.TimeHour = c.TimeMinute = 0;
    c.TimeOp = NoOperator;
    c.AttrCheck = 0;
    c.AttrReadOnly = c.AttrSystem = c.AttrHidden = c.AttrArchive = c.AttrEA = 0;
    c.SizeCheck = 0;
    c.SizeBytes = 0;
    c.SizeOp = NoOperator;
    c.ContentCheck = 0;
    c.ContentText = GuiString::empty();
    c.ContentMatchCase = 0;
}

}  // namespace

void appSettingsAtStart() {
    AppSettingsRecord& s = AppSettings;
    s.MainFrame = GuiWindow();
    s.SearchPage = GuiWindow();
    s.AboutBox = GuiWindow();
    s.ResultsPage = GuiWindow();
    s.PreferencesPage = GuiWindow();
    for (ULONG& id : s.PageIds) id = 0;
    clearCriteria(s.Criteria);
    s.IncludeSubdirs = 0;
    s.CurrentPath = GuiString::empty();
    // Clears the pointers only; whatever they referred to is not freed here.
    for (void*& column : s.ResultColumns) column = nullptr;
    s.StartStamp = 0;
    s.Editor = "E.EXE";
    s.EditorPrefix = GuiString::empty();
    s.EditorSuffix = GuiString::empty();
    s.PatternSeparator = "|";
    s.SkipFolders = GuiString::empty();
    s.LayoutSpacing = DefaultLayoutSpacing;
    s.StopRequested = 0;
    s.FoundCount = 0;
    s.SelectAllNext = 0;
    s.EditInProgress = 0;
    s.EditorMultiFile = s.EditorPrefixPerFile = s.EditorSuffixPerFile = 0;
    s.DragRecord = nullptr;
    s.DontAskMe = 0;
    s.AllDrvsOnInit = 1;
    s.SkipCDDrvs = 0;
    s.SkipNetDrvs = 1;
    s.DateStyle = 0;
    s.ThreadPriority = 1;
    // Not derived from ThreadPriority: appPriorityClassFor(1) would give PRTYC_REGULAR, while this
    // value asks for no change of class.
    s.PriorityClass = PRTYC_NOCHANGE;
    s.AllocatedCount = 0;
    // Works on the first call because AppSettings has static storage, so its pointers begin as
    // null. A record on the stack would pass garbage to free.
    appFreeDragNames();
}

// Nulling each pointer makes a second call harmless, since free ignores null.
void appFreeDragNames() {
    for (void*& block : AppSettings.DragNames) {
        free(block);
        block = nullptr;
    }
}

void appSettingsReset() {
    AppSettingsRecord& s = AppSettings;
    SearchCriteria& c = s.Criteria;
    // The name criterion is the only one switched on; the others get ready values while their
    // checks stay 0.
    c.NameCheck = 1;
    c.Pattern = "*.*";
    // One clock reading feeds all the date and time fields, so they cannot mix 23:59 with the
    // following day.
    s.StartStamp = GuiNow();
    c.DateCheck = 0;
    c.DateDay = GuiDay(s.StartStamp);
    c.DateMonth = GuiMonth(s.StartStamp);
    c.DateYear = GuiYear(s.StartStamp);
    c.DateOp = '=';
    c.TimeCheck = 0;
    c.TimeHour = GuiHour(s.StartStamp);
    c.TimeMinute = GuiMinute(s.StartStamp);
    c.TimeOp = '=';
    c.AttrCheck = 0;
    c.AttrReadOnly = 1;
    c.AttrSystem = 0;
    c.AttrHidden = 0;
    c.AttrArchive = 2;
    c.AttrEA = 2;
    c.SizeCheck = 0;
    c.SizeBytes = DefaultSizeBytes;
    c.SizeOp = '=';
    c.ContentCheck = 0;
    c.ContentText = GuiString::empty();
    c.ContentMatchCase = 0;
    s.IncludeSubdirs = 1;
    s.CurrentPath = "C:\\";
    s.SelectAllNext = 1;
    s.EditInProgress = 0;
    // A load that runs again replaces the blocks rather than leaking them.
    appFreeDragNames();
    s.DragNames[0] = calloc(1, DragNameBlockSize);
    s.DragNames[1] = calloc(1, DragNameBlockSize);
}

// Anything but 0 and 2 counts as regular, so an unexpected stored value such as 7 cannot select an
// extreme class.
ULONG appPriorityClassFor(SHORT threadPriority) {
    switch (threadPriority) {
        case 0: return PRTYC_IDLETIME;
        case 2: return PRTYC_TIMECRITICAL;
        default: return PRTYC_REGULAR;
    }
}
