// The standard file dialog on a temporary drive tree, driven by keys,
// clicks and list selections as a person would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "file_dialog_fixture.h"

namespace {

using namespace dlgtest;
using FileDialog = DialogTest;
using pm::VirtualKey;

// Checks the standard file dialog by playing steps inside its modal loop. A test fills a FILEDLG,
// run() hands WinFileDlg and the steps to the fixture's play(), and the checks on the returned
// fields follow once the dialog has ended. Input made in one step is handled before the next step
// starts, so its effect is checked one step later. The last step has to end the dialog, and play()
// reports a failure when steps are left over or the dialog stays open. The tests share one drive
// tree, so a test that adds to it must remove what it added.
FILEDLG request(ULONG fl, const char* initial = "*")
{
    FILEDLG fd;
    std::memset(&fd, 0, sizeof fd);
    fd.cbSize = sizeof fd;
    fd.fl = fl;
    // The structure was zeroed, so stopping one short of the size leaves the name terminated.
    std::strncpy(fd.szFullFile, initial, sizeof fd.szFullFile - 1);
    return fd;
}

// Keeps what WinFileDlg returned, so a test can look at it after run().
class FileDialogRun : public FileDialog {
protected:
    HWND answer = NULLHANDLE;
    // fd goes by reference because the dialog writes its result into it. Returns only when the
    // dialog has ended, so locals captured by the steps are still alive while they run.
    void run(FILEDLG& fd, std::vector<Step> steps)
    {
        play([&] { answer = WinFileDlg(HWND_DESKTOP, owner, &fd); }, std::move(steps));
    }
};

TEST_F(FileDialogRun, OpensWithTheFilterStarListingTheCurrentDirectory)
{
    FILEDLG fd = request(FDS_OPEN_DIALOG | FDS_CENTER);
    fd.pszTitle = const_cast<PSZ>("Select Search Path to add");
    // Taken inside the loop and checked after it: the dialog is gone by then and the owner enabled
    // again.
    HWND dialog = 0;
    bool ownerDisabled = false;
    run(fd, {[&] {
                 dialog = active();
                 ownerDisabled = !WinIsWindowEnabled(owner);
                 EXPECT_EQ(WinQueryWindowUShort(dialog, QWS_ID), DID_FILE_DIALOG);
                 EXPECT_EQ(text(dialog), "Select Search Path to add");
                 EXPECT_EQ(text(item(DID_FILTER_CB)), "*");
                 EXPECT_EQ(text(item(DID_FILENAME_ED)), "*");
                 EXPECT_EQ(text(item(DID_DIRECTORY_TXT)), "C:\\");
                 EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item(DID_FILENAME_ED));
                 // The root has no "..", hidden directories stay out.
                 EXPECT_EQ(items(item(DID_DIRECTORY_LB)), (std::vector<std::string>{"Docs", "Empty", "Tools"}));
                 EXPECT_EQ(items(item(DID_FILES_LB)), (std::vector<std::string>{"autoexec.bat", "config.sys"}));
                 // E: is offered although it has no folder; listing the drives does not depend on
                 // a medium.
                 EXPECT_EQ(items(item(DID_DRIVE_CB)), (std::vector<std::string>{"C:", "D:", "E:"}));
                 EXPECT_EQ(text(item(DID_DRIVE_CB)), "C:");
                 screenshot(dialog, "file_dialog_open");
             },
             [&] { key(VirtualKey::Esc); }});
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(WinIsWindowEnabled(owner));
    EXPECT_FALSE(WinIsWindow(hab, dialog));
    // Cancel still returns a nonzero handle. Only lReturn tells it from OK, and szFullFile keeps
    // what the caller passed in.
    EXPECT_NE(answer, 0u);
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
    EXPECT_STREQ(fd.szFullFile, "*");
}

TEST_F(FileDialogRun, DoubleClickedDirectoryAndChosenFileGiveTheFullName)
{
    // Without FDS_CENTER the dialog opens at the x and y given here.
    FILEDLG fd = request(FDS_OPEN_DIALOG);
    fd.x = 30;
    fd.y = 40;
    run(fd, {[&] {
                 SWP swp{};
                 WinQueryWindowPos(active(), &swp);
                 EXPECT_EQ(swp.x, 30);
                 EXPECT_EQ(swp.y, 40);
                 choose(item(DID_DIRECTORY_LB), "Docs");
                 // choose() leaves the focus in the list, so Enter opens the selected directory
                 // instead of answering with the file-name field.
                 key(VirtualKey::Enter);
             },
             [&] {
                 EXPECT_EQ(text(item(DID_DIRECTORY_TXT)), "C:\\Docs");
                 EXPECT_EQ(items(item(DID_DIRECTORY_LB)), (std::vector<std::string>{"..", "Sub"}));
                 EXPECT_EQ(items(item(DID_FILES_LB)),
                           (std::vector<std::string>{"letter.doc", "notes.TXT", "readme.txt"}));
                 // Selecting a file only puts its name in the file-name field; the dialog stays
                 // open until OK.
                 choose(item(DID_FILES_LB), "readme.txt");
             },
             [&] {
                 EXPECT_EQ(text(item(DID_FILENAME_ED)), "readme.txt");
                 // Moved by its owner's user before OK: the position handed back is where it closed.
                 WinSetWindowPos(active(), NULLHANDLE, 50, 60, 0, 0, SWP_MOVE);
                 click(item(DID_OK_PB));
             }});
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_STREQ(fd.szFullFile, "C:\\Docs\\readme.txt");
    EXPECT_EQ(fd.x, 50);
    EXPECT_EQ(fd.y, 60);
}

TEST_F(FileDialogRun, DotDotAndEnterOnAFileWalkAndAnswer)
{
    // The closing backslash makes Sub the directory to start in, not a file name.
    FILEDLG fd = request(FDS_OPEN_DIALOG, "C:\\Docs\\Sub\\");
    run(fd, {[&] {
                 EXPECT_EQ(text(item(DID_DIRECTORY_TXT)), "C:\\Docs\\Sub");
                 choose(item(DID_DIRECTORY_LB), "..");
                 key(VirtualKey::Enter);
             },
             [&] {
                 EXPECT_EQ(text(item(DID_DIRECTORY_TXT)), "C:\\Docs");
                 choose(item(DID_DIRECTORY_LB), "..");
                 key(VirtualKey::Enter);
             },
             [&] {
                 // Two steps up from C:\Docs\Sub end at the root, which keeps its backslash while
                 // C:\Docs has none.
                 EXPECT_EQ(text(item(DID_DIRECTORY_TXT)), "C:\\");
                 choose(item(DID_FILES_LB), "config.sys");
                 // Enter in the file list answers at once, without a click on OK.
                 key(VirtualKey::Enter);
             }});
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_STREQ(fd.szFullFile, "C:\\config.sys");
}

// What a typed file name does: each case types into the file-name field
// and presses Enter, then checks where the dialog is or what it answered.
TEST_F(FileDialogRun, TypedNames)
{
    // A row has either directoryAfter and filterAfter, when the name only moves the dialog, or
    // answer, when it closes it. A path ending in a pattern does both parts of a move: docs\*.txt
    // goes to C:\Docs and sets the filter *.txt. Blanks and quotes around a name are dropped, and
    // ".." is resolved, so tools\..\config.sys answers C:\config.sys. Answers carry the spelling
    // on disk: README.TXT comes back as readme.txt.
    struct Case {
        const char* typed;
        const char* directoryAfter;  // the dialog stays open there; null: it answered
        const char* filterAfter;
        const char* answer;
    } cases[] = {
        {"docs", "C:\\Docs", "*", nullptr},
        {"docs\\sub", "C:\\Docs\\Sub", "*", nullptr},
        {"D:", "D:\\", "*", nullptr},
        {"\\tools", "C:\\Tools", "*", nullptr},
        {"*.sys", "C:\\", "*.sys", nullptr},
        {"docs\\*.txt", "C:\\Docs", "*.txt", nullptr},
        {"docs\\README.TXT", nullptr, nullptr, "C:\\Docs\\readme.txt"},
        {"tools\\..\\config.sys", nullptr, nullptr, "C:\\config.sys"},
        {"  \"autoexec.bat\" ", nullptr, nullptr, "C:\\autoexec.bat"},
        {"d:\\DATA.BIN", nullptr, nullptr, "D:\\data.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FILEDLG fd = request(FDS_OPEN_DIALOG);
        std::vector<Step> steps = {[&] {
            retype(item(DID_FILENAME_ED), c.typed);
            key(VirtualKey::Enter);
        }};
        // A second step is added only if the dialog stays open; for a name that answers, it would
        // never run and play() would fail the test.
        if (c.directoryAfter)
            steps.push_back([&] {
                EXPECT_EQ(text(item(DID_DIRECTORY_TXT)), c.directoryAfter);
                EXPECT_EQ(text(item(DID_FILTER_CB)), c.filterAfter);
                // After a move the file-name field shows the filter again instead of the path that
                // was typed.
                EXPECT_EQ(text(item(DID_FILENAME_ED)), c.filterAfter);
                key(VirtualKey::Esc);
            });
        run(fd, steps);
        EXPECT_EQ(fd.lReturn, c.answer ? DID_OK : DID_CANCEL);
        if (c.answer) {
            EXPECT_STREQ(fd.szFullFile, c.answer);
        }
    }
}

TEST_F(FileDialogRun, FilterFieldNarrowsTheFileList)
{
    FILEDLG fd = request(FDS_OPEN_DIALOG, "C:\\Docs\\*");
    run(fd, {[&] {
                 // Docs holds three files; its directory Sub is listed apart and does not count.
                 EXPECT_EQ(items(item(DID_FILES_LB)).size(), 3u);
                 retype(item(DID_FILTER_CB), "*.txt");
                 // Enter in the filter field applies the filter and does not answer; the focus
                 // then moves to the file-name field.
                 key(VirtualKey::Enter);
             },
             [&] {
                 // Patterns ignore case: *.txt also finds notes.TXT.
                 EXPECT_EQ(items(item(DID_FILES_LB)), (std::vector<std::string>{"notes.TXT", "readme.txt"}));
                 EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item(DID_FILENAME_ED));
                 // A semicolon separates patterns and the blank after it is ignored, so letter.doc
                 // joins the two text files.
                 retype(item(DID_FILTER_CB), "*.doc; *.TXT");
                 key(VirtualKey::Enter);
             },
             [&] {
                 EXPECT_EQ(items(item(DID_FILES_LB)),
                           (std::vector<std::string>{"letter.doc", "notes.TXT", "readme.txt"}));
                 // The filter stays as the user walks.
                 choose(item(DID_DIRECTORY_LB), "Sub");
                 key(VirtualKey::Enter);
             },
             [&] {
                 // Only the *.TXT half of the filter matches in Sub.
                 EXPECT_EQ(items(item(DID_FILES_LB)), (std::vector<std::string>{"deep.txt"}));
                 key(VirtualKey::Esc);
             }});
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
}

TEST_F(FileDialogRun, DriveComboSwitchesDrives)
{
    FILEDLG fd = request(FDS_OPEN_DIALOG);
    run(fd, {[&] {
                 WinSetFocus(HWND_DESKTOP, item(DID_DRIVE_CB));
                 // One step down from C: selects D:, and the dialog changes to it without Enter.
                 key(VirtualKey::Down);
             },
             [&] {
                 EXPECT_EQ(text(item(DID_DIRECTORY_TXT)), "D:\\");
                 EXPECT_EQ(items(item(DID_FILES_LB)), (std::vector<std::string>{"data.bin"}));
                 // The root of D: has no directories, and a root shows no "..".
                 EXPECT_TRUE(items(item(DID_DIRECTORY_LB)).empty());
                 choose(item(DID_FILES_LB), "data.bin");
                 click(item(DID_OK_PB));
             }});
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_STREQ(fd.szFullFile, "D:\\data.bin");
}

TEST_F(FileDialogRun, InitialFileNameIsOfferedInItsDirectory)
{
    // Given in lower case, the path is shown as it is spelled on disk. The name goes to its own
    // field, and the filter falls back to "*" as none was given.
    FILEDLG fd = request(FDS_OPEN_DIALOG, "c:\\docs\\readme.txt");
    run(fd, {[&] {
                 EXPECT_EQ(text(item(DID_DIRECTORY_TXT)), "C:\\Docs");
                 EXPECT_EQ(text(item(DID_FILENAME_ED)), "readme.txt");
                 EXPECT_EQ(text(item(DID_FILTER_CB)), "*");
                 key(VirtualKey::Enter);
             }});
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_STREQ(fd.szFullFile, "C:\\Docs\\readme.txt");
}

TEST_F(FileDialogRun, InitialDriveIsHonoured)
{
    FILEDLG fd = request(FDS_OPEN_DIALOG);
    // The fixture makes C: the current drive and "*" names no drive, so D: can only come from this
    // field.
    fd.pszIDrive = const_cast<PSZ>("D:");
    run(fd, {[&] {
                 EXPECT_EQ(text(item(DID_DIRECTORY_TXT)), "D:\\");
                 key(VirtualKey::Esc);
             }});
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
}

// Names that cannot be opened are explained in a message box over the
// dialog; the dialog stays, with what the user typed.
TEST_F(FileDialogRun, BadNamesAreExplainedAndTheDialogStays)
{
    // The rows differ in what is missing: the file in an existing directory, the directory, or the
    // drive, as Q: is not in OS2_DRIVES.
    struct Case {
        const char* typed;
        const char* inMessage;
    } cases[] = {
        {"missing.txt", "The file does not exist."},
        {"nodir\\file.txt", "The directory does not exist."},
        {"Q:\\file.txt", "The path is not valid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FILEDLG fd = request(FDS_OPEN_DIALOG);
        HWND dialog = 0;
        std::string message;
        run(fd, {[&] {
                     // Kept so that later steps can tell the dialog from the message box, which
                     // becomes the active window while it is open.
                     dialog = active();
                     retype(item(DID_FILENAME_ED), c.typed);
                     key(VirtualKey::Enter);
                 },
                 [&] {
                     HWND box = active();
                     ASSERT_NE(box, dialog);
                     message = text(WinWindowFromID(box, 2));
                     // Closes the box only; the dialog below must be active again in the next
                     // step.
                     key(VirtualKey::Enter);
                 },
                 [&] {
                     EXPECT_EQ(active(), dialog);
                     EXPECT_EQ(text(item(DID_FILENAME_ED)), c.typed);
                     // Closing the box must not enable the owner while the dialog still runs.
                     EXPECT_FALSE(WinIsWindowEnabled(owner));
                     key(VirtualKey::Esc);
                 }});
        EXPECT_NE(message.find(c.inMessage), std::string::npos) << message;
        EXPECT_EQ(fd.lReturn, DID_CANCEL);
    }
}

TEST_F(FileDialogRun, SaveAsTakesANewName)
{
    // With no title given, the dialog uses its own, "Save As". The file new.txt does not exist,
    // which an open dialog would refuse with a message.
    FILEDLG fd = request(FDS_SAVEAS_DIALOG, "C:\\Docs\\");
    run(fd, {[&] {
                 EXPECT_EQ(text(active()), "Save As");
                 retype(item(DID_FILENAME_ED), "new.txt");
                 key(VirtualKey::Enter);
             }});
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_STREQ(fd.szFullFile, "C:\\Docs\\new.txt");
}

TEST_F(FileDialogRun, EmptyNameKeepsTheDialogOpen)
{
    FILEDLG fd = request(FDS_OPEN_DIALOG);
    HWND dialog = 0;
    run(fd, {[&] {
                 dialog = active();
                 // Blanks alone count as no name: OK neither answers nor opens a message box, so
                 // the dialog is still the active window in the next step.
                 retype(item(DID_FILENAME_ED), "   ");
                 click(item(DID_OK_PB));
             },
             [&] {
                 EXPECT_EQ(active(), dialog);
                 // WM_CLOSE ends the dialog the way Cancel does.
                 WinSendMsg(dialog, WM_CLOSE, nullptr, nullptr);
             }});
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
}

TEST_F(FileDialogRun, CentredOnTheOwner)
{
    FILEDLG fd = request(FDS_OPEN_DIALOG | FDS_CENTER);
    // Not the position used, because FDS_CENTER is set. Both values must come back unchanged after
    // Cancel.
    fd.x = 5;
    fd.y = 5;
    // Taken before the dialog opens. The owner is 700 by 600 at 200,150, so its centre is 550,450
    // on the desktop.
    POINTL ownerCentre = centre(owner), dialogCentre{};
    run(fd, {[&] {
                 dialogCentre = centre(active());
                 key(VirtualKey::Esc);
             }});
    // centre() halves with integers, so an odd size can shift the result by one.
    EXPECT_NEAR(dialogCentre.x, ownerCentre.x, 1);
    EXPECT_NEAR(dialogCentre.y, ownerCentre.y, 1);
    EXPECT_EQ(fd.x, 5);
    EXPECT_EQ(fd.y, 5);
}

// Calls WinFileDlg directly, without steps: each request is refused before a modal loop starts, so
// the call returns at once.
TEST_F(FileDialog, RefusesWhatItCannotRun)
{
    // The rows are a structure size 4 bytes short, a modeless request, and a custom dialog with no
    // template supplied. lSRC names the reason.
    struct Case {
        ULONG cbDelta;
        ULONG fl;
        LONG lSRC;
    } cases[] = {
        {4, FDS_OPEN_DIALOG, FDS_ERR_INVALID_VERSION},
        {0, FDS_OPEN_DIALOG | FDS_MODELESS, FDS_ERR_INVALID_DIALOG},
        {0, FDS_OPEN_DIALOG | FDS_CUSTOM, FDS_ERR_INVALID_CUSTOM_HANDLE},
    };
    for (const Case& c : cases) {
        FILEDLG fd = request(c.fl);
        fd.cbSize -= c.cbDelta;
        // A value the dialog has to overwrite, which proves that a refusal sets lReturn to 0.
        fd.lReturn = 99;
        EXPECT_EQ(WinFileDlg(HWND_DESKTOP, owner, &fd), 0u);
        EXPECT_EQ(fd.lReturn, 0);
        EXPECT_EQ(fd.lSRC, c.lSRC);
        // A refused call must not leave the owner disabled.
        EXPECT_TRUE(WinIsWindowEnabled(owner));
    }
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, owner, nullptr), 0u);
}

}  // namespace

namespace {

using namespace dlgtest;
using pm::VirtualKey;

TEST_F(FileDialogRun, SaveAsListsFilesOnlyWhenAsked)
{
    // FDS_ENABLEFILELB makes the file list usable in a save-as dialog.
    struct Case {
        ULONG fl;
        bool filesEnabled;
    } cases[] = {
        {FDS_OPEN_DIALOG, true},
        {FDS_SAVEAS_DIALOG, false},
        {FDS_SAVEAS_DIALOG | FDS_ENABLEFILELB, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fl);
        FILEDLG fd = request(c.fl);
        bool enabled = false;
        std::vector<std::string> files;
        run(fd, {[&] {
                     enabled = WinIsWindowEnabled(item(DID_FILES_LB));
                     files = items(item(DID_FILES_LB));
                     key(VirtualKey::Esc);
                 }});
        EXPECT_EQ(enabled, c.filesEnabled);
        // The list is filled even when disabled: the root's two files, autoexec.bat and
        // config.sys, are there in all three cases.
        EXPECT_EQ(files.size(), 2u);
    }
}

// szFullFile holds 259 characters: a longer answer is refused, never cut.
TEST_F(FileDialogRun, AnswerLongerThanTheFieldIsRefused)
{
    std::string longDir(200, 'L');
    std::filesystem::create_directories(root() + "/c/" + longDir);
    FILEDLG fd = request(FDS_SAVEAS_DIALOG, ("C:\\" + longDir + "\\").c_str());
    std::string message;
    run(fd, {[&] {
                 retype(item(DID_FILENAME_ED), std::string(60, 'n') + ".txt");
                 key(VirtualKey::Enter);
             },
             [&] {
                 message = text(WinWindowFromID(active(), 2));
                 key(VirtualKey::Enter);
             },
             [&] {
                 // The refusal leaves the dialog open in the same directory, so a shorter name can
                 // still be given.
                 retype(item(DID_FILENAME_ED), "short.txt");
                 key(VirtualKey::Enter);
             }});
    EXPECT_NE(message.find("The path is too long."), std::string::npos) << message;
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_EQ(std::string(fd.szFullFile), "C:\\" + longDir + "\\short.txt");
    // The tree is built once for the whole suite; left in place, this directory would appear in
    // the root listing other tests compare.
    std::filesystem::remove_all(root() + "/c/" + longDir);
}

}  // namespace

namespace {

// Tab walks the controls top to bottom, left to right.
TEST_F(FileDialogRun, TabWalksTheControlsInReadingOrder)
{
    FILEDLG fd = request(FDS_OPEN_DIALOG);
    // The file-name field has the focus at the start, so it comes last: the seventh Tab returns to
    // it.
    const ULONG order[] = {DID_DRIVE_CB, DID_FILTER_CB, DID_DIRECTORY_LB, DID_FILES_LB, DID_OK_PB, DID_CANCEL_PB,
                           DID_FILENAME_ED};
    std::vector<ULONG> reached;
    std::vector<Step> steps;
    // Two steps per control, as the Tab has to be handled before the focus is read. With the final
    // Esc that makes 15.
    for (size_t i = 0; i < sizeof order / sizeof order[0]; ++i) {
        steps.push_back([&] { key(pm::VirtualKey::Tab); });
        steps.push_back([&] {
            // The focus may lie in a window inside the control, as with the entry field of a combo
            // box, so a child counts as well.
            HWND focus = WinQueryFocus(HWND_DESKTOP);
            for (ULONG id : order)
                if (focus == item(id) || WinIsChild(focus, item(id)))
                    reached.push_back(id);
        });
    }
    steps.push_back([] { key(pm::VirtualKey::Esc); });
    run(fd, steps);
    // Comparing the whole list also catches a control that was skipped or reached twice.
    EXPECT_EQ(reached, std::vector<ULONG>(std::begin(order), std::end(order)));
}

}  // namespace

namespace {

// A filter applies when the user leaves its field, and a file name the
// user typed survives it.
TEST_F(FileDialogRun, FilterAppliesOnLeavingItsField)
{
    FILEDLG fd = request(FDS_OPEN_DIALOG, "C:\\Docs\\*");
    run(fd, {[&] {
                 retype(item(DID_FILTER_CB), "*.doc");
                 // Tab moves the focus out of the filter field, which is enough to apply the
                 // filter without Enter.
                 key(pm::VirtualKey::Tab);
             },
             [&] {
                 EXPECT_EQ(items(item(DID_FILES_LB)), (std::vector<std::string>{"letter.doc"}));
                 // The field still held the old filter, not a typed name, so it follows the new
                 // one.
                 EXPECT_EQ(text(item(DID_FILENAME_ED)), "*.doc");
                 // From here the field holds a name of the user's own, which the next filter must
                 // not overwrite.
                 retype(item(DID_FILENAME_ED), "notes.txt");
                 retype(item(DID_FILTER_CB), "*.txt");
                 key(pm::VirtualKey::Enter);
             },
             [&] {
                 EXPECT_EQ(items(item(DID_FILES_LB)), (std::vector<std::string>{"notes.TXT", "readme.txt"}));
                 EXPECT_EQ(text(item(DID_FILENAME_ED)), "notes.txt");
                 EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item(DID_FILENAME_ED));
                 // The focus is back in the file-name field, so this second Enter answers, where
                 // the first only applied the filter.
                 key(pm::VirtualKey::Enter);
             }});
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_STREQ(fd.szFullFile, "C:\\Docs\\notes.TXT");
}

}  // namespace

namespace {

TEST_F(FileDialogRun, HelpButtonAsksTheOwnersHelp)
{
    FILEDLG fd = request(FDS_OPEN_DIALOG | FDS_HELPBUTTON);
    // This number comes back to the owner as the first parameter of WM_HELP, where the fixture
    // records it.
    fd.usDlgId = 4711;
    bool withoutFlag = true;
    // The Esc step is needed because the help button leaves the dialog open.
    run(fd, {[&] { click(item(DID_HELP_PB)); }, [&] { key(pm::VirtualKey::Esc); }});
    FILEDLG plain = request(FDS_OPEN_DIALOG);
    run(plain, {[&] {
                    withoutFlag = item(DID_HELP_PB) == NULLHANDLE;
                    key(pm::VirtualKey::Esc);
                }});
    // SetUp clears the list, so exactly one request is expected, from the one click; the second
    // dialog adds none.
    EXPECT_EQ(helpRequests(), std::vector<USHORT>{4711});
    EXPECT_TRUE(withoutFlag);
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
}

}  // namespace

namespace {

TEST_F(FileDialogRun, DriveWithoutMediumIsExplainedAndTheDialogStays)
{
    FILEDLG fd = request(FDS_OPEN_DIALOG, "C:\\Docs\\*");
    HWND dialog = 0;
    std::string message;
    run(fd, {[&] {
                 dialog = active();
                 // Selecting E: in the combo box is enough to try the change. The drive is in
                 // OS2_DRIVES but its folder was never made.
                 choose(item(DID_DRIVE_CB), "E:");
             },
             [&] {
                 ASSERT_NE(active(), dialog);
                 message = text(WinWindowFromID(active(), 2));
                 key(pm::VirtualKey::Enter);
             },
             [&] {
                 EXPECT_EQ(active(), dialog);
                 // A failed change is undone as a whole: directory, drive shown and the three
                 // files of Docs are those from before.
                 EXPECT_EQ(text(item(DID_DIRECTORY_TXT)), "C:\\Docs");
                 EXPECT_EQ(text(item(DID_DRIVE_CB)), "C:");
                 EXPECT_EQ(items(item(DID_FILES_LB)).size(), 3u);
                 key(pm::VirtualKey::Esc);
             }});
    EXPECT_NE(message.find("The drive is not ready."), std::string::npos) << message;
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
}

}  // namespace
