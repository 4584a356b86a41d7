// Creation, destruction, positions and showing: the messages and their
// order, and the state the window table keeps.
#include "MessageRecorder.h"

using namespace wintest;

namespace {

class Lifecycle : public WinTest {};

TEST_F(Lifecycle, CreationOfAVisibleWindowSendsCreateSizeShowPosChanged)
{
    HWND w = makeWindow(HWND_DESKTOP, WS_VISIBLE, 10, 20, 100, 50);
    ASSERT_NE(w, NULLHANDLE);
    // The log is not cleared after makeWindow, because the messages sent during creation are the
    // ones under test.
    auto got = sequence(Recorder::instance().take(), {w});
    std::vector<Expected> want = {
        {w, WM_CREATE}, {w, WM_SIZE}, {w, WM_SHOW}, {w, WM_WINDOWPOSCHANGED},
    };
    EXPECT_EQ(got, pairs(want));
    WinDestroyWindow(w);
}

TEST_F(Lifecycle, CreateAnsweringTrueFailsAndDestroys)
{
    HWND created = NULLHANDLE;
    // Refuse creation from the procedure: the handler is keyed per window,
    // so refuse through the class of a window made for it.
    static bool refuse;
    // The procedure must be a lambda without captures to convert to a plain function pointer, so
    // it can reach this flag only because the flag is static.
    refuse = true;
    ASSERT_TRUE(WinRegisterClass(hab, "Refuser",
                                 [](HWND h, ULONG m, MPARAM a, MPARAM b) -> MRESULT {
                                     // A true answer to WM_CREATE makes WinCreateWindow give up
                                     // and return NULLHANDLE, which is checked below.
                                     if (m == WM_CREATE && refuse)
                                         return MRFROMSHORT(TRUE);
                                     return WinDefWindowProc(h, m, a, b);
                                 },
                                 0, 0));
    created = WinCreateWindow(HWND_DESKTOP, "Refuser", "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    EXPECT_EQ(created, NULLHANDLE);
    refuse = false;
}

TEST_F(Lifecycle, DestroySendsDestroyToParentThenChildren)
{
    HWND parent = makeWindow(HWND_DESKTOP, 0, 0, 0, 200, 200, 1);
    HWND a = makeWindow(parent, WS_VISIBLE, 0, 0, 10, 10, 2);
    HWND b = makeWindow(a, WS_VISIBLE, 0, 0, 5, 5, 3);
    // Creating the three windows has logged messages too. They are dropped so that only the
    // destruction remains.
    Recorder::instance().clear();
    ASSERT_TRUE(WinDestroyWindow(parent));
    auto got = sequence(Recorder::instance().take());
    // The order runs from the top down: b is a child of a, so it comes after a, and the parent
    // comes before both.
    std::vector<Expected> want = {{parent, WM_DESTROY}, {a, WM_DESTROY}, {b, WM_DESTROY}};
    EXPECT_EQ(got, pairs(want));
    EXPECT_FALSE(WinIsWindow(hab, parent));
    EXPECT_FALSE(WinIsWindow(hab, b));
}

TEST_F(Lifecycle, OwnedTopLevelWindowsGoWithTheirOwner)
{
    HWND owner = makeWindow(HWND_DESKTOP, 0, 0, 0, 100, 100, 1);
    // Both windows have the desktop as parent and are linked only by the last argument, the owner.
    // Destruction therefore has to follow ownership as well as parentage.
    HWND owned = makeWindow(HWND_DESKTOP, 0, 0, 0, 50, 50, 2, owner);
    WinDestroyWindow(owner);
    EXPECT_FALSE(WinIsWindow(hab, owned));
}

// One call of WinSetWindowPos and the messages it should cause, in order. Coordinates whose flag
// is not in fl are left at 0, and an empty list means that the call succeeds silently.
struct PosCase {
    const char* name;
    ULONG style;       // of the window before the call
    ULONG fl;
    LONG x, y, cx, cy;
    std::vector<ULONG> messages;
};

TEST_F(Lifecycle, SetWindowPosSequences)
{
    // Each window starts at 0, 0 with size 10 by 10. Asking for 10 by 10 again therefore still
    // sends WM_ADJUSTWINDOWPOS, but nothing follows as nothing changed. WM_SIZE comes after
    // WM_WINDOWPOSCHANGED here, whereas creation sends it before WM_SHOW. Showing and hiding send
    // no WM_ADJUSTWINDOWPOS.
    const PosCase cases[] = {
        {"size", WS_VISIBLE, SWP_SIZE, 0, 0, 30, 40, {WM_ADJUSTWINDOWPOS, WM_WINDOWPOSCHANGED, WM_SIZE}},
        {"move", WS_VISIBLE, SWP_MOVE, 5, 6, 0, 0, {WM_ADJUSTWINDOWPOS, WM_WINDOWPOSCHANGED}},
        {"no adjust", WS_VISIBLE, SWP_SIZE | SWP_NOADJUST, 0, 0, 30, 40, {WM_WINDOWPOSCHANGED, WM_SIZE}},
        {"same size", WS_VISIBLE, SWP_SIZE, 0, 0, 10, 10, {WM_ADJUSTWINDOWPOS}},
        {"show", 0, SWP_SHOW, 0, 0, 0, 0, {WM_SHOW, WM_WINDOWPOSCHANGED}},
        {"hide", WS_VISIBLE, SWP_HIDE, 0, 0, 0, 0, {WM_SHOW, WM_WINDOWPOSCHANGED}},
        {"show shown", WS_VISIBLE, SWP_SHOW, 0, 0, 0, 0, {}},
    };
    HWND parent = makeWindow(HWND_DESKTOP, 0, 0, 0, 300, 300, 1);
    for (const PosCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case keeps the size and visibility left by one case out of the
        // next.
        HWND w = makeWindow(parent, c.style, 0, 0, 10, 10, 2);
        Recorder::instance().clear();
        // The call must return true even where no message is expected, as in "show shown".
        ASSERT_TRUE(WinSetWindowPos(w, NULLHANDLE, c.x, c.y, c.cx, c.cy, c.fl));
        std::vector<ULONG> got;
        // Only the message numbers are compared, since the sequence was already asked for this one
        // window.
        for (auto& [h, m] : sequence(Recorder::instance().take(), {w}))
            got.push_back(m);
        EXPECT_EQ(got, c.messages);
        WinDestroyWindow(w);
    }
    WinDestroyWindow(parent);
}

TEST_F(Lifecycle, SizeMessageCarriesOldAndNewSize)
{
    HWND w = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 20);
    Recorder::instance().clear();
    WinSetWindowPos(w, NULLHANDLE, 0, 0, 30, 40, SWP_SIZE);
    for (const Logged& l : Recorder::instance().take()) {
        if (l.msg != WM_SIZE)
            continue;
        // Each parameter packs a width in the low half and a height in the high half: mp1 has the
        // old 10 by 20, mp2 the new 30 by 40.
        EXPECT_EQ(SHORT1FROMMP(l.mp1), 10);
        EXPECT_EQ(SHORT2FROMMP(l.mp1), 20);
        EXPECT_EQ(SHORT1FROMMP(l.mp2), 30);
        EXPECT_EQ(SHORT2FROMMP(l.mp2), 40);
    }
    WinDestroyWindow(w);
}

TEST_F(Lifecycle, AdjustWindowPosMayChangeTheRequest)
{
    HWND w = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10);
    // The handler receives a pointer to the pending request and edits it in place. The changed
    // values are the ones applied: the width of 20 is raised to 50, and the height stays 20.
    Recorder::instance().on(w, WM_ADJUSTWINDOWPOS, [](HWND, ULONG, MPARAM mp1, MPARAM) -> MRESULT {
        auto* swp = static_cast<PSWP>(mp1);
        swp->cx = std::max<LONG>(swp->cx, 50);  // a minimum width
        return nullptr;
    });
    WinSetWindowPos(w, NULLHANDLE, 0, 0, 20, 20, SWP_SIZE);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(w, &swp));
    EXPECT_EQ(swp.cx, 50);
    EXPECT_EQ(swp.cy, 20);
    WinDestroyWindow(w);
}

TEST_F(Lifecycle, ZOrderAndRelations)
{
    HWND parent = makeWindow(HWND_DESKTOP, 0, 0, 0, 100, 100, 1);
    HWND a = makeWindow(parent, 0, 0, 0, 10, 10, 10);
    HWND b = makeWindow(parent, 0, 0, 0, 10, 10, 11);  // on top of a
    EXPECT_EQ(WinQueryWindow(parent, QW_TOP), b);
    EXPECT_EQ(WinQueryWindow(b, QW_NEXT), a);
    EXPECT_EQ(WinQueryWindow(a, QW_PREV), b);
    EXPECT_EQ(WinQueryWindow(a, QW_PARENT), parent);
    EXPECT_EQ(WinWindowFromID(parent, 10), a);
    EXPECT_EQ(WinWindowFromID(parent, 99), NULLHANDLE);
    // With SWP_ZORDER alone, the zeros for position and size are not applied. Only the order
    // changes, so a moves above b.
    WinSetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    EXPECT_EQ(WinQueryWindow(parent, QW_TOP), a);
    // The possible child is the first argument and the parent the second.
    EXPECT_TRUE(WinIsChild(a, parent));
    EXPECT_FALSE(WinIsChild(parent, a));
    // Enumeration goes from the top of the z-order down, so it yields a and then b after the
    // change above. NULLHANDLE marks the end, and the enumeration handle still has to be released.
    HENUM e = WinBeginEnumWindows(parent);
    EXPECT_EQ(WinGetNextWindow(e), a);
    EXPECT_EQ(WinGetNextWindow(e), b);
    EXPECT_EQ(WinGetNextWindow(e), NULLHANDLE);
    EXPECT_TRUE(WinEndEnumWindows(e));
    WinDestroyWindow(parent);
}

TEST_F(Lifecycle, MapWindowPointsAndWindowFromPoint)
{
    HWND top = makeWindow(HWND_DESKTOP, WS_VISIBLE, 100, 200, 300, 300, 1);
    HWND child = makeWindow(top, WS_VISIBLE, 10, 20, 50, 50, 2);
    // Each level adds its origin: x is 1 + 10 + 100 = 111 and y is 2 + 20 + 200 = 222.
    POINTL p{1, 2};
    ASSERT_TRUE(WinMapWindowPoints(child, HWND_DESKTOP, &p, 1));
    EXPECT_EQ(p.x, 111);
    EXPECT_EQ(p.y, 222);
    // Points are relative to top. The child starts at 10, 20 and is 50 by 50, so 15, 25 falls
    // inside it. The point 200, 200 hits only top, and 400, 400 lies outside its 300 by 300.
    POINTL inChild{15, 25};
    EXPECT_EQ(WinWindowFromPoint(top, &inChild, TRUE), child);
    POINTL outside{200, 200};
    EXPECT_EQ(WinWindowFromPoint(top, &outside, TRUE), top);
    POINTL beyond{400, 400};
    EXPECT_EQ(WinWindowFromPoint(top, &beyond, TRUE), NULLHANDLE);
    WinDestroyWindow(top);
}

TEST_F(Lifecycle, WindowWordsStyleAndId)
{
    HWND w = makeWindow(HWND_DESKTOP, WS_TABSTOP, 0, 0, 10, 10, 42);
    EXPECT_EQ(WinQueryWindowUShort(w, QWS_ID), 42);
    EXPECT_TRUE(WinQueryWindowULong(w, QWL_STYLE) & WS_TABSTOP);
    // The index is a byte offset into the window's own data. This value takes bytes 4 to 7, and
    // the pointer stored next starts at 8, so the two do not overlap.
    EXPECT_TRUE(WinSetWindowULong(w, 4, 0xDEADBEEF));
    EXPECT_EQ(WinQueryWindowULong(w, 4), 0xDEADBEEFu);
    int anchor;
    EXPECT_TRUE(WinSetWindowPtr(w, 8, &anchor));
    EXPECT_EQ(WinQueryWindowPtr(w, 8), &anchor);
    // Past the class's 16 bytes: refused, nothing written.
    EXPECT_FALSE(WinSetWindowULong(w, 14, 1));
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_PARAMETER_OUT_OF_RANGE);
    // The last argument selects the bits to change and the one before gives their values: WS_GROUP
    // is set, while WS_TABSTOP is in the mask only and so is cleared.
    EXPECT_TRUE(WinSetWindowBits(w, QWL_STYLE, WS_GROUP, WS_GROUP | WS_TABSTOP));
    EXPECT_EQ(WinQueryWindowULong(w, QWL_STYLE) & (WS_GROUP | WS_TABSTOP), WS_GROUP);
    WinDestroyWindow(w);
}

TEST_F(Lifecycle, BadHandlesFailWithInvalidHwnd)
{
    HWND w = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10);
    WinDestroyWindow(w);
    // A destroyed window's handle stays dead even once its slot is reused.
    HWND again = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10);
    // Handles must differ between successive windows, or an old handle would silently address the
    // new window.
    EXPECT_NE(again, w);
    EXPECT_FALSE(WinIsWindow(hab, w));
    EXPECT_FALSE(WinShowWindow(w, TRUE));
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INVALID_HWND);
    // A failed send has no error value of its own: it returns a null result, as a procedure might.
    EXPECT_EQ(WinSendMsg(w, WM_USER, nullptr, nullptr), nullptr);
    EXPECT_FALSE(WinPostMsg(w, WM_USER, nullptr, nullptr));
    WinDestroyWindow(again);
}

TEST_F(Lifecycle, TextRoundTripAndLength)
{
    HWND w = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "first", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 1, nullptr,
                             nullptr);
    char buf[16];
    // The returned length leaves out the terminator.
    EXPECT_EQ(WinQueryWindowText(w, sizeof buf, buf), 5);
    EXPECT_STREQ(buf, "first");
    ASSERT_TRUE(WinSetWindowText(w, "a longer text than the buffer"));
    EXPECT_EQ(WinQueryWindowTextLength(w), 29);
    // A limit of 6 leaves room for five characters and the terminator, so the 29-character text is
    // cut to "a lon".
    EXPECT_EQ(WinQueryWindowText(w, 6, buf), 5);
    EXPECT_STREQ(buf, "a lon");
    // A null text is accepted and leaves the window with empty text.
    ASSERT_TRUE(WinSetWindowText(w, nullptr));
    EXPECT_EQ(WinQueryWindowTextLength(w), 0);
    WinDestroyWindow(w);
}

TEST_F(Lifecycle, ClassesAndSubclassing)
{
    CLASSINFO ci;
    ASSERT_TRUE(WinQueryClassInfo(hab, WC_FRAME, &ci));
    EXPECT_TRUE(ci.flClassStyle & CS_PUBLIC);
    // The frame class must reserve enough window data to reach the end of the focus-save handle,
    // the furthest word checked here.
    EXPECT_GE(ci.cbWindowData, ULONG(QWL_HWNDFOCUSSAVE + sizeof(HWND)));
    EXPECT_FALSE(WinQueryClassInfo(hab, "NoSuchClass", &ci));
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "NoSuchClass", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr),
              NULLHANDLE);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_CLASS_NOT_FOUND);

    HWND w = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10);
    char name[32];
    EXPECT_GT(WinQueryClassName(w, sizeof name, name), 0);
    EXPECT_STREQ(name, kRecorderClass);
    // Both are static because the lambda cannot capture. The lambda calls through previous, so no
    // message may reach the window before the assignment below is done.
    static PFNWP previous;
    static int seen;
    seen = 0;
    previous = WinSubclassWindow(w, [](HWND h, ULONG m, MPARAM a, MPARAM b) -> MRESULT {
        if (m == WM_USER)
            ++seen;
        return previous(h, m, a, b);
    });
    // Subclassing returns the replaced procedure, here the one the recorder class was registered
    // with.
    EXPECT_EQ(previous, PFNWP(recorderProc));
    Recorder::instance().clear();
    WinSendMsg(w, WM_USER, nullptr, nullptr);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(sequence(Recorder::instance().take(), {w}).size(), 1u);  // passed on
    WinDestroyWindow(w);
}

TEST_F(Lifecycle, PresParamsInheritFromOwners)
{
    HWND owner = makeWindow(HWND_DESKTOP, 0, 0, 0, 100, 100, 1);
    // The window called owner is both parent and owner of this child. It is given no colour of its
    // own yet.
    HWND child = makeWindow(owner, 0, 0, 0, 10, 10, 2, owner);
    LONG red = 0xFF0000;
    ASSERT_TRUE(WinSetPresParam(owner, PP_BACKGROUNDCOLOR, sizeof red, &red));
    LONG got = 0;
    ULONG id = 0;
    // The return value is the number of bytes stored, and id reports which parameter was found.
    // Red comes from the owner, so with QPF_NOINHERIT the same query finds nothing.
    EXPECT_EQ(WinQueryPresParam(child, PP_BACKGROUNDCOLOR, 0, &id, sizeof got, &got, 0), sizeof(LONG));
    EXPECT_EQ(id, ULONG(PP_BACKGROUNDCOLOR));
    EXPECT_EQ(got, red);
    EXPECT_EQ(WinQueryPresParam(child, PP_BACKGROUNDCOLOR, 0, &id, sizeof got, &got, QPF_NOINHERIT), 0u);
    // An index value comes back as RGB when asked so.
    LONG index = SYSCLR_DIALOGBACKGROUND;
    ASSERT_TRUE(WinSetPresParam(child, PP_BACKGROUNDCOLORINDEX, sizeof index, &index));
    // Two ids are asked for at once. The child's own index value is found ahead of the red it
    // could inherit, and id tells which of the two matched.
    EXPECT_EQ(WinQueryPresParam(child, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &id, sizeof got, &got,
                                QPF_ID2COLORINDEX),
              sizeof(LONG));
    EXPECT_EQ(id, ULONG(PP_BACKGROUNDCOLORINDEX));
    EXPECT_EQ(got, WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0));
    EXPECT_TRUE(WinRemovePresParam(child, PP_BACKGROUNDCOLORINDEX));
    // The first call removed the value, so a second removal has nothing to do and reports false.
    EXPECT_FALSE(WinRemovePresParam(child, PP_BACKGROUNDCOLORINDEX));
    WinDestroyWindow(owner);
}

TEST_F(Lifecycle, EnableWindowSendsEnableOnChangeOnly)
{
    HWND w = makeWindow(HWND_DESKTOP, 0, 0, 0, 10, 10);
    Recorder::instance().clear();
    WinEnableWindow(w, FALSE);
    // The window is already disabled, so this repeat sends nothing: three calls give two messages.
    WinEnableWindow(w, FALSE);
    WinEnableWindow(w, TRUE);
    auto got = sequence(Recorder::instance().take(), {w});
    std::vector<Expected> want = {{w, WM_ENABLE}, {w, WM_ENABLE}};
    EXPECT_EQ(got, pairs(want));
    EXPECT_TRUE(WinIsWindowEnabled(w));
    WinDestroyWindow(w);
}

}  // namespace
