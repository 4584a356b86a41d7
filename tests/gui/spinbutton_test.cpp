/*
 * Exercises the spin button control in a live dialog: limits, wrapping, arrow clicks, array values
 * and the error for an unbound object. The fixture loads a new page for each test, binds four
 * child controls by id and destroys the page afterwards. Clicks are sent as mouse messages, so
 * notifications come back to pageProc, which logs them in the shared notes vector and steps one
 * control itself. SetUp empties that log, and the test that inspects it empties it again after its
 * own property calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gui/controls/GuiControlClass.h"
#include "gui/controls/GuiSpinButton.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"

namespace {

constexpr ULONG IddSpins = 110;
// Lives at file scope because the window procedure is a plain function with no pointer to the
// fixture. Arrival order is kept, and the tests rely on it for front() and back().
std::vector<std::pair<USHORT, USHORT>> notes;  // id, code

MRESULT EXPENTRY pageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL) {
        notes.emplace_back(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        // The size spin moves by 1024 a click, as the search page has it.
        if (SHORT1FROMMP(mp1) == 3019 && (SHORT2FROMMP(mp1) == SPBN_UPARROW || SHORT2FROMMP(mp1) == SPBN_DOWNARROW)) {
            LONG value = 0;
            // A buffer length of 0 asks for the number as a LONG instead of text. For these
            // notifications mp2 carries the window handle of the spin button, so the reply goes
            // straight back to it.
            WinSendMsg(HWNDFROMMP(mp2), SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
            value += SHORT2FROMMP(mp1) == SPBN_UPARROW ? 1024 : -1024;
            WinSendMsg(HWNDFROMMP(mp2), SPBM_SETCURRENTVALUE, MPFROMLONG(value), 0);
        }
        return 0;
    }
    return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}

class SpinButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GuiApplication& app = GuiApplication::instance();
        app.initNames("QLN131", "Quillon");
        // The connection has to stand before the control classes are registered, because
        // registration uses the application's anchor block.
        ASSERT_TRUE(app.connect());
        guiRegisterStandardControlClasses(app.anchorBlock());
    }
    void SetUp() override {
        notes.clear();
        page.define(IddSpins, "Dialog", pageProc, 0);
        // The page is loaded before its children are bound by id. A failed assertion here skips
        // the test body, but TearDown still runs.
        ASSERT_TRUE(page.load(GuiApplication::desktop()));
        ASSERT_TRUE(day.bindChild(page, 3007, "Spin Button"));
        ASSERT_TRUE(month.bindChild(page, 3009, "Spin Button"));
        ASSERT_TRUE(year.bindChild(page, 3011, "Spin Button"));
        ASSERT_TRUE(size.bindChild(page, 3019, "Spin Button"));
    }
    void TearDown() override { page.destroy(); }

    // Clicks an arrow of a master spin button through the input path.
    void clickArrow(const GuiWindow& spin, bool up) {
        RECTL r;
        WinQueryWindowRect(spin.hwnd, &r);
        // Presentation Manager puts the origin at the bottom left, so yTop is the upper edge. The
        // point lies 3 pixels in from the right, where the arrows are, and 2 from the top or
        // bottom.
        POINTL at{r.xRight - 3, up ? r.yTop - 2 : r.yBottom + 2};
        // Both messages are sent, not posted, so the click is fully handled when this returns. The
        // release ends the spin.
        WinSendMsg(spin.hwnd, WM_BUTTON1DOWN, MPFROM2SHORT(at.x, at.y), 0);
        WinSendMsg(spin.hwnd, WM_BUTTON1UP, MPFROM2SHORT(at.x, at.y), 0);
    }

    GuiWindow page, day, month, year, size;
};

TEST_F(SpinButtonTest, LimitsSetOneAtATimeKeepTheOther) {
    year.setInt(SpinPropUpper, 9999);
    year.setInt(SpinPropLower, 0);
    EXPECT_EQ(year.getInt(SpinPropLower), 0);
    EXPECT_EQ(year.getInt(SpinPropUpper), 9999);
    year.setInt(SpinPropLower, 1980);
    EXPECT_EQ(year.getInt(SpinPropUpper), 9999);
    year.setInt(SpinPropUpper, 2100);
    EXPECT_EQ(year.getInt(SpinPropLower), 1980);
    year.setInt(SpinPropValue, 1996);
    EXPECT_EQ(year.getInt(SpinPropValue), 1996);
    EXPECT_STREQ(year.getText(GuiPropText).text(), "1996");
    year.setInt(SpinPropValue, 3000);  // outside the limits: refused
    EXPECT_EQ(year.getInt(SpinPropValue), 1996);
    year.setText(GuiPropText, GuiString("1234"));  // ignored
    EXPECT_EQ(year.getInt(SpinPropValue), 1996);
}

TEST_F(SpinButtonTest, SpinningWrapsAtTheLimits) {
    day.setInt(SpinPropUpper, 31);
    day.setInt(SpinPropLower, 1);
    day.setInt(SpinPropValue, 30);
    EXPECT_TRUE(GuiSpinButton::SpinUp(day, 1));
    EXPECT_EQ(day.getInt(SpinPropValue), 31);
    GuiSpinButton::SpinUp(day, 1);
    EXPECT_EQ(day.getInt(SpinPropValue), 1);
    // Two steps down from 1 cross the limit: 1 to 31, then 31 to 30.
    GuiSpinButton::SpinDown(day, 2);
    EXPECT_EQ(day.getInt(SpinPropValue), 30);
}

TEST_F(SpinButtonTest, MasterArrowsDriveTheServantWithTheFocus) {
    year.setInt(SpinPropUpper, 9999);
    year.setInt(SpinPropValue, 1996);
    day.setInt(SpinPropUpper, 31);
    day.setInt(SpinPropLower, 1);
    day.setInt(SpinPropValue, 3);
    day.setObject(SpinPropMaster, &year);
    month.setObject(SpinPropMaster, &year);

    clickArrow(year, true);  // no servant focused yet: the year moves
    EXPECT_EQ(year.getInt(SpinPropValue), 1997);

    // The entry field inside the spin button carries the same id as the spin button itself.
    // Without it the focus half cannot run, but the check above has already been made.
    HWND dayField = WinWindowFromID(day.hwnd, 3007);
    if (!dayField) GTEST_SKIP() << "no entry field class in this build";
    WinSetFocus(HWND_DESKTOP, dayField);
    clickArrow(year, true);
    EXPECT_EQ(day.getInt(SpinPropValue), 4);
    EXPECT_EQ(year.getInt(SpinPropValue), 1997);
}

TEST_F(SpinButtonTest, OwnerStepsTheSizeByKilobytes) {
    size.setInt(SpinPropUpper, 2147483647);
    size.setInt(SpinPropLower, 0);
    size.setInt(SpinPropValue, 0);
    // Drops whatever the property calls above may have logged, so that front() is the arrow of the
    // first click.
    notes.clear();
    clickArrow(size, true);
    EXPECT_EQ(size.getInt(SpinPropValue), 1024);
    clickArrow(size, false);
    EXPECT_EQ(size.getInt(SpinPropValue), 0);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), std::make_pair((USHORT)3019, (USHORT)SPBN_UPARROW));
    // The last note belongs to the button release of the second click.
    EXPECT_EQ(notes.back(), std::make_pair((USHORT)3019, (USHORT)SPBN_ENDSPIN));
}

TEST_F(SpinButtonTest, ArrayValuesAndEmptyArray) {
    GuiString names[] = {"Jan", "Feb", "Mar"};
    EXPECT_EQ(GuiSpinButton::SetArray(month, names, 0), 0);
    EXPECT_NE(GuiSpinButton::SetArray(month, names, 3), 0);
    EXPECT_STREQ(month.getText(GuiPropText).text(), "Jan");
    // The array starts at index 0, so one step down wraps to index 2, which is also the upper
    // limit checked below.
    GuiSpinButton::SpinDown(month, 1);
    EXPECT_STREQ(month.getText(GuiPropText).text(), "Mar");
    EXPECT_EQ(month.getInt(SpinPropUpper), 2);
}

TEST_F(SpinButtonTest, KindAndUnboundObject) {
    GuiWindow filled;
    WinSendMsg(year.hwnd, WM_GUIGETWINDOW, 0, MPFROMP(&filled));
    EXPECT_STREQ(filled.kind, "Spin Button");
    std::vector<std::string> errors;
    // The lambda captures nothing, so it reaches the local vector through this static pointer.
    static std::vector<std::string>* sink = &errors;
    setRuntimeErrorSink([](const GuiString& text) { sink->push_back(text.text()); });
    GuiWindow unbound;
    EXPECT_FALSE(GuiSpinButton::SpinUp(unbound, 1));
    // Removed before the assertions, since a failing ASSERT leaves the function and the vector
    // goes with it.
    setRuntimeErrorSink(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Window not created"), std::string::npos);
}

}  // namespace
