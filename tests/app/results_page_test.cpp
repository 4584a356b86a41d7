// The Results page in-process: its template, set-up, the records a real
// search makes, A~ll and ~None on worker threads, and renaming in place.
#include "results_fixture.h"

#include <cstring>

#include "gui/controls/GuiSpinButton.h"
#include "win/resources.h"

using namespace results_test;

namespace {

// Exercises the Results page from its compiled template up to real searches, selection and
// renaming. The template and size tests need no window; the others run on the one program that
// ProgramTest starts. They fill drive X:, set the start paths, call runSearch and read the
// container back. Window size, criteria and control states outlive a test, so a test that changes
// them sets them back or SetUp sets them anew. Record pointers hold only until the next search.
constexpr int ResultsPage = 1;

// Puts four bytes together, lowest first: 28 A6 4C 00 gives 0x004CA628. The top byte is cast
// before the shift so that it does not run into the sign bit of an int. The caller must make sure
// that at + 3 is inside the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return (uint16_t)(b[at] | (b[at + 1] << 8)); }

// Searches depth first, beginning with the item itself, and returns null if no item has the id.
// The result points into the parsed tree, which must outlive it.
const pm::res::DialogItem* findItem(const pm::res::DialogItem& item, USHORT id) {
    if (item.id == id) return &item;
    for (const auto& child : item.children)
        if (const auto* found = findItem(child, id)) return found;
    return nullptr;
}

TEST(ResultsTemplate, ContainerControlDataDescribesTheSevenColumns) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(pm::res::findResource(pm::res::RT_DIALOG, ResultsPageTemplate, data, size));
    pm::res::DialogTemplate dlg;
    ASSERT_TRUE(pm::res::parseDialogTemplate(data, size, dlg));
    EXPECT_EQ(dlg.root.cx, 295);
    EXPECT_EQ(dlg.root.cy, 134);
    EXPECT_EQ(dlg.root.ctlData, (std::vector<uint8_t>{0x00, 0x10, 0x00, 0x00}));

    const auto* cnr = findItem(dlg.root, ResultsContainerId);
    ASSERT_NE(cnr, nullptr);
    EXPECT_EQ(cnr->className, "GUICONTAINER");
    EXPECT_EQ(cnr->style, 0x80030059u);
    EXPECT_EQ(cnr->text, "Files matching search pattern");
    EXPECT_EQ((cnr->x), 0);
    EXPECT_EQ((cnr->y), 21);
    const std::vector<uint8_t>& b = cnr->ctlData;
    // The fixed part ends with the column count at offset 56, so 60 bytes must exist before it is
    // read.
    ASSERT_GE(b.size(), 60u);
    // The first word holds the length of the whole block, itself included.
    EXPECT_EQ(le16(b, 0), b.size());
    EXPECT_EQ(le32(b, 4), 0x004CA628u);
    for (size_t at : {40u, 44u, 48u, 52u}) EXPECT_EQ(le32(b, at), 0xFFFFFFFFu) << at;
    ASSERT_EQ(le32(b, 56), 7u);

    struct Column {
        uint32_t flData;
        const char* title;
    };
    const Column columns[] = {
        {0x0E11, "   Name   "},       {0xA612, "   Date   "},
        {0xC612, "   Time   "},       {0x8E12, "   Attributes   "},
        {0x8E12, "   EA Size (Bytes)   "}, {0x28612, "   Size   "},
        {0x8C11, "   Full Path   "},
    };
    // Columns follow one another without padding: 12 bytes of numbers, the title with its
    // terminator, then 8 zero bytes. "   Name   " has 10 characters and takes 12 + 11 + 8 = 31
    // bytes, so the second column begins at 91.
    size_t at = 60;
    for (const Column& c : columns) {
        SCOPED_TRACE(c.title);
        ASSERT_LE(at + 12, b.size());
        EXPECT_EQ(le32(b, at), c.flData);
        EXPECT_EQ(le32(b, at + 4), 0x10014u);
        EXPECT_EQ(le32(b, at + 8), strlen(c.title));
        at += 12;
        EXPECT_STREQ(reinterpret_cast<const char*>(&b[at]), c.title);
        at += strlen(c.title) + 1;
        EXPECT_EQ(le32(b, at), 0u);
        EXPECT_EQ(le16(b, at + 4), 0u);
        EXPECT_EQ(le16(b, at + 6), 0u);
        at += 8;
    }
    // The last column must end exactly where the block does, with no bytes left over.
    EXPECT_EQ(at, b.size());
}

TEST(ResultsSizeText, NeverAWrongSize) {
    struct Case {
        int64_t size;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {2147483647, "2147483647"},
        {2147483648, "2147483648"},  // past a signed 32-bit number
        {4294967294, "4294967294"},
        {4294967295, "4294967295+"},  // the platform's cap: at least that much
        {6442450944, "6442450944"},
    };
    // Only the cap itself gets a plus sign, as it may stand for any larger size. 6442450944 lies
    // above the cap, so it is a true count and is shown as it is.
    for (const Case& c : cases) EXPECT_STREQ(appSizeText(c.size).text(), c.text) << c.size;
}

class ResultsPageTest : public ProgramTest {
protected:
    // The base comes first, because it checks that the windows exist and no search is running. The
    // criteria are set for each test since they are shared by the whole program.
    void SetUp() override {
        ProgramTest::SetUp();
        AppSettings.Criteria.Pattern = "*.*";
        AppSettings.Criteria.NameCheck = 1;
    }
    GuiWindow cnr() { return appResultsContainer(); }
    std::vector<PRECORDCORE> selected() {
        std::vector<PRECORDCORE> out;
        // The first call passes CMA_FIRST in the place of a record; later calls pass the record
        // found last, and null ends the walk.
        for (PRECORDCORE r = GuiContainer::QuerySelected(cnr(), guiRecordOrder(CMA_FIRST)); r;
             r = GuiContainer::QuerySelected(cnr(), r))
            out.push_back(r);
        return out;
    }
    void waitSelection(GuiThread& thread) {
        ASSERT_TRUE(pumpUntil([&] { return !thread.isRunning(); }));
        // The thread stops running before this thread has handled the message about it, so the
        // queue is emptied as well.
        pumpPending();  // its end message
    }
};

TEST_F(ResultsPageTest, TitleReadsSearchResultsUntilTheFirstSearchEnds) {
    // Only meaningful before any search in this program: the first test
    // of the suite to run may see it.
    if (AppSettings.SearchThread.record()) GTEST_SKIP() << "a search has run in this process";
    EXPECT_EQ(text(GuiContainer::QueryTitle(cnr())), stringText(1034));
}

TEST_F(ResultsPageTest, SetUpGivesTitlesTextsAndTheContainerSize) {
    GuiWindow container = cnr();
    // In column order, not id order: 1087, the EA size, stands between the attributes and the
    // size.
    const ULONG titleIds[] = {1035, 1036, 1037, 1038, 1087, 1039, 1040};
    PFIELDINFO col = GuiContainer::QueryColumn(container, nullptr, CMA_FIRST);
    for (ULONG id : titleIds) {
        ASSERT_NE(col, nullptr);
        GuiColumnInfo info;
        ASSERT_TRUE(GuiContainer::QueryColumnInfo(container, col, info));
        EXPECT_EQ(text(info.titleText), stringText(id));
        col = GuiContainer::QueryColumn(container, col, CMA_NEXT);
    }
    // Null after seven steps shows that there is no eighth column.
    EXPECT_EQ(col, nullptr);

    const struct {
        ULONG id, string;
    } buttons[] = {{3049, 1014}, {3050, 1041}, {3031, 1018}, {3051, 1019}, {3052, 1032}};
    for (const auto& b : buttons)
        EXPECT_EQ(text(control(AppSettings.ResultsPage, b.id, "Push Button").getText(GuiPropText)), stringText(b.string));

    const GuiWindow& page = AppSettings.ResultsPage;
    LONG buttonHeight = control(page, 3049, "Push Button").getInt(GuiPropHeight);
    EXPECT_EQ(container.getInt(GuiPropWidth), page.getInt(GuiPropWidth));
    // The container leaves room for the buttons and 10 more: a page 300 high with buttons of 30
    // leaves it 260.
    EXPECT_EQ(container.getInt(GuiPropHeight), page.getInt(GuiPropHeight) - buttonHeight - 10);

    // A new size of the page resizes the container with it.
    SWP swp;
    WinQueryWindowPos(page.hwnd, &swp);
    // The width and height grow by different amounts, so mixing them up would show. With SWP_SIZE
    // alone the position arguments are ignored.
    WinSetWindowPos(page.hwnd, 0, 0, 0, swp.cx + 40, swp.cy + 30, SWP_SIZE);
    EXPECT_EQ(container.getInt(GuiPropWidth), page.getInt(GuiPropWidth));
    EXPECT_EQ(container.getInt(GuiPropHeight), page.getInt(GuiPropHeight) - buttonHeight - 10);
    // The page lives on for the later tests, so its old size is put back.
    WinSetWindowPos(page.hwnd, 0, 0, 0, swp.cx, swp.cy, SWP_SIZE);
}

TEST_F(ResultsPageTest, SizesOfFourGigabytesAndMoreAreNotShownWrong) {
    // Sparse files: no disk space is used.
    world().file("three.bin");
    world().file("five.bin");
    // The ull is needed because 3 << 30 does not fit an int. The size is 3221225472, above the
    // signed 32-bit range but below the cap.
    fs::resize_file(world().host("three.bin"), 3ull << 30);
    fs::resize_file(world().host("five.bin"), 5ull << 30);
    setStartPaths({"- X:\\"});
    ASSERT_TRUE(runSearch());
    std::vector<PRECORDCORE> rs = records();
    ASSERT_EQ(rs.size(), 2u);
    // Records come in name order, so "five.bin" is first although it was created last.
    EXPECT_EQ(rowOf(rs[0]).name, "five.bin");
    EXPECT_EQ(rowOf(rs[0]).size, "4294967295+");
    EXPECT_EQ(rowOf(rs[1]).size, "3221225472");
}

TEST_F(ResultsPageTest, TheSizeCriterionComparesTheTrueSize) {
    // Wrapped to 32 bits, 3 GiB would be negative and 5 GiB one GiB.
    world().file("small.bin", "0123456789");
    world().file("three.bin");
    world().file("five.bin");
    fs::resize_file(world().host("three.bin"), 3ull << 30);
    fs::resize_file(world().host("five.bin"), 5ull << 30);
    setStartPaths({"- X:\\"});
    GuiWindow sizeCheck = control(AppSettings.SearchPage, 3017, "Checkbox");
    GuiWindow sizeOp = control(AppSettings.SearchPage, 3018, "Combobox");
    // The limit separates the ten bytes of small.bin from the two large files.
    control(AppSettings.SearchPage, 3019, "Spin Button").setInt(SpinPropValue, 4096);
    sizeCheck.setInt(GuiPropFirstKind, 1);

    struct Case {
        SHORT item;
        const char* op;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {1, "<", {"small.bin"}},
        {2, ">", {"five.bin", "three.bin"}},
        {0, "=", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        sizeOp.selectItem(c.item, true);
        // Makes sure that the list index really stands for the operator that the expected names
        // were written for.
        ASSERT_EQ(text(sizeOp.getText(GuiPropText)), c.op);
        ASSERT_TRUE(runSearch());
        std::vector<std::string> names;
        for (PRECORDCORE r : records()) names.push_back(rowOf(r).name);
        EXPECT_EQ(names, c.names);
    }
    // The controls keep their state between tests; a check left on would filter the searches that
    // follow.
    sizeCheck.setInt(GuiPropFirstKind, 0);
    sizeOp.selectItem(0, true);
}

TEST_F(ResultsPageTest, AllAndNoneSelectFromWorkerThreads) {
    for (int i = 0; i < 30; ++i) world().file("f" + std::to_string(i));
    setStartPaths({"- X:\\"});
    ASSERT_TRUE(runSearch());
    ASSERT_EQ(records().size(), 30u);

    // Sends the page the command its A~ll button would send; 3051 below is ~None.
    WinSendMsg(AppSettings.ResultsPage.hwnd, WM_COMMAND, MPFROMSHORT(3031), 0);
    waitSelection(AppSettings.SelectAllThread);
    EXPECT_EQ(selected().size(), 30u);

    WinSendMsg(AppSettings.ResultsPage.hwnd, WM_COMMAND, MPFROMSHORT(3051), 0);
    waitSelection(AppSettings.SelectNoneThread);
    EXPECT_TRUE(selected().empty());

    // None with nothing selected changes nothing.
    appSelectNoResults();
    waitSelection(AppSettings.SelectNoneThread);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(records().size(), 30u);
}

TEST_F(ResultsPageTest, AllOnAnEmptyContainerChangesNothing) {
    world().dir("empty");
    setStartPaths({"- X:\\EMPTY"});
    ASSERT_TRUE(runSearch());
    appSelectAllResults();
    // The worker has nothing to select, but its end message still has to be handled before the
    // test ends.
    waitSelection(AppSettings.SelectAllThread);
    EXPECT_TRUE(records().empty());
}

TEST_F(ResultsPageTest, GoWhileAllRunsWaitsForItBeforeFreeingRecords) {
    for (int i = 0; i < 200; ++i) world().file("f" + std::to_string(i));
    setStartPaths({"- X:\\"});
    ASSERT_TRUE(runSearch());
    // Deliberately not waited for, so that the search below starts while the selection may still
    // be running.
    appSelectAllResults();
    // Go frees every record while the walker is between two of them.
    ASSERT_TRUE(runSearch());
    EXPECT_FALSE(AppSettings.SelectAllThread.isRunning());
    // Exactly 200 shows that the records of the first search were removed and not added to.
    EXPECT_EQ(records().size(), 200u);
}

class RenameTest : public ResultsPageTest {
protected:
    // Makes the wanted file and a second one, so that there is always a neighbour, and returns the
    // record or null. The record is good until the next search.
    PRECORDCORE searchOne(const std::string& name) {
        world().file(name, "content");
        world().file("other.txt");
        setStartPaths({"- X:\\"});
        EXPECT_TRUE(runSearch());
        for (PRECORDCORE r : records())
            if (rowOf(r).name == name) return r;
        return nullptr;
    }
    // Opens the Name cell's editor, types, and closes it as Enter does.
    void editName(PRECORDCORE record, const char* typed) {
        // An ASSERT here leaves only this helper; the calling test goes on and its own checks must
        // notice.
        ASSERT_TRUE(GuiContainer::OpenEdit(cnr(), record, appResultColumn(ResultColName), CID_LEFTDVWND));
        EXPECT_EQ(AppSettings.EditInProgress, 1);
        HWND field = WinQueryFocus(HWND_DESKTOP);
        // The focus must have moved into the edit field, or the next line would change the text of
        // the container instead.
        ASSERT_NE(field, cnr().hwnd);
        WinSetWindowText(field, typed);
        ASSERT_TRUE(GuiContainer::CloseEdit(cnr()));
        EXPECT_EQ(AppSettings.EditInProgress, 0);
    }
    std::string longName(const std::string& relative) {
        char value[256];
        // The value holds zero bytes, so the returned count gives its length. A missing attribute
        // gives -1 and is turned into an empty string.
        ssize_t n = getxattr(world().host(relative).c_str(), "user..LONGNAME", value, sizeof value);
        return n < 0 ? std::string() : std::string(value, (size_t)n);
    }
};

TEST_F(RenameTest, ANewNameRenamesTheFileAndWritesItsLongName) {
    PRECORDCORE r = searchOne("old.txt");
    ASSERT_NE(r, nullptr);
    // Finds the record by its address, so an equal place after the rename means that the same
    // record stayed where it was.
    auto placeOf = [](PRECORDCORE record) {
        std::vector<PRECORDCORE> all = records();
        return std::find(all.begin(), all.end(), record) - all.begin();
    };
    auto place = placeOf(r);
    editName(r, "New Name.txt");
    EXPECT_FALSE(fs::exists(world().host("old.txt")));
    EXPECT_TRUE(fs::exists(world().host("New Name.txt")));
    EXPECT_EQ(rowOf(r).name, "New Name.txt");
    EXPECT_EQ(rowOf(r).fullPath, "X:\\New Name.txt");
    EXPECT_EQ(placeOf(r), place);
    // EAT_ASCII, the length, the text.
    std::string expected = std::string("\xFD\xFF\x0C\x00", 4) + "New Name.txt";
    // The text has 12 characters, which is 0C 00 with the low byte first. The count of 4 keeps the
    // zero byte that would otherwise end the literal.
    EXPECT_EQ(longName("New Name.txt"), expected);
}

TEST_F(RenameTest, ARefusedNameRestoresTheCell) {
    struct Case {
        const char* typed;
        const char* why;
    };
    const Case cases[] = {
        {"other.txt", "the name exists"},
        {"..\\moved.txt", "a path, not a name"},
        {"sub/moved.txt", "a host path separator"},
    };
    PRECORDCORE r = searchOne("keep.txt");
    ASSERT_NE(r, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The same record serves every case, because a refused name must leave it and its file as
        // they were.
        editName(r, c.typed);
        EXPECT_EQ(rowOf(r).name, "keep.txt");
        EXPECT_EQ(rowOf(r).fullPath, "X:\\keep.txt");
        EXPECT_TRUE(fs::exists(world().host("keep.txt")));
        EXPECT_TRUE(fs::exists(world().host("other.txt")));
        EXPECT_EQ(longName("keep.txt"), "");
    }
    std::ifstream other(world().host("other.txt"));
    std::string content;
    other >> content;
    // searchOne writes "content" into keep.txt and "x" into other.txt, so "x" proves that the
    // rename did not overwrite the other file.
    EXPECT_EQ(content, "x");
}

TEST_F(RenameTest, DeleteKeyWhileEditingDeletesNothing) {
    PRECORDCORE r = searchOne("a.txt");
    ASSERT_NE(r, nullptr);
    // The record is selected so that the Delete key would have something to delete if editing did
    // not hold it back.
    GuiContainer::SetEmphasis(cnr(), r, true, CRA_SELECTED);
    ASSERT_TRUE(GuiContainer::OpenEdit(cnr(), r, appResultColumn(ResultColName), CID_LEFTDVWND));
    // KC_VIRTUALKEY marks the key as virtual, and its code travels in the high half of the second
    // parameter.
    WinSendMsg(AppSettings.ResultsPage.hwnd, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 0), MPFROM2SHORT(0, VK_DELETE));
    EXPECT_TRUE(fs::exists(world().host("a.txt")));
    EXPECT_EQ(records().size(), 2u);
    GuiContainer::CloseEdit(cnr());
    EXPECT_EQ(AppSettings.EditInProgress, 0);
}

TEST_F(RenameTest, EditsOfOtherColumnsOrWindowsAreIgnored) {
    PRECORDCORE r = searchOne("a.txt");
    ASSERT_NE(r, nullptr);
    // The Full Path column is read-only; the notification alone is sent
    // as a container would from another window.
    GuiString typed("b.txt");
    PSZ slot = typed.text();
    // Record, column and text are those of a proper rename to "b.txt", whose length is the 5. The
    // last field, the id of the edited window, differs from the CID_LEFTDVWND that editName uses
    // and alone makes this edit foreign.
    CNREDITDATA edit{sizeof edit, cnr().hwnd, r, appResultColumn(ResultColName), &slot, 5, 0x7FF8};
    // Set by hand since no editor was opened; the end of an ignored edit must clear it all the
    // same.
    AppSettings.EditInProgress = 1;
    WinSendMsg(AppSettings.ResultsPage.hwnd, WM_CONTROL, MPFROM2SHORT(ResultsContainerId, CN_ENDEDIT), &edit);
    EXPECT_EQ(AppSettings.EditInProgress, 0);
    EXPECT_TRUE(fs::exists(world().host("a.txt")));
    EXPECT_FALSE(fs::exists(world().host("b.txt")));
}

}  // namespace
