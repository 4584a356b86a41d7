// The help file reader: a round trip of every field, every truncation and
// the corruptions a damaged file shows, and where libraries are found.
#include "HelpFixture.h"

using namespace helptest;
using pm::help::HelpBlockKind;
using pm::help::HelpDocument;

namespace {

// Covers what the format can hold: a title, a named panel with two paragraphs and two list items,
// a highlighted span, and a panel without blocks whose heading has non-ASCII UTF-8 bytes.
HelpDocument sample() {
    HelpDocument doc;
    doc.title = "Quillon Help";
    auto p = panel(5000, "Searching for files", {"Type a pattern.", "Then press Go."}, {"first", "second"});
    p.name = "search";
    // The second paragraph gets an extra span, so one block mixes plain and highlighted text.
    p.blocks[1].spans.push_back({"Go", true});
    doc.panels.push_back(p);
    doc.panels.push_back(panel(5001, "Dates \xC3\xA9t\xC3\xA9", {}));
    return doc;
}

// Writes four bytes, lowest first, over existing ones. The vector does not grow, so at + 3 must
// lie inside it.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

TEST(HelpFile, RoundTrip) {
    std::vector<uint8_t> bytes = pm::help::encodeHelpFile(sample());
    HelpDocument doc;
    std::string error;
    ASSERT_TRUE(pm::help::decodeHelpFile(bytes.data(), bytes.size(), doc, error)) << error;
    EXPECT_EQ(doc.title, "Quillon Help");
    ASSERT_EQ(doc.panels.size(), 2u);
    const pm::help::HelpPanel* p = doc.find(5000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(doc.findByName("search"), p);
    EXPECT_EQ(p->heading, "Searching for files");
    // Two paragraphs and two list items share one list of blocks, so index 2 is the first list
    // item.
    ASSERT_EQ(p->blocks.size(), 4u);
    EXPECT_EQ(p->blocks[2].kind, HelpBlockKind::ListItem);
    ASSERT_EQ(p->blocks[1].spans.size(), 2u);
    EXPECT_TRUE(p->blocks[1].spans[1].highlighted);
    EXPECT_FALSE(p->blocks[1].spans[0].highlighted);
    EXPECT_EQ(doc.find(5001)->heading, "Dates \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(doc.find(5002), nullptr);
    EXPECT_EQ(doc.findByName(""), nullptr);
}

TEST(HelpFile, EveryTruncationIsRefused) {
    std::vector<uint8_t> bytes = pm::help::encodeHelpFile(sample());
    // Runs from an empty input to one byte short of the whole file. Each length must fail with a
    // message, wherever the cut falls.
    for (size_t n = 0; n < bytes.size(); ++n) {
        HelpDocument doc;
        std::string error;
        EXPECT_FALSE(pm::help::decodeHelpFile(bytes.data(), n, doc, error)) << n;
        EXPECT_FALSE(error.empty());
    }
}

TEST(HelpFile, CorruptionsAreRefusedWithAReason) {
    const std::vector<uint8_t> good = pm::help::encodeHelpFile(sample());
    // The directory starts at byte 16 with 12 bytes per panel: the number at 0, the offset at 4
    // and the length at 8. panelBody takes only the low two bytes of the first offset, which is
    // enough while the sample stays below 64 KB.
    const size_t dir = 16, panelBody = good[dir + 4] | good[dir + 5] << 8;
    // Each case damages one thing and expects words from the matching message, so a file refused
    // for some other reason fails the test. The repeated number is made by copying the first
    // panel's number to dir + 12, where the second entry begins.
    struct Case {
        const char* what;
        // std::function is needed because the last case captures panelBody, which is computed at
        // run time. dir is a compile-time constant and can be used without capture.
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    } cases[] = {
        {"magic", [](auto& b) { b[0] = 'X'; }, "not a help file"},
        {"version", [](auto& b) { b[4] = 9; }, "version"},
        {"extra bytes", [](auto& b) { b.push_back(0); }, "truncated or has extra bytes"},
        {"panel count past the directory", [](auto& b) { b[6] = 0xFF; b[7] = 0xFF; }, "directory"},
        {"title offset outside", [](auto& b) { put32(b, 8, 0x7FFFFFFF); }, "title"},
        {"panel offset outside", [](auto& b) { put32(b, dir + 4, 0xFFFFFFF0); }, "outside the file"},
        {"panel length outside", [](auto& b) { put32(b, dir + 8, 0xFFFFFFF0); }, "outside the file"},
        {"panel shorter than its body", [](auto& b) { b[dir + 8] -= 1; }, "corrupt"},
        {"panel number 0", [](auto& b) { b[dir] = 0; b[dir + 1] = 0; }, "panel number"},
        {"repeated panel number", [](auto& b) { b[dir + 12] = b[dir]; b[dir + 13] = b[dir + 1]; }, "repeated"},
        {"string length past the body", [=](auto& b) { b[panelBody] = 0xFF; b[panelBody + 1] = 0xFF; }, "corrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Damage is done to a fresh copy, so the cases don't add up.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        HelpDocument doc;
        std::string error;
        EXPECT_FALSE(pm::help::decodeHelpFile(bytes.data(), bytes.size(), doc, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A refused file must not hand over the panels read before the fault was found.
        EXPECT_TRUE(doc.panels.empty());
    }
}

class HelpLibraryFiles : public HelpTest {};

TEST_F(HelpLibraryFiles, ReadAndLocate) {
    std::string path = writeLibrary("found.hlp", sample());
    HelpDocument doc;
    std::string error;
    ASSERT_TRUE(pm::help::readHelpFile(path, doc, error)) << error;
    EXPECT_FALSE(pm::help::readHelpFile(dir + "/missing.hlp", doc, error));
    // The message has to name the file that could not be read.
    EXPECT_NE(error.find("missing.hlp"), std::string::npos);
    std::ofstream(dir + "/junk.hlp") << "not help";
    EXPECT_FALSE(pm::help::readHelpFile(dir + "/junk.hlp", doc, error));
    EXPECT_NE(error.find("not a help file"), std::string::npos);

    // A full path comes back as it is, while a bare name is not found until an environment
    // variable gives a directory.
    EXPECT_EQ(pm::help::locateHelpLibrary(path), path);
    EXPECT_EQ(pm::help::locateHelpLibrary("found.hlp"), "");
    // HELP is a list separated by semicolons. The first directory doesn't exist and must be passed
    // over, not end the search.
    setenv("HELP", ("/nonexistent;" + dir).c_str(), 1);
    EXPECT_EQ(pm::help::locateHelpLibrary("found.hlp"), dir + "/found.hlp");
    // HELP is removed before DPATH is set, so the next result can only come from DPATH.
    unsetenv("HELP");
    setenv("DPATH", dir.c_str(), 1);
    EXPECT_EQ(pm::help::locateHelpLibrary("found.hlp"), dir + "/found.hlp");
    unsetenv("DPATH");
    EXPECT_EQ(pm::help::locateHelpLibrary(""), "");
}

}  // namespace
