// No two controls of one page or dialog share a mnemonic letter (the
// letter after '~'): in every dialog template as written, and in the
// windows the program loads from them, whose texts come from the string
// table, including the texts a control takes later on.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "gui/controls/GuiNotebook.h"
#include "program_windows_fixture.h"

namespace {

using namespace program_windows;

// The letter a text marks with '~', upper-cased; 0 for none ("~~" is a
// tilde shown as it is).
char mnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '~') continue;
        if (text[i + 1] == '~') {
            ++i;
            continue;
        }
        return (char)std::toupper((unsigned char)text[i + 1]);
    }
    return 0;
}

// Collects the marked texts of one page or dialog and reports each
// letter taken twice.
class LetterTable {
public:
    explicit LetterTable(std::string dialog) : dialog_(std::move(dialog)) {}
    void add(const std::string& text, const std::string& control) {
        char letter = mnemonicOf(text);
        if (!letter) return;
        auto [it, fresh] = owners_.emplace(letter, control + " \"" + text + "\"");
        EXPECT_TRUE(fresh) << dialog_ << ": '" << letter << "' of " << control << " \"" << text
                           << "\" is already taken by " << it->second;
    }
    size_t size() const { return owners_.size(); }

private:
    std::string dialog_;
    std::map<char, std::string> owners_;
};

void addItems(const pm::res::DialogItem& item, LetterTable& letters) {
    letters.add(item.text, "item " + std::to_string(item.id));
    for (const auto& child : item.children) addItems(child, letters);
}

TEST(Mnemonics, NoTemplateMarksALetterTwice) {
    std::vector<ULONG> ids = templateIds();
    ASSERT_FALSE(ids.empty());
    for (ULONG id : ids) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(pm::res::findResource(pm::res::RT_DIALOG, id, data, size));
        pm::res::DialogTemplate t;
        ASSERT_TRUE(pm::res::parseDialogTemplate(data, size, t)) << "template " << id;
        LetterTable letters("template " + std::to_string(id));
        addItems(t.root, letters);
    }
}

class LoadedMnemonics : public ProgramWindowsTest {};

TEST_F(LoadedMnemonics, NoPageOrDialogMarksALetterTwice) {
    size_t tabLetters = 0;
    for (const Dialog& d : dialogs) {
        LetterTable letters("template " + std::to_string(d.templateId));
        for (HWND hwnd : controls(d)) {
            std::string name = "control " + std::to_string(WinQueryWindowUShort(hwnd, QWS_ID));
            letters.add(windowText(hwnd), name);
            if (className(hwnd) == "GUINOTEBOOK") {
                GuiWindow book;
                ASSERT_TRUE(book.bindChild(AppSettings.MainFrame, MainNotebookId, "Notebook"));
                for (ULONG page = GuiNotebook::QueryPageId(book, 0, BKA_FIRST, 0); page;
                     page = GuiNotebook::QueryPageId(book, page, BKA_NEXT, 0), ++tabLetters)
                    letters.add(GuiNotebook::QueryTabText(book, page).text(), "tab of page " + std::to_string(page));
            }
        }
        for (const LaterText& later : kLaterTexts)
            if (later.templateId == d.templateId)
                letters.add(resourceString(later.stringId), "control " + std::to_string(later.controlId) + " later");
    }
    EXPECT_EQ(tabLetters, 3u) << "the notebook's tabs are among the main window's letters";
}

}  // namespace
