// GUICONTAINER from templates: the set-up its control data describes,
// the container properties, the owner's background painting and the
// error every operation reports without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controls/GuiContainer.h"
#include "gui/controls/GuiContainerState.h"
#include "gui/controls/GuiControlClass.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"

namespace {

constexpr ULONG IddContainers = 600;
constexpr ULONG ResultsLike = 610;
constexpr ULONG Marked = 620;
constexpr ULONG Plain = 630;

// What the error sink receives is kept at file scope; SetUp empties it, so a test sees just the
// errors raised since its own dialog was loaded.
std::vector<std::string> errors;
void recordError(const GuiString& text) { errors.push_back(text.text()); }

// One CM_PAINTBACKGROUND as it reached the dialog: the id from mp1 and the pointer from mp2. The
// pointer is only compared by address, because the paint data belongs to the sender.
struct Background {
    ULONG id;
    void* data;
};
std::vector<Background> backgrounds;

// The owner's side of the background test. It records the message and returns TRUE before
// frameProc sees it, so the answer the sender gets can only come from here. Other messages take
// the normal dialog path.
MRESULT EXPENTRY dialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == CM_PAINTBACKGROUND) {
        backgrounds.push_back({LONGFROMMP(mp1), PVOIDFROMMP(mp2)});
        return (MRESULT)TRUE;
    }
    return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}

// Loads the dialog afresh for each test and binds three of its containers, so a test may change
// properties, titles or images without affecting the next one.
class ContainerSetUpTest : public ::testing::Test {
protected:
    // The order matters: connect comes before the anchor block is used, and the control classes
    // must be registered before SetUp loads a dialog whose template names them.
    static void SetUpTestSuite() {
        GuiApplication& app = GuiApplication::instance();
        app.initNames("QLN131", "Quillon");
        ASSERT_TRUE(app.connect());
        guiRegisterStandardControlClasses(app.anchorBlock());
    }
    // The sink is installed before the dialog is loaded, so errors raised while the containers are
    // being created are recorded too.
    void SetUp() override {
        errors.clear();
        backgrounds.clear();
        setRuntimeErrorSink(recordError);
        dialog.define(IddContainers, "Dialog", dialogProc, 0);
        ASSERT_TRUE(dialog.load(GuiApplication::desktop()));
        ASSERT_TRUE(results.bindChild(dialog, ResultsLike, "Container"));
        ASSERT_TRUE(marked.bindChild(dialog, Marked, "Container"));
        ASSERT_TRUE(plain.bindChild(dialog, Plain, "Container"));
    }
    // Runs even when an assertion in SetUp failed, hence the check for a dialog that never got a
    // window. The sink is removed last, so errors during destruction still go to recordError.
    void TearDown() override {
        if (dialog.hwnd) dialog.destroy();
        setRuntimeErrorSink(nullptr);
    }

    // Follows the column chain, handing each column back to get the one after it. A null answer
    // ends the walk, so a container without columns gives an empty vector.
    static std::vector<PFIELDINFO> columnsOf(const GuiWindow& cnr) {
        std::vector<PFIELDINFO> out;
        for (PFIELDINFO f = GuiContainer::QueryColumn(cnr, nullptr, CMA_FIRST); f;
             f = GuiContainer::QueryColumn(cnr, f, CMA_NEXT))
            out.push_back(f);
        return out;
    }
    // Sends the property query directly and reads the answer as a pointer, since getInt deals in
    // LONG values and a column address may not fit in one.
    static void* pointerProperty(const GuiWindow& cnr, ULONG property) {
        return PVOIDFROMMR(cnr.sendGui(WM_GUIGETPROPERTY, guiPropertyParam(property, cnr.id), 0));
    }

    GuiWindow dialog, results, marked, plain;
};

TEST_F(ContainerSetUpTest, ResultsTemplateGivesSevenColumnsInOrderWithConsecutiveSlots) {
    GuiWindow filled;
    // The control fills in the GuiWindow whose address travels in mp2, which shows that the window
    // knows the kind and id it was bound with.
    WinSendMsg(results.hwnd, WM_GUIGETWINDOW, 0, MPFROMP(&filled));
    EXPECT_STREQ(filled.kind, "Container");
    EXPECT_EQ(filled.id, ResultsLike);
    // The expected index is built from the platform class's own window data size, not a fixed
    // number. With 4 bytes of platform data and 8-byte pointers it would be 0x10000 + 4 + 8 =
    // 0x1000C.
    CLASSINFO platform{};
    ASSERT_TRUE(WinQueryClassInfo(0, WC_CONTAINER, &platform));
    EXPECT_EQ((ULONG)LONGFROMMR(WinSendMsg(results.hwnd, WM_GUIDATAINDEX, 0, 0)),
              0x10000 + platform.cbWindowData + sizeof(void*));

    std::vector<PFIELDINFO> columns = columnsOf(results);
    ASSERT_EQ(columns.size(), 7u);
    const struct {
        const char* title;
        ULONG flData;
    } expected[] = {{"Name", 0x0E11},       {"Date", 0xA612},    {"Time", 0xC612},       {"Attributes", 0x8E12},
                    {"EA Size", 0x8E12},    {"Size", 0x28612},   {"Full Path", 0x8C11}};
    // Whole flag words are compared, so a stray extra bit fails as well as a missing one. The
    // offsets are checked pairwise: column i must start i * GuiCnrSlotBytes after column 0, which
    // puts the seventh six slots on.
    for (size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_STREQ(static_cast<const char*>(columns[i]->pTitleData), expected[i].title);
        EXPECT_EQ(columns[i]->flData, expected[i].flData);
        EXPECT_EQ(columns[i]->flTitle, 0x10014u);
        EXPECT_EQ(columns[i]->cxWidth, 0u);
        if (i > 0) {
            EXPECT_EQ(columns[i]->offStruct, columns[i - 1]->offStruct + GuiCnrSlotBytes);
        }
    }
    // Mini records: the owner handle right after the record core, then the
    // framework's link, then the first value slot.
    EXPECT_EQ(columns[0]->offStruct, sizeof(MINIRECORDCORE) + sizeof(HWND) + sizeof(void*));

    // The low byte of the attribute word, 0x28, is CV_DETAIL (0x08) with CV_MINI (0x20). The mini
    // bit is also why the offset above is counted from MINIRECORDCORE.
    CNRINFO info;
    ASSERT_TRUE(GuiContainer::QueryCnrInfo(results, info));
    EXPECT_EQ(info.flWindowAttr, 0x004CA628u);
    EXPECT_EQ(info.pFieldInfoLast, nullptr);
    EXPECT_EQ(info.pFieldInfoObject, nullptr);
    EXPECT_EQ(info.xVertSplitbar, -1);
    EXPECT_EQ(info.cyLineSpacing, -1);
    EXPECT_EQ(GuiContainer::QueryTitle(results), "Files matching search pattern");
    EXPECT_TRUE(errors.empty());
}

// Reads the same set-up through the property numbers. Several rows pick their bits out of the
// single flWindowAttr word, while the counts and the split bar position come back as plain
// numbers.
TEST_F(ContainerSetUpTest, PropertiesReadTheResultsSetUp) {
    const struct {
        ULONG property;
        LONG value;
    } cases[] = {
        {CnrPropView, CV_DETAIL | CV_MINI},
        {CnrPropUnused, 0},
        {CnrPropDrawMode, CA_DRAWICON},
        {CnrPropTargetEmphasis, 0},
        {CnrPropTreeLine, 1},
        {CnrPropTitleAttributes, CA_TITLESEPARATOR | CA_TITLECENTER | CA_TITLEREADONLY},
        {CnrPropDetailsViewTitles, 1},
        {CnrPropDelta, 0},
        {CnrPropRecordCount, 0},
        {CnrPropLineSpacing, -1},
        {CnrPropColumnCount, 7},
        {CnrPropSplitBar, -1},
        {CnrPropFirstSelected, 0},
        {CnrPropFirstInUse, 0},
        {GuiPropId, (LONG)ResultsLike},  // generic handling still answers
    };
    // The property number is added to the message because a failure in the loop would otherwise
    // not tell which row it belongs to.
    for (const auto& c : cases) EXPECT_EQ(results.getInt(c.property), c.value) << "property " << c.property;
}

// This template has no mini view, so the value slots start after the larger RECORDCORE.
TEST_F(ContainerSetUpTest, MarkedColumnsImageTitleAndTreeImagesComeFromTheControlData) {
    std::vector<PFIELDINFO> columns = columnsOf(marked);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0]->offStruct, sizeof(RECORDCORE) + sizeof(HWND) + sizeof(void*));
    // The emphasis column is the first and the last column left of the split bar is the second, so
    // the third column lies to the right of the split.
    EXPECT_EQ(pointerProperty(marked, CnrPropFieldInfoObject), columns[0]);
    EXPECT_EQ(pointerProperty(marked, CnrPropFieldInfoLast), columns[1]);

    // QueryColumnInfo takes flData apart: the data type and the alignment come back in separate
    // fields, and the title is either an image or a text depending on CFA_BITMAPORICON.
    GuiColumnInfo first;
    ASSERT_TRUE(GuiContainer::QueryColumnInfo(marked, columns[0], first));
    EXPECT_EQ(first.dataType, (ULONG)CFA_STRING);
    EXPECT_EQ(first.dataFlags, (ULONG)CFA_LEFT);
    EXPECT_TRUE(first.titleFlags & CFA_BITMAPORICON);
    EXPECT_FALSE(first.titleImage.isEmpty());
    EXPECT_NE(first.titleImage.handle(), 0u) << "pointer 601 loaded as the title";
    EXPECT_EQ(first.width, 50u);
    EXPECT_EQ(first.next, columns[1]);
    GuiColumnInfo second;
    ASSERT_TRUE(GuiContainer::QueryColumnInfo(marked, columns[1], second));
    EXPECT_EQ(second.titleText, "Count");
    EXPECT_EQ(second.dataType, (ULONG)CFA_ULONG);
    EXPECT_EQ(second.width, 60u);

    const struct {
        ULONG property;
        LONG value;
    } numbers[] = {{CnrPropOriginX, 3},       {CnrPropOriginY, 4},       {CnrPropDelta, 5},
                   {CnrPropIconWidth, 16},    {CnrPropIconHeight, 16},   {CnrPropTreeIconWidth, 12},
                   {CnrPropTreeIconHeight, 12}, {CnrPropLineSpacing, 20}, {CnrPropTreeIndent, 7},
                   {CnrPropTreeLineWidth, 2}, {CnrPropSplitBar, 40},     {CnrPropColumnCount, 3}};
    for (const auto& c : numbers) EXPECT_EQ(marked.getInt(c.property), c.value) << "property " << c.property;

    // The tree images sit in separate icon and bitmap fields, and the draw mode decides which pair
    // is filled.
    CNRINFO info;
    ASSERT_TRUE(GuiContainer::QueryCnrInfo(marked, info));
    EXPECT_NE(info.hptrExpanded, 0u);
    EXPECT_NE(info.hptrCollapsed, 0u);
    EXPECT_EQ(info.hbmExpanded, 0u) << "icon mode keeps the tree images as icons";
    // One query answers twice: the handle is the message result, and the GuiImage passed in mp2 is
    // filled as well. Both must agree with the field in CNRINFO.
    GuiImage expanded;
    EXPECT_EQ((LHANDLE)(uintptr_t)PVOIDFROMMR(marked.sendGui(
                  WM_GUIGETPROPERTY, guiPropertyParam(CnrPropTreeExpandedImage, Marked), MPFROMP(&expanded))),
              info.hptrExpanded);
    EXPECT_EQ(expanded.handle(), info.hptrExpanded);
    EXPECT_TRUE(GuiContainer::QueryTitle(marked).isNull()) << "an empty window text gives no title";
}

// With no control data there are no columns, the view is the icon view and there is no title.
// Columns allocated afterwards must still get correct slots.
TEST_F(ContainerSetUpTest, WithoutControlDataThePlatformDefaultsStayAndColumnsCanFollow) {
    EXPECT_EQ(plain.getInt(CnrPropColumnCount), 0);
    EXPECT_EQ(plain.getInt(CnrPropView), CV_ICON);
    EXPECT_TRUE(GuiContainer::QueryTitle(plain).isNull());
    // Two columns are asked for in one call and come back as a chain linked by pNextFieldInfo,
    // with the slot offsets assigned before either column is inserted.
    PFIELDINFO f = GuiContainer::AllocColumns(plain, 2);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->pNextFieldInfo, nullptr);
    EXPECT_EQ(f->offStruct, sizeof(RECORDCORE) + sizeof(HWND) + sizeof(void*));
    EXPECT_EQ(f->pNextFieldInfo->offStruct, f->offStruct + GuiCnrSlotBytes);
    // Left allocated: the container frees its columns when it goes.
}

// The control data announces more columns than it holds. Reading stops at the last complete entry,
// and the view given in the same data still takes effect.
TEST_F(ContainerSetUpTest, ColumnDataShorterThanItsCountGivesTheWholeEntriesOnly) {
    GuiWindow bad;
    // This container belongs to the same template but is bound only here. It exists because
    // SetUp's load succeeded in spite of its data.
    ASSERT_TRUE(bad.bindChild(dialog, 640, "Container")) << "bad column data does not fail the creation";
    std::vector<PFIELDINFO> columns = columnsOf(bad);
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_STREQ(static_cast<const char*>(columns[0]->pTitleData), "X");
    EXPECT_EQ(bad.getInt(CnrPropView), CV_DETAIL);
}

// Each row gives the value written and the value expected back. They differ where a property masks
// foreign bits or is read only: writing 5 to the record count still reads 0, and writing 1 to the
// column count still reads 7.
TEST_F(ContainerSetUpTest, SettingPropertiesChangesOneFieldEach) {
    const struct {
        ULONG property;
        LONG set;
        LONG read;
    } cases[] = {
        {CnrPropView, CV_DETAIL | 0x100, CV_DETAIL},  // only the view bits
        {CnrPropDrawMode, CA_DRAWBITMAP | CA_TREELINE, CA_DRAWBITMAP},
        {CnrPropTargetEmphasis, CA_MIXEDTARGETEMPH, CA_MIXEDTARGETEMPH},
        {CnrPropTreeLine, 0, 0},
        {CnrPropTitleAttributes, CA_TITLELEFT, CA_TITLELEFT},
        {CnrPropDetailsViewTitles, 0, 0},
        {CnrPropDelta, 9, 9},
        {CnrPropLineSpacing, 4, 4},
        {CnrPropTreeIndent, 11, 11},
        {CnrPropTreeLineWidth, 3, 3},
        {CnrPropSplitBar, 77, 77},
        {CnrPropOriginX, -5, -5},
        {CnrPropOriginY, 6, 6},
        {CnrPropIconWidth, 32, 32},
        {CnrPropIconHeight, 31, 31},
        {CnrPropTreeIconWidth, 8, 8},
        {CnrPropTreeIconHeight, 9, 9},
        {CnrPropRecordCount, 5, 0},  // read only
        {CnrPropColumnCount, 1, 7},
        {CnrPropUnused, 3, 0},
    };
    // The rows run in turn on one container, so their effects add up. The view row, for example,
    // drops the CV_MINI bit of the template along with the foreign 0x100 and leaves CV_DETAIL
    // alone.
    for (const auto& c : cases) {
        results.setInt(c.property, c.set);
        EXPECT_EQ(results.getInt(c.property), c.read) << "property " << c.property;
    }
    // View, draw mode, tree line and title attributes share flWindowAttr, so a setter that
    // overwrote the whole word would lose the title bit here.
    CNRINFO info;
    ASSERT_TRUE(GuiContainer::QueryCnrInfo(results, info));
    EXPECT_TRUE(info.flWindowAttr & CA_CONTAINERTITLE) << "bits outside a property stay";
    EXPECT_FALSE(info.flWindowAttr & CA_TREELINE);
}

// Covers both routes to the title, SetTitle and the text property. The text, the CA_CONTAINERTITLE
// bit and the pointer in CNRINFO have to change together.
TEST_F(ContainerSetUpTest, TitleIsCopiedAndAnEmptyOneRemovesIt) {
    char text[] = "12  files matching search pattern";
    ASSERT_TRUE(GuiContainer::SetTitle(results, text));
    text[0] = 'X';  // the container keeps its own copy
    EXPECT_EQ(GuiContainer::QueryTitle(results), "12  files matching search pattern");
    CNRINFO info;
    ASSERT_TRUE(GuiContainer::QueryCnrInfo(results, info));
    EXPECT_TRUE(info.flWindowAttr & CA_CONTAINERTITLE);

    // An empty string is treated as no title at all: the text reads back as null instead of empty,
    // the attribute bit goes off and the stored pointer becomes null.
    results.setText(CnrPropTitle, GuiString(""));
    EXPECT_TRUE(results.getText(CnrPropTitle).isNull());
    ASSERT_TRUE(GuiContainer::QueryCnrInfo(results, info));
    EXPECT_FALSE(info.flWindowAttr & CA_CONTAINERTITLE);
    EXPECT_EQ(info.pszCnrTitle, nullptr);
}

// A tree image has two possible fields, hptr and hbm, and at most one may be set. The test stores
// the same image in each draw mode and then an empty one.
TEST_F(ContainerSetUpTest, TreeImageReplacesBothKindsAndFollowsTheDrawMode) {
    GuiImage icon = GuiImage::fromResource(GuiImage::KindIcon, 601, 0);
    ASSERT_NE(icon.handle(), 0u);
    marked.setObject(CnrPropTreeCollapsedImage, &icon);
    CNRINFO info;
    ASSERT_TRUE(GuiContainer::QueryCnrInfo(marked, info));
    EXPECT_EQ(info.hptrCollapsed, icon.handle());
    EXPECT_EQ(info.hbmCollapsed, 0u);

    // The image is set again after the mode change because the field is chosen when the image is
    // set.
    marked.setInt(CnrPropDrawMode, CA_DRAWBITMAP);
    marked.setObject(CnrPropTreeCollapsedImage, &icon);
    ASSERT_TRUE(GuiContainer::QueryCnrInfo(marked, info));
    EXPECT_EQ(info.hbmCollapsed, icon.handle()) << "bitmap mode stores it as a bitmap";
    EXPECT_EQ(info.hptrCollapsed, 0u) << "the icon of the other kind is released";

    // An image without a handle clears the field, which is how a tree image is removed.
    GuiImage none;
    marked.setObject(CnrPropTreeCollapsedImage, &none);
    ASSERT_TRUE(GuiContainer::QueryCnrInfo(marked, info));
    EXPECT_EQ(info.hbmCollapsed, 0u);
}

// The message is sent straight to the container, so the test needs no real painting. The structure
// can stay zeroed, since the owner only notes its address, which must arrive unchanged.
TEST_F(ContainerSetUpTest, BackgroundPaintingGoesToTheOwnerWithTheContainerId) {
    OWNERBACKGROUND paint{};
    MRESULT answer = WinSendMsg(results.hwnd, CM_PAINTBACKGROUND, MPFROMP(&paint), 0);
    EXPECT_EQ(answer, (MRESULT)TRUE);
    ASSERT_EQ(backgrounds.size(), 1u);
    EXPECT_EQ(backgrounds[0].id, ResultsLike);
    EXPECT_EQ(backgrounds[0].data, &paint);
}

// The unbound GuiWindow has no window behind it. Each call must give its empty answer and report
// exactly one error, even though most record and column arguments are null.
TEST_F(ContainerSetUpTest, EveryOperationWithoutAWindowReportsWindowNotCreated) {
    GuiWindow unbound;
    RECORDCORE record{};
    FIELDINFO column{};
    CNRINFO info{};
    GuiRecordInfo recordInfo;
    GuiColumnInfo columnInfo;
    // Left unset on purpose: the viewport query that takes them has to fail, and they are not read
    // afterwards.
    LONG x, y, cx, cy;
    using namespace GuiContainer;
    // Lambdas without captures convert to plain function pointers, so each row can hold its own
    // call. A lambda returns true when the operation gave its empty value, whether that is null, 0
    // or false.
    const std::vector<std::pair<const char*, bool (*)(GuiWindow&)>> operations = {
        {"AllocRecords", [](GuiWindow& w) { return AllocRecords(w, 1) == nullptr; }},
        {"InsertRecords", [](GuiWindow& w) { return InsertRecords(w, nullptr, guiRecordOrder(CMA_END), nullptr, CMA_TOP, 1, false) == 0; }},
        {"RemoveRecords", [](GuiWindow& w) { return RemoveRecords(w, nullptr, 0, true) == 0; }},
        {"FreeRecords", [](GuiWindow& w) { return !FreeRecords(w, nullptr, 0); }},
        {"InvalidateRecords", [](GuiWindow& w) { return !InvalidateRecords(w, nullptr, 0, 0); }},
        {"QueryRecord", [](GuiWindow& w) { return QueryRecord(w, nullptr, CMA_FIRST) == nullptr; }},
        {"QuerySelected", [](GuiWindow& w) { return QuerySelected(w, nullptr) == nullptr; }},
        {"SetEmphasis", [](GuiWindow& w) { return !SetEmphasis(w, nullptr, true, CRA_SELECTED); }},
        {"SearchString", [](GuiWindow& w) { return SearchString(w, "a", true, false, CV_DETAIL, nullptr) == nullptr; }},
        {"Sort", [](GuiWindow& w) { return !Sort(w, nullptr, nullptr); }},
        {"Filter", [](GuiWindow& w) { return !Filter(w, nullptr, nullptr); }},
        {"ScrollVertical", [](GuiWindow& w) { return !ScrollVertical(w, 10); }},
        {"AllocColumns", [](GuiWindow& w) { return AllocColumns(w, 1) == nullptr; }},
        {"QueryColumn", [](GuiWindow& w) { return QueryColumn(w, nullptr, CMA_FIRST) == nullptr; }},
        {"FreeColumns", [](GuiWindow& w) { return !FreeColumns(w, nullptr, 0); }},
        {"QueryTitle", [](GuiWindow& w) { return QueryTitle(w).isNull(); }},
        {"SetTitle", [](GuiWindow& w) { return !SetTitle(w, "x"); }},
    };
    for (const auto& op : operations) {
        errors.clear();
        EXPECT_TRUE(op.second(unbound)) << op.first << " answers its empty value";
        ASSERT_EQ(errors.size(), 1u) << op.first;
        // The error text carries the code as eight hexadecimal digits, so code 4 is looked for as
        // 00000004.
        EXPECT_NE(errors[0].find("ErrCode: 00000004"), std::string::npos) << op.first << ": " << errors[0];
    }
    // The value accessors check the window before touching the record.
    errors.clear();
    column.flData = CFA_STRING;
    EXPECT_FALSE(SetString(unbound, &record, &column, "x"));
    EXPECT_TRUE(QueryString(unbound, &record, &column).isNull());
    EXPECT_FALSE(SetRecordInfo(unbound, &record, recordInfo));
    EXPECT_FALSE(QueryColumnInfo(unbound, &column, columnInfo));
    EXPECT_FALSE(QueryCnrInfo(unbound, info));
    EXPECT_FALSE(QueryViewportRect(unbound, CMA_WINDOW, false, x, y, cx, cy));
    // Six calls were made since the list was cleared, so six errors mean one report for each and
    // no silent failure.
    EXPECT_EQ(errors.size(), 6u);
}

}  // namespace
