// The program as a screen reader meets it: on the gtk display under
// Xvfb, with a private session bus and the at-spi bus launcher, read
// through libatspi in this process. The reader finds the main frame and
// the controls of the three pages, presses Go! through its action, reads
// the Results table and follows the focus as Tab moves it. Skipped where
// the bus or Xvfb cannot start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuillonSession.h"

#ifdef QUILLON_HAVE_ATSPI
#include "AccessibilityFixture.h"
#endif

using namespace e2e;

namespace {

#ifndef QUILLON_HAVE_ATSPI

TEST(Accessibility, ReaderDoesASearch) { GTEST_SKIP() << "built without libatspi"; }

#else

using namespace e2e::reader;

constexpr long ContainerId = 3053;
constexpr const char* kFrameTitle = "Quillon 1.31";

// One run of the program with a reader on the bus, with two files to find.
class Accessibility : public ReaderTest {
protected:
    void SetUp() override
    {
        s.writeFile('C', "DOCS/ALPHA.TXT", "alpha");
        s.writeFile('C', "DOCS/BETA.TXT", "beta beta");
        startForReader();
        if (!app)
            return;
        frame = find(app, ATSPI_ROLE_FRAME, kFrameTitle);
        ASSERT_NE(frame, nullptr);
    }

    void TearDown() override
    {
        for (AtspiAccessible* o : held)
            g_object_unref(o);
        if (frame)
            g_object_unref(frame);
        ReaderTest::TearDown();
    }

    // An object under the frame; fails the test when it is not there.
    AtspiAccessible* control(AtspiRole role, const std::string& name)
    {
        AtspiAccessible* found = find(frame, role, name);
        EXPECT_NE(found, nullptr) << atspi_role_get_name(role) << " \"" << name << "\"";
        if (found)
            held.push_back(found);
        return found;
    }

    // The focusable objects shown under `root`; those without a name are
    // listed by role.
    static int unnamedFocusable(AtspiAccessible* root, std::vector<std::string>& unnamed, int depth = 0)
    {
        int count = 0;
        gint n = depth < 32 ? atspi_accessible_get_child_count(root, nullptr) : 0;
        for (gint i = 0; i < n; ++i)
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(root, i, nullptr)) {
                if (hasState(child, ATSPI_STATE_FOCUSABLE) && hasState(child, ATSPI_STATE_SHOWING)) {
                    ++count;
                    if (nameOf(child).empty())
                        unnamed.push_back(announce(child));
                }
                count += unnamedFocusable(child, unnamed, depth + 1);
                g_object_unref(child);
            }
        return count;
    }

    // How many objects under `root` (not itself) have this name.
    static int namedUnder(AtspiAccessible* root, const std::string& name, int depth = 0)
    {
        int count = 0;
        gint n = depth < 32 ? atspi_accessible_get_child_count(root, nullptr) : 0;
        for (gint i = 0; i < n; ++i)
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(root, i, nullptr)) {
                count += (nameOf(child) == name) + namedUnder(child, name, depth + 1);
                g_object_unref(child);
            }
        return count;
    }

    // The object the reader hears has the focus, by its state.
    AtspiAccessible* focused(AtspiAccessible* under, int depth = 0)
    {
        if (hasState(under, ATSPI_STATE_FOCUSED) && roleOf(under) != ATSPI_ROLE_FILLER &&
            roleOf(under) != ATSPI_ROLE_FRAME)
            return ATSPI_ACCESSIBLE(g_object_ref(under));
        if (depth > 32)
            return nullptr;
        gint n = atspi_accessible_get_child_count(under, nullptr);
        for (gint i = 0; i < n; ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(under, i, nullptr);
            if (!child)
                continue;
            AtspiAccessible* found = focused(child, depth + 1);
            g_object_unref(child);
            if (found)
                return found;
        }
        return nullptr;
    }

    AtspiAccessible* frame = nullptr;
    std::vector<AtspiAccessible*> held;
};


TEST_F(Accessibility, ControlsOfThePagesHaveRolesNamesAndStates)
{
    EXPECT_EQ(nameOf(app), "quillon");
    struct Case {
        AtspiRole role;
        const char* name;
        bool enabled;
    };
    const Case cases[] = {
        {ATSPI_ROLE_PAGE_TAB, "Search", true},
        {ATSPI_ROLE_PAGE_TAB, "Results", true},
        {ATSPI_ROLE_PAGE_TAB, "Preferences", true},
        {ATSPI_ROLE_CHECK_BOX, "Name", true},
        {ATSPI_ROLE_COMBO_BOX, "Name", true},
        {ATSPI_ROLE_CHECK_BOX, "Date", true},
        {ATSPI_ROLE_SPIN_BUTTON, "Size", false},  // until Size is checked
        {ATSPI_ROLE_LIST, "Start Paths:", true},
        {ATSPI_ROLE_ENTRY, "Start Paths:", true},
        {ATSPI_ROLE_PUSH_BUTTON, "Add...", true},
        {ATSPI_ROLE_PUSH_BUTTON, "Go!", true},
        {ATSPI_ROLE_PUSH_BUTTON, "Stop", false},
        {ATSPI_ROLE_TABLE, "Search Results", true},
        {ATSPI_ROLE_PUSH_BUTTON, "Run", true},
        {ATSPI_ROLE_ENTRY, "My favourite Editor:", true},
        {ATSPI_ROLE_RADIO_BUTTON, "Regular", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtspiAccessible* object = control(c.role, c.name);
        if (!object)
            continue;
        EXPECT_EQ(hasState(object, ATSPI_STATE_ENABLED), c.enabled);
    }
    EXPECT_TRUE(hasState(control(ATSPI_ROLE_PAGE_TAB, "Search"), ATSPI_STATE_SELECTED));
    EXPECT_FALSE(hasState(control(ATSPI_ROLE_PAGE_TAB, "Results"), ATSPI_STATE_SELECTED));
    EXPECT_TRUE(hasState(control(ATSPI_ROLE_PUSH_BUTTON, "Go!"), ATSPI_STATE_SHOWING));
    EXPECT_TRUE(hasState(control(ATSPI_ROLE_RADIO_BUTTON, "Regular"), ATSPI_STATE_CHECKED));
    EXPECT_TRUE(hasState(control(ATSPI_ROLE_LIST, "Start Paths:"), ATSPI_STATE_MULTISELECTABLE));

    // The title is told once, by the host window; what it shows inside
    // (its drawing area, our frame) goes unnamed and takes no focus.
    AtspiAccessible* area = atspi_accessible_get_child_at_index(frame, 0, nullptr);
    ASSERT_NE(area, nullptr);
    AtspiAccessible* inside = atspi_accessible_get_child_at_index(area, 0, nullptr);
    ASSERT_NE(inside, nullptr);
    for (AtspiAccessible* o : {area, inside}) {
        EXPECT_EQ(roleOf(o), ATSPI_ROLE_FILLER);
        EXPECT_EQ(nameOf(o), "");
        EXPECT_FALSE(hasState(o, ATSPI_STATE_FOCUSED));
        g_object_unref(o);
    }
    EXPECT_EQ(namedUnder(frame, kFrameTitle), 0) << "the title is told again inside the window";
}

TEST_F(Accessibility, GoByItsActionFillsTheResultsTable)
{
    AtspiAccessible* go = control(ATSPI_ROLE_PUSH_BUTTON, "Go!");
    AtspiAccessible* table = control(ATSPI_ROLE_TABLE, "Search Results");
    ASSERT_TRUE(go && table);
    ASSERT_TRUE(ATSPI_IS_ACTION(go));
    gchar* action = atspi_action_get_action_name(ATSPI_ACTION(go), 0, nullptr);
    EXPECT_STREQ(action, "click");
    g_free(action);

    ASSERT_TRUE(atspi_action_do_action(ATSPI_ACTION(go), 0, nullptr));
    // Running shows in Go!'s state; the end, in Go! enabled again.
    EXPECT_TRUE(runUntil([&] { return atspi_table_get_n_rows(ATSPI_TABLE(table), nullptr) > 0; }));
    EXPECT_TRUE(runUntil([&] { return hasState(go, ATSPI_STATE_ENABLED) && s.idle(); }));

    PmWindow container = s.find(byId(ContainerId));
    Json records = s.records(container, 0, 1);
    const Json* count = records.find("count");
    ASSERT_TRUE(count && count->isNumber());
    EXPECT_GE(count->asNumber(), 2);
    EXPECT_EQ(atspi_table_get_n_rows(ATSPI_TABLE(table), nullptr), long(count->asNumber()));

    const Json* first = records.find("records");
    ASSERT_TRUE(first && first->isArray() && first->size() == 1);
    const Json* values = first->items()[0].find("values");
    ASSERT_TRUE(values && values->isArray());
    gint columns = atspi_table_get_n_columns(ATSPI_TABLE(table), nullptr);
    ASSERT_EQ(columns, gint(values->size()));
    bool namedOne = false;
    for (gint c = 0; c < columns; ++c) {
        AtspiAccessible* cell = atspi_table_get_accessible_at(ATSPI_TABLE(table), 0, c, nullptr);
        ASSERT_NE(cell, nullptr) << "column " << c;
        const Json& shown = values->items()[size_t(c)];
        EXPECT_EQ(nameOf(cell), shown.isString() ? shown.asString() : std::string()) << "column " << c;
        namedOne = namedOne || nameOf(cell).find(".TXT") != std::string::npos;
        g_object_unref(cell);
    }
    EXPECT_TRUE(namedOne) << "row 1 names a file found";
    AtspiAccessible* header = atspi_table_get_column_header(ATSPI_TABLE(table), 0, nullptr);
    EXPECT_FALSE(nameOf(header).empty());
    if (header)
        g_object_unref(header);
}

// Every control a user can reach with the keyboard, on each page, says
// what it is: no focusable object shown goes unnamed.
TEST_F(Accessibility, EveryFocusableControlOfThePagesIsNamed)
{
    for (const char* page : {"Search", "Results", "Preferences"}) {
        SCOPED_TRACE(page);
        AtspiAccessible* tab = control(ATSPI_ROLE_PAGE_TAB, page);
        ASSERT_TRUE(tab && ATSPI_IS_ACTION(tab));
        ASSERT_TRUE(atspi_action_do_action(ATSPI_ACTION(tab), 0, nullptr));
        s.idle();
        ASSERT_TRUE(runUntil([&] { return hasState(tab, ATSPI_STATE_SELECTED); }, 20000));
        std::vector<std::string> unnamed;
        int reached = unnamedFocusable(frame, unnamed);
        EXPECT_GT(reached, 3);
        EXPECT_TRUE(unnamed.empty()) << ::testing::PrintToString(unnamed);
    }
}

// A reader's edit goes through the field as typing does: the program
// checks the typed start path and enables Add... only for one that exists.
TEST_F(Accessibility, AnEditThroughTheBusIsHeardByTheProgram)
{
    AtspiAccessible* path = control(ATSPI_ROLE_ENTRY, "Start Paths:");
    AtspiAccessible* add = control(ATSPI_ROLE_PUSH_BUTTON, "Add...");
    ASSERT_TRUE(path && add);
    ASSERT_TRUE(ATSPI_IS_EDITABLE_TEXT(path));
    struct Case {
        const char* typed;
        bool addEnabled;
    };
    for (const Case& c : {Case{"C:\\NOWHERE", false}, Case{"C:\\DOCS", true}}) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(atspi_editable_text_set_text_contents(ATSPI_EDITABLE_TEXT(path), c.typed, nullptr));
        EXPECT_TRUE(runUntil([&] { return textOf(path) == c.typed; }, 20000)) << textOf(path);
        s.idle();
        EXPECT_TRUE(runUntil([&] { return hasState(add, ATSPI_STATE_ENABLED) == c.addEnabled; }, 20000));
    }
    ASSERT_TRUE(atspi_editable_text_insert_text(ATSPI_EDITABLE_TEXT(path), 2, "\\", 1, nullptr));
    ASSERT_TRUE(atspi_editable_text_delete_text(ATSPI_EDITABLE_TEXT(path), 4, 5, nullptr));
    EXPECT_TRUE(runUntil([&] { return textOf(path) == "C:\\\\OCS"; }, 20000)) << textOf(path);
}

TEST_F(Accessibility, FocusEventsFollowTab)
{
    EventLog log({"object:state-changed:focused"});
    AtspiAccessible* inner = frame;
    std::string before;
    if (AtspiAccessible* now = focused(inner)) {
        before = nameOf(now);
        g_object_unref(now);
    }
    std::vector<std::string> heard;
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        size_t seen = log.seen.size();
        s.key("TAB");
        s.idle();  // the Tab handled: the focus has moved
        // A focus gained, told by the object that has the focus now. The
        // host's own drawing area may tell one of its own as well, in
        // either order: a reader hears both.
        std::string nowName;
        AtspiRole nowRole = ATSPI_ROLE_INVALID;
        ASSERT_TRUE(runUntil([&] {
            AtspiAccessible* now = focused(inner);
            if (!now)
                return false;
            nowName = nameOf(now);
            nowRole = roleOf(now);
            g_object_unref(now);
            for (size_t i = seen; i < log.seen.size(); ++i)
                if (log.seen[i].detail1 == 1 && log.seen[i].sourceName == nowName &&
                    log.seen[i].sourceRole == nowRole)
                    return true;
            return false;
        }, 20000)) << "no focus event from the focused object after Tab; heard " << log.seen.size() - seen
                   << " events, the focus is on \"" << nowName << "\"";
        AtspiAccessible* now = focused(inner);
        ASSERT_NE(now, nullptr);
        heard.push_back(nameOf(now) + " " + atspi_role_get_name(roleOf(now)));
        g_object_unref(now);
    }
    EXPECT_NE(heard[0], heard[1]) << "Tab moved on";
}

#endif

}  // namespace
