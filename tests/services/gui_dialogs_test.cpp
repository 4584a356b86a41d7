// GuiFileDialog and GuiFontDialog over the platform's dialogs, on a
// temporary drive tree and a temporary user profile.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "services/dialogs/GuiFileDialog.h"
#include "services/dialogs/GuiFontDialog.h"
#include "tests/shell/file_dialog_fixture.h"

// The window object's code lives in the gui library, which the services
// do not link; the dialogs read only its public fields.
GuiWindow::GuiWindow() : kind{}, id(0), hwnd(0), hwndClient(0), hwndParent(0), procedure(nullptr), module(0) {}
GuiWindow::~GuiWindow() {}

namespace {

using namespace dlgtest;
using pm::VirtualKey;

// Plays scripted steps against an open dialog and checks what the caller gets back. fileDialog and
// fontDialog pass the fixture's x, y and result to the dialog by reference and store its return
// value in answered, so a test sets these fields before the call and inspects them after it.
// Controls can be read only from within a step, while the dialog is up; tests copy such values
// into locals.
class GuiDialogs : public DialogTest {
protected:
    static void SetUpTestSuite()
    {
        // This function hides the base class's one, so that must be called by hand. It runs before
        // root() is used for the profile path.
        DialogTest::SetUpTestSuite();
        profile() = root() + "/user.ini";
        setenv("USER_INI", profile().c_str(), 1);
    }
    static std::string& profile()
    {
        // A local static gives the whole suite one path.
        static std::string path;
        return path;
    }
    void SetUp() override
    {
        DialogTest::SetUp();
        // The dialogs get their owner through this field; the stand-alone constructor above leaves
        // it 0.
        window.hwnd = owner;
        // Null data deletes the key, so a default font written by an earlier test cannot change
        // what this one starts from.
        PrfWriteProfileData(HINI_USERPROFILE, "PM_SystemFonts", "DefaultFont", nullptr, 0);
    }

    GuiWindow window;
    LONG x = 0, y = 0;
    // Not null at the start, so that the null result after a cancel must have come from the
    // dialog.
    GuiString result = "before";
    bool answered = false;

    void fileDialog(const GuiString& initial, std::vector<Step> steps)
    {
        // The lambda captures the fixture and the initial name by reference, which is sound
        // because answered and result are read only after play returns.
        play([&] {
            answered = GuiFileDialog(window, FDS_OPEN_DIALOG, FDS_CENTER | FDS_PRELOAD_VOLINFO, "My favourite Editor",
                                     initial, x, y, result);
        }, std::move(steps));
    }
    void fontDialog(const GuiString& font, std::vector<Step> steps)
    {
        play([&] { answered = GuiFontDialog(window, FNTS_CENTER, "Font", "Sample", GuiString(), font, x, y, result); },
             std::move(steps));
    }
    static std::string selectedText(ULONG id)
    {
        HWND list = item(id);
        SHORT i = selected(list);
        // A negative index means that nothing is selected and gives an empty string.
        return i < 0 ? std::string() : items(list)[size_t(i)];
    }
    static POINTL position()
    {
        SWP swp{};
        WinQueryWindowPos(active(), &swp);
        return POINTL{swp.x, swp.y};
    }
};

TEST_F(GuiDialogs, FileDialogOkGivesTheFullNameAndWhereItClosed)
{
    // Filled in by the second step just before OK is clicked, because the dialog's window can no
    // longer be asked once it has closed.
    POINTL at{};
    fileDialog(GuiString(), {[&] {
                                 EXPECT_EQ(text(active()), "My favourite Editor");
                                 choose(item(DID_DIRECTORY_LB), "Tools");
                                 key(VirtualKey::Enter);
                             },
                             [&] {
                                 choose(item(DID_FILES_LB), "e.exe");
                                 at = position();
                                 click(item(DID_OK_PB));
                             }});
    EXPECT_TRUE(answered);
    EXPECT_EQ(result, "C:\\Tools\\e.exe");
    EXPECT_EQ(x, at.x);
    EXPECT_EQ(y, at.y);
    EXPECT_NE(x, 0);  // centred over the owner, not at 0, 0
}

TEST_F(GuiDialogs, FileDialogWithoutInitialNameOffersTheFilterStar)
{
    // A null and an empty initial name must behave alike.
    for (const GuiString& initial : {GuiString(), GuiString("")}) {
        std::string filter, name;
        fileDialog(initial, {[&] {
                       filter = text(item(DID_FILTER_CB));
                       name = text(item(DID_FILENAME_ED));
                       key(VirtualKey::Esc);
                   }});
        EXPECT_EQ(filter, "*");
        EXPECT_EQ(name, "*");
    }
}

TEST_F(GuiDialogs, FileDialogCancelledGivesNoTextAndKeepsThePosition)
{
    // Values that a cancelled dialog has to leave alone.
    x = 17;
    y = 23;
    fileDialog("C:\\Docs\\readme.txt", {[&] {
                   EXPECT_EQ(text(item(DID_FILENAME_ED)), "readme.txt");
                   click(item(DID_CANCEL_PB));
               }});
    EXPECT_FALSE(answered);
    EXPECT_TRUE(result.isNull());
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, 23);
}

// What the font dialog starts from and what OK without changes gives.
TEST_F(GuiDialogs, FontDialogStartsFromTheFontString)
{
    // A font string is size, family and then effects, separated by dots. An empty one falls back
    // to the profile's DefaultFont, and without that to 10.System Proportional. A missing size, or
    // one too large like 99999999999, becomes 10. Effects come back in a fixed order, so
    // Strikeout.Underscore turns into Underscore.Strikeout. A .Bold suffix is carried through,
    // while the style list still shows Normal.
    struct Case {
        const char* font;
        const char* defaultFont;  // in the user profile; null: none
        const char* family;
        const char* size;
        const char* style;
        const char* after;
    } cases[] = {
        {"", nullptr, "System Proportional", "10", "Normal", "10.System Proportional"},
        {"", "8.Helv", "Helv", "8", "Normal", "8.Helv"},
        {"12.Helv.Bold", nullptr, "Helv", "12", "Normal", "12.Helv.Bold"},
        {"9.Helv.Strikeout.Underscore", nullptr, "Helv", "9", "Normal", "9.Helv.Underscore.Strikeout"},
        {"Helv", nullptr, "Helv", "10", "Normal", "10.Helv"},
        {"99999999999.Helv", nullptr, "Helv", "10", "Normal", "10.Helv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        // Each row writes or deletes the key, so 8.Helv from the second row does not reach the
        // third.
        if (c.defaultFont)
            PrfWriteProfileString(HINI_USERPROFILE, "PM_SystemFonts", "DefaultFont", c.defaultFont);
        else
            PrfWriteProfileData(HINI_USERPROFILE, "PM_SystemFonts", "DefaultFont", nullptr, 0);
        std::string family, size, style;
        fontDialog(c.font, {[&] {
                       family = selectedText(DID_NAME);
                       size = text(item(DID_SIZE_ENTRY));
                       style = selectedText(DID_STYLE);
                       click(item(DID_OK_BUTTON));
                   }});
        EXPECT_EQ(family, c.family);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(style, c.style);
        EXPECT_TRUE(answered);
        EXPECT_EQ(result, c.after);
    }
}

TEST_F(GuiDialogs, FontDialogChoicesShapeTheResult)
{
    // A style picked in the list becomes part of the family name after a blank, as in 12.Helv
    // Bold, unlike the .Bold suffix. The effect boxes toggle: a click removes an Underscore that
    // was set and adds an Outline that was not.
    struct Case {
        const char* font;
        std::vector<Step> steps;
        const char* after;
    } cases[] = {
        {"12.Helv", {[] { choose(item(DID_STYLE), "Bold"); }}, "12.Helv Bold"},
        {"12.Helv", {[] { choose(item(DID_STYLE), "Italic"); }}, "12.Helv Italic"},
        {"12.Helv", {[] { choose(item(DID_NAME), "Tms Rmn"); }, [] { choose(item(DID_SIZE), "24"); }}, "24.Tms Rmn"},
        {"10.Helv.Underscore", {[] { click(item(DID_UNDERSCORE)); }}, "10.Helv"},
        {"10.Helv", {[] { click(item(DID_OUTLINE)); }}, "10.Helv.Outline"},
    };
    // Not const, because the closing click on OK is added to each row's own steps.
    for (Case& c : cases) {
        SCOPED_TRACE(c.after);
        c.steps.push_back([] { click(item(DID_OK_BUTTON)); });
        fontDialog(c.font, c.steps);
        EXPECT_EQ(result, c.after);
    }
}

TEST_F(GuiDialogs, FontDialogCancelledGivesNoTextAndKeepsThePosition)
{
    x = 11;
    y = 12;
    // The size is changed before Esc, to show that a choice already made is dropped as well.
    fontDialog("12.Helv.Bold", {[] { choose(item(DID_SIZE), "18"); }, [] { key(VirtualKey::Esc); }});
    EXPECT_FALSE(answered);
    EXPECT_TRUE(result.isNull());
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 12);
}

}  // namespace
