#include "app/SearchThread.h"

#include <malloc.h>

#include "app/AppSettings.h"
#include "app/DirectoryWalk.h"
#include "app/MainWindow.h"
#include "app/PreferencesPage.h"
#include "app/ResultRecord.h"
#include "app/ResultsPage.h"
#include "app/SearchMatch.h"
#include "app/SearchPage.h"
#include "gui/controls/GuiNotebook.h"
#include "gui/controls/GuiPicButton.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"
#include "services/files/GuiFileInfo.h"

namespace {

constexpr ULONG GoButtonId = 3033;
constexpr ULONG StopButtonId = 3034;
constexpr ULONG AnimationId = 3035;
constexpr ULONG ResultsEditButtonId = 3049;
constexpr LONG AnimationPeriodMs = 100;
constexpr ULONG ListItemCount = GuiPropFirstKind;  // list box property 15

constexpr ULONG StrNothingToDo = 1017;
constexpr ULONG StrSearching = 1016;
constexpr ULONG StrPleaseWait = 1046;
constexpr ULONG StrPriorityFailed = 1080;
constexpr ULONG StrNothingFound = 1003;
constexpr ULONG StrCancelled = 1002;
constexpr ULONG StrFailed = 1005;

constexpr GuiMessageDef RecordNotAdded = {3, 0x4040};  // error icon, moveable

// The values index AppSettings.PageIds and must stay consecutive: progressText loops from the
// first to the last, and appSetPageStatus uses the same two as its limits.
enum PageIndex { SearchPageIndex = 0, ResultsPageIndex = 1, PreferencesPageIndex = 2 };

// True from a thread's start until its WM_GUITHREADENDED has been handled:
// until then the thread may still insert records.
bool awaitingEnd = false;
// Go pressed while a stopped search was still finishing.
bool goPending = false;

GuiWindow searchControl(ULONG id, const char* kind) {
    GuiWindow control;
    control.bindChild(AppSettings.SearchPage, id, kind);
    return control;
}

void showStatus(ULONG stringId) { appSetPageStatus(SearchPageIndex, loadString(stringId, 0)); }

void startAnimation() {
    GuiWindow animation = searchControl(AnimationId, "Animated Button");
    animation.setInt(PicPropInterval, AnimationPeriodMs);
    animation.setInt(GuiPropVisible, 1);
}

// Undoes startAnimation and also goes back to frame 0, so the next search does not begin in the
// middle of the sequence.
void stopAnimation() {
    GuiWindow animation = searchControl(AnimationId, "Animated Button");
    animation.setInt(PicPropInterval, 0);
    animation.setInt(GuiPropVisible, 0);
    animation.setInt(PicPropCurrentFrame, 0);
}

// Keeps Go and Stop opposite, one enabled and one disabled. The focus follows the enabled one,
// because the button just pressed is the one being disabled.
void setGoEnabled(bool goEnabled) {
    GuiWindow go = searchControl(GoButtonId, "Push Button");
    GuiWindow stop = searchControl(StopButtonId, "Push Button");
    go.setInt(GuiPropEnabled, goEnabled ? 1 : 0);
    stop.setInt(GuiPropEnabled, goEnabled ? 0 : 1);
    (goEnabled ? go : stop).setFocus();
}

// Takes back what appSearchGo did to the page. Used when the thread did not start and when a
// search ended without being stopped; Stop does the same steps itself.
void restoreIdle() {
    stopAnimation();
    appSetSearchLocked(false);
    setGoEnabled(true);
}

bool endsWithBackslash(const GuiString& text) { return text.length() > 0 && text.text()[text.length() - 1] == '\\'; }

// The directory a Start Paths entry's path names, ending in a backslash.
GuiString startDirectory(const GuiString& path) {
    // The backslash marks the last part as a directory: "C:\SRC" becomes "C:\SRC\", so SRC is kept
    // as part of the directory and not split off as a file name. A path starting with two
    // backslashes has no drive letter and is returned whole.
    GuiString withSlash = endsWithBackslash(path) ? path : path + "\\";
    if (path.left(2) == "\\\\") return withSlash;
    return GuiPathDrive(withSlash) + GuiPathDirectory(withSlash);
}

// The notebook and the container are bound once for the whole search: a
// match then costs the five sends and nothing around them. A window that
// goes during the search only makes the sends fail.
class ResultsSink : public WalkSink {
public:
    // Without a main frame book_ stays unbound, and progressText then returns at once.
    ResultsSink() : container_(appResultsContainer()) {
        if (AppSettings.MainFrame.hwnd) book_.bindChild(AppSettings.MainFrame, MainNotebookId, "Notebook");
    }
    bool addMatch(const WalkMatch& match) override { return addFound(appFoundOf(match)); }
    // A failure is reported only if the container can still be bound. That is asked afresh,
    // because container_ was bound when the search began and cannot tell whether the window has
    // gone since.
    bool addFound(const WalkFound& found) override {
        if (appAddResultRecordTo(container_, found)) return true;
        // A program closed during the search has no container left to
        // complain about.
        if (appResultsContainer().isBound()) messageBox(AppSettings.MainFrame, RecordNotAdded);
        return false;
    }
    void progress(const GuiString& text) override { progressText(text.text()); }
    void progressText(const char* text) override {
        if (!book_.isBound()) return;
        for (int page = SearchPageIndex; page <= PreferencesPageIndex; ++page)
            if (AppSettings.PageIds[page]) GuiNotebook::SetStatusText(book_, AppSettings.PageIds[page], text);
    }

private:
    GuiWindow container_;
    GuiWindow book_;
};

// Has to run on the search thread, since it looks up the id of the calling thread. A refused
// priority only shows a status text; the search goes on at the old one.
void setOwnPriority() {
    PTIB tib = nullptr;
    PPIB pib = nullptr;
    DosGetInfoBlocks(&tib, &pib);
    ULONG tid = tib && tib->tib_ptib2 ? tib->tib_ptib2->tib2_ultid : 0;
    if (DosSetPriority(PRTYS_THREAD, AppSettings.PriorityClass, 0, tid) != NO_ERROR) showStatus(StrPriorityFailed);
}

// Every pattern in every start path; the walk's code of the first one
// that did not complete, else 0. Go cleared StopRequested before the
// start, so a Stop pressed at once is never lost.
SHORT searchAll() {
    setOwnPriority();
    // Reset before the empty-list return below, so that showEndStatus does not judge this search
    // by the count of the last one.
    AppSettings.FoundCount = 0;
    appFetchResultColumns();
    GuiWindow list = searchControl(StartPathsListId, "List Box");
    if (list.getShort(ListItemCount) <= 0) return WalkComplete;

    ResultsSink sink;
    // Patterns are the outer loop: two patterns and three start paths make up to six walks, with
    // all three paths done for the first pattern before the second begins.
    for (const GuiString& pattern : appSplitPatterns(AppSettings.Criteria.Pattern, AppSettings.PatternSeparator)) {
        for (SHORT i = 0; i < list.getShort(ListItemCount); ++i) {
            GuiString item = list.itemText(i);
            // For "+ C:\SRC" this sets IncludeSubdirs to 1 and takes the path from position 2,
            // "C:\SRC", leaving out the marker and the blank. Both are set before appWalk because
            // they belong to this one entry.
            AppSettings.IncludeSubdirs = item.firstChar() == '+' ? 1 : 0;
            AppSettings.CurrentPath = item.mid(2, item.length() - 2);
            SHORT result = appWalk(startDirectory(AppSettings.CurrentPath), pattern, sink);
            // Progress text went to all three pages. These two are cleared after each walk; the
            // Search page keeps its text until showEndStatus replaces it.
            appSetPageStatus(ResultsPageIndex, GuiString(""));
            appSetPageStatus(PreferencesPageIndex, GuiString(""));
            appSetResultsTitle(true);
            if (result != WalkComplete) return result;
        }
    }
    return WalkComplete;
}

void searchThreadBody(GuiThreadRecord* record) {
    SHORT code = searchAll();
    if (code == WalkComplete) return;
    // Nothing of the search lives on the stack any more.
    GuiThread self(record);
    // The body returns nothing, so a code other than WalkComplete can reach the end message only
    // through end().
    self.end((USHORT)code);
}

// The count is tested first: with no matches the text is "nothing found", even after a stop or a
// failure. With five matches, a complete search clears the line, a stopped one says cancelled and
// any other code says failed.
void showEndStatus(SHORT code) {
    if (AppSettings.FoundCount <= 0)
        showStatus(StrNothingFound);
    else if (code == WalkComplete)
        appSetPageStatus(SearchPageIndex, GuiString(""));
    else
        showStatus(code == WalkStopped ? StrCancelled : StrFailed);
}

}  // namespace

void appSearchGo() {
    if (awaitingEnd) {
        goPending = true;
        return;
    }
    GuiWindow list = searchControl(StartPathsListId, "List Box");
    if (list.getShort(ListItemCount) <= 0) {
        showStatus(StrNothingToDo);
        return;
    }
    appClearResults();
    // The records of a large search are many small blocks spread over the
    // heap; freeing them alone gives little of it back to the system.
    malloc_trim(0);
    showStatus(StrSearching);
    startAnimation();
    appCollectCriteria();
    appSetSearchLocked(true);
    setGoEnabled(false);
    AppSettings.StopRequested = 0;

    AppSettings.SearchThread = GuiThread();
    GuiThread thread;
    awaitingEnd = thread.start(searchThreadBody, SearchThreadStackSize, AppSettings.SearchPage.hwndClient);
    AppSettings.SearchThread = thread;
    if (!awaitingEnd) {
        restoreIdle();
        showStatus(StrFailed);
    }
}

void appSearchStop() {
    // A Stop pressed as the search ended can come after its end: nothing
    // is left to stop, and the end status stays.
    if (!awaitingEnd) return;
    showStatus(StrPleaseWait);
    stopAnimation();
    appSetSearchLocked(false);
    setGoEnabled(true);
    AppSettings.StopRequested = 1;
}

void appSearchThreadEnded(GuiThreadRecord* record, SHORT code) {
    // An end message with another record changes neither awaitingEnd nor the status.
    if (record && record == AppSettings.SearchThread.record()) {
        awaitingEnd = false;
        // After a stop the page was already set to idle by appSearchStop.
        if (code != WalkStopped) restoreIdle();
        showEndStatus(code);
    }
    // awaitingEnd must be false by now, or appSearchGo would just set goPending again. The restart
    // returns early, so the Results page is not brought up for the search that was given up.
    if (goPending && !awaitingEnd) {
        goPending = false;
        appSearchGo();
        return;
    }
    if (AppSettings.FoundCount > 0) {
        GuiWindow book;
        if (book.bindChild(AppSettings.MainFrame, MainNotebookId, "Notebook"))
            book.setInt(NotebookPropTopPage, (LONG)AppSettings.PageIds[ResultsPageIndex]);
        GuiWindow edit;
        if (edit.bindChild(AppSettings.ResultsPage, ResultsEditButtonId, "Push Button")) edit.setFocus();
    }
}

bool appStopThreadsForClose() {
    goPending = false;
    AppSettings.StopRequested = 1;
    appStopResultsSelection();
    return GuiThread::waitServing({&AppSettings.SearchThread, &AppSettings.SelectAllThread,
                                   &AppSettings.SelectNoneThread},
                                  AppThreadStopLimitMs);
}

bool appSearchAwaitingEnd() { return awaitingEnd; }

void appSetSearchLocked(bool locked) {
    appEnableSearchControls(!locked);
    appEnablePriorityControls(!locked);
    appEnableResultsControls(!locked);
}

// A page number outside 0 to 2, a page without an id or a missing main frame is passed over
// silently.
void appSetPageStatus(int page, const GuiString& text) {
    if (page < SearchPageIndex || page > PreferencesPageIndex || !AppSettings.PageIds[page]) return;
    GuiWindow book;
    if (!AppSettings.MainFrame.hwnd || !book.bindChild(AppSettings.MainFrame, MainNotebookId, "Notebook")) return;
    GuiNotebook::SetStatusText(book, AppSettings.PageIds[page], text);
}
