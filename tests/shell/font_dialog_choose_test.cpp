// The standard font dialog driven as a person would: lists, the size
// field, the emphasis boxes, OK and Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "file_dialog_fixture.h"

namespace {

using namespace dlgtest;
using pm::VirtualKey;

// Each test fills a FONTDLG with request(), drives the dialog through run(), then inspects the
// structure. The family name lives in the fixture because FONTDLG holds only a pointer to it: the
// dialog writes the chosen name into that buffer, and the tests read it after the call.
class FontDialog : public DialogTest {
protected:
    char family[260] = {};
    HWND answer = NULLHANDLE;

    // Everything not set here is zero, which the tests rely on for lReturn and for options they
    // leave out. The copy stops at 259 bytes and strncpy pads with zeros, so the name stays
    // terminated and a second call leaves no tail of a longer one. MAKEFIXED puts the points in
    // the high word: 12 becomes 0x000C0000.
    FONTDLG request(const char* face, LONG points, ULONG fl = 0)
    {
        FONTDLG fd;
        std::memset(&fd, 0, sizeof fd);
        fd.cbSize = sizeof fd;
        fd.fl = fl;
        std::strncpy(family, face, sizeof family - 1);
        fd.pszFamilyname = family;
        fd.usFamilyBufLen = sizeof family;
        fd.fxPointSize = MAKEFIXED(points, 0);
        fd.usWeight = FWEIGHT_NORMAL;
        fd.usWidth = FWIDTH_NORMAL;
        fd.clrFore = CLR_BLACK;
        fd.clrBack = CLR_WHITE;
        return fd;
    }
    // WinFontDlg returns only when the dialog is closed, so the steps work on it while the call is
    // still running, and the last one has to close it. fd is captured by reference, so the caller
    // sees the results in its own structure.
    void run(FONTDLG& fd, std::vector<Step> steps)
    {
        play([&] { answer = WinFontDlg(HWND_DESKTOP, owner, &fd); }, std::move(steps));
    }
    // A negative index means nothing is selected. It gives an empty string here, since using it as
    // a subscript would read outside the list.
    static std::string selectedText(ULONG id)
    {
        HWND list = item(id);
        SHORT i = selected(list);
        return i < 0 ? std::string() : items(list)[size_t(i)];
    }
    // QPF_NOINHERIT limits the query to the font set on the sample itself, so a font inherited
    // from an owner can't pass for the preview. The buffer starts zeroed and reads as an empty
    // string if nothing is found.
    static std::string sampleFont()
    {
        char name[128] = {};
        ULONG found = 0;
        WinQueryPresParam(item(DID_SAMPLE), PP_FONTNAMESIZE, 0, &found, sizeof name, name, QPF_NOINHERIT);
        return name;
    }
    static bool isChecked(ULONG id) { return SHORT1FROMMR(WinSendMsg(item(id), BM_QUERYCHECK, nullptr, nullptr)) != 0; }
};

TEST_F(FontDialog, StartsFromTheGivenFontAndHandsItBackOnOk)
{
    FONTDLG fd = request("Helv", 12);
    fd.flStyle = FATTR_SEL_UNDERSCORE;
    fd.pszTitle = const_cast<PSZ>("Choose a font");
    fd.pszPreview = const_cast<PSZ>("Quillon finds files");
    bool ownerDisabled = false;
    run(fd, {[&] {
                 // The owner is disabled only while the dialog runs, so its state is recorded
                 // inside the step and compared after the call, when it must be enabled again.
                 ownerDisabled = !WinIsWindowEnabled(owner);
                 EXPECT_EQ(WinQueryWindowUShort(active(), QWS_ID), DID_FONT_DIALOG);
                 EXPECT_EQ(text(active()), "Choose a font");
                 EXPECT_EQ(selectedText(DID_NAME), "Helv");
                 EXPECT_EQ(selectedText(DID_STYLE), "Normal");
                 EXPECT_EQ(text(item(DID_SIZE_ENTRY)), "12");
                 EXPECT_EQ(selectedText(DID_SIZE), "12");
                 EXPECT_TRUE(isChecked(DID_UNDERSCORE));
                 EXPECT_FALSE(isChecked(DID_STRIKEOUT));
                 EXPECT_EQ(text(item(DID_SAMPLE)), "Quillon finds files");
                 // The preview font is written as size, face and attributes joined by dots.
                 EXPECT_EQ(sampleFont(), "12.Helv.Underscore");
                 screenshot(active(), "font_dialog");
                 click(item(DID_OK_BUTTON));
             }});
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(WinIsWindowEnabled(owner));
    EXPECT_NE(answer, 0u);
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_STREQ(family, "Helv");
    EXPECT_EQ(fd.fxPointSize, MAKEFIXED(12, 0));
    EXPECT_EQ(fd.flStyle, ULONG(FATTR_SEL_UNDERSCORE));
    EXPECT_EQ(fd.usWeight, FWEIGHT_NORMAL);
    EXPECT_STREQ(fd.fAttrs.szFacename, "Helv");
    // The nominal size counts tenths of a point, so 12 points give 120, unlike the 16.16 value in
    // fxPointSize.
    EXPECT_EQ(fd.sNominalPointSize, 120);
}

TEST_F(FontDialog, ChoicesReachThePreviewAndTheResult)
{
    FONTDLG fd = request("Helv", 10);
    run(fd, {[&] {
                 choose(item(DID_NAME), "DejaVu Serif");
                 choose(item(DID_STYLE), "Bold Italic");
                 choose(item(DID_SIZE), "18");
                 click(item(DID_STRIKEOUT));
                 click(item(DID_UNDERSCORE));
             },
             [&] {
                 EXPECT_EQ(text(item(DID_SIZE_ENTRY)), "18");
                 // Strikeout was clicked first, yet Underscore comes first in the string: the
                 // order of attributes is fixed and does not follow the clicks.
                 EXPECT_EQ(sampleFont(), "18.DejaVu Serif.Bold.Italic.Underscore.Strikeout");
                 screenshot(active(), "font_dialog_chosen");
                 // This second click clears the box again, which is why flStyle below holds
                 // strikeout alone.
                 click(item(DID_UNDERSCORE));
                 click(item(DID_OK_BUTTON));
             }});
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_STREQ(family, "DejaVu Serif");
    EXPECT_EQ(fd.fxPointSize, MAKEFIXED(18, 0));
    EXPECT_EQ(fd.usWeight, FWEIGHT_BOLD);
    EXPECT_TRUE(fd.flType & FTYPE_ITALIC);
    EXPECT_EQ(fd.flStyle, ULONG(FATTR_SEL_STRIKEOUT));
    // szFacename carries the full face name including the style, while the family buffer gets only
    // the family.
    EXPECT_STREQ(fd.fAttrs.szFacename, "DejaVu Serif Bold Italic");
    // Bold and italic appear in fsSelection next to the emphasis bits. In the FONTDLG itself they
    // are reported through usWeight and flType, and flStyle has only the emphasis.
    EXPECT_EQ(fd.fAttrs.fsSelection, FATTR_SEL_STRIKEOUT | FATTR_SEL_ITALIC | FATTR_SEL_BOLD);
    EXPECT_GT(fd.fAttrs.lMaxBaselineExt, 0);
}

TEST_F(FontDialog, TypedSizes)
{
    // The expected sizes are 16.16 fixed point. " 10.5 " must give 10 in the high word and 0x8000,
    // half of 65536, in the low one, so 0x000A8000, with the blanks around the number ignored.
    struct Case {
        const char* typed;
        FIXED expected;  // 0: refused with a message, the dialog stays
    } cases[] = {
        {"14", MAKEFIXED(14, 0)},
        {" 10.5 ", MAKEFIXED(10, 0x8000)},
        {"abc", 0},
        {"0", 0},
        {"-3", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FONTDLG fd = request("Helv", 10);
        HWND dialog = 0;
        bool refused = false;
        // The steps write to dialog and refused by reference. Both belong to this round of the
        // loop and outlive run(), which finishes before the round ends.
        std::vector<Step> steps = {[&] {
            dialog = active();
            retype(item(DID_SIZE_ENTRY), c.typed);
            key(VirtualKey::Enter);
        }};
        // An accepted size closes the dialog with the first Enter. A refused one needs two more
        // steps: one to dismiss the message and one to leave the dialog, or the call would not
        // return.
        if (!c.expected) {
            steps.push_back([&] {
                // Any active window other than the dialog counts as the message. It has to be
                // compared before the key is sent, because Enter takes the message away.
                refused = active() != dialog;
                key(VirtualKey::Enter);  // the message box
            });
            steps.push_back([&] {
                EXPECT_EQ(active(), dialog);
                key(VirtualKey::Esc);
            });
        }
        run(fd, steps);
        if (c.expected) {
            EXPECT_EQ(fd.lReturn, DID_OK);
            EXPECT_EQ(fd.fxPointSize, c.expected);
        } else {
            EXPECT_TRUE(refused);
            EXPECT_EQ(fd.lReturn, DID_CANCEL);
            // The refused text must not leak into the request, so the size is still the 10 points
            // it began with.
            EXPECT_EQ(fd.fxPointSize, MAKEFIXED(10, 0));
        }
    }
}

TEST_F(FontDialog, CancelLeavesTheRequestAlone)
{
    FONTDLG fd = request("Helv", 12);
    // Nonzero coordinates make a write to these fields visible. Zeros could be overwritten with
    // zeros unnoticed.
    fd.x = 40;
    fd.y = 30;
    run(fd, {[&] {
                 choose(item(DID_NAME), "DejaVu Serif");
                 choose(item(DID_SIZE), "24");
             },
             [&] { click(item(DID_CANCEL_BUTTON)); }});
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
    EXPECT_STREQ(family, "Helv");
    EXPECT_EQ(fd.fxPointSize, MAKEFIXED(12, 0));
    EXPECT_EQ(fd.x, 40);
    EXPECT_EQ(fd.y, 30);
}

TEST_F(FontDialog, UnknownFamilyIsKeptAndSizeListIsTheCallers)
{
    // The size of 0 stands for no size given, and the family is one the system does not have. The
    // dialog must still list and select that name and return it unchanged.
    FONTDLG fd = request("No Such Face", 0);
    fd.pszPtSizeList = const_cast<PSZ>("8 10 12");
    run(fd, {[&] {
                 EXPECT_EQ(selectedText(DID_NAME), "No Such Face");
                 // The list holds exactly the sizes of the blank-separated string, in its order,
                 // with none of the dialog's own added.
                 EXPECT_EQ(items(item(DID_SIZE)), (std::vector<std::string>{"8", "10", "12"}));
                 // Without a size the dialog offers the usual one.
                 EXPECT_EQ(text(item(DID_SIZE_ENTRY)), "10");
                 key(VirtualKey::Enter);
             }});
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_STREQ(family, "No Such Face");
    EXPECT_EQ(fd.fxPointSize, MAKEFIXED(10, 0));
}

TEST_F(FontDialog, FixedWidthOnlyListsMonospacedFamilies)
{
    FONTDLG fd = request("Courier", 10, FNTS_FIXEDWIDTHONLY);
    std::vector<std::string> names;
    run(fd, {[&] {
                 // The names are copied out while the list box exists. The checks after run() no
                 // longer have a window to ask.
                 names = items(item(DID_NAME));
                 key(VirtualKey::Esc);
             }});
    // std::find compares whole names, so "DejaVu Sans Mono" does not count as a match for "DejaVu
    // Sans".
    EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans Mono"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "DejaVu Sans"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Helv"), names.end());
}

TEST_F(FontDialog, HelpButtonAsksTheOwnersHelp)
{
    FONTDLG fd = request("Helv", 10, FNTS_HELPBUTTON);
    // Asking for help leaves the dialog open, so a second step has to close it.
    run(fd, {[&] { click(item(DID_HELP_BUTTON)); }, [&] { key(VirtualKey::Esc); }});
    EXPECT_EQ(helpRequests(), std::vector<USHORT>{DID_FONT_DIALOG});
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
}

TEST_F(FontDialog, RefusesWhatItCannotRun)
{
    // Each case spoils one field of an otherwise valid request. The size case picks 160 if the
    // structure has 168 bytes and 168 otherwise, so cbSize is wrong whatever the real size is.
    struct Case {
        const char* why;
        void (*spoil)(FONTDLG&);
        LONG lSRC;
    } cases[] = {
        {"size", [](FONTDLG& fd) { fd.cbSize = 168 == sizeof fd ? 160 : 168; }, FNTS_ERR_INVALID_VERSION},
        {"modeless", [](FONTDLG& fd) { fd.fl |= FNTS_MODELESS; }, FNTS_ERR_INVALID_DIALOG},
        {"no family buffer", [](FONTDLG& fd) { fd.pszFamilyname = nullptr; }, FNTS_ERR_INVALID_PARM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FONTDLG fd = request("Helv", 10);
        c.spoil(fd);
        // The call is made directly, without play(), because a refused request must return at once
        // and show no dialog. The reason is in lSRC, lReturn keeps the zero from request(), and
        // the owner must not be left disabled.
        EXPECT_EQ(WinFontDlg(HWND_DESKTOP, owner, &fd), 0u);
        EXPECT_EQ(fd.lReturn, 0);
        EXPECT_EQ(fd.lSRC, c.lSRC);
        EXPECT_TRUE(WinIsWindowEnabled(owner));
    }
}

}  // namespace
