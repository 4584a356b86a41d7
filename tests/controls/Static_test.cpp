// The static control: what each kind paints, read back from the owner's
// backing surface, and its handle and mnemonic messages.
#include <gtest/gtest.h>

#include <cairo.h>

#include "ControlFixture.h"

namespace {

// Checks static controls largely by their pels. The text tests make a control, paint it red on
// green through colours(), and let count() or ink() bring the owner up to date and scan the
// control's rectangle in the owner's surface. Letters are antialiased, so ink() counts whatever is
// not the background instead of looking for pure red. The scans depend on the owner being 400 by
// 300 at scale 1. Handles, mnemonics, the dialog code and the automatic size are read through
// messages and window calls instead.
class Static : public ControlTest {
protected:
    // Pels of `rgb` inside the window `h` (its rectangle in the owner).
    // With `except`, the pels of any other colour (antialiased ink).
    int count(HWND h, LONG rgb, LONG* minX = nullptr, LONG* maxX = nullptr, int* rows = nullptr, bool except = false) {
        WinUpdateWindow(owner);
        pump();
        cairo_surface_t* s = pm::ui::surfaceOf(owner);
        EXPECT_NE(s, nullptr);
        // EXPECT only records the failure and goes on, so this return keeps the null surface from
        // being used. ASSERT cannot stand in a function that returns a value.
        if (!s) return -1;
        cairo_surface_flush(s);
        EXPECT_EQ(cairo_image_surface_get_width(s), 400) << "these tests assume scale 1";
        SWP swp{};
        WinQueryWindowPos(h, &swp);
        int n = 0, rowCount = 0;
        // Start values beyond any column, so the first match replaces both. When nothing matches,
        // the caller gets 1 << 30 and -1.
        LONG lo = 1 << 30, hi = -1;
        for (LONG y = swp.y; y < swp.y + swp.cy; ++y) {
            // The surface is stored from the top down, window y counts from the bottom up: y = 10
            // is row 289.
            auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                                   (size_t)(300 - 1 - y) * cairo_image_surface_get_stride(s));
            bool any = false;
            // The mask drops the top byte, which is not colour. Comparing with `except` turns the
            // test round: false counts the pels equal to rgb, true the pels that differ.
            for (LONG x = swp.x; x < swp.x + swp.cx; ++x)
                if (((LONG)(row[x] & 0xFFFFFF) == rgb) != except) {
                    ++n;
                    any = true;
                    lo = std::min(lo, x - swp.x);
                    hi = std::max(hi, x - swp.x);
                }
            // Adds one for a row with at least one match, however many it has.
            rowCount += any;
        }
        if (minX) *minX = lo;
        if (maxX) *maxX = hi;
        if (rows) *rows = rowCount;
        return n;
    }
    int ink(HWND h, LONG background, LONG* minX = nullptr, LONG* maxX = nullptr, int* rows = nullptr) {
        return count(h, background, minX, maxX, rows, true);
    }
    void colours(HWND h, LONG fore, LONG back) {
        WinSetPresParam(h, PP_FOREGROUNDCOLOR, sizeof fore, &fore);
        WinSetPresParam(h, PP_BACKGROUNDCOLOR, sizeof back, &back);
    }
    static constexpr LONG kRed = 0xFF0000, kGreen = 0x00FF00;
};

TEST_F(Static, TextIsAlignedByItsStyle) {
    HWND centred = make(WC_STATIC, "Searching...", SS_TEXT | DT_CENTER | DT_VCENTER, 1, 10, 10, 200, 30);
    colours(centred, kRed, kGreen);
    LONG lo, hi;
    EXPECT_GT(ink(centred, kGreen, &lo, &hi), 0);
    // Columns run from 0 to 199, so 199 - hi is the gap on the right. Ink from 60 to 139 would
    // leave 60 on both sides; 3 pels of difference are allowed.
    EXPECT_NEAR(lo, 199 - hi, 3);
    EXPECT_GT(count(centred, kGreen), 200 * 30 / 2);  // the background is filled

    HWND right = make(WC_STATIC, "Size", SS_TEXT | DT_RIGHT, 2, 10, 60, 200, 30);
    colours(right, kRed, kGreen);
    ink(right, kGreen, &lo, &hi);
    EXPECT_GT(lo, 100);
    EXPECT_GE(hi, 190);
}

TEST_F(Static, WordBreakWrapsOntoSeveralLines) {
    const char* text = "The search thread walks every start path and lists each matching file.";
    // Both controls are 120 by 90 and stand side by side, so the word-break style is the only
    // thing that can change the row counts.
    HWND one = make(WC_STATIC, text, SS_TEXT | DT_LEFT | DT_TOP, 1, 10, 10, 120, 90);
    HWND many = make(WC_STATIC, text, SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK, 2, 140, 10, 120, 90);
    colours(one, kRed, kGreen);
    colours(many, kRed, kGreen);
    int rowsOne = 0, rowsMany = 0;
    ink(one, kGreen, nullptr, nullptr, &rowsOne);
    ink(many, kGreen, nullptr, nullptr, &rowsMany);
    // Counts pel rows with ink, not lines of text: if the single line inks 9 rows, the wrapped
    // text must ink more than 18.
    EXPECT_GT(rowsMany, 2 * rowsOne);
}

TEST_F(Static, DisabledTextIsHalftoned) {
    HWND on = make(WC_STATIC, "HHHHHH", SS_TEXT | DT_VCENTER, 1, 10, 10, 150, 30);
    HWND off = make(WC_STATIC, "HHHHHH", SS_TEXT | DT_VCENTER | WS_DISABLED, 2, 10, 60, 150, 30);
    colours(on, kRed, kGreen);
    colours(off, kRed, kGreen);
    // Same text and size, so only WS_DISABLED makes the difference. If the enabled text has 400
    // pels of ink, the disabled one must stay below 300, yet not vanish.
    int full = ink(on, kGreen), half = ink(off, kGreen);
    EXPECT_GT(half, 0);
    EXPECT_LT(half, full * 3 / 4);
}

TEST_F(Static, RectanglesFramesAndLines) {
    LONG black = 0x000000;
    HWND rect = make(WC_STATIC, "", SS_FGNDRECT, 1, 10, 10, 20, 10);
    EXPECT_EQ(count(rect, black), 200);
    HWND frame = make(WC_STATIC, "", SS_FGNDFRAME, 2, 40, 10, 20, 10);
    // A frame one pel thick: two full rows of 20, and two sides of 8 because the corners already
    // belong to the rows, 56 in all.
    EXPECT_EQ(count(frame, black), 2 * 20 + 2 * 8);
    HWND halftone = make(WC_STATIC, "", SS_HALFTONERECT, 3, 70, 10, 20, 10);
    // Halftone sets every other pel, half of 20 * 10.
    EXPECT_EQ(count(halftone, black), 100);
    // Separator lines: one and two pels high, full and halftoned.
    HWND line1 = make(WC_STATIC, "", SS_FGNDFRAME, 4, 10, 40, 100, 1);
    // Half of 100 * 2 is 100, the same count as the full line that is one pel high.
    HWND line2 = make(WC_STATIC, "", SS_HALFTONEFRAME, 5, 10, 50, 100, 2);
    EXPECT_EQ(count(line1, black), 100);
    EXPECT_EQ(count(line2, black), 100);
    LONG shade = WinQuerySysColor(HWND_DESKTOP, SYSCLR_SHADOW, 0);
    HWND back = make(WC_STATIC, "", SS_BKGNDFRAME, 6, 10, 60, 100, 2);
    EXPECT_EQ(count(back, shade), 200);
}

TEST_F(Static, GroupBoxDrawsItsTitleInTheFrame) {
    HWND g = make(WC_STATIC, "~Attributes", SS_GROUPBOX, 1, 10, 10, 200, 100);
    colours(g, kRed, kGreen);
    int rows = 0;
    LONG dark = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONDARK, 0);
    // This count also repaints the owner and flushes its surface, which the loop below then reads
    // directly.
    EXPECT_GT(count(g, dark), 200);  // the etched frame
    // Text ink (neither background nor frame colours) only on the title line.
    cairo_surface_t* s = pm::ui::surfaceOf(owner);
    LONG light = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONLIGHT, 0);
    // Keeps the greatest distance of any text pel from the top edge of the box: y = 109 gives 1, y
    // = 95 gives 15. A result below 20 means that no text lies under the title line.
    for (LONG y = 10; y < 110; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + (size_t)(299 - y) * cairo_image_surface_get_stride(s));
        for (LONG x = 10; x < 210; ++x) {
            LONG p = row[x] & 0xFFFFFF;
            if (p != kGreen && p != dark && p != light && p != WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0)) rows = std::max<int>(rows, (int)(110 - y));
        }
    }
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 20);
}

TEST_F(Static, IconsAndHandles) {
    // For SS_SYSICON the control takes its image from the number in its text. A text without a
    // number, as in the SS_ICON control below, leaves the handle null.
    HWND icon = make(WC_STATIC, "#13", SS_SYSICON, 1, 10, 10, 40, 40);
    HPOINTER error = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONERROR, FALSE);
    EXPECT_EQ((HPOINTER)(uintptr_t)WinSendMsg(icon, SM_QUERYHANDLE, nullptr, nullptr), error);
    EXPECT_GT(count(icon, 0xFFFFFF), 0);  // the white cross
    HPOINTER info = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONINFORMATION, FALSE);
    EXPECT_TRUE(WinSendMsg(icon, SM_SETHANDLE, MPFROMP((void*)(uintptr_t)info), nullptr));
    EXPECT_EQ((HPOINTER)(uintptr_t)WinSendMsg(icon, SM_QUERYHANDLE, nullptr, nullptr), info);
    HWND empty = make(WC_STATIC, "no number", SS_ICON, 2, 60, 10, 40, 40);
    EXPECT_EQ(WinSendMsg(empty, SM_QUERYHANDLE, nullptr, nullptr), nullptr);
}

TEST_F(Static, AutoSizeFitsTheText) {
    HWND h = make(WC_STATIC, "Found: 12", SS_TEXT | SS_AUTOSIZE, 1, 10, 10, 300, 100);
    SWP swp{};
    // Read right after creation with no pump between, so the control must have shrunk from 300 by
    // 100 while it was being created.
    WinQueryWindowPos(h, &swp);
    EXPECT_LT(swp.cx, 100);
    EXPECT_GT(swp.cx, 20);
    EXPECT_LT(swp.cy, 30);
}

TEST_F(Static, MnemonicsAndDialogCode) {
    HWND label = make(WC_STATIC, "~Name:", SS_TEXT | DT_MNEMONIC, 1);
    // Has the tilde but not DT_MNEMONIC, so it must not match. The group box matches without that
    // flag.
    HWND plain = make(WC_STATIC, "~Name:", SS_TEXT, 2, 10, 50);
    HWND group = make(WC_STATIC, "~Drives", SS_GROUPBOX, 3, 10, 90);
    struct Case {
        HWND h;
        USHORT ch;
        bool match;
    } cases[] = {{label, 'n', true}, {label, 'a', false}, {plain, 'n', false}, {group, 'D', true}};
    for (const Case& c : cases)
        EXPECT_EQ(SHORT1FROMMR(WinSendMsg(c.h, WM_MATCHMNEMONIC, MPFROMSHORT(c.ch), nullptr)) != 0, c.match);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(label, WM_QUERYDLGCODE, nullptr, nullptr)), DLGC_STATIC);
}

TEST_F(Static, NewTextIsShown) {
    HWND h = make(WC_STATIC, "", SS_TEXT, 1, 10, 10, 200, 30);
    colours(h, kRed, kGreen);
    // The empty text gives the zero to compare with. The test never invalidates the control
    // itself, so setting the text has to bring about the repaint.
    EXPECT_EQ(ink(h, kGreen), 0);
    WinSetWindowText(h, "Found 3 files");
    EXPECT_GT(ink(h, kGreen), 0);
}

}  // namespace
