// The program's one record of settings and state, shared by every page
// and by the search thread.
#ifndef QUILLON_APP_SETTINGS_H
#define QUILLON_APP_SETTINGS_H

#include <atomic>

#include "gui/core/GuiThread.h"
#include "gui/core/GuiWindow.h"
#include "gui/text/GuiString.h"
#include "services/datetime/GuiDateTime.h"

using AppFlag = SHORT;
using AppTriState = SHORT;
using AppOperator = char;

constexpr int ResultColumnCount = 7;
constexpr size_t DragNameBlockSize = 16;

struct SearchCriteria {
    AppFlag NameCheck;
    GuiString Pattern;
    AppFlag DateCheck;
    SHORT DateYear;
    SHORT DateMonth;
    SHORT DateDay;
    AppOperator DateOp;
    AppFlag TimeCheck;
    SHORT TimeHour;
    SHORT TimeMinute;
    AppOperator TimeOp;
    AppFlag AttrCheck;
    AppTriState AttrReadOnly;
    AppTriState AttrSystem;
    AppTriState AttrHidden;
    AppTriState AttrArchive;
    AppTriState AttrEA;
    AppFlag SizeCheck;
    LONG SizeBytes;
    AppOperator SizeOp;
    // The text files must contain; its history lives only in the combo box.
    AppFlag ContentCheck;
    GuiString ContentText;
    AppFlag ContentMatchCase;
};

struct AppSettingsRecord {
    GuiWindow MainFrame;
    GuiWindow SearchPage;
    GuiWindow AboutBox;
    GuiWindow ResultsPage;
    GuiWindow PreferencesPage;
    ULONG PageIds[3];

    SearchCriteria Criteria;

    AppFlag IncludeSubdirs;
    GuiString CurrentPath;
    GuiThread SearchThread;
    GuiThread SelectAllThread;
    GuiThread SelectNoneThread;
    void* ResultColumns[ResultColumnCount];
    GuiDateTime StartStamp;

    GuiString Editor;
    GuiString EditorPrefix;
    GuiString EditorSuffix;
    GuiString PatternSeparator;
    // Folder name patterns joined by PatternSeparator; the walk never enters them.
    GuiString SkipFolders;
    LONG LayoutSpacing;
    // Set by Stop on the user-interface thread, polled by the walk.
    std::atomic<AppFlag> StopRequested;
    LONG FoundCount;
    AppFlag SelectAllNext;
    AppFlag EditInProgress;
    AppFlag EditorMultiFile;
    AppFlag EditorPrefixPerFile;
    AppFlag EditorSuffixPerFile;
    void* DragRecord;
    AppFlag DontAskMe;
    AppFlag AllDrvsOnInit;
    AppFlag SkipCDDrvs;
    AppFlag SkipNetDrvs;
    SHORT DateStyle;
    SHORT ThreadPriority;
    ULONG PriorityClass;
    ULONG AllocatedCount;

    // The first capacity of the drag's file-name list.
    void* DragNames[2];
};

static_assert(sizeof(std::atomic<AppFlag>) == sizeof(AppFlag) && std::atomic<AppFlag>::is_always_lock_free,
              "the stop flag keeps its 16-bit form");

extern AppSettingsRecord AppSettings;

// The values the record holds before the first settings load.
void appSettingsAtStart();
// What every settings load does before it reads the profile.
void appSettingsReset();
// The platform priority class for a stored ThreadPriority.
ULONG appPriorityClassFor(SHORT threadPriority);
void appFreeDragNames();

#endif
