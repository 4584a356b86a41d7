// The resources linked into the program, and the message and help files
// built beside it: every text the program asks for is there, word for
// word; help reaches a panel for every window and control that names one;
// the pictures load in both sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "os2.h"
#include "shell/HelpFile.h"
#include "shell/HelpTable.h"
#include "win/ImageFile.h"
#include "win/resources.h"

namespace {

// The build folder, set at compile time. The help file is opened by its full path in it, while the
// message file is asked for by its bare name.
const std::string kBuildRoot = QUILLON_BINARY_DIR;

struct StringCase {
    ULONG id;
    // Compared character for character, including the '~' before a mnemonic letter.
    const char* text;
};

// Every string the program loads, as the user must see it.
const StringCase kStrings[] = {
    {1000, "Quillon 1.31"},
    {1001, "Files found : "},
    {1002, "Cancelled - goto Results to see files so far."},
    {1003, "No matching files found."},
    {1004, "Path does not exist!"},
    {1005, "An error occurred!"},
    {1006, "Name"},
    {1007, "Date"},
    {1008, "Time"},
    {1009, "Attributes"},
    {1010, "Size"},
    {1012, "~Go!"},
    {1013, "~Stop"},
    {1014, "~Edit"},
    {1015, "A~bout..."},
    {1016, "Searching Files..."},
    {1017, "Nothing to do!"},
    {1018, "A~ll"},
    {1019, "~None"},
    {1020, "~Add..."},
    {1021, "~Delete"},
    {1023, "Path already in List of search paths!"},
    {1028, "File not found : "},
    {1029, "files matching search pattern"},
    {1030, "Failed to delete file : "},
    {1031, "All Dri~ves"},
    {1032, "~Help"},
    {1033, "About Quillon"},
    {1034, "Search Results"},
    {1035, "Name"},
    {1036, "Date"},
    {1037, "Time"},
    {1038, "Attributes"},
    {1039, "Size"},
    {1040, "Full Path"},
    {1041, "~Run"},
    {1044, "Bytes"},
    {1045, "~OK"},
    {1046, "please wait..."},
    {1047, "~Search"},
    {1048, "~Results"},
    {1049, "~Preferences"},
    {1050, "Start Paths:"},
    {1051, "QLN131"},
    {1055, "WNDResults"},
    {1056, "DLGMain"},
    {1057, "Editor"},
    {1058, "EditorSuffix"},
    {1059, "EditorMultiFile"},
    {1060, "ThreadPriority"},
    {1061, "DateStyle"},
    {1062, "AllDrvsOnInit"},
    {1063, "~Browse..."},
    {1064, "~All Drives selected after Start"},
    {1065, "Multiple ~Files"},
    {1066, "My favourite ~Editor:"},
    {1067, "Program Start Parameters"},
    {1068, "Command Line ~Suffix"},
    {1069, "Date Style:"},
    {1070, "Search Thread Priority:"},
    {1071, "~DD/MM/YY"},
    {1072, "~MM/DD/YY"},
    {1073, "~Idle Time"},
    {1074, "~Regular"},
    {1075, "~Time Critical"},
    {1076, "Skip ~CD-ROM Drives"},
    {1077, "Skip ~Network Drives"},
    {1078, "SkipCDDrvs"},
    {1079, "SkipNetDrvs"},
    {1080, "Failed to set Thread-Priority!"},
    {1081, "EditorPrefix"},
    {1082, "EditorPrefixPerFile"},
    {1083, "EditorSuffixPerFile"},
    {1084, "Prefi~x per File"},
    {1085, "S~uffix per File"},
    {1086, "Command Line ~Prefix"},
    {1087, "EA Size"},
    {1088, "My favourite Editor"},
    {1089, "EditorMultiPattern"},
    {1090, "WNDSearch"},
    {1091, "WNDSettings"},
    {1092, "Current Path : "},
    {1093, "N/A"},
    {1094, "Select Search Path to add"},
    {1095, "File System of target Path: "},
    {1096, "N/A"},
    {1097, "UNC"},
    {1098, "DontAskMe"},
    {1099, "D~on't ask me trivia"},
};

// The framework loads strings into 258 bytes.
constexpr LONG kStringRoom = 258;

TEST(ProgramStrings, EveryTextTheProgramUsesIsInTheTable) {
    for (const StringCase& c : kStrings) {
        SCOPED_TRACE(c.id);
        // Only the returned length counts, not what is left in the buffer: a load that fails gives
        // an empty string here, which matches no row since every listed text has at least one
        // character.
        char buffer[kStringRoom] = "?";
        LONG length = WinLoadString(0, 0, c.id, sizeof buffer, buffer);
        EXPECT_EQ(std::string(buffer, length > 0 ? length : 0), c.text);
    }
}

// Whatever string constant the program's code names must be in the table.
TEST(ProgramStrings, EveryStringConstantOfTheCodeHasAText) {
    // Finds declarations whose name contains "Str" and whose value is a plain decimal number. A
    // line such as "constexpr ULONG StrGo = 1012;" gives StrGo as group 1 and 1012 as group 2; a
    // hexadecimal value or an expression is passed over.
    const std::regex constant(R"(constexpr\s+ULONG\s+(\w*Str\w*)\s*=\s*(\d+)\s*;)");
    size_t seen = 0;
    // Looks at the files directly in the app folder; the iterator does not go down into
    // subfolders.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUILLON_SOURCE_DIR) + "/app")) {
        std::string ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream source;
        source << in.rdbuf();
        // The iterator points into this string, so it must live as long as the loop. With the
        // whole file in one string, a declaration broken over two lines is found too.
        std::string text = source.str();
        for (std::sregex_iterator m(text.begin(), text.end(), constant), end; m != end; ++m) {
            ULONG id = std::stoul((*m)[2]);
            char buffer[kStringRoom] = "";
            EXPECT_GT(WinLoadString(0, 0, id, sizeof buffer, buffer), 0)
                << (*m)[1] << " = " << id << " in " << entry.path().filename();
            ++seen;
        }
    }
    // Without this the test would pass unnoticed if the pattern or the folder no longer matched
    // anything.
    EXPECT_GT(seen, 0u);
}

TEST(ProgramStrings, BannerIsOneLineThatFitsTheStatusLine) {
    char buffer[kStringRoom] = "";
    LONG length = WinLoadString(0, 0, 1022, sizeof buffer, buffer);
    ASSERT_GT(length, 0);
    // A longer text is cut to 257 characters plus the closing zero, so a length of 257 could mean
    // a cut one. At 256 or less the text is known to be whole.
    EXPECT_LT(length, kStringRoom - 1);
    EXPECT_EQ(std::string(buffer).find_first_of("\r\n"), std::string::npos);
}

TEST(ProgramStrings, ThroughTheFrameworkAndAMissingIdIsEmpty) {
    EXPECT_STREQ(loadString(1047, 0).text(), "~Search");
    // 1011 is a gap in the numbers of kStrings, between 1010 and 1012.
    EXPECT_EQ(loadString(1011, 0).length(), 0);
}

// Help: window, first and last control of a run, the panel they share.
struct HelpCase {
    USHORT window;
    USHORT firstControl, lastControl;
    USHORT panel;
};

// A row covers each control number from first to last, so {3002, 3005, 3011, 5001} stands for
// seven controls. Numbers count only within their window: 3031 is listed under 3002 and again
// under 3048.
const HelpCase kHelp[] = {
    {3002, 3003, 3004, 5000}, {3002, 3005, 3011, 5001}, {3002, 3012, 3016, 5002}, {3002, 3017, 3020, 5004},
    {3002, 3021, 3026, 5003}, {3002, 3027, 3028, 5006}, {3002, 1, 1, 5007},       {3002, 3030, 3030, 5008},
    {3002, 3031, 3031, 5009}, {3002, 3032, 3032, 5020}, {3002, 3033, 3033, 5010}, {3002, 3034, 3034, 5011},
    {3002, 3035, 3037, 5012}, {3002, 3039, 3039, 5005}, {3048, 3049, 3049, 5017}, {3048, 3050, 3050, 5018},
    {3048, 3031, 3031, 5009}, {3048, 3051, 3051, 5009}, {3048, 3052, 3052, 5013}, {3054, 3055, 3058, 5022},
    {3054, 3077, 3077, 5022}, {3054, 3059, 3068, 5023}, {3054, 3069, 3072, 5024}, {3054, 3073, 3075, 5025},
    {3054, 3076, 3076, 5014}, {4, 6, 8, 5007},
};

struct ExtendedCase {
    USHORT window, subtable, extended;
};

// A 0 as the last number means that the window has no extended help panel, as for 3040 and 4.
const ExtendedCase kWindows[] = {
    {3000, 4001, 5012}, {3002, 4002, 5012}, {3040, 4003, 0}, {3048, 4004, 5013}, {3054, 4005, 5014}, {4, 4010, 0},
};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// read the caller still gets a document, and its own panel lookups have to catch what is not in
// it.
pm::help::HelpDocument helpDocument() {
    pm::help::HelpDocument doc;
    std::string error;
    EXPECT_TRUE(pm::help::readHelpFile(kBuildRoot + "/QLN131.HLP", doc, error)) << error;
    return doc;
}

TEST(ProgramHelp, TableMapsEveryWindowAndControl) {
    pm::help::HelpTableData table;
    ASSERT_EQ(pm::help::loadResourceTable(GuiHelpTableId, table), 0u);
    // Equal counts, together with each listed window being found below, mean that the table holds
    // no window besides those of kWindows.
    EXPECT_EQ(table.windows.size(), std::size(kWindows));
    for (const ExtendedCase& w : kWindows) {
        SCOPED_TRACE(w.window);
        const pm::help::HelpWindowEntry* entry = table.find(w.window);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->subtableId, w.subtable);
        EXPECT_EQ(entry->extendedPanel, w.extended);
    }
    for (const HelpCase& c : kHelp) {
        const pm::help::HelpWindowEntry* entry = table.find(c.window);
        // Must stop the test here, since the entry is dereferenced for every control in the run.
        ASSERT_NE(entry, nullptr);
        for (USHORT control = c.firstControl; control <= c.lastControl; ++control)
            EXPECT_EQ(entry->panelOf(control), c.panel) << "window " << c.window << " control " << control;
    }
    // A control that is no part of a page has no panel of its own.
    EXPECT_EQ(table.find(3002)->panelOf(3038), 0);
}

TEST(ProgramHelp, EveryPanelTheTableNamesIsInTheHelpFile) {
    pm::help::HelpTableData table;
    ASSERT_EQ(pm::help::loadResourceTable(GuiHelpTableId, table), 0u);
    pm::help::HelpDocument doc = helpDocument();
    // Several controls and windows share a panel; the set makes sure that each is looked up once.
    std::set<USHORT> named;
    for (const pm::help::HelpWindowEntry& w : table.windows) {
        if (w.extendedPanel) named.insert(w.extendedPanel);
        for (const pm::help::HelpSubitem& s : w.subitems) named.insert(s.panel);
    }
    // The whole run of panels is required, even those that no row of kHelp or kWindows names, such
    // as 5015.
    for (USHORT panel = 5000; panel <= 5025; ++panel) named.insert(panel);
    for (USHORT panel : named) {
        const pm::help::HelpPanel* p = doc.find(panel);
        // Ends the test at the first panel not found, because the next checks read through the
        // pointer.
        ASSERT_NE(p, nullptr) << "panel " << panel;
        EXPECT_FALSE(p->heading.empty()) << "panel " << panel;
        EXPECT_FALSE(p->blocks.empty()) << "panel " << panel;
    }
}

// Windows and a queue for the tests that need the window system.
class WithQueue : public ::testing::Test {
protected:
    // The queue belongs to the anchor block, so it is made second and destroyed first. Both
    // aliases of this class name a suite of their own, so this runs once for each, and the handles
    // are set anew.
    static void SetUpTestSuite() {
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
    }
    static void TearDownTestSuite() {
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
    static inline HAB hab = 0;
    static inline HMQ hmq = 0;
};

using ProgramHelpInstance = WithQueue;

// The program asks for its help file by the application's name with a
// lower-case extension; the file on disk is upper case.
TEST_F(ProgramHelpInstance, CreatesWithTheProgramsTableAndLibrary) {
    for (const char* library : {"QLN131.HLP", "QLN131.hlp"}) {
        SCOPED_TRACE(library);
        HELPINIT init = {};
        init.cb = sizeof init;
        // A help table that is a resource is passed as a number in the pointer field: 0xFFFF in
        // the high word and the resource id in the low word. An id of 1 would be passed as
        // 0xFFFF0001.
        init.phtHelpTable = reinterpret_cast<PHELPTABLE>(static_cast<uintptr_t>(0xFFFF0000u | GuiHelpTableId));
        init.pszHelpWindowTitle = const_cast<PSZ>("Quillon");
        init.pszHelpLibraryName = const_cast<PSZ>(library);
        HWND instance = WinCreateHelpInstance(hab, &init);
        EXPECT_NE(instance, NULLHANDLE);
        EXPECT_EQ(init.ulReturnCode, 0u);
        // Only an instance that was really made is destroyed, so a failure with the first spelling
        // does not keep the second from being tried.
        if (instance) {
            EXPECT_TRUE(WinDestroyHelpInstance(instance));
        }
    }
}

// The messages the program shows, in the 1023 bytes the framework reads.
TEST(ProgramMessages, AllSixAreInTheMessageFile) {
    for (ULONG number : {3, 4, 5, 8, 11, 14}) {
        SCOPED_TRACE(number);
        char buffer[1023];
        ULONG length = 0;
        APIRET rc = DosGetMessage(nullptr, 0, buffer, sizeof buffer, number, "QLN131.MSG", &length);
        EXPECT_EQ(rc, NO_ERROR);
        // The text is taken by the returned length, as DosGetMessage puts no closing zero after
        // it.
        std::string text(buffer, length);
        EXPECT_GT(text.size(), 10u) << text;
        // When a message cannot be found, the buffer may hold a system text about that instead,
        // numbered SYS03 and so on. It would pass the length check above, so it is looked for by
        // name.
        EXPECT_EQ(text.find("SYS03"), std::string::npos) << text;
    }
}

TEST(ProgramMessages, QuestionsAskAndErrorsCarryTheirNumber) {
    // This test has no fixture that connects the program, so the names the message texts depend on
    // are given here first.
    GuiApplication::instance().initNames("QLN131", "Quillon");
    setMessageFile(nullptr);
    for (ULONG number : {4, 5, 11, 14}) {
        GuiString text = messageText(GuiMessageDef{number, MB_YESNO | MB_ICONQUESTION});
        ASSERT_NE(text.text(), nullptr) << number;
        EXPECT_NE(std::string(text.text()).find('?'), std::string::npos) << number;
    }
    for (ULONG number : {3, 8}) {
        GuiString text = messageText(GuiMessageDef{number, MB_OK | MB_ERROR});
        ASSERT_NE(text.text(), nullptr) << number;
        char id[16];
        // Pads the number to four digits, so message 3 must begin with QLN0003 and message 8 with
        // QLN0008.
        snprintf(id, sizeof id, "QLN%04lu", static_cast<unsigned long>(number));
        // Searching backwards from position 0 can match only at the very start, so a number
        // further on in the text does not count.
        EXPECT_EQ(std::string(text.text()).rfind(id, 0), 0u) << text.text();
        // The text has to come back without the line end that would close it in the message file.
        EXPECT_NE(text.text()[text.length() - 1], '\n');
    }
}

struct PictureCase {
    ULONG id;
    // Names the picture in failure messages; nothing is looked up by it.
    const char* what;
};

// Listed in the order of the animation, not of the numbers: 1010 is the second frame, between 1003
// and 1004. The comparison of neighbouring frames relies on this order.
const PictureCase kFrames[] = {
    {1003, "frame 1"}, {1010, "frame 2"}, {1004, "frame 3"}, {1005, "frame 4"},
    {1006, "frame 5"}, {1007, "frame 6"}, {1008, "frame 7"}, {1009, "frame 8"},
};
const PictureCase kIcons[] = {{1, "program"}, {1000, "icon"}, {3000, "main window"}, {3040, "About dialog"}};

// Gives every image held in one pointer resource. The result is empty if there is no such
// resource, so callers check for that or for the size they need.
std::vector<pm::img::DecodedImage> picturesOf(ULONG id) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::vector<pm::img::DecodedImage> images;
    if (pm::res::findResource(pm::res::RT_POINTER, id, data, size)) pm::img::decodeAllImages(data, size, images);
    return images;
}

// Matches square images only. The pointer leads into the caller's vector and is good only as long
// as that vector is unchanged.
const pm::img::DecodedImage* ofSize(const std::vector<pm::img::DecodedImage>& images, LONG cx) {
    for (const pm::img::DecodedImage& img : images)
        if (img.cx == cx && img.cy == cx) return &img;
    return nullptr;
}

// The top byte of a pel is its alpha. Anything above 0 counts, so a half-transparent pel counts as
// well.
size_t opaquePels(const pm::img::DecodedImage& img) {
    size_t n = 0;
    for (uint32_t pel : img.argb) n += (pel >> 24) != 0;
    return n;
}

using ProgramPictures = WithQueue;

TEST_F(ProgramPictures, LoadAsPointersAtOneAndTwoTimesTheSize) {
    LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXPOINTER);
    std::vector<PictureCase> all(std::begin(kFrames), std::end(kFrames));
    all.insert(all.end(), std::begin(kIcons), std::end(kIcons));
    for (const PictureCase& c : all) {
        SCOPED_TRACE(c.what);
        std::vector<pm::img::DecodedImage> images = picturesOf(c.id);
        // With a system pointer size of 32, the resource must hold one image of 32 by 32 and one
        // of 64 by 64.
        for (LONG size : {cx, 2 * cx}) {
            const pm::img::DecodedImage* img = ofSize(images, size);
            ASSERT_NE(img, nullptr) << size;
            EXPECT_TRUE(img->isPointerOrIcon());
            // Neither blank nor a filled square: a picture with a shape.
            size_t opaque = opaquePels(*img);
            // For 32 by 32, which is 1024 pels, from 257 to 1023 of them must be visible.
            EXPECT_GT(opaque, img->argb.size() / 4);
            EXPECT_LT(opaque, img->argb.size());
        }
        // The images above were decoded directly from the resource; this loads the same id through
        // the window system, which has to accept it too.
        HPOINTER pointer = WinLoadPointer(HWND_DESKTOP, 0, c.id);
        EXPECT_NE(pointer, NULLHANDLE);
        if (pointer) WinDestroyPointer(pointer);
    }
}

TEST(ProgramAnimation, EveryFrameDiffersFromTheOneBefore) {
    for (size_t n = 0; n < std::size(kFrames); ++n) {
        const PictureCase& now = kFrames[n];
        // The first frame is compared with the last, as the animation runs in a circle: for n = 0,
        // (0 + 8 - 1) % 8 = 7. Adding the size before taking 1 away keeps the unsigned index from
        // going below zero.
        const PictureCase& before = kFrames[(n + std::size(kFrames) - 1) % std::size(kFrames)];
        std::vector<pm::img::DecodedImage> a = picturesOf(before.id), b = picturesOf(now.id);
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        // Compares the first image of each resource, pel by pel; the other sizes are not looked
        // at.
        EXPECT_NE(a[0].argb, b[0].argb) << before.what << " and " << now.what;
    }
}

// Each page's template, once its file is there, is compiled in whole.
TEST(ProgramDialogs, EveryTemplateFileThatExistsIsLinkedIn) {
    struct TemplateFile {
        const char* file;
        std::vector<ULONG> ids;
    };
    // One file may hold several templates, as MainWindow.dlg does with 3000 and 3040, and each
    // must be found on its own.
    const TemplateFile files[] = {
        {"MainWindow.dlg", {3000, 3040}},
        {"SearchPage.dlg", {3002}},
        {"ResultsPage.dlg", {3048}},
        {"PreferencesPage.dlg", {3054}},
    };
    for (const TemplateFile& f : files) {
        // A template file that is not in the source folder is passed over without a failure; one
        // that is there must be linked in with all its ids.
        if (!std::filesystem::exists(std::string(QUILLON_SOURCE_DIR) + "/resources/" + f.file)) continue;
        for (ULONG id : f.ids) {
            SCOPED_TRACE(id);
            const uint8_t* data = nullptr;
            size_t size = 0;
            ASSERT_TRUE(pm::res::findResource(pm::res::RT_DIALOG, id, data, size)) << f.file;
            pm::res::DialogTemplate t;
            EXPECT_TRUE(pm::res::parseDialogTemplate(data, size, t));
            // The number inside the template has to agree with the resource number it is found by.
            EXPECT_EQ(t.root.id, id);
        }
    }
}

}  // namespace
