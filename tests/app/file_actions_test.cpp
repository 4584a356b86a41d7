// The file actions on a Results page loaded from the program's template,
// with records made as a search makes them. The editor and the desktop's
// launcher are recording scripts, the trash lives in the test's folder,
// and every message box is answered and noted by a helper window.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/AppSettings.h"
#include "app/FileActions.h"
#include "app/ResultRecord.h"
#include "app/ResultsPage.h"
#include "dos/DosInternal.h"
#include "gui/controls/GuiContainer.h"
#include "gui/controls/GuiControlClass.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"
#include "gui/core/GuiStartProgram.h"

namespace {

namespace fs = std::filesystem;

// The helper window's own message, posted to itself. It waits in the queue until some loop fetches
// it, which is a box's modal loop when a box is up.
constexpr ULONG AnswerBoxes = WM_USER + 7;
// The child window that holds a message box's text. The helper also takes its presence as the sign
// that the active window is a message box.
constexpr USHORT BoxTextId = 2;

// What the helper noted about one message box before answering it; the tests compare ids to see
// which questions and errors came, and in which order.
struct Box {
    ULONG id;
    std::string caption;
    std::string text;
    HPOINTER pagePointer;  // the Results page's pointer while the box was up
};

// The string is allocated and never freed, so it outlasts every static object. It is empty until
// SetUpTestSuite stores the folder's name, and the paths below are built from it at each call.
std::string& root() {
    static std::string& dir = *new std::string;
    return dir;
}
// The host folder behind drive Q:, so drive() + "/a.txt" and "Q:\a.txt" are the same file.
std::string drive() { return root() + "/drive"; }
// Where the trash is expected once XDG_DATA_HOME points to the data folder.
std::string trash() { return root() + "/data/Trash"; }
std::string editorRuns() { return root() + "/runs"; }

std::vector<Box>& boxes() {
    static std::vector<Box>& list = *new std::vector<Box>;
    return list;
}
// The button the helper presses. A box that lacks it is answered with OK.
ULONG& answer() {
    static ULONG id = MBID_YES;
    return id;
}

// Run once while the next box is up, before it is answered.
std::function<void()>& duringBox() {
    static std::function<void()>& fn = *new std::function<void()>;
    return fn;
}

HWND helper = NULLHANDLE;
// An answered box stays active until it has processed the posted command. Its handle is kept so
// that the helper does not note and answer it a second time.
HWND lastAnswered = NULLHANDLE;

// The page hands out its pointer as an image object, or null when none is set, which counts as no
// pointer here.
HPOINTER pagePointer() {
    auto* image = static_cast<const GuiImage*>(
        PVOIDFROMMR(AppSettings.ResultsPage.sendGui(WM_GUIGETPROPERTY, guiPropertyParam(GuiPropPointer, 0), 0)));
    return image ? (HPOINTER)image->handle() : NULLHANDLE;
}

// Runs inside each box's modal loop: notes the box, answers it, and stays
// posted for the box that may follow.
MRESULT EXPENTRY helperProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != AnswerBoxes) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    HWND box = WinQueryActiveWindow(HWND_DESKTOP);
    // Nothing to answer yet: no active window, the page itself, a box already answered, or a
    // window without the text child. Only while the answered box is still closing does the helper
    // post itself again. In the other cases the chain ends, so that pump() can empty the queue,
    // and the next SetUp starts it again.
    if (!box || box == AppSettings.ResultsPage.hwnd || box == lastAnswered || !WinWindowFromID(box, BoxTextId)) {
        if (box && box == lastAnswered) WinPostMsg(hwnd, AnswerBoxes, nullptr, nullptr);
        return nullptr;
    }
    char caption[128] = "", text[1024] = "";
    WinQueryWindowText(box, sizeof caption, caption);
    WinQueryWindowText(WinWindowFromID(box, BoxTextId), sizeof text, text);
    // Noted before the hook and the answer, so a box is in the list even if the hook starts
    // further actions.
    boxes().push_back(Box{WinQueryWindowUShort(box, QWS_ID), caption, text, pagePointer()});
    lastAnswered = box;
    if (duringBox()) {
        // Taken out and cleared before it runs, because the hook may set a new one for the
        // following box; clearing it afterwards would wipe that one.
        std::function<void()> fn = std::move(duringBox());
        duringBox() = nullptr;
        fn();
    }
    // The button is looked up in the box. With answer() at MBID_YES a question gets Yes, while an
    // error box without a Yes button gets OK.
    ULONG reply = WinWindowFromID(box, (USHORT)answer()) ? answer() : MBID_OK;
    // Posted, not sent: the box handles it in its own loop after this procedure has returned. The
    // next AnswerBoxes goes behind it in the queue and is there for a box that follows.
    WinPostMsg(box, WM_COMMAND, MPFROMSHORT(reply), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    WinPostMsg(hwnd, AnswerBoxes, nullptr, nullptr);
    return nullptr;
}

// Sends the end of a file drag to the program's handler, so a test can deliver that message to the
// page itself. Everything else takes the usual way for a dialog.
MRESULT EXPENTRY pageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == DM_DRAGFILECOMPLETE) return appResultsDragComplete(mp1, mp2);
    return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}

void writeScript(const std::string& path, const std::string& body) {
    // The stream is a temporary and closes at the end of this statement. The script has to be
    // closed before it is started, since Linux refuses to execute a file that is open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

// One page, one helper window and one folder serve all the tests. SetUp empties the list, resets
// the settings and posts the message that answers boxes; a test lists files, calls an action and
// looks at the boxes, the disk and the list.
class FileActions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/quillon-actions-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root() = tmpl;
        fs::create_directories(drive());
        fs::create_directories(root() + "/data");
        fs::create_directories(editorRuns());
        // Each editor start leaves one file of its arguments, written whole.
        writeScript(root() + "/editor",
                    "out=\"$EDITOR_RUNS/run.$$\"\n"
                    "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$out.tmp\"\n"
                    "mv \"$out.tmp\" \"$out\"\n");
        // Appends its first argument as one line, so the file keeps the order in which folders and
        // files were opened.
        writeScript(root() + "/launch", "printf '%s\\n' \"$1\" >> \"$OPEN_RECORD\"\n");
        // The environment is complete before the program connects and before an action starts a
        // script, which inherits these variables.
        setenv("HOME", root().c_str(), 1);
        setenv("XDG_DATA_HOME", (root() + "/data").c_str(), 1);
        setenv("PM_OPEN_COMMAND", (root() + "/launch").c_str(), 1);
        setenv("OPEN_RECORD", (root() + "/opened.txt").c_str(), 1);
        setenv("EDITOR_RUNS", editorRuns().c_str(), 1);
        setenv("OS2_DRIVES", ("C:=/,Q:=" + drive()).c_str(), 1);
        pm::dosfile::resetFileSystemState();

        GuiApplication& app = GuiApplication::instance();
        app.initNames("QLN131", "Quillon");
        ASSERT_TRUE(app.connect());
        // The template's controls are windows of these classes, so the classes have to be
        // registered before the page is loaded.
        guiRegisterStandardControlClasses(app.anchorBlock());
        guiRegisterContainerClass(app.anchorBlock());
        WinRegisterClass(app.anchorBlock(), "ActionsTestHelper", helperProc, 0, 0);
        // A child of HWND_OBJECT is never shown or active, but it gets posted messages through
        // this thread's queue. That is why the modal loop of a box, running on the same thread,
        // dispatches them to it.
        helper = WinCreateWindow(HWND_OBJECT, "ActionsTestHelper", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 1,
                                 nullptr, nullptr);
        ASSERT_NE(helper, 0u);

        appSettingsAtStart();
        appSettingsReset();
        AppSettings.ResultsPage.define(ResultsPageTemplate, "Dialog", pageProc, 0);
        ASSERT_TRUE(AppSettings.ResultsPage.load(GuiApplication::desktop()));
        // No main frame is loaded here; code that goes through MainFrame gets the page instead.
        AppSettings.MainFrame = AppSettings.ResultsPage;
        // The columns exist only once the page is loaded. The assertion after it stops the suite
        // if they were not found, before a record is made.
        appFetchResultColumns();
        ASSERT_NE(AppSettings.ResultColumns[ResultColFullPath], nullptr);
    }

    static void TearDownTestSuite() {
        // The records go while their container still exists; destroying the page first would leave
        // nothing to clear them from.
        appClearResults();
        AppSettings.ResultsPage.destroy();
        WinDestroyWindow(helper);
        appFreeDragNames();
        fs::remove_all(root());
    }

    void SetUp() override {
        appClearResults();
        boxes().clear();
        answer() = MBID_YES;
        // Window handles can be used again, so a new box might have the handle of one answered in
        // an earlier test and would then never be answered.
        lastAnswered = NULLHANDLE;
        duringBox() = nullptr;
        AppSettings.DontAskMe = 0;
        AppSettings.Editor = (root() + "/editor").c_str();
        AppSettings.EditorPrefix = GuiString::empty();
        AppSettings.EditorSuffix = GuiString::empty();
        AppSettings.EditorMultiFile = AppSettings.EditorPrefixPerFile = AppSettings.EditorSuffixPerFile = 0;
        // The records were cleared above, so a pointer left from the last drag would lead to a
        // freed record.
        AppSettings.DragRecord = nullptr;
        fs::remove_all(editorRuns());
        fs::create_directories(editorRuns());
        fs::remove(root() + "/opened.txt");
        // One test puts a plain file where the trash folder belongs; remove_all takes away either.
        fs::remove_all(trash());
        // Waits in the queue until the action under test opens a box. Without it the first box
        // would stay up and the test would hang.
        WinPostMsg(helper, AnswerBoxes, nullptr, nullptr);
    }
    // Clears what the test left in the queue, such as an AnswerBoxes that found no further box, so
    // that it does not act in the next test.
    void TearDown() override { pump(); }

    static void pump() {
        QMSG qmsg;
        HAB hab = GuiApplication::instance().anchorBlock();
        while (WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &qmsg);
    }

    static GuiWindow container() { return appResultsContainer(); }

    // A file on drive Q: listed as the walk lists it; selected when asked.
    static PRECORDCORE listFile(const std::string& relative, bool selected, bool create = true) {
        // With create false the record names a file that is not on disk, as when a file vanishes
        // after the search.
        if (create) {
            fs::create_directories(fs::path(drive() + "/" + relative).parent_path());
            std::ofstream(drive() + "/" + relative) << "text";
        }
        std::string os2 = "Q:\\" + relative;
        std::replace(os2.begin(), os2.end(), '/', '\\');
        WalkMatch match{};
        match.name = fs::path(relative).filename().c_str();
        match.attributes = "___A";
        match.eaSize = "0";
        match.fullPath = os2.c_str();
        // The walk would count its matches; as none runs here, the count is kept by hand, and the
        // actions then lower it as records leave.
        AppSettings.FoundCount += 1;
        EXPECT_TRUE(appAddResultRecord(match));
        // The new record is at the end of the list, so the last one is the one just added. The
        // pointer holds until the record is deleted.
        PRECORDCORE last = GuiContainer::QueryRecord(container(), nullptr, CMA_LAST);
        if (selected) GuiContainer::SetEmphasis(container(), last, true, CRA_SELECTED);
        return last;
    }

    // Reads the container itself from first to last, so it shows what the user would see and in
    // that order.
    static std::vector<std::string> listedPaths() {
        std::vector<std::string> out;
        for (PRECORDCORE r = GuiContainer::QueryRecord(container(), nullptr, CMA_FIRST); r;
             r = GuiContainer::QueryRecord(container(), r, CMA_NEXT))
            out.push_back(appResultFullPath(r).text());
        return out;
    }

    static std::vector<ULONG> boxIds() {
        std::vector<ULONG> ids;
        for (const Box& b : boxes()) ids.push_back(b.id);
        return ids;
    }

    // The argument lists of the editor starts, sorted: background starts
    // finish in any order. Waits for `count` of them.
    static std::vector<std::string> editorStarts(size_t count) {
        // A start that never comes ends the wait after a minute; the caller's comparison then
        // fails on the short list instead of hanging. With a count of 0 it looks once and does not
        // wait.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<std::string> runs;
        for (;;) {
            runs.clear();
            for (const auto& entry : fs::directory_iterator(editorRuns())) {
                // The script writes run.<pid>.tmp and renames it when done, so a name without .tmp
                // is a finished list of arguments.
                if (entry.path().extension() == ".tmp") continue;
                std::ifstream in(entry.path());
                runs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            if (runs.size() >= count || std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::sort(runs.begin(), runs.end());
        return runs;
    }

    static std::vector<std::string> opened() {
        std::ifstream in(root() + "/opened.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static std::string title() { return GuiContainer::QueryTitle(container()).text(); }
    // Builds the expected title: the count, two blanks and the program's own text, so the test
    // holds in whatever wording is loaded.
    static std::string titleFor(int count) {
        return std::to_string(count) + "  " + loadString(StrResultsTitleSuffix, 0).text();
    }

    static std::vector<std::string> dragNames() {
        std::vector<std::string> names;
        // The names form an array of C strings that ends with a null pointer. Without an array the
        // result is an empty list.
        for (auto** p = static_cast<char**>(AppSettings.DragNames[1]); p && *p; ++p) names.push_back(*p);
        return names;
    }

    // Looks for any key message to the page and leaves it in the queue, so asking does not change
    // what the page would get.
    static bool escWaiting() {
        QMSG qmsg;
        return WinPeekMsg(GuiApplication::instance().anchorBlock(), &qmsg, AppSettings.ResultsPage.hwnd, WM_CHAR,
                          WM_CHAR, PM_NOREMOVE);
    }
};

TEST(StartProgram, ResultsByExecutionFlag) {
    // What the return value means depends on the flag: the exit code for EXEC_SYNC, the process id
    // for EXEC_ASYNCRESULT, and -1 when the program could not be started.
    EXPECT_EQ(GuiStartProgram("/bin/sh", "-c \"exit 3\"", EXEC_SYNC), 3) << "the exit code";
    EXPECT_EQ(GuiStartProgram("/bin/true", GuiString(), EXEC_SYNC), 0) << "no argument text";
    // The shell's test succeeds only if no argument follows the command text, so an empty extra
    // argument would give 1 instead of 0.
    EXPECT_EQ(GuiStartProgram("/bin/sh", "-c \"test $# -eq 0\"", EXEC_SYNC), 0) << "nothing beyond the text";
    LONG pid = GuiStartProgram("/bin/true", "", EXEC_ASYNCRESULT);
    EXPECT_GT(pid, 0) << "the process id";
    RESULTCODES result{};
    PID ended = 0;
    // Waits for exactly this child, which proves that the number returned is its process id and
    // leaves no ended process behind.
    EXPECT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &result, &ended, (PID)pid), (APIRET)NO_ERROR);
    EXPECT_EQ(ended, (PID)pid);
    for (const char* missing : {"/no/such/program", "", "no-such-program-anywhere"})
        EXPECT_EQ(GuiStartProgram(missing, "x", EXEC_BACKGROUND), -1) << missing;
}

TEST_F(FileActions, NothingSelectedDoesNothing) {
    listFile("a.txt", false);
    appEditSelected();
    appRunSelected();
    appDeleteSelected();
    pump();
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(listedPaths().size(), 1u);
    EXPECT_TRUE(fs::is_empty(editorRuns()));
}

TEST_F(FileActions, EditStartsTheEditorInEachMode) {
    listFile("Docs/one.txt", true);
    listFile("Docs/two words.txt", true);
    listFile("Docs/skipped.txt", false);
    const std::string one = drive() + "/Docs/one.txt", two = drive() + "/Docs/two words.txt";

    // In the per-file mode every start gets prefix, file, suffix. The third file is listed but not
    // selected, so there are two starts, after a single question.
    AppSettings.EditorPrefix = "-p";
    AppSettings.EditorSuffix = "-s";
    appEditSelected();
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{11}));
    EXPECT_EQ(editorStarts(2), (std::vector<std::string>{"[-p][" + one + "][-s]", "[-p][" + two + "][-s]"}))
        << "one start per file; the name with a blank stays one argument";

    // Empties the record of starts, or the two from the first half would satisfy the wait at once.
    fs::remove_all(editorRuns());
    fs::create_directories(editorRuns());
    // One start for all files. The prefix is not per file and comes once at the front; the suffix
    // is, and follows each name.
    AppSettings.EditorMultiFile = AppSettings.EditorSuffixPerFile = 1;
    AppSettings.DontAskMe = 1;
    appEditSelected();
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{11})) << "no question with DontAskMe";
    EXPECT_EQ(editorStarts(1), (std::vector<std::string>{"[-p][" + one + "][-s][" + two + "][-s]"}));
}

TEST_F(FileActions, EditNotConfirmedStartsNothing) {
    listFile("a.txt", true);
    answer() = MBID_NO;
    appEditSelected();
    pump();
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{11}));
    // Looks once without waiting, since a count of 0 is reached at once.
    EXPECT_TRUE(editorStarts(0).empty());
}

TEST_F(FileActions, EditorThatCannotStartIsReportedOnce) {
    // Three selected files would mean three failed starts, yet a single error box is expected: the
    // action gives up after the first failure or reports it just once.
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) listFile(name, true);
    AppSettings.Editor = (root() + "/no-such-editor").c_str();
    AppSettings.DontAskMe = 1;
    appEditSelected();
    pump();
    ASSERT_EQ(boxIds(), (std::vector<ULONG>{8}));
    EXPECT_NE(boxes()[0].text.find("QLN0008"), std::string::npos) << boxes()[0].text;
}

TEST_F(FileActions, RunOpensTheFolderThenTheFile) {
    listFile("Docs/Sub/x.txt", true);
    listFile("root.txt", true);
    listFile("gone.txt", true, false);
    listFile("Docs/unselected.txt", false);
    appRunSelected();
    pump();
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{5}));
    const std::string base = "file://" + drive();
    // Two lines for each file that exists, its folder and then itself, and one for gone.txt.
    // root.txt and gone.txt lie in the drive's root, so their folder is the drive itself.
    EXPECT_EQ(opened(), (std::vector<std::string>{base + "/Docs/Sub", base + "/Docs/Sub/x.txt", base, base + "/root.txt",
                                                   base}))
        << "a missing file is passed over in silence; its folder still opens";
    const Box& question = boxes()[0];
    EXPECT_NE(question.pagePointer, pagePointer()) << "the wait pointer shows while the action runs";
}

TEST_F(FileActions, RunAnsweredNoOpensNothing) {
    listFile("a.txt", true);
    answer() = MBID_NO;
    appRunSelected();
    pump();
    EXPECT_TRUE(opened().empty());
    AppSettings.DontAskMe = 1;
    appRunSelected();
    pump();
    // One file makes two openings, the folder and the file. The box list still holds just the
    // question that was answered No, so DontAskMe suppressed the second one.
    EXPECT_EQ(opened().size(), 2u);
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{5}));
}

TEST_F(FileActions, DeleteMovesSelectedFilesToTheTrash) {
    // Kept and selected records alternate, so a loop that lost its place after removing a record
    // would skip d2.txt or take a neighbour.
    listFile("k1.txt", false);
    listFile("d1.txt", true);
    listFile("k2.txt", false);
    listFile("d2.txt", true);
    listFile("k3.txt", false);
    AppSettings.DontAskMe = 1;
    appDeleteSelected();
    pump();
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{14})) << "Delete always asks";
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"Q:\\k1.txt", "Q:\\k2.txt", "Q:\\k3.txt"}));
    EXPECT_EQ(GuiContainer::QuerySelected(container(), guiRecordOrder(CMA_FIRST)), nullptr)
        << "a second Delete must find nothing to delete";
    // Two of the five records are gone, and the count and the title have to agree on 3.
    EXPECT_EQ(AppSettings.FoundCount, 3);
    EXPECT_EQ(title(), titleFor(3));
    EXPECT_TRUE(fs::exists(trash() + "/files/d1.txt"));
    EXPECT_TRUE(fs::exists(trash() + "/files/d2.txt"));
    EXPECT_FALSE(fs::exists(drive() + "/d1.txt"));
    EXPECT_TRUE(fs::exists(drive() + "/k1.txt"));
}

TEST_F(FileActions, ASecondRequestDuringTheQuestionIsIgnored) {
    listFile("a.txt", true);
    listFile("b.txt", true);
    // The Delete key's release, or another press, while the question is up.
    duringBox() = [] {
        appDeleteSelected();
        appEditSelected();
        appRunSelected();
    };
    appDeleteSelected();
    pump();
    // The hook ran inside the question's modal loop, where three more actions were asked for. A
    // second 14, an 11 or a 5 in the list would mean that one of them opened its own question.
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{14}));
    EXPECT_TRUE(listedPaths().empty());
    appDeleteSelected();
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{14})) << "nothing left to ask about";
}

// The end of the session while a long delete reports its failures: the
// rest is left as it is, not asked about box by box.
TEST_F(FileActions, DeleteEndsAtAQuit) {
    listFile("gone.txt", true, false);
    listFile("kept.txt", true);
    // Two hooks in turn: the one for the question sets the one for the failure box, and that posts
    // the quit. It works because the helper clears the hook before running it.
    duringBox() = [] {  // the question: the failure's box comes next
        duringBox() = [] { WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr); };
    };
    appDeleteSelected();
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{14, 13}));
    EXPECT_TRUE(fs::exists(drive() + "/kept.txt"));
    QMSG quit;
    // The action has to leave the quit in the queue, where the program's main loop would find it.
    // The peek also removes it, so it does not reach later tests.
    EXPECT_TRUE(WinPeekMsg(GuiApplication::instance().anchorBlock(), &quit, NULLHANDLE, WM_QUIT, WM_QUIT, PM_REMOVE));
    pump();
}

TEST_F(FileActions, DeleteAnsweredNoKeepsEverything) {
    listFile("a.txt", true);
    answer() = MBID_NO;
    appDeleteSelected();
    pump();
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{14}));
    EXPECT_TRUE(fs::exists(drive() + "/a.txt"));
    EXPECT_EQ(listedPaths().size(), 1u);
}

TEST_F(FileActions, DeleteWithoutTrashRemovesFilesAndReportsFailures) {
    // Where the trash cannot be made, the program's own delete takes over.
    std::ofstream(trash()) << "not a folder";
    PRECORDCORE readOnly = listFile("ro.txt", true);
    // Without write permission, as a read-only file; the delete has to remove it all the same and
    // without a box.
    chmod((drive() + "/ro.txt").c_str(), 0444);
    PRECORDCORE gone = listFile("gone.txt", true, false);
    listFile("plain.txt", true);
    appDeleteSelected();
    pump();
    fs::remove(trash());

    EXPECT_FALSE(fs::exists(drive() + "/ro.txt"));
    EXPECT_FALSE(fs::exists(drive() + "/plain.txt"));
    ASSERT_EQ(boxIds(), (std::vector<ULONG>{14, 13}));
    // The failure box joins a loaded text and the path. gone.txt was never on disk, so it is the
    // one file that cannot be deleted, and its record stays in the list.
    EXPECT_EQ(boxes()[1].text, std::string(loadString(1030, 0).text()) + "Q:\\gone.txt");
    EXPECT_EQ(boxes()[1].caption, "Quillon 1.31");
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"Q:\\gone.txt"}));
    EXPECT_EQ(GuiContainer::QuerySelected(container(), guiRecordOrder(CMA_FIRST)), gone) << "it stays selected";
    EXPECT_EQ(AppSettings.FoundCount, 1);
    EXPECT_EQ(title(), titleFor(1));
    (void)readOnly;
}

TEST_F(FileActions, DragOfAnUnselectedRecordTakesItAlone) {
    listFile("sel1.txt", true);
    PRECORDCORE other = listFile("other.txt", false);
    listFile("sel2.txt", true);
    // Ends the drag's loop at once.
    WinPostMsg(AppSettings.ResultsPage.hwnd, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_ESC));
    // The Esc posted before this call ends the drag, and the names are still there to compare
    // afterwards. The two selected files are not among them, because the record under the pointer
    // was not selected.
    appBeginResultsDrag(other);
    EXPECT_EQ(AppSettings.DragRecord, other);
    EXPECT_EQ(dragNames(), (std::vector<std::string>{"Q:\\other.txt"}));
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(escWaiting());
}

TEST_F(FileActions, DragOfASelectionWithAMissingFileEndsAtOnce) {
    PRECORDCORE first = listFile("here1.txt", true);
    listFile("missing.txt", true, false);
    listFile("here2.txt", true);
    // This test posts no Esc itself. The missing file makes the action put one in the queue, which
    // ends the drag it starts with the two files that exist.
    appBeginResultsDrag(first);
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{13}));
    EXPECT_EQ(boxes()[0].text, std::string(loadString(1028, 0).text()) + "Q:\\missing.txt");
    EXPECT_EQ(dragNames(), (std::vector<std::string>{"Q:\\here1.txt", "Q:\\here2.txt"}));
    EXPECT_FALSE(escWaiting()) << "the drag took the Esc";
}

TEST_F(FileActions, DragOfOnlyMissingFilesStartsNoDragAndLeavesNoEsc) {
    PRECORDCORE first = listFile("m1.txt", true, false);
    listFile("m2.txt", true, false);
    appBeginResultsDrag(first);
    // Each missing file is reported. No name is left, so no drag loop runs that could take an Esc
    // out of the queue.
    EXPECT_EQ(boxIds(), (std::vector<ULONG>{13, 13}));
    EXPECT_FALSE(escWaiting()) << "an Esc with no drag would reach the page";
}

TEST_F(FileActions, DragWithNoRecordUnderThePointer) {
    listFile("a.txt", true);
    // A record from an earlier drag. Starting with no record has to replace it with null, or a
    // later completion message would refer to the wrong file.
    AppSettings.DragRecord = listFile("b.txt", false);
    appBeginResultsDrag(nullptr);
    EXPECT_EQ(AppSettings.DragRecord, nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(FileActions, MovedFilesLeaveTheListOnce) {
    listFile("k.txt", false);
    PRECORDCORE dragged = listFile("m1.txt", true);
    listFile("m2.txt", true);
    listFile("m3.txt", true);
    AppSettings.DragRecord = dragged;
    HWND page = AppSettings.ResultsPage.hwnd;
    // Without DF_MOVE the originals are still in place, so all four records stay.
    WinSendMsg(page, DM_DRAGFILECOMPLETE, nullptr, MPFROMSHORT(DF_SOURCE));
    EXPECT_EQ(listedPaths().size(), 4u) << "a copy keeps the list";
    // One message for each of the three moved files. The list has to end at k.txt with a count of
    // 4 - 3 = 1, so no record may be taken off or counted twice.
    for (int i = 0; i < 3; ++i) WinSendMsg(page, DM_DRAGFILECOMPLETE, nullptr, MPFROMSHORT(DF_MOVE | DF_SUCCESSFUL));
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"Q:\\k.txt"}));
    EXPECT_EQ(AppSettings.FoundCount, 1);
    EXPECT_EQ(title(), titleFor(1));
}

TEST_F(FileActions, MovedUnselectedRecordLeavesAlone) {
    listFile("s.txt", true);
    PRECORDCORE dragged = listFile("u.txt", false);
    AppSettings.DragRecord = dragged;
    HWND page = AppSettings.ResultsPage.hwnd;
    // Two completions for one dragged record. Only u.txt may go: it was not selected, so the
    // selection was not part of the drag, and the second message must not take s.txt instead.
    WinSendMsg(page, DM_DRAGFILECOMPLETE, nullptr, MPFROMSHORT(DF_MOVE));
    WinSendMsg(page, DM_DRAGFILECOMPLETE, nullptr, MPFROMSHORT(DF_MOVE));
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"Q:\\s.txt"}));
    EXPECT_EQ(AppSettings.FoundCount, 1);
}

}  // namespace
