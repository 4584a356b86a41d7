// A whole search by a screen reader user: the keyboard only, and only
// what the accessibility bus tells. The name pattern is set, a start path
// typed and added (answering the question that follows), Go! pressed, the
// results read from the table and one of them opened. Every step is
// checked by what the reader sees (the focus events and the object they
// name, its role, name, states and text), and the test prints what a
// reader would announce at each step. Skipped where the bus or Xvfb
// cannot start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "QuillonSession.h"

#ifdef QUILLON_HAVE_ATSPI
#include "AccessibilityFixture.h"
#endif

using namespace e2e;

namespace {

#ifndef QUILLON_HAVE_ATSPI

TEST(ReaderWalk, PatternPathGoReadAndOpen) { GTEST_SKIP() << "built without libatspi"; }

#else

using namespace e2e::reader;
namespace fs = std::filesystem;

constexpr int kMostTabStops = 60;  // more than the Search page holds

std::vector<uint8_t> number(int value) { return {uint8_t(value & 0xFF), uint8_t(value >> 8)}; }

class ReaderWalk : public ReaderTest {
protected:
    void SetUp() override
    {
        s.writeFile('C', "DOCS/ALPHA.TXT", "alpha");
        s.writeFile('C', "DOCS/BETA.TXT", "beta");
        s.writeFile('C', "DOCS/NOTES.DOC", "not a match");
        s.writeFile('C', "ELSEWHERE/GAMMA.TXT", "outside the start path");
        fs::create_directories(runs());
        std::ofstream(s.root() + "/opener") << "#!/bin/sh\n"
                                               "out=\"$OPEN_RUNS/run.$$\"\n"
                                               "printf '%s' \"$1\" > \"$out.tmp\"\n"
                                               "mv \"$out.tmp\" \"$out\"\n";
        chmod((s.root() + "/opener").c_str(), 0755);
        ASSERT_TRUE(s.setProfileBytes("AllDrvsOnInit", number(0)));  // the start path list begins empty
        startForReader({{"PM_OPEN_COMMAND", s.root() + "/opener"}, {"OPEN_RUNS", runs()}});
        if (!app)
            return;
        log = std::make_unique<EventLog>(std::vector<std::string>{
            "object:state-changed:focused", "object:state-changed:checked", "object:text-changed",
            "object:active-descendant-changed"});
    }

    void TearDown() override
    {
        log.reset();
        std::cout << "What a reader announces:\n";
        for (const std::string& line : transcript)
            std::cout << "  " << line << "\n";
        ReaderTest::TearDown();
    }

    std::string runs() const { return s.root() + "/runs"; }

    std::vector<std::string> opened()
    {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(runs()))
            if (entry.path().extension() != ".tmp") {
                std::ifstream in(entry.path());
                out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return out;
    }

    void say(const std::string& step, const std::string& heard) { transcript.push_back(step + ": " + heard); }

    // The object of the latest focus event since `from` whose source has
    // the focus now: what a reader speaks after a key.
    AtspiAccessible* focusToldSince(size_t from)
    {
        for (size_t i = log->seen.size(); i > from; --i) {
            const EventLog::Seen& e = log->seen[i - 1];
            if (e.type == "object:state-changed:focused" && e.detail1 == 1 && e.source &&
                hasState(e.source, ATSPI_STATE_FOCUSED))
                return e.source;
        }
        return nullptr;
    }

    // Presses a key and waits for the bus to tell where the focus went.
    AtspiAccessible* keyToFocus(const std::string& vk, bool shift = false)
    {
        size_t from = log->seen.size();
        s.key(vk, shift);
        s.idle();
        AtspiAccessible* told = nullptr;
        runUntil([&] { return (told = focusToldSince(from)) != nullptr; }, 20000);
        EXPECT_NE(told, nullptr) << "no focus event after " << vk;
        if (told) {
            // What has the focus says it can take it, and is on the screen.
            for (AtspiStateType state : {ATSPI_STATE_FOCUSABLE, ATSPI_STATE_SHOWING, ATSPI_STATE_ENABLED})
                EXPECT_TRUE(hasState(told, state)) << announce(told) << " lacks state " << int(state);
        }
        return told;
    }

    // Tabs on until the focus event names the object with this role and
    // name (any name when empty); every stop on the way is announced and must be named.
    AtspiAccessible* tabTo(AtspiRole role, const std::string& name)
    {
        for (int stop = 0; stop < kMostTabStops; ++stop) {
            AtspiAccessible* at = keyToFocus("TAB");
            if (!at)
                return nullptr;
            say("Tab", announce(at));
            EXPECT_FALSE(nameOf(at).empty()) << "an unnamed tab stop: " << announce(at);
            if (roleOf(at) == role && (name.empty() || nameOf(at) == name))
                return at;
        }
        ADD_FAILURE() << "Tab never reached " << atspi_role_get_name(role) << " \"" << name << "\"";
        return nullptr;
    }

    // Replaces a field's text as a user does: select it all, type over it.
    void typeOver(AtspiAccessible* field, const std::string& text)
    {
        size_t from = log->seen.size();
        s.key("HOME");
        s.key("END", true);
        s.type(text);
        s.idle();
        EXPECT_TRUE(runUntil([&] { return textOf(field) == text; }, 20000))
            << "the reader reads \"" << textOf(field) << "\"";
        EXPECT_TRUE(runUntil([&] {
            for (size_t i = from; i < log->seen.size(); ++i)
                if (log->seen[i].type == "object:text-changed:insert" && log->seen[i].source == field)
                    return true;
            return false;
        }, 20000)) << "no text-changed event from the field";
    }

    // The nearest object above `object` with this role (a reference).
    static AtspiAccessible* ancestor(AtspiAccessible* object, AtspiRole role)
    {
        AtspiAccessible* at = ATSPI_ACCESSIBLE(g_object_ref(object));
        for (int depth = 0; at && depth < 16; ++depth) {
            if (roleOf(at) == role)
                return at;
            AtspiAccessible* parent = atspi_accessible_get_parent(at, nullptr);
            g_object_unref(at);
            at = parent;
        }
        if (at)
            g_object_unref(at);
        return nullptr;
    }

    std::string labelsUnder(AtspiAccessible* root)
    {
        std::string out;
        gint n = atspi_accessible_get_child_count(root, nullptr);
        for (gint i = 0; i < n; ++i)
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(root, i, nullptr)) {
                if (roleOf(child) == ATSPI_ROLE_LABEL)
                    out += (out.empty() ? "" : " ") + textOf(child);
                else
                    out += labelsUnder(child);
                g_object_unref(child);
            }
        return out;
    }

    // A question box: the focus lands on one of its buttons inside an
    // alert that names itself and reads its question; Space answers.
    void answerQuestion(const std::string& step, AtspiAccessible* focus, const std::string& button)
    {
        ASSERT_NE(focus, nullptr);
        AtspiAccessible* alert = ancestor(focus, ATSPI_ROLE_ALERT);
        ASSERT_NE(alert, nullptr) << "the focus is not in an alert: " << announce(focus);
        std::string question = labelsUnder(alert);
        say(step, announce(alert) + ": \"" + question + "\"");
        EXPECT_FALSE(question.empty());
        g_object_unref(alert);
        say(step, announce(focus));
        AtspiAccessible* at = focus;
        for (int stop = 0; stop < 4 && at && nameOf(at) != button; ++stop) {
            at = keyToFocus("TAB");
            say("Tab", announce(at));
        }
        ASSERT_TRUE(at && roleOf(at) == ATSPI_ROLE_PUSH_BUTTON && nameOf(at) == button) << announce(at);
    }

    std::unique_ptr<EventLog> log;
    std::vector<std::string> transcript;
};


TEST_F(ReaderWalk, PatternPathGoReadAndOpen)
{
    // The first tab stop has the focus when the window comes up.
    AtspiAccessible* frame = find(app, ATSPI_ROLE_FRAME);
    ASSERT_NE(frame, nullptr);
    say("Window", announce(frame));
    AtspiAccessible* start = find(frame, ATSPI_ROLE_CHECK_BOX, "Name");
    g_object_unref(frame);
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(hasState(start, ATSPI_STATE_FOCUSED)) << announce(start);
    say("Start", announce(start));
    // Space toggles it, and the reader hears each change of its check.
    for (bool checked : {!hasState(start, ATSPI_STATE_CHECKED), hasState(start, ATSPI_STATE_CHECKED)}) {
        size_t from = log->seen.size();
        s.key("SPACE");
        s.idle();
        EXPECT_TRUE(runUntil([&] {
            for (size_t i = from; i < log->seen.size(); ++i)
                if (log->seen[i].type == "object:state-changed:checked" && log->seen[i].source == start &&
                    log->seen[i].detail1 == int(checked))
                    return true;
            return false;
        }, 20000)) << "no checked event";
        EXPECT_EQ(hasState(start, ATSPI_STATE_CHECKED), checked);
        say("Space", announce(start));
    }
    EXPECT_TRUE(hasState(start, ATSPI_STATE_CHECKED));
    g_object_unref(start);

    // The pattern: the combo box's field, named by the combo's label.
    AtspiAccessible* pattern = keyToFocus("TAB");
    ASSERT_NE(pattern, nullptr);
    say("Tab", announce(pattern));
    EXPECT_EQ(roleOf(pattern), ATSPI_ROLE_ENTRY);
    EXPECT_EQ(nameOf(pattern), "Name");
    EXPECT_TRUE(hasState(pattern, ATSPI_STATE_EDITABLE));
    typeOver(pattern, "*.TXT");
    say("Type *.TXT", announce(pattern));

    // The start path: typed into its field, then Add... and the question.
    AtspiAccessible* path = tabTo(ATSPI_ROLE_ENTRY, "Start Paths:");
    ASSERT_NE(path, nullptr);
    typeOver(path, "C:\\DOCS");
    say("Type C:\\DOCS", announce(path));
    AtspiAccessible* add = keyToFocus("TAB");
    ASSERT_NE(add, nullptr);
    say("Tab", announce(add));
    ASSERT_EQ(nameOf(add), "Add...");
    answerQuestion("Space", keyToFocus("SPACE"), "Yes");
    AtspiAccessible* back = keyToFocus("SPACE");
    ASSERT_NE(back, nullptr);
    say("Space", announce(back));

    AtspiAccessible* frameNow = find(app, ATSPI_ROLE_FRAME);
    AtspiAccessible* list = find(frameNow, ATSPI_ROLE_LIST, "Start Paths:");
    g_object_unref(frameNow);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(runUntil([&] { return atspi_accessible_get_child_count(list, nullptr) == 1; }, 20000))
        << announce(list);
    AtspiAccessible* item = atspi_accessible_get_child_at_index(list, 0, nullptr);
    say("Read the list", announce(list) + ": " + announce(item));
    EXPECT_EQ(nameOf(item), "+ C:\\DOCS");
    g_object_unref(item);
    g_object_unref(list);

    // Go!, and the results.
    AtspiAccessible* go = nullptr;
    if (!(roleOf(back) == ATSPI_ROLE_PUSH_BUTTON && nameOf(back) == "Go!"))
        go = tabTo(ATSPI_ROLE_PUSH_BUTTON, "Go!");
    else
        go = back;
    ASSERT_NE(go, nullptr);
    size_t beforeGo = log->seen.size();
    s.key("SPACE");
    s.idle();
    // The search ends on the Results page, the focus on its first button.
    AtspiAccessible* landed = nullptr;
    // Go comes back a moment before the page turns, and the reader hears of
    // the focus after that: wait for the focus in the Results page.
    ASSERT_TRUE(runUntil([&] {
        landed = focusToldSince(beforeGo);
        if (!landed || landed == go || !hasState(go, ATSPI_STATE_ENABLED))
            return false;
        AtspiAccessible* in = ancestor(landed, ATSPI_ROLE_PAGE_TAB);
        bool turned = in && nameOf(in) == "Results";
        if (in)
            g_object_unref(in);
        return turned;
    }, 30000)) << "the focus after the search: " << announce(focusToldSince(beforeGo));
    // A reader names the page the focus moved into, from its ancestors.
    AtspiAccessible* page = ancestor(landed, ATSPI_ROLE_PAGE_TAB);
    ASSERT_NE(page, nullptr) << announce(landed);
    say("Space on Go!", announce(page) + ": " + announce(landed));
    EXPECT_EQ(nameOf(page), "Results");
    EXPECT_TRUE(hasState(page, ATSPI_STATE_SELECTED));
    g_object_unref(page);
    AtspiAccessible* table = tabTo(ATSPI_ROLE_TABLE, "");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(atspi_table_get_n_rows(ATSPI_TABLE(table), nullptr), 2);
    EXPECT_NE(nameOf(table).find("2 "), std::string::npos) << "the title tells the count";

    std::vector<std::string> names;
    for (gint row = 0; row < 2; ++row) {
        std::string line;
        gint columns = atspi_table_get_n_columns(ATSPI_TABLE(table), nullptr);
        for (gint c = 0; c < columns; ++c) {
            AtspiAccessible* cell = atspi_table_get_accessible_at(ATSPI_TABLE(table), row, c, nullptr);
            AtspiAccessible* header = atspi_table_get_column_header(ATSPI_TABLE(table), c, nullptr);
            line += (c ? ", " : "") + nameOf(header) + " " + nameOf(cell);
            if (c == 0)
                names.push_back(nameOf(cell));
            g_object_unref(cell);
            if (header)
                g_object_unref(header);
        }
        say("Read row " + std::to_string(row + 1), line);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ALPHA.TXT", "BETA.TXT"}));

    // Down to the second row: the reader hears the row's first cell.
    size_t beforeDown = log->seen.size();
    s.key("DOWN");
    s.idle();
    AtspiAccessible* current = nullptr;
    EXPECT_TRUE(runUntil([&] {
        for (size_t i = beforeDown; i < log->seen.size(); ++i)
            if (log->seen[i].type == "object:active-descendant-changed" && log->seen[i].related)
                current = log->seen[i].related;
        return current && nameOf(current) == "BETA.TXT";
    }, 20000)) << "the row the reader hears: " << announce(current);
    say("Down", announce(current));

    // Enter opens it, after a question.
    answerQuestion("Enter", keyToFocus("ENTER"), "Yes");
    s.key("SPACE");
    s.idle();
    std::string file;
    ASSERT_TRUE(runUntil([&] {
        for (const std::string& run : opened())
            if (run.find("BETA.TXT") != std::string::npos)
                file = run;
        return !file.empty();
    }, 20000)) << s.log();
    say("Space", "the file opens: " + file);
}

#endif

}  // namespace
