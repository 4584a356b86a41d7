// The wheel and touchpad: the window under the pointer, or the first of
// its owners that scrolls, gets WM_VSCROLL/WM_HSCROLL line steps, three a
// notch; fractions add up to whole lines; a spin button spins and a
// closed drop-down moves its choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlFixture.h"
#include "os2.h"

namespace {

struct Scroll {
    HWND hwnd;
    ULONG msg;
    USHORT command;
    bool operator==(const Scroll& o) const { return hwnd == o.hwnd && msg == o.msg && command == o.command; }
};

std::vector<Scroll>& scrolls() {
    static std::vector<Scroll> list;
    return list;
}
PFNWP gListDefault, gFieldDefault;

MRESULT EXPENTRY recordingList(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_VSCROLL || msg == WM_HSCROLL) scrolls().push_back({hwnd, msg, SHORT2FROMMP(mp2)});
    return gListDefault(hwnd, msg, mp1, mp2);
}
MRESULT EXPENTRY recordingField(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_VSCROLL || msg == WM_HSCROLL) scrolls().push_back({hwnd, msg, SHORT2FROMMP(mp2)});
    return gFieldDefault(hwnd, msg, mp1, mp2);
}

class Wheel : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        scrolls().clear();
        list = make(WC_LISTBOX, "", 0, 20, 10, 60, 150, 200);
        for (int i = 0; i < 40; ++i) {
            std::string item = "item " + std::to_string(i);
            WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), (MPARAM)item.c_str());
        }
        gListDefault = WinSubclassWindow(list, recordingList);
        field = make(WC_ENTRYFIELD, "a text much longer than the narrow field can show at once", 0, 21, 200, 10,
                     60, 20);
        gFieldDefault = WinSubclassWindow(field, recordingField);
        pump();
    }

    static void wheelAt(POINTL p, double dx, double dy, unsigned mods = 0) {
        pm::input::wheel(p.x, p.y, dx, dy, mods);
        pump();
    }
    LONG top() { return SHORT1FROMMR(WinSendMsg(list, LM_QUERYTOPINDEX, nullptr, nullptr)); }
    static std::vector<Scroll> steps(HWND h, ULONG msg, USHORT command, int n) {
        return std::vector<Scroll>(size_t(n), Scroll{h, msg, command});
    }

    HWND list = NULLHANDLE;
    HWND field = NULLHANDLE;
};

TEST_F(Wheel, ANotchIsThreeLineStepsToTheWindowUnderThePointer) {
    struct Case {
        const char* what;
        double dx, dy;
        unsigned mods;
        ULONG msg;
        USHORT command;
        int lines;
    } cases[] = {
        {"down", 0, 1, 0, WM_VSCROLL, SB_LINEDOWN, 3},
        {"up", 0, -1, 0, WM_VSCROLL, SB_LINEUP, 3},
        {"two notches", 0, 2, 0, WM_VSCROLL, SB_LINEDOWN, 6},
    };
    for (const Case& c : cases) {
        scrolls().clear();
        wheelAt(centre(list), c.dx, c.dy, c.mods);
        EXPECT_EQ(scrolls(), steps(list, c.msg, c.command, c.lines)) << c.what;
    }
    // The list box moved by those lines: 3 + 6 down, 3 up.
    EXPECT_EQ(top(), 6);
}

TEST_F(Wheel, ShiftOrASidewaysTurnScrollsAFieldSideways) {
    WinSendMsg(field, EM_SETFIRSTCHAR, MPFROMSHORT(0), nullptr);
    wheelAt(centre(field), 0, 1, pm::ModShift);
    wheelAt(centre(field), 1, 0);
    EXPECT_EQ(scrolls(), steps(field, WM_HSCROLL, SB_LINERIGHT, 6));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(field, EM_QUERYFIRSTCHAR, nullptr, nullptr)), 6);
    wheelAt(centre(field), -10, 0);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(field, EM_QUERYFIRSTCHAR, nullptr, nullptr)), 0);
}

TEST_F(Wheel, SmoothTravelAddsUpToWholeLinesWithoutLosingOrDoubling) {
    struct Case {
        const char* what;
        std::vector<double> deltas;
        int lines;  // downwards, negative upwards
    } cases[] = {
        {"tenths of a notch", std::vector<double>(10, 0.1), 3},
        {"thirds of a notch", std::vector<double>(3, 1.0 / 3), 3},
        {"less than a line", {0.2}, 0},
        {"back and forth", {0.2, -0.2, 0.2, -0.2}, 0},
        {"sevenths over two notches", std::vector<double>(14, 1.0 / 7), 6},
        {"upwards", std::vector<double>(20, -0.05), -3},
    };
    for (const Case& c : cases) {
        // Another window in between starts the count afresh.
        wheelAt(centre(field), 0.01, 0);
        scrolls().clear();
        for (double d : c.deltas) wheelAt(centre(list), 0, d);
        USHORT command = c.lines < 0 ? SB_LINEUP : SB_LINEDOWN;
        EXPECT_EQ(scrolls(), steps(list, WM_VSCROLL, command, c.lines < 0 ? -c.lines : c.lines)) << c.what;
    }
}

TEST_F(Wheel, AWindowThatDoesNotScrollPassesTheWheelToItsOwner) {
    // A static over the list box, owned by it, as a page's border or
    // label may be.
    HWND label = WinCreateWindow(owner, WC_STATIC, "label", WS_VISIBLE | SS_TEXT, 20, 40, 60, 20, list, HWND_TOP, 22,
                                 nullptr, nullptr);
    ASSERT_NE(label, 0u);
    pump();
    wheelAt(centre(label), 0, 1);
    EXPECT_EQ(scrolls(), steps(list, WM_VSCROLL, SB_LINEDOWN, 3));
    // Up and down on a field: it does not scroll that way, nor does its
    // owner here, so nothing scrolls.
    scrolls().clear();
    wheelAt(centre(field), 0, 1);
    EXPECT_TRUE(scrolls().empty());
    // A disabled list takes no wheel, as it takes no clicks.
    WinEnableWindow(list, FALSE);
    wheelAt(centre(list), 0, 1);
    EXPECT_TRUE(scrolls().empty());
    WinDestroyWindow(label);
}

TEST_F(Wheel, SpinsASpinButtonOneStepANotch) {
    HWND spin = make(WC_SPINBUTTON, "", SPBS_MASTER | SPBS_NUMERICONLY, 23, 200, 100, 80, 24);
    WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(100), MPFROMLONG(0));
    WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(10), nullptr);
    pump();
    notices().clear();
    auto value = [&] {
        LONG v = 0;
        WinSendMsg(spin, SPBM_QUERYVALUE, &v, MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
        return v;
    };
    wheelAt(centre(spin), 0, -1);
    EXPECT_EQ(value(), 11);
    wheelAt(centre(spin), 0, 2);
    EXPECT_EQ(value(), 9);
    // Each notch ends a spin, as a released arrow does.
    int changes = 0, ends = 0;
    for (const Notice& n : notices()) {
        if (n.msg != WM_CONTROL || n.id != 23) continue;
        changes += n.code == SPBN_CHANGE;
        ends += n.code == SPBN_ENDSPIN;
    }
    EXPECT_GT(changes, 0);
    EXPECT_EQ(ends, 3);
}

TEST_F(Wheel, MovesTheChoiceOfAClosedDropDownAStepANotch) {
    HWND combo = make(WC_COMBOBOX, "", CBS_DROPDOWNLIST, 24, 300, 100, 80, 120);
    for (const char* item : {"=", "<", ">"}) WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(LIT_END), (MPARAM)item);
    WinSendMsg(combo, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    pump();
    auto chosen = [&] { return SHORT1FROMMR(WinSendMsg(combo, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr)); };
    RECTL r{};
    WinQueryWindowRect(combo, &r);
    POINTL field{r.xRight / 3, r.yTop - 8};  // over the closed field, not the list's place
    WinMapWindowPoints(combo, HWND_DESKTOP, &field, 1);
    wheelAt(field, 0, 1);  // towards the user: the next choice
    EXPECT_EQ(chosen(), 1);
    wheelAt(field, 0, 3);
    EXPECT_EQ(chosen(), 2);  // the last stays the last
    wheelAt(field, 0, -1);
    EXPECT_EQ(chosen(), 1);
    char text[8] = {};
    WinQueryWindowText(combo, sizeof text, text);
    EXPECT_STREQ(text, "<");
    WinEnableWindow(combo, FALSE);
    wheelAt(field, 0, -1);
    EXPECT_EQ(chosen(), 1);
}

}  // namespace
