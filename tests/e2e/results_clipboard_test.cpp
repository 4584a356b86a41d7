// Copying results on the gtk display, read back by another X client as a
// terminal and a file manager paste them: the host paths one a line, and
// the files as file managers paste them (percent-encoded file URIs).
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "QuillonSession.h"

using namespace e2e;

namespace {

constexpr long GoButtonId = 3033;
constexpr long ContainerId = 3053;

// Output of a shell command; "(failed)" when it does not succeed.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "(failed)";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    return pclose(p) == 0 ? out : "(failed)";
}

bool haveXclip() { return run("command -v xclip") != "(failed)"; }

TEST(ResultsClipboard, PathsAndFileUrisBothReachTheHost) {
    if (!QuillonSession::hasXvfb() || !haveXclip()) GTEST_SKIP() << "Xvfb or xclip is not installed";
    QuillonSession s;
    // Names a URI must encode: a blank, a percent sign, a letter outside ASCII.
    std::vector<std::string> paths = {s.writeFile('C', "DOCS/a b%.txt", "a"),
                                      s.writeFile('C', "DOCS/caf\xC3\xA9.txt", "b"),
                                      s.writeFile('C', "DOCS/plain.txt", "c")};
    StartOptions gtk;
    gtk.display = "gtk";
    gtk.environment["LSAN_OPTIONS"] =
        "suppressions=" QUILLON_SOURCE_DIR "/tests/e2e/gtk_host_leaks.supp:print_suppressions=0";
    ASSERT_TRUE(s.startShown(gtk)) << s.log();

    s.click(s.waitForWindow(byId(GoButtonId)));
    PmWindow cnr = s.waitForWindow(byClassAndId("GUICONTAINER", ContainerId));
    ASSERT_TRUE(s.waitUntil([&] {
        Json answer = s.records(cnr);
        const Json* count = answer.find("count");
        return count && count->asNumber() == 3;
    })) << s.log();
    ASSERT_TRUE(s.idle());
    s.click(cnr);
    Json selectAll = Json::object();
    selectAll.set("op", "key");
    selectAll.set("text", "a");
    selectAll.set("ctrl", true);
    s.ok(selectAll);
    Json copy = selectAll;
    copy.set("text", "c");
    s.ok(copy);
    ASSERT_TRUE(s.idle());

    std::string text;
    for (const std::string& p : paths) text += p + "\n";
    // The temporary folder has only letters, digits and "/-._", which
    // stay as they are; the names are encoded.
    std::string docs = "file://" + paths[0].substr(0, paths[0].rfind('/') + 1);
    ASSERT_EQ(docs.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/-._:"),
              std::string::npos);
    std::string uris = docs + "a%20b%25.txt\r\n" + docs + "caf%C3%A9.txt\r\n" + docs + "plain.txt\r\n";
    auto paste = [&](const std::string& target) {
        return run("DISPLAY=" + s.xDisplay() + " timeout 20 xclip -selection clipboard -t " + target + " -o");
    };
    std::string gotText, gotUris;
    EXPECT_TRUE(s.waitUntil([&] { return (gotText = paste("UTF8_STRING")) == text; })) << gotText;
    EXPECT_TRUE(s.waitUntil([&] { return (gotUris = paste("text/uri-list")) == uris; })) << gotUris;
    std::string copied = "copy\n" + docs + "a%20b%25.txt\n" + docs + "caf%C3%A9.txt\n" + docs + "plain.txt";
    EXPECT_EQ(paste("x-special/gnome-copied-files"), copied);

    s.close();
    EXPECT_EQ(s.waitForExit(), 0) << s.log();
}

}  // namespace
