/*
 * Loads windows from templates and checks the GuiWindow object around them: binding controls,
 * reading and setting properties, modal runs, failed loads and destruction. Each test defines an
 * object with a template id, a kind and a window procedure, loads it, and then works on it
 * directly or through bound children. The procedures hand unhandled messages to frameProc, and
 * pageProc also logs them in globals that SetUp clears. The class fixture must connect the
 * application and register the control classes first, since the templates need those classes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controls/GuiControlClass.h"
#include "gui/controls/GuiPicButton.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"
#include "gui/core/GuiWindow.h"
#include "display/automation_internal.h"

namespace {

constexpr ULONG IddPage = 100;
constexpr ULONG IddFrame = 200;
// A private message that lets a test end a modal run from the queue; the low word of mp1 is the
// result.
constexpr ULONG DismissMessage = WM_USER + 50;

std::vector<std::string> errors;
std::vector<ULONG> pageMessages;
std::vector<std::pair<USHORT, USHORT>> controlNotes;  // id, code

void recordError(const GuiString& text) { errors.push_back(text.text()); }

MRESULT EXPENTRY pageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Logged before any handling, so messages that arrive during loading are seen too.
    pageMessages.push_back(msg);
    switch (msg) {
        case DismissMessage:
            WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
            return 0;
        case WM_CONTROL:
            // For WM_CONTROL the low word of mp1 is the control's id and the high word its
            // notification code.
            controlNotes.emplace_back(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
            return 0;
        default:
            // frameProc takes the default procedure to fall back on: the dialog one here, the
            // plain window one in clientProc.
            return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
    }
}

MRESULT EXPENTRY clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return frameProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
}

class GuiWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GuiApplication& app = GuiApplication::instance();
        app.initNames("QLN131", "Quillon");
        ASSERT_TRUE(app.connect());
        // Entry fields, list boxes and combo boxes come with their platform
        // classes; the classes these templates use must register.
        guiRegisterStandardControlClasses(app.anchorBlock());
        // Only the success of the queries matters; the contents are not read.
        CLASSINFO info;
        ASSERT_TRUE(WinQueryClassInfo(app.anchorBlock(), "GUIBUTTON", &info));
        ASSERT_TRUE(WinQueryClassInfo(app.anchorBlock(), "GUISTATIC", &info));
        ASSERT_TRUE(WinQueryClassInfo(app.anchorBlock(), GuiPicButtonClassName, &info));
        WinRegisterClass(app.anchorBlock(), "TestClient", clientProc, CS_SIZEREDRAW, 0);
    }
    void SetUp() override {
        errors.clear();
        pageMessages.clear();
        controlNotes.clear();
        setRuntimeErrorSink(recordError);
    }
    void TearDown() override { setRuntimeErrorSink(nullptr); }

    void pump() {
        // WinPeekMsg does not wait, so this handles what is queued now and returns, even when the
        // queue is empty.
        QMSG qmsg;
        HAB hab = GuiApplication::instance().anchorBlock();
        while (WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &qmsg);
    }
};

TEST_F(GuiWindowTest, LoadTellsTheClientAndBindsControlsByIdAndKind) {
    GuiWindow page;
    page.define(IddPage, "Dialog", pageProc, 0);
    ASSERT_TRUE(page.load(GuiApplication::desktop()));
    EXPECT_NE(page.hwnd, 0u);
    // A dialog is its own client; a frame has a separate client window.
    EXPECT_EQ(page.hwndClient, page.hwnd);
    ASSERT_FALSE(pageMessages.empty());
    // No message loop has run yet, so the loaded message must have reached the procedure before
    // load returned.
    EXPECT_NE(std::find(pageMessages.begin(), pageMessages.end(), WM_GUIWINDOWLOADED), pageMessages.end());

    GuiWindow name, label, missing;
    EXPECT_TRUE(name.bindChild(page, 11, "Checkbox"));
    EXPECT_TRUE(label.bindChild(page, 12, "Static Text"));
    // An id that is not in the template makes binding fail quietly: false is returned and no error
    // is recorded.
    EXPECT_FALSE(missing.bindChild(page, 999, "Push Button"));
    EXPECT_TRUE(errors.empty());

    // Kinds as the classes answer them.
    struct {
        ULONG id;
        const char* kind;
    } kinds[] = {{11, "Checkbox"}, {12, "Static Text"}, {13, "Push Button"}, {14, "3-State Checkbox"},
                 {15, "Animated Button"}};
    for (const auto& k : kinds) {
        GuiWindow filled;
        // The control fills the object that mp2 points to. WinSendMsg returns only after the
        // message is handled, so a local object is enough.
        WinSendMsg(WinWindowFromID(page.hwnd, (USHORT)k.id), WM_GUIGETWINDOW, 0, MPFROMP(&filled));
        EXPECT_STREQ(filled.kind, k.kind) << k.id;
        EXPECT_EQ(filled.id, k.id);
    }

    // Generic and per-kind properties.
    EXPECT_STREQ(label.getText(GuiPropText).text(), "~Label");
    label.setText(GuiPropText, GuiString());
    // EXPECT_STREQ tells a null pointer from an empty string, so setting a null GuiString must
    // leave a readable empty text.
    EXPECT_STREQ(label.getText(GuiPropText).text(), "");
    // Numbers from GuiPropFirstKind on depend on the kind of control: offset 0 is used here on a
    // checkbox, offset 2 below on a push button.
    name.setInt(GuiPropFirstKind, 1);
    EXPECT_EQ(name.getInt(GuiPropFirstKind), 1);
    GuiWindow go;
    go.bindChild(page, 13, "Push Button");
    EXPECT_EQ(go.getInt(GuiPropFirstKind + 2), 1);  // default style
    name.setShort(GuiPropWidth, 77);
    EXPECT_EQ(name.getShort(GuiPropWidth), 77);
    name.setInt(GuiPropEnabled, 0);
    EXPECT_EQ(name.getInt(GuiPropEnabled), 0);
    EXPECT_EQ(name.getInt(GuiPropId), 11);

    GuiWindow parent;
    name.setObject(GuiPropParent, nullptr);  // no new parent: nothing changes
    // A parent is answered as a window object, so the message is sent directly with mp2 pointing
    // at the object to fill.
    WinSendMsg(name.hwnd, WM_GUIGETPROPERTY, guiPropertyParam(GuiPropParent, 11), MPFROMP(&parent));
    EXPECT_EQ(parent.hwnd, page.hwnd);

    // Data index answers.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(page.hwnd, WM_GUIDATAINDEX, 0, 0)), GuiDataIndexNoWords);
    // Only the upper half of the answer is compared; it is 1 for this control, while the dialog
    // answers GuiDataIndexNoWords.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(name.hwnd, WM_GUIDATAINDEX, 0, 0)) >> 16, 1u);

    // An unbound object reports "Window not created".
    EXPECT_EQ(missing.getInt(GuiPropText), 0);
    EXPECT_TRUE(missing.getText(GuiPropText).isNull());
    // Both reads on the unbound object return an empty result and add one error each; the failed
    // bindChild added none.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Window not created"), std::string::npos);

    EXPECT_TRUE(page.destroy());
    EXPECT_EQ(page.hwnd, 0u);
}

TEST_F(GuiWindowTest, ProcessRunsUntilDismissedAndCanRunAgain) {
    GuiWindow page;
    page.define(IddPage, "Dialog", pageProc, 0);
    ASSERT_TRUE(page.load(GuiApplication::desktop()));
    // Posted before process is called, so the message waits in the queue until the modal loop
    // fetches it.
    WinPostMsg(page.hwnd, DismissMessage, MPFROMSHORT(7), 0);
    EXPECT_EQ(page.process(), 7);
    // The cast turns -2 into 65534 for the 16-bit message parameter; process must give it back as
    // the signed value -2. Dismissing leaves the window in place, which is why a second run works
    // without another load.
    WinPostMsg(page.hwnd, DismissMessage, MPFROMSHORT((USHORT)-2), 0);
    EXPECT_EQ(page.process(), -2);
    page.destroy();
}

TEST_F(GuiWindowTest, RunModalLoadsRunsAndDestroys) {
    GuiWindow page;
    page.define(IddPage, "Dialog", pageProc, 0);
    // The dismissal is queued before the window exists: post to the queue.
    struct Dismisser {
        static MRESULT EXPENTRY proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
            // The procedure learns here that loading is complete. Posting instead of sending keeps
            // the dismissal in the queue until the loop of runModal is running.
            if (msg == WM_GUIWINDOWLOADED) WinPostMsg(hwnd, DismissMessage, MPFROMSHORT(3), 0);
            return pageProc(hwnd, msg, mp1, mp2);
        }
    };
    // Replaces the procedure given above; it has to happen before runModal, which loads the
    // window.
    page.define(IddPage, "Dialog", Dismisser::proc, 0);
    EXPECT_EQ(page.runModal(GuiApplication::desktop()), 3);
    EXPECT_EQ(page.hwnd, 0u);
}

TEST_F(GuiWindowTest, FailuresOfLoad) {
    GuiWindow none;
    none.define(4711, "Dialog", pageProc, 0);
    EXPECT_FALSE(none.load(GuiApplication::desktop()));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Window load failed"), std::string::npos);

    errors.clear();
    // Window 0 means the queue of the calling thread. A pending quit makes load fail without an
    // error and makes runModal return -1, unlike the missing template above.
    WinPostMsg(0, WM_QUIT, 0, 0);
    GuiWindow page;
    page.define(IddPage, "Dialog", pageProc, 0);
    EXPECT_FALSE(page.load(GuiApplication::desktop()));
    EXPECT_EQ(page.runModal(GuiApplication::desktop()), -1);
    EXPECT_TRUE(errors.empty());
    QMSG qmsg;
    // Takes a WM_QUIT that is still queued out again, so that it cannot disturb the tests that
    // follow. If none is left, the call returns at once.
    WinPeekMsg(GuiApplication::instance().anchorBlock(), &qmsg, 0, WM_QUIT, WM_QUIT, PM_REMOVE);
}

TEST_F(GuiWindowTest, FrameKindFindsItsClientAndFirstTabItem) {
    GuiWindow frame;
    frame.define(IddFrame, "Frame", clientProc, 0);
    ASSERT_TRUE(frame.load(GuiApplication::desktop()));
    EXPECT_NE(frame.hwndClient, frame.hwnd);
    EXPECT_EQ(frame.hwndClient, WinWindowFromID(frame.hwnd, FID_CLIENT));
    HWND inside = WinWindowFromID(frame.hwndClient, 21);
    ASSERT_NE(inside, 0u);
    // Controls notify their owner, so those inside the client must be owned by the client and not
    // by the frame.
    EXPECT_EQ(WinQueryWindow(inside, QW_OWNER), frame.hwndClient);
    // The frame keeps in this window word the window that gets the focus when it is activated;
    // loading stores the first tab item there.
    EXPECT_EQ((HWND)WinQueryWindowPtr(frame.hwnd, QWL_HWNDFOCUSSAVE), inside);

    GuiWindow button;
    // Control 21 is a child of the client, so binding through the frame object must search the
    // client window.
    ASSERT_TRUE(button.bindChild(frame, 21, "Push Button"));
    GuiWindow parent;
    WinSendMsg(button.hwnd, WM_GUIGETPROPERTY, guiPropertyParam(GuiPropParent, 21), MPFROMP(&parent));
    EXPECT_EQ(parent.hwnd, frame.hwndClient);
    frame.destroy();
}

TEST_F(GuiWindowTest, PictureButtonFramesPropertiesAndClick) {
    GuiWindow page;
    page.define(IddPage, "Dialog", pageProc, 0);
    ASSERT_TRUE(page.load(GuiApplication::desktop()));
    GuiWindow animation;
    ASSERT_TRUE(animation.bindChild(page, 15, "Animated Button"));
    EXPECT_EQ(animation.getInt(PicPropFrameCount), 2);
    EXPECT_EQ(animation.getInt(PicPropInterval), 80);
    EXPECT_EQ(animation.getInt(PicPropMarkedCount), 2);
    // With two frames the valid indexes are 0 and 1; setting 2 below therefore leaves 1 in place.
    animation.setInt(PicPropCurrentFrame, 1);
    EXPECT_EQ(animation.getInt(PicPropCurrentFrame), 1);
    animation.setInt(PicPropCurrentFrame, 2);  // beyond the frames: ignored
    EXPECT_EQ(animation.getInt(PicPropCurrentFrame), 1);
    animation.setInt(PicPropInterval, 0);
    EXPECT_EQ(animation.getInt(PicPropInterval), 0);
    animation.setInt(PicPropBorderLineType, 12345);  // not a line type: unchanged
    EXPECT_EQ(animation.getInt(PicPropBorderLineType), 8);
    EXPECT_EQ(guiPicButtonQueryFrameFlags(animation, 0), 0x0521);
    // Index 9 is past the two frames, and the query answers 0 instead of failing.
    EXPECT_EQ(guiPicButtonQueryFrameFlags(animation, 9), 0);

    WinSendMsg(animation.hwnd, BM_CLICK, 0, 0);
    // Delivers whatever the click left in the queue before the notifications are counted.
    pump();
    ASSERT_EQ(controlNotes.size(), 1u);
    EXPECT_EQ(controlNotes[0].first, 15);
    EXPECT_EQ(controlNotes[0].second, PBN_CLICKED);
    page.destroy();
}

TEST_F(GuiWindowTest, PageDestroyedWithItsParentGivesBackItsRecord) {
    GuiWindow frame;
    frame.define(IddFrame, "Frame", clientProc, 0);
    ASSERT_TRUE(frame.load(GuiApplication::desktop()));
    GuiWindow page;
    page.define(IddPage, "Dialog", pageProc, 0);
    // Set before load, because the parent is needed when the window is created. WinIsChild looks
    // at all levels, so a page below the client also counts as a child of the frame.
    page.hwndParent = frame.hwndClient;
    ASSERT_TRUE(page.load(frame));
    EXPECT_TRUE(WinIsChild(page.hwnd, frame.hwnd));
    frame.destroy();  // the page goes with it; the leak checker sees the record freed
    EXPECT_FALSE(WinIsWindow(0, page.hwnd));
}

TEST_F(GuiWindowTest, FrameworkClassesDescribeThemselvesAsTheirPlatformClass) {
    // Rules out that the comparison on the next line holds merely because both lookups return
    // null.
    EXPECT_NE(pm::automation::classDataFor("GUIBUTTON"), nullptr);
    EXPECT_EQ(pm::automation::classDataFor("GUIBUTTON"), pm::automation::classDataFor(WC_BUTTON));
    EXPECT_EQ(pm::automation::classDataFor("GUISTATIC"), pm::automation::classDataFor(WC_STATIC));
}

}  // namespace
