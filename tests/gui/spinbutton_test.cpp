/*
 * Drives real spin button controls on a dialog page and checks limits, wrapping, master and
 * servant arrows, typed text and array values. Each test gets a freshly loaded page with four
 * controls bound to GuiWindow members, then acts on them through properties and GuiSpinButton
 * calls or through raw mouse and key messages. Notifications come back to pageProc, which records
 * them in the shared list notes and itself steps control 3019. The application has to be connected
 * and the control classes registered before a page can be loaded.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "gui/controls/GuiControlClass.h"
#include "gui/controls/GuiSpinButton.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"

namespace {

constexpr ULONG IddSpins = 110;
// Filled in arrival order, so front() is the first notification since the last clear and back()
// the latest. It outlives the fixture object, which is why SetUp empties it.
std::vector<std::pair<USHORT, USHORT>> notes;  // id, code

MRESULT EXPENTRY pageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL) {
        notes.emplace_back(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        // The size spin moves by 1024 a click, as the search page has it.
        if (SHORT1FROMMP(mp1) == 3019 && (SHORT2FROMMP(mp1) == SPBN_UPARROW || SHORT2FROMMP(mp1) == SPBN_DOWNARROW)) {
            // Reads the value without rewriting the field, moves it by 1024 and sets it back: an
            // up arrow at 0 gives 1024, a down arrow at 1024 gives 0 again.
            LONG value = 0;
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
        ASSERT_TRUE(app.connect());
        // Registration needs the anchor block of the connected application, so it has to follow
        // connect().
        guiRegisterStandardControlClasses(app.anchorBlock());
    }
    void SetUp() override {
        notes.clear();
        page.define(IddSpins, "Dialog", pageProc, 0);
        // The page must exist before its children can be bound. A fatal failure here keeps the
        // test body from running on unbound controls.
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
        // The platform's window coordinates start at the lower left, so the up arrow lies just
        // under yTop and the down arrow just above yBottom, both close to the right edge.
        POINTL at{r.xRight - 3, up ? r.yTop - 2 : r.yBottom + 2};
        WinSendMsg(spin.hwnd, WM_BUTTON1DOWN, MPFROM2SHORT(at.x, at.y), 0);
        // The release ends the spin; without it the control would not report SPBN_ENDSPIN.
        WinSendMsg(spin.hwnd, WM_BUTTON1UP, MPFROM2SHORT(at.x, at.y), 0);
    }

    // Replaces the field's text by typing, as a user does.
    static void typeInto(const GuiWindow& spin, const std::string& text) {
        // The entry field is a child that carries the same id as its spin button, so 3019 is
        // looked up inside 3019.
        HWND field = WinWindowFromID(spin.hwnd, WinQueryWindowUShort(spin.hwnd, QWS_ID));
        ASSERT_NE(field, 0u);
        WinSetFocus(HWND_DESKTOP, field);
        // Selects the whole text so that one Delete empties the field. With an empty text the loop
        // below sends nothing and the field stays empty.
        WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, 0xFFFF), 0);
        WinSendMsg(field, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_DELETE));
        for (char c : text) WinSendMsg(field, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT((USHORT)c, 0));
    }
    static std::string fieldText(const GuiWindow& spin) {
        char text[64] = "";
        WinQueryWindowText(WinWindowFromID(spin.hwnd, WinQueryWindowUShort(spin.hwnd, QWS_ID)), sizeof text, text);
        return text;
    }
    void rangeSize(LONG value) {
        // The limits go in before the value, because a value outside the limits in force is
        // refused.
        size.setInt(SpinPropUpper, 2147483647);
        size.setInt(SpinPropLower, 0);
        size.setInt(SpinPropValue, value);
    }

    GuiWindow page, day, month, year, size;
};

TEST_F(SpinButtonTest, LimitsSetOneAtATimeKeepTheOther) {
    year.setInt(SpinPropUpper, 9999);
    year.setInt(SpinPropLower, 0);
    EXPECT_EQ(year.getInt(SpinPropLower), 0);
    EXPECT_EQ(year.getInt(SpinPropUpper), 9999);
    // Raising the lower limit from 0 to 1980 must leave 9999 alone, and lowering the upper one to
    // 2100 must leave 1980 alone.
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
    // From 30 one step reaches 31 and the next wraps to 1. Two steps down from 1 then pass 31 and
    // end at 30.
    EXPECT_TRUE(GuiSpinButton::SpinUp(day, 1));
    EXPECT_EQ(day.getInt(SpinPropValue), 31);
    GuiSpinButton::SpinUp(day, 1);
    EXPECT_EQ(day.getInt(SpinPropValue), 1);
    GuiSpinButton::SpinDown(day, 2);
    EXPECT_EQ(day.getInt(SpinPropValue), 30);
}

TEST_F(SpinButtonTest, MasterArrowsDriveTheServantWithTheFocus) {
    year.setInt(SpinPropUpper, 9999);
    year.setInt(SpinPropValue, 1996);
    day.setInt(SpinPropUpper, 31);
    day.setInt(SpinPropLower, 1);
    day.setInt(SpinPropValue, 3);
    // Year becomes the master of day and month, so a click on its arrows may move any of the
    // three, depending on the focus.
    day.setObject(SpinPropMaster, &year);
    month.setObject(SpinPropMaster, &year);

    clickArrow(year, true);  // no servant focused yet: the year moves
    EXPECT_EQ(year.getInt(SpinPropValue), 1997);

    HWND dayField = WinWindowFromID(day.hwnd, 3007);
    // Without an entry field there is nothing to focus, so only the first half of the test can
    // run.
    if (!dayField) GTEST_SKIP() << "no entry field class in this build";
    WinSetFocus(HWND_DESKTOP, dayField);
    clickArrow(year, true);
    // The same click now moves day from 3 to 4 while year keeps 1997.
    EXPECT_EQ(day.getInt(SpinPropValue), 4);
    EXPECT_EQ(year.getInt(SpinPropValue), 1997);
}

TEST_F(SpinButtonTest, OwnerStepsTheSizeByKilobytes) {
    size.setInt(SpinPropUpper, 2147483647);
    size.setInt(SpinPropLower, 0);
    size.setInt(SpinPropValue, 0);
    // Drops whatever the setup calls caused, so that front() below belongs to the first click.
    notes.clear();
    clickArrow(size, true);
    EXPECT_EQ(size.getInt(SpinPropValue), 1024);
    clickArrow(size, false);
    EXPECT_EQ(size.getInt(SpinPropValue), 0);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), std::make_pair((USHORT)3019, (USHORT)SPBN_UPARROW));
    EXPECT_EQ(notes.back(), std::make_pair((USHORT)3019, (USHORT)SPBN_ENDSPIN));
}

// What the field shows is the value its owner reads, at once, also for
// numbers no arrow step reaches.
TEST_F(SpinButtonTest, ATypedValueIsTheValue) {
    // 0 and 2147483647 are the limits themselves, and 70000 does not fit in 16 bits.
    for (const char* typed : {"70000", "0", "4095", "2147483647"}) {
        SCOPED_TRACE(typed);
        // Starting from 1024 each time makes a typed value that was not taken show up as 1024.
        rangeSize(1024);
        typeInto(size, typed);
        EXPECT_EQ(fieldText(size), typed);
        EXPECT_EQ(size.getInt(SpinPropValue), atol(typed));
        EXPECT_EQ(notes.back(), std::make_pair((USHORT)3019, (USHORT)SPBN_CHANGE));
    }
    // The arrows go on from the typed value.
    typeInto(size, "70000");
    clickArrow(size, true);
    // 70000 + 1024: pageProc's own query must already see the typed number.
    EXPECT_EQ(size.getInt(SpinPropValue), 71024);
    EXPECT_EQ(fieldText(size), "71024");
}

// Text outside the limits is no value: the last one stays, and the field
// shows it again when it is left or the value is asked for with an update.
TEST_F(SpinButtonTest, TypedTextOutsideTheLimitsIsRefusedVisibly) {
    struct Case {
        const char* typed;
        bool leaveByFocus;
    };
    // A number above the upper limit, an empty text and a number below the lower limit 0, ended by
    // a focus change or by a query.
    const Case cases[] = {{"99999999999", true}, {"99999999999", false}, {"", true}, {"-5", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.typed << "\"" << (c.leaveByFocus ? " then focus" : " then query"));
        rangeSize(4096);
        typeInto(size, c.typed);
        EXPECT_EQ(size.getInt(SpinPropValue), 4096);
        LONG value = -1;
        // This query updates the field only for valid text, so it answers FALSE and leaves the
        // typed characters in place.
        EXPECT_FALSE(WinSendMsg(size.hwnd, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_UPDATEIFVALID)));
        EXPECT_EQ(fieldText(size), c.typed);  // still being typed
        if (c.leaveByFocus) {
            WinSetFocus(HWND_DESKTOP, page.hwnd);
        } else {
            // The forced update still answers FALSE for the bad text, but hands back the last good
            // value and writes it into the field.
            EXPECT_FALSE(
                WinSendMsg(size.hwnd, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE)));
            EXPECT_EQ(value, 4096);
        }
        EXPECT_EQ(fieldText(size), "4096");
        EXPECT_EQ(size.getInt(SpinPropValue), 4096);
    }
}

TEST_F(SpinButtonTest, ArrayValuesAndEmptyArray) {
    GuiString names[] = {"Jan", "Feb", "Mar"};
    EXPECT_EQ(GuiSpinButton::SetArray(month, names, 0), 0);
    EXPECT_NE(GuiSpinButton::SetArray(month, names, 3), 0);
    EXPECT_STREQ(month.getText(GuiPropText).text(), "Jan");
    GuiSpinButton::SpinDown(month, 1);
    EXPECT_STREQ(month.getText(GuiPropText).text(), "Mar");
    // Array positions count from 0, so three names give an upper limit of 2, and one step down
    // from "Jan" wraps to "Mar".
    EXPECT_EQ(month.getInt(SpinPropUpper), 2);
}

TEST_F(SpinButtonTest, KindAndUnboundObject) {
    GuiWindow filled;
    // The control fills in the GuiWindow whose address travels in mp2.
    WinSendMsg(year.hwnd, WM_GUIGETWINDOW, 0, MPFROMP(&filled));
    EXPECT_STREQ(filled.kind, "Spin Button");
    std::vector<std::string> errors;
    static std::vector<std::string>* sink = &errors;
    setRuntimeErrorSink([](const GuiString& text) { sink->push_back(text.text()); });
    GuiWindow unbound;
    // A GuiWindow that was never bound makes the call answer false and report exactly one runtime
    // error.
    EXPECT_FALSE(GuiSpinButton::SpinUp(unbound, 1));
    setRuntimeErrorSink(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Window not created"), std::string::npos);
}

}  // namespace
