// The Search page's layout: the criteria rows stay at the top edge, the
// contents field, the entry field and the list box stretch with the page,
// and the button column follows the right edge; below the minimum size
// nothing moves further.
#include <algorithm>
#include <initializer_list>

#include "app/AppSettings.h"
#include "app/SearchPage.h"

namespace {

struct Box {
    LONG x, y, cx, cy;
};

Box boxOf(const GuiWindow& w) {
    return {w.getInt(GuiPropX), w.getInt(GuiPropY), w.getInt(GuiPropWidth), w.getInt(GuiPropHeight)};
}

GuiWindow control(ULONG id) { return appSearchControl(id, SearchKindPushButton); }
Box boxOf(ULONG id) { return boxOf(control(id)); }

void moveY(ULONG id, LONG y) { control(id).setInt(GuiPropY, y); }
void moveX(ULONG id, LONG x) { control(id).setInt(GuiPropX, x); }

}  // namespace

bool appSearchPageMinimumSize(LONG& cx, LONG& cy) {
    if (!AppSettings.SearchPage.isBound()) return false;
    const LONG s = AppSettings.LayoutSpacing;
    const LONG hE = boxOf(SearchPathEntry).cy;
    const LONG hC = boxOf(SearchNameCheck).cy;
    const LONG hA = boxOf(SearchAddButton).cy;
    const Box ea = boxOf(SearchAttrEA);
    cy = hE + 4 * hE + hA + 11 * s + 4 * hC;
    cx = ea.x + s + ea.cx;
    return true;
}

void SearchPageLayout() {
    if (!AppSettings.SearchPage.isBound()) return;
    const LONG s = AppSettings.LayoutSpacing;
    const Box page = boxOf(AppSettings.SearchPage);

    const Box entry = boxOf(SearchPathEntry);
    const Box list = boxOf(SearchPathsList);
    const Box go = boxOf(SearchGoButton);
    const Box about = boxOf(SearchAboutButton);
    const Box ea = boxOf(SearchAttrEA);
    const Box animation = boxOf(SearchAnimation);
    const LONG hE = entry.cy;
    const LONG hC = boxOf(SearchNameCheck).cy;
    const LONG hA = boxOf(SearchAddButton).cy;

    const LONG minHeight = hE + 4 * hE + hA + 11 * s + 4 * hC;
    const LONG minWidth = ea.x + s + ea.cx;

    const LONG row0 = std::max(page.cy - s - hC, minHeight - s - hC);
    const LONG row1 = row0 - s - hC;
    const LONG row2 = row1 - s - hC;
    const LONG row3 = row2 - s - hC;  // the contents row
    const LONG row4 = row3 - s - hC;  // the start paths' label

    const LONG fieldWidth = std::max(minWidth - 3 * s - go.cx, page.cx - about.cx - 3 * s);
    control(SearchPathEntry).setInt(GuiPropWidth, fieldWidth);
    GuiWindow listBox = control(SearchPathsList);
    listBox.setInt(GuiPropWidth, fieldWidth);
    listBox.setInt(GuiPropHeight, std::max(4 * hE, row4 - s - list.y));

    const LONG columnX = std::max(minWidth - s - go.cx, entry.x + s + fieldWidth);
    for (ULONG id : {SearchGoButton, SearchStopButton, SearchHelpButton, SearchAboutButton}) moveX(id, columnX);
    moveX(SearchAnimation, columnX + go.cx / 2 - animation.cx / 2);

    // The contents row reaches the button column: Match case keeps to its
    // left and the field takes the width between.
    GuiWindow matchCase = control(SearchContentMatchCase);
    const LONG matchCaseX = columnX - s - matchCase.getInt(GuiPropWidth);
    matchCase.setInt(GuiPropX, matchCaseX);
    GuiWindow content = control(SearchContentText);
    content.setInt(GuiPropWidth, std::max(LONG(0), matchCaseX - s / 2 - content.getInt(GuiPropX)));

    for (ULONG id : {SearchNameCheck, SearchSizeCheck, SearchSizeBytes, SearchSizeLabel}) moveY(id, row0);
    for (ULONG id : {SearchDateCheck, SearchDateFirst, SearchDateSecond, SearchDateYear, SearchDateSeparator1,
                     SearchDateSeparator2, SearchAttrCheck, SearchAttrReadOnly, SearchAttrSystem, SearchAttrHidden,
                     SearchAttrArchive, SearchAttrEA})
        moveY(id, row1);
    for (ULONG id : {SearchTimeCheck, SearchTimeHour, SearchTimeMinute, SearchTimeSeparator}) moveY(id, row2);
    for (ULONG id : {SearchContentCheck, SearchContentMatchCase}) moveY(id, row3);

    // Each operator box hangs from its row, its top 2 pixels below the
    // top of the row's check box.
    const std::pair<ULONG, LONG> combos[] = {
        {SearchPattern, row0}, {SearchDateOp, row1}, {SearchTimeOp, row2}, {SearchSizeOp, row0},
        {SearchContentText, row3}};
    for (const auto& [id, row] : combos) moveY(id, row + hC - boxOf(id).cy - 2);

    moveY(SearchPathsLabel, row4 - s / 2);
    GuiWindow line = control(SearchColumnLine);
    line.setInt(GuiPropY, row2);
    line.setInt(GuiPropHeight, 3 * hC + 3 * s);
}
