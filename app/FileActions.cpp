/*
 * Carries out Edit, Run and Delete on the records selected in the results container. Each of the
 * three takes an ActionGuard, finds the container and its selection, puts up the wait pointer and
 * settles its question before it touches a file. Edit turns the paths into argument texts and
 * starts the editor once per text, Run opens shell objects, and Delete removes files one at a
 * time, dropping a record once its file is gone. The other functions are steps these share, and
 * AppSettings holds the windows, the editor and the count they work on.
 */
#include "app/FileActions.h"

#include "app/AppSettings.h"
#include "app/EditorCommandLine.h"
#include "app/ResultRecord.h"
#include "app/ResultsPage.h"
#include "gui/controls/GuiContainer.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"
#include "gui/core/GuiStartProgram.h"
#include "gui/images/GuiImage.h"
#include "services/files/GuiFileInfo.h"
#include "services/files/GuiFileSystem.h"

namespace {

constexpr GuiMessageDef RunQuestion{5, MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE};
constexpr GuiMessageDef EditorFailed{8, MB_OK | MB_ICONHAND | MB_MOVEABLE};
constexpr GuiMessageDef EditQuestion{11, MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE};
// No is the default button here, so a stray Enter deletes nothing. appDeleteSelected asks this
// even when DontAskMe is set.
constexpr GuiMessageDef DeleteQuestion{14, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_MOVEABLE};
constexpr GuiMessageDef FileErrorBox{13, MB_OK | MB_ICONHAND | MB_MOVEABLE};
constexpr ULONG StrCaption = 1000;
constexpr ULONG StrDeleteFailed = 1030;
constexpr const char* OpenDefault = "OPEN=DEFAULT";

bool answeredYes(const GuiMessageDef& question) { return messageBox(AppSettings.MainFrame, question) == MBID_YES; }

// The system pointers are loaded once and stay for the run, as every image does.
const GuiImage& systemPointer(LONG id) {
    static const GuiImage& wait = *new GuiImage(GuiImage::fromResource(GuiImage::KindSystemPointer, SPTR_WAIT));
    static const GuiImage& arrow = *new GuiImage(GuiImage::fromResource(GuiImage::KindSystemPointer, SPTR_ARROW));
    return id == SPTR_WAIT ? wait : arrow;
}

// C:\DIR\SUB for C:\DIR\SUB\X.TXT; the drive alone for a file in a root.
GuiString folderOf(const GuiString& path) {
    GuiString directory = GuiPathDirectory(path);
    int length = directory.length();
    if (length > 0 && directory.text()[length - 1] == '\\') directory = directory.left(length - 1);
    return GuiPathDrive(path) + directory;
}

// Gives the object the setup string for its default view, which opens it as a double click would.
// An empty path, or one the shell has no object for, is passed over silently.
void openObject(const GuiString& path) {
    if (path.length() == 0) return;
    HOBJECT object = WinQueryObject(path.text());
    if (object) WinSetObjectData(object, OpenDefault);
}

// Tries the shell object first and falls back to a plain file delete when there is none or it
// cannot be destroyed. An empty path gives false without either call.
bool deleteFile(const GuiString& path) {
    HOBJECT object = path.length() > 0 ? WinQueryObject(path.text()) : NULLHANDLE;
    if (object && WinDestroyObject(object)) return true;
    // No trash for it: the file goes for good.
    return path.length() > 0 && GuiDeleteFile(path) == GFR_OK;
}

// Edit, Run and Delete wait in their questions inside a modal loop, where
// a second key or command for the page may still arrive; it must not start
// the same action again over the first one's question.
class ActionGuard {
public:
    ActionGuard() : entered_(!running_) { running_ = true; }
    ~ActionGuard() {
        if (entered_) running_ = false;
    }
    bool entered() const { return entered_; }

private:
    static inline bool running_ = false;
    // True only for the guard that found the flag clear. A refused guard leaves the flag alone
    // when it goes, so the action already under way stays protected until it returns. The flag is
    // shared, so Delete is also refused while Edit's question is up.
    bool entered_;
};

}  // namespace

AppWaitPointer::AppWaitPointer() { AppSettings.ResultsPage.setObject(GuiPropPointer, &systemPointer(SPTR_WAIT)); }
AppWaitPointer::~AppWaitPointer() { AppSettings.ResultsPage.setObject(GuiPropPointer, &systemPointer(SPTR_ARROW)); }

std::vector<PRECORDCORE> appSelectedResults(const GuiWindow& container) {
    std::vector<PRECORDCORE> records;
    if (!container.isBound()) return records;
    // Each record found is the place the next search starts from; a null ends the walk.
    for (PRECORDCORE r = GuiContainer::QuerySelected(container, guiRecordOrder(CMA_FIRST)); r;
         r = GuiContainer::QuerySelected(container, r))
        records.push_back(r);
    return records;
}

bool appQuitPending() {
    QMSG waiting;
    // PM_NOREMOVE leaves the WM_QUIT in the queue, so the message loop still receives it and ends.
    return WinPeekMsg(GuiApplication::instance().anchorBlock(), &waiting, NULLHANDLE, WM_QUIT, WM_QUIT, PM_NOREMOVE);
}

void appShowFileError(const GuiWindow& owner, ULONG stringId, const GuiString& path) {
    messageBoxText(owner, FileErrorBox, loadString(StrCaption, 0), loadString(stringId, 0) + path);
}

// The count is lowered only when the removal succeeded, so it keeps step with the list. The title
// is rewritten without redrawing the other records, whose texts have not changed.
bool appDropResult(const GuiWindow& container, PRECORDCORE record) {
    if (GuiContainer::RemoveRecords(container, record, 1, true) < 0) return false;
    AppSettings.FoundCount -= 1;
    appSetResultsTitle(false);
    return true;
}

void appEditSelected() {
    ActionGuard guard;
    if (!guard.entered()) return;
    GuiWindow container = appResultsContainer();
    std::vector<PRECORDCORE> selected = appSelectedResults(container);
    if (selected.empty()) return;
    // Created after the early returns, so an empty selection never changes the pointer; its
    // destructor restores the arrow on every way out, including a No.
    AppWaitPointer wait;
    if (!AppSettings.DontAskMe && !answeredYes(EditQuestion)) return;
    std::vector<GuiString> paths;
    for (PRECORDCORE record : selected) paths.push_back(appResultFullPath(record));
    for (const GuiString& arguments : appEditorArgumentTexts(appEditorShapeFromSettings(), paths)) {
        // A result of -1 means the program did not start. Stopping at the first failure gives one
        // error box instead of one for each remaining start.
        if (GuiStartProgram(AppSettings.Editor, arguments, EXEC_BACKGROUND) == -1) {
            messageBox(AppSettings.MainFrame, EditorFailed);
            return;
        }
    }
}

void appRunSelected() {
    ActionGuard guard;
    if (!guard.entered()) return;
    GuiWindow container = appResultsContainer();
    std::vector<PRECORDCORE> selected = appSelectedResults(container);
    if (selected.empty()) return;
    AppWaitPointer wait;
    if (!AppSettings.DontAskMe && !answeredYes(RunQuestion)) return;
    for (PRECORDCORE record : selected) {
        GuiString path = appResultFullPath(record);
        openObject(folderOf(path));
        openObject(path);
    }
}

// Steps through the selection in place, since records leave the list on the way. A file that
// cannot be deleted is reported, its record stays listed, and the loop goes on with the next one.
void appDeleteSelected() {
    ActionGuard guard;
    if (!guard.entered()) return;
    GuiWindow container = appResultsContainer();
    if (!container.isBound()) return;
    PRECORDCORE record = GuiContainer::QuerySelected(container, guiRecordOrder(CMA_FIRST));
    if (!record) return;
    AppWaitPointer wait;
    if (!answeredYes(DeleteQuestion)) return;
    // The end of the session (a quit) must not wait for thousands of files.
    while (record && !appQuitPending()) {
        // The next one first: a removed record has no place to search from.
        PRECORDCORE next = GuiContainer::QuerySelected(container, record);
        GuiString path = appResultFullPath(record);
        if (deleteFile(path))
            appDropResult(container, record);
        else
            appShowFileError(AppSettings.MainFrame, StrDeleteFailed, path);
        record = next;
    }
}
