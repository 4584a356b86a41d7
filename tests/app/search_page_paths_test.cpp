// Start paths on the Search page: Add with the subdirectory question, the
// file-system status while typing, Delete, All/None, All Drives with the
// CD-ROM and network skips, and drops.
#include <algorithm>

#include "search_page_fixture.h"
#include "services/files/GuiFileSystem.h"

namespace search_test {
namespace {

using StartPaths = SearchPageTest;
using Items = std::vector<std::string>;

// String ids: the first three are for the status line, where StrFileSystem is a prefix followed by
// the file system's name; the last two are the texts of the All/None button.
constexpr ULONG StrListed = 1023, StrMissing = 1004, StrFileSystem = 1095, StrNone = 1019, StrAll = 1018;

// Empties the list directly, without the Delete button, so that preparing a case depends neither
// on a selection nor on the code under test.
void clearList() { WinSendMsg(appSearchControl(SearchPathsList, SearchKindListbox).hwnd, LM_DELETEALL, 0, 0); }

// A path typed into the field of an empty list; Yes will answer the
// subdirectory question.
void typeIntoEmptyList(const char* typed) {
    clearList();
    // A new script drops the answers and the seen dialogs of the case before; it has to be in
    // place before Add is pressed.
    modal() = ModalScript();
    modal().answers = {MBID_YES};
    appSearchControl(SearchPathEntry, SearchKindEntryField).setText(GuiPropText, GuiString(typed));
}

TEST_F(StartPaths, AddTakesTheFolderOfWhatWasTypedAndAsksForSubdirectories) {
    // An existing directory is taken as typed and a file gives its folder. Yes puts "+ " in front
    // of the path and No "- ", and the path is listed in capitals.
    struct Case {
        const char* typed;
        ULONG answer;
        const char* item;
    } cases[] = {
        {"c:\\os2", MBID_YES, "+ C:\\OS2"},
        {"c:\\os2\\config.sys", MBID_YES, "+ C:\\OS2"},
        {"c:\\", MBID_NO, "- C:\\"},
        {"c:\\", MBID_YES, "+ C:\\"},
        {"C:\\os2\\sub\\", MBID_NO, "- C:\\OS2\\SUB\\"},  // an existing directory as typed
        {"c:\\temp\\a.txt", MBID_NO, "- C:\\TEMP"},
    };
    for (const Case& c : cases) {
        clearList();
        modal() = ModalScript();
        modal().answers = {c.answer};
        typePath(c.typed);
        command(SearchAddButton);
        EXPECT_EQ(paths(), Items{c.item}) << c.typed;
        // Exactly one question per Add; without this stop the next line would read an element that
        // may not exist.
        ASSERT_EQ(modal().seen.size(), 1u) << c.typed;
        EXPECT_EQ(modal().seen[0].id, StartPathSubdirQuestion) << c.typed;
    }
}

TEST_F(StartPaths, PathsWithForwardSlashesAreTheirBackslashForm) {
    // A path of the host, below the directory that serves as drive C in these tests, so it has to
    // come out as C:\OS2.
    std::string host = (root() / "c/OS2").string();
    struct Case {
        std::string typed, item;
    } cases[] = {
        {"c:/os2", "+ C:\\OS2"},
        {"c:/os2/", "+ C:\\OS2"},
        {"c:/os2/config.sys", "+ C:\\OS2"},
        {"C:\\OS2/SUB", "+ C:\\OS2\\SUB"},
        {host, "+ C:\\OS2"},
        {host + "/config.sys", "+ C:\\OS2"},
        {(root() / "c").string(), "+ C:\\"},
    };
    for (const Case& c : cases) {
        clearList();
        modal() = ModalScript();
        modal().answers = {MBID_YES};
        typePath(c.typed.c_str());
        // rfind with position 0 tests for a prefix: the file system's name follows and is left
        // open here.
        EXPECT_EQ(status().rfind(string(StrFileSystem), 0), 0u) << c.typed << ": " << status();
        command(SearchAddButton);
        EXPECT_EQ(paths(), Items{c.item}) << c.typed;
        // Typed again in the other form, it is the same start path.
        modal() = ModalScript();
        // Drops the marker and the blank, so "+ C:\OS2" is typed as "C:\OS2".
        typePath(c.item.substr(2).c_str());
        command(SearchAddButton);
        EXPECT_EQ(status(), string(StrListed)) << c.typed;
        // The script was renewed after the first Add, so an entry here could only come from the
        // second one, which must not ask.
        EXPECT_TRUE(modal().seen.empty()) << c.typed;
    }
}

// The list keeps full paths: a relative one would be searched from wherever
// the current directory is when Go is pressed.
TEST_F(StartPaths, RelativeAndHomePathsAreAddedInFull) {
    // Drive 3 is C, counted from A as 1. With the current directory at the root, "os2" and
    // "c:temp" have one known meaning.
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", (root() / "c/OS2").c_str(), 1);
    struct Case {
        const char *typed, *item;
    } cases[] = {
        {"os2", "+ C:\\OS2"},
        {"os2\\sub", "+ C:\\OS2\\SUB"},
        {"os2/config.sys", "+ C:\\OS2"},
        {"c:temp", "+ C:\\TEMP"},
        {"~", "+ C:\\OS2"},
        {"~/", "+ C:\\OS2"},
        {"~/sub", "+ C:\\OS2\\SUB"},
        {"~/config.sys", "+ C:\\OS2"},
    };
    for (const Case& c : cases) {
        typeIntoEmptyList(c.typed);
        EXPECT_EQ(status().rfind(string(StrFileSystem), 0), 0u) << c.typed << ": " << status();
        command(SearchAddButton);
        EXPECT_EQ(paths(), Items{c.item}) << c.typed;
    }
    // HOME belongs to the whole process, so later tests would otherwise resolve "~" to this
    // folder.
    setenv("HOME", savedHome.c_str(), 1);
}

// A symbolic link is listed as a file, but a start path typed or dropped as
// one is the folder it leads to, and the search can list it.
TEST_F(StartPaths, ALinkToAFolderIsThatFolder) {
    std::error_code ignored;
    // The form with an error code does not throw if the link is already there.
    fs::create_directory_symlink(root() / "c/OS2", root() / "c/Linked", ignored);
    fs::create_symlink(root() / "c/OS2/config.sys", root() / "c/Temp/linked.sys", ignored);
    struct Case {
        const char *typed, *item;
    } cases[] = {
        {"c:\\linked", "+ C:\\LINKED"},
        {"c:\\temp\\linked.sys", "+ C:\\TEMP"},
    };
    for (const Case& c : cases) {
        typeIntoEmptyList(c.typed);
        command(SearchAddButton);
        EXPECT_EQ(paths(), Items{c.item}) << c.typed;
    }
    EXPECT_STREQ(appDropTargetPath("C:\\", "LINKED").text(), "C:\\LINKED");
    // A link to a file counts as a file, so the drop gives the container, without its closing
    // backslash.
    EXPECT_STREQ(appDropTargetPath("C:\\TEMP\\", "LINKED.SYS").text(), "C:\\TEMP");
    GuiFindHandle* handle = nullptr;
    // The mask is in capitals but the name comes back as it is stored on the host.
    EXPECT_EQ(GuiFindFirst("C:\\LINKED\\*.SYS", 0, handle), GuiString("config.sys"));
    GuiFindClose(handle);
}

// Host paths go past the 260 characters of an OS/2 path; typed or pasted,
// they are added whole.
TEST_F(StartPaths, APathLongerThanAnOs2PathIsAddedWhole) {
    // Two names of 200 characters make a path of 3 + 200 + 1 + 200 = 404, well past 260, while
    // each single name still fits the usual host limit of 255.
    std::string name(200, 'l');
    fs::path host = root() / "c" / name / name;
    fs::create_directories(host);
    std::string os2 = "C:\\" + name + "\\" + name;
    // Given its full length first, as transform writes over existing characters and does not make
    // the string longer.
    std::string upper(os2.size(), ' ');
    std::transform(os2.begin(), os2.end(), upper.begin(), ::toupper);
    HWND entry = control(SearchPathEntry, SearchKindEntryField).hwnd;
    for (const std::string& typed : {host.string(), os2}) {
        clearList();
        modal() = ModalScript();
        modal().answers = {MBID_YES};
        // Empties the field, because the keys that follow are added to what it holds.
        typePath("");
        for (char c : typed)  // key by key, as typed
            WinSendMsg(entry, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT((unsigned char)c, 0));
        EXPECT_EQ(status().rfind(string(StrFileSystem), 0), 0u) << status();
        command(SearchAddButton);
        EXPECT_EQ(paths(), Items{"+ " + upper});
    }
    fs::remove_all(root() / "c" / name);
}

TEST_F(StartPaths, AddKeepsTheListSorted) {
    modal().answers = {MBID_YES, MBID_NO, MBID_YES};
    for (const char* typed : {"c:\\temp", "c:\\os2", "c:\\"}) {
        typePath(typed);
        command(SearchAddButton);
    }
    // The whole item is sorted, marker included, and '+' comes before '-' in ASCII; so C:\OS2 with
    // "- " lands behind C:\TEMP with "+ ".
    EXPECT_EQ(paths(), (Items{"+ C:\\", "+ C:\\TEMP", "- C:\\OS2"}));
}

TEST_F(StartPaths, AddRefusesListedAndMissingPathsWithoutAsking) {
    addItem("- C:\\OS2");
    struct Case {
        const char* typed;
        ULONG statusString;
    } cases[] = {
        {"c:\\os2", StrListed},  // listed with the other marker still counts
        {"C:\\OS2\\CONFIG.SYS", StrListed},
        {"c:\\nothere\\x.txt", StrMissing},
        {"q:\\", StrMissing},
    };
    for (const Case& c : cases) {
        typePath(c.typed);
        command(SearchAddButton);
        EXPECT_EQ(status(), string(c.statusString)) << c.typed;
    }
    // Neither refusal may change the list, not even the marker of the entry that was typed again.
    EXPECT_EQ(paths(), Items{"- C:\\OS2"});
    EXPECT_TRUE(modal().seen.empty());
}

TEST_F(StartPaths, TypingReportsTheFileSystemAndGatesAdd) {
    typePath("d:\\");
    EXPECT_EQ(status(), string(StrFileSystem) + "CDFS");
    EXPECT_TRUE(enabled(SearchAddButton));
    // The current path keeps the spelling as typed; capitals appear only in the list.
    EXPECT_STREQ(AppSettings.CurrentPath.text(), "d:\\");

    typePath("e:\\");
    EXPECT_EQ(status(), string(StrFileSystem) + "LAN");

    typePath("c:\\nothere");
    EXPECT_EQ(status(), string(StrMissing));
    EXPECT_FALSE(enabled(SearchAddButton));
    // A missing path is kept here as well, although Add is disabled for it.
    EXPECT_STREQ(AppSettings.CurrentPath.text(), "c:\\nothere");

    // Empty: Add opens the file dialog, so it stays usable.
    typePath("");
    EXPECT_EQ(status(), string(StrMissing));
    EXPECT_TRUE(enabled(SearchAddButton));
}

TEST_F(StartPaths, EmptyFieldAddsWhatTheFileDialogChose) {
    typePath("");
    modal().answers = {DID_CANCEL};
    command(SearchAddButton);
    ASSERT_EQ(modal().seen.size(), 1u);
    EXPECT_EQ(modal().seen[0].id, DID_FILE_DIALOG);
    // Cancelling the file dialog ends the Add without a question, and the field stays empty.
    EXPECT_TRUE(paths().empty());
    EXPECT_EQ(text(SearchPathEntry), "");

    modal() = ModalScript();
    // The answers are used up in order, first by the file dialog and then by the subdirectory
    // question.
    modal().answers = {DID_OK, MBID_YES};
    modal().fileDialogName = "C:\\Temp\\a.txt";
    command(SearchAddButton);
    ASSERT_EQ(modal().seen.size(), 2u);
    EXPECT_EQ(modal().seen[1].id, StartPathSubdirQuestion);
    EXPECT_EQ(paths(), Items{"+ C:\\TEMP"});
}

TEST_F(StartPaths, DeleteRemovesEverySelectedItemAndNothingElse) {
    for (const char* item : {"+ C:\\", "+ C:\\OS2", "- C:\\TEMP", "+ D:\\"}) addItem(item);
    GuiWindow list = control(SearchPathsList, SearchKindListbox);
    // Items 0, 2 and 3 are selected with a gap between them. Deleting item 0 moves the rest down
    // by one, so a loop that goes on with the old indexes would hit the wrong entries.
    list.selectItem(0, true);
    list.selectItem(2, true);
    list.selectItem(3, true);
    command(SearchDeleteButton);
    EXPECT_EQ(paths(), Items{"+ C:\\OS2"});
    command(SearchDeleteButton);  // nothing selected: nothing goes
    EXPECT_EQ(paths(), Items{"+ C:\\OS2"});
}

TEST_F(StartPaths, AllNoneAlternatesSelectionAndText) {
    for (const char* item : {"+ C:\\", "+ C:\\OS2", "- C:\\TEMP"}) addItem(item);
    GuiWindow list = control(SearchPathsList, SearchKindListbox);
    auto selectedCount = [&] {
        int n = 0;
        // Each query returns the next selected item after i, starting with LIT_FIRST; a negative
        // result means there is none left and ends the loop.
        for (SHORT i = LIT_FIRST; (i = SHORT1FROMMR(WinSendMsg(list.hwnd, LM_QUERYSELECTION, MPFROMSHORT(i), 0))) >= 0;)
            ++n;
        return n;
    };
    // The flag tells what the next press does, so the test has to start with 1; each press then
    // turns the flag and the button text round.
    ASSERT_EQ(AppSettings.SelectAllNext, 1);
    command(SearchAllNoneButton);
    EXPECT_EQ(selectedCount(), 3);
    EXPECT_EQ(text(SearchAllNoneButton), string(StrNone));
    EXPECT_EQ(AppSettings.SelectAllNext, 0);
    command(SearchAllNoneButton);
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_EQ(text(SearchAllNoneButton), string(StrAll));
    EXPECT_EQ(AppSettings.SelectAllNext, 1);
}

TEST_F(StartPaths, AllDrivesSkipsCdromAndNetworkDrivesEachOnItsOwn) {
    struct Case {
        // D is the CD-ROM and E the network drive here, so the four flag combinations show that
        // each flag drops its own drive and leaves the other alone.
        AppFlag skipCd, skipNet;
        Items expected;
    } cases[] = {
        {0, 0, {"+ C:\\", "+ D:\\", "+ E:\\", "+ F:\\"}},
        {1, 0, {"+ C:\\", "+ E:\\", "+ F:\\"}},
        {0, 1, {"+ C:\\", "+ D:\\", "+ F:\\"}},
        {1, 1, {"+ C:\\", "+ F:\\"}},
    };
    for (const Case& c : cases) {
        clearList();
        AppSettings.SkipCDDrvs = c.skipCd;
        AppSettings.SkipNetDrvs = c.skipNet;
        command(SearchAllDrivesButton);
        EXPECT_EQ(paths(), c.expected) << c.skipCd << c.skipNet;
    }
    EXPECT_TRUE(modal().seen.empty());  // no question for drives
}

TEST_F(StartPaths, AllDrivesCountsOnlyRootsWithSubdirectoriesAsListed) {
    AppSettings.SkipCDDrvs = 1;
    AppSettings.SkipNetDrvs = 1;
    addItem("- C:\\");
    addItem("+ F:\\");
    command(SearchAllDrivesButton);
    // "- C:\" does not count as the whole drive, so "+ C:\" is added beside it, while "+ F:\" is
    // not added twice. The Add button is stricter and refuses a path listed with either marker.
    EXPECT_EQ(paths(), (Items{"+ C:\\", "+ F:\\", "- C:\\"}));
    EXPECT_EQ(status(), string(StrListed));
}

TEST_F(StartPaths, DropPathNamesTheFolderOfTheItem) {
    // A folder is taken itself; a file or a name that is gone gives its container. The closing
    // backslash is removed except at a root, where "C:\" needs it.
    struct Case {
        const char* container;
        const char* source;
        const char* expected;
    } cases[] = {
        {"C:\\TEMP\\", "A.TXT", "C:\\TEMP"},
        {"C:\\", "OS2", "C:\\OS2"},
        {"C:\\OS2\\", "SUB", "C:\\OS2\\SUB"},
        {"C:\\", "CONFIG.SYS", "C:\\"},   // gone: the container, a root
        {"C:\\OS2\\", "GONE.TXT", "C:\\OS2"},
        {"C:\\", "", "C:\\"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(appDropTargetPath(c.container, c.source).text(), c.expected) << c.container << c.source;
}

// Builds the drag information for one item and owns it, so it has to live until the posted part of
// the drop has been handled.
class Drag {
public:
    Drag(const char* container, const char* source) {
        info = DrgAllocDraginfo(1);
        DRAGITEM item{};
        item.hstrType = DrgAddStrHandle(DRT_UNKNOWN);
        item.hstrRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_UNKNOWN>");
        // A null container leaves the handle at 0, which makes an item whose name cannot be read.
        item.hstrContainerName = container ? DrgAddStrHandle(container) : 0;
        item.hstrSourceName = DrgAddStrHandle(source);
        item.fsSupportedOps = DO_COPYABLE | DO_MOVEABLE;
        // The item is copied into the drag information, so the local one may go out of scope.
        DrgSetDragitem(info, &item, sizeof item, 0);
    }
    ~Drag() {
        // The string handles are found through the items, so they have to be deleted before the
        // information itself is freed.
        DrgDeleteDraginfoStrHandles(info);
        DrgFreeDraginfo(info);
    }
    PDRAGINFO info;
};

TEST_F(StartPaths, DropsOfFilesAndFoldersAddTheirFolder) {
    HWND page = AppSettings.SearchPage.hwnd;
    {
        Drag drag("C:\\TEMP\\", "A.TXT");
        ASSERT_NE(drag.info, nullptr);
        // The page has to answer that a drop is possible, with move as the operation, or the drop
        // would not be offered.
        EXPECT_EQ(LONGFROMMR(WinSendMsg(page, DM_DRAGOVER, MPFROMP(drag.info), 0)),
                  LONGFROMMR(MRFROM2SHORT(DOR_DROP, DO_MOVE)));
        modal().answers = {MBID_YES};
        WinSendMsg(page, DM_DROP, MPFROMP(drag.info), 0);
        EXPECT_TRUE(modal().seen.empty());  // the question comes after the drop
        // The drop only posts its work; the question and the new entry come when the queue is run,
        // still within the life of drag.
        processPosted();
    }
    {
        Drag drag("C:\\", "OS2");
        modal().answers = {MBID_NO};
        WinSendMsg(page, DM_DROP, MPFROMP(drag.info), 0);
        processPosted();
    }
    {
        Drag unreadable(nullptr, "X");  // no container name: nothing happens
        WinSendMsg(page, DM_DROP, MPFROMP(unreadable.info), 0);
        processPosted();
    }
    EXPECT_EQ(paths(), (Items{"+ C:\\TEMP", "- C:\\OS2"}));
    // Two questions for three drops: the one without a container name asked nothing and added
    // nothing.
    EXPECT_EQ(modal().seen.size(), 2u);
    // Over the entry field the drag arrives as a notification of that control, and the page has to
    // give the same answer as for itself.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(page, WM_CONTROL, MPFROM2SHORT(SearchPathEntry, StartPathEntryDragOver), 0)),
              LONGFROMMR(MRFROM2SHORT(DOR_DROP, DO_MOVE)));
}

class StartPathsAtStart : public SearchPageTest {
    void prepareSettings() override {
        // Set in the hook because the drives are added while the page loads. Skipping only CD-ROM
        // drives leaves D out and keeps the network drive E.
        AppSettings.AllDrvsOnInit = 1;
        AppSettings.SkipCDDrvs = 1;
        AppSettings.SkipNetDrvs = 0;
    }
};

TEST_F(StartPathsAtStart, AllDrivesRunsWhenThePageIsLoaded) {
    EXPECT_EQ(paths(), (Items{"+ C:\\", "+ E:\\", "+ F:\\"}));
}

TEST_F(StartPaths, SearchLockDisablesThePathControls) {
    // Covers Delete and All/None too, which the test of the whole search lock does not check.
    const ULONG ids[] = {SearchPathEntry, SearchPathsList, SearchAddButton, SearchDeleteButton, SearchAllNoneButton,
                         SearchAllDrivesButton};
    appEnableStartPathControls(false);
    for (ULONG id : ids) EXPECT_FALSE(enabled(id)) << id;
    appEnableStartPathControls(true);
    for (ULONG id : ids) EXPECT_TRUE(enabled(id)) << id;
}

}  // namespace
}  // namespace search_test
