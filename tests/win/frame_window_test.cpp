// The frame class: WinCreateStdWindow, the client and frame controls,
// frame rectangles, and the frame's handling of close and system commands.
#include "MessageRecorder.h"

using namespace wintest;

namespace {

// Exercises the frame class from creation to closing, along with the dialog item and clipboard
// calls. Each test builds its own windows, and clients of the recorder class log what the frame
// passes on. Top-level and child frames are treated apart because a child frame has to give up
// client space for its own border and title bar. Sizes and positions are read back through
// WinQueryWindowPos, whose origin is the bottom left corner.
class Frames : public WinTest {};

TEST_F(Frames, StdWindowClientFillsATopLevelFrame)
{
    ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
    HWND client = NULLHANDLE;
    // The call returns the frame and stores the client's handle through the last argument, so both
    // are checked before use.
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, kRecorderClass, "Title", 0, NULLHANDLE, 7, &client);
    ASSERT_NE(frame, NULLHANDLE);
    ASSERT_NE(client, NULLHANDLE);
    EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
    EXPECT_EQ(WinQueryWindow(client, QW_OWNER), frame);
    // The host draws title and border of top-level frames.
    EXPECT_EQ(WinWindowFromID(frame, FID_TITLEBAR), NULLHANDLE);
    WinSetWindowPos(frame, NULLHANDLE, 10, 10, 300, 200, SWP_MOVE | SWP_SIZE);
    SWP swp;
    WinQueryWindowPos(client, &swp);
    // With no frame controls inside the window, nothing is subtracted: the client gets the full
    // 300 by 200.
    EXPECT_EQ(swp.cx, 300);
    EXPECT_EQ(swp.cy, 200);
    char title[16];
    WinQueryWindowText(frame, sizeof title, title);
    EXPECT_STREQ(title, "Title");
    WinDestroyWindow(frame);
    // Destroying the frame must take the client with it.
    EXPECT_FALSE(WinIsWindow(hab, client));
}

TEST_F(Frames, ChildFrameHasFrameControlsAndASmallerClient)
{
    // A parent other than the desktop is what makes the frame below a child frame.
    HWND parent = makeWindow(HWND_DESKTOP, WS_VISIBLE, 0, 0, 500, 500, 1);
    ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER | FCF_MINMAX;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(parent, WS_VISIBLE, &fl, kRecorderClass, "Inner", 0, NULLHANDLE, 8, &client);
    ASSERT_NE(frame, NULLHANDLE);
    EXPECT_NE(WinWindowFromID(frame, FID_TITLEBAR), NULLHANDLE);
    EXPECT_NE(WinWindowFromID(frame, FID_SYSMENU), NULLHANDLE);
    EXPECT_NE(WinWindowFromID(frame, FID_MINMAX), NULLHANDLE);
    WinSetWindowPos(frame, NULLHANDLE, 0, 0, 200, 150, SWP_MOVE | SWP_SIZE);
    // The metrics are queried, not written as numbers, so the expectations follow the system
    // values.
    LONG border = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    LONG title = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    SWP swp;
    WinQueryWindowPos(client, &swp);
    EXPECT_EQ(swp.x, border);
    EXPECT_EQ(swp.y, border);
    EXPECT_EQ(swp.cx, 200 - 2 * border);
    // The border is taken off at both ends but the title bar only at the top, which is why y is
    // just the border. With a border of 4 and a title of 20, the height would be 150 - 8 - 20 =
    // 122.
    EXPECT_EQ(swp.cy, 150 - 2 * border - title);
    // WinCalcFrameRect goes both ways.
    RECTL r{0, 0, 200, 150};
    // TRUE turns the frame rectangle into the client rectangle in place; the later call with FALSE
    // starts from that result and must give 200 by 150 again.
    ASSERT_TRUE(WinCalcFrameRect(frame, &r, TRUE));
    EXPECT_EQ(r.xLeft, swp.x);
    EXPECT_EQ(r.yTop, swp.y + swp.cy);
    ASSERT_TRUE(WinCalcFrameRect(frame, &r, FALSE));
    EXPECT_EQ(r.xRight, 200);
    EXPECT_EQ(r.yTop, 150);
    WinDestroyWindow(parent);
}

TEST_F(Frames, CloseGoesToTheClientAndSystemCloseBecomesClose)
{
    ULONG fl = FCF_TITLEBAR;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, kRecorderClass, "", 0, NULLHANDLE, 9, &client);
    Recorder::instance().clear();
    // The system command is sent, but the resulting WM_CLOSE is posted to the frame, so it has to
    // be fetched from the queue.
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    QMSG m;
    ASSERT_TRUE(WinGetMsg(hab, &m, NULLHANDLE, 0, 0));
    EXPECT_EQ(m.msg, ULONG(WM_CLOSE));
    EXPECT_EQ(m.hwnd, frame);
    // Dispatching to the frame makes it hand WM_CLOSE to the client, the one window the sequence
    // is filtered for.
    WinDispatchMsg(hab, &m);
    auto got = sequence(Recorder::instance().take(), {client});
    EXPECT_EQ(got, pairs({{client, WM_CLOSE}}));
    // The client's default answer is to quit.
    EXPECT_FALSE(WinGetMsg(hab, &m, NULLHANDLE, 0, 0));
    // WinGetMsg returns FALSE for WM_QUIT but still fills in the message.
    EXPECT_EQ(m.msg, ULONG(WM_QUIT));
    WinDestroyWindow(frame);
}

TEST_F(Frames, MaximizeAndRestore)
{
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 30, 40, 200, 100, NULLHANDLE, HWND_TOP, 1, nullptr,
                                 nullptr);
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), nullptr);
    RECTL desk;
    WinQueryWindowRect(HWND_DESKTOP, &desk);
    SWP swp;
    WinQueryWindowPos(frame, &swp);
    EXPECT_EQ(swp.cx, desk.xRight);
    EXPECT_TRUE(swp.fl & SWP_MAXIMIZE);
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), nullptr);
    WinQueryWindowPos(frame, &swp);
    // Restoring must bring back the rectangle from before maximizing, here the one given at
    // creation.
    EXPECT_EQ(swp.x, 30);
    EXPECT_EQ(swp.y, 40);
    EXPECT_EQ(swp.cx, 200);
    EXPECT_EQ(swp.cy, 100);
    EXPECT_FALSE(swp.fl & SWP_MAXIMIZE);
    WinDestroyWindow(frame);
}

// One text and its expected parse; value counts only when ok is TRUE.
struct ShortCase {
    const char* text;
    BOOL fSigned;
    BOOL ok;
    SHORT value;
};

TEST_F(Frames, DialogItemShortsParseStrictly)
{
    // The range depends on the sign flag: unsigned 65535 fits in 16 bits and reads back as -1 in a
    // SHORT, while 70000 does not fit. Leading blanks are accepted, but an empty text or trailing
    // letters fail the whole parse.
    const ShortCase cases[] = {
        {"12", FALSE, TRUE, 12},     {"  -5 ", TRUE, TRUE, -5},  {"-5", FALSE, FALSE, 0}, {"70000", FALSE, FALSE, 0},
        {"65535", FALSE, TRUE, -1},  {"abc", TRUE, FALSE, 0},    {"", TRUE, FALSE, 0},    {"12x", TRUE, FALSE, 0},
    };
    HWND dlg = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 100, 100, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    makeWindow(dlg, 0, 0, 0, 10, 10, 5);
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.text);
        WinSetDlgItemText(dlg, 5, c.text);
        SHORT v = 0;
        EXPECT_EQ(WinQueryDlgItemShort(dlg, 5, &v, c.fSigned), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    // USHORT(-7) is 65529; the TRUE flag makes the call read those bits as signed and write "-7".
    WinSetDlgItemShort(dlg, 5, USHORT(-7), TRUE);
    char text[8];
    WinQueryDlgItemText(dlg, 5, sizeof text, text);
    EXPECT_STREQ(text, "-7");
    WinDestroyWindow(dlg);
}

TEST_F(Frames, TextClipboardRoundTrip)
{
    ASSERT_TRUE(WinOpenClipbrd(hab));
    ASSERT_TRUE(WinEmptyClipbrd(hab));
    const char* text = "C:\\OS2\\FILE.TXT";
    ASSERT_TRUE(WinSetClipbrdData(hab, LHANDLE(text), CF_TEXT, CFI_POINTER));
    // Only the text format is expected to be accepted here; a bitmap handle is refused.
    EXPECT_FALSE(WinSetClipbrdData(hab, LHANDLE(text), CF_BITMAP, CFI_HANDLE));
    auto got = reinterpret_cast<const char*>(WinQueryClipbrdData(hab, CF_TEXT));
    ASSERT_NE(got, nullptr);
    // Compares the characters and not the address, so it does not matter whether the clipboard
    // keeps a copy.
    EXPECT_STREQ(got, text);
    ASSERT_TRUE(WinCloseClipbrd(hab));
    EXPECT_EQ(WinQueryClipbrdData(hab, CF_TEXT), LHANDLE(0));  // closed
}

}  // namespace
