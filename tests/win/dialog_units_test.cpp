// Dialog units at a font resolution whose mean letter advance lies just
// under a half pel (105.6 dpi, GTK's 110% text): a run of letters sized
// in dialog units is as wide as the dialog font draws it, which a cell
// rounded to whole pels misses by a pel every two characters.
#include <cstdlib>
#include <cstring>

#include "MessageRecorder.h"
#include "gpi/gpi_internal.h"

using namespace wintest;

namespace {

constexpr const char* kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Before the first window: the driver reads the scaling when it starts.
const bool kScaled = setenv("GDK_DPI_SCALE", "1.1", 1) == 0;

class DialogUnits : public WinTest {};

TEST_F(DialogUnits, LettersSizedInDialogUnitsAreAsWideAsTheFontDrawsThem)
{
    ASSERT_TRUE(kScaled);
    ASSERT_NEAR(pm::gpi::fontResolution(), 105.6, 0.05);
    HWND w = makeWindow(HWND_DESKTOP, WS_VISIBLE, 0, 0, 800, 100);
    HPS hps = WinGetPS(w);
    ASSERT_TRUE(pm::gpi::setFont(hps, "8.Helv"));
    RECTL extent{0, 0, 100000, 1000};
    WinDrawText(hps, -1, kLetters, &extent, 0, 0, DT_LEFT | DT_BOTTOM | DT_QUERYEXTENT);
    WinReleasePS(hps);
    LONG drawn = extent.xRight - extent.xLeft;

    const LONG units = 4 * LONG(std::strlen(kLetters));  // four to a character
    POINTL run{units, 8};
    ASSERT_TRUE(WinMapDlgPoints(w, &run, 1, TRUE));
    EXPECT_NEAR(run.x, drawn, 1) << units << " dialog units";
    // And back: pels to dialog units undoes it.
    ASSERT_TRUE(WinMapDlgPoints(w, &run, 1, FALSE));
    EXPECT_EQ(run.x, units);
    EXPECT_EQ(run.y, 8);
    WinDestroyWindow(w);
}

}  // namespace
