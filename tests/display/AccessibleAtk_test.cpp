// The ATK objects of our windows on the gtk display, under a private
// Xvfb, read in process as the at-spi bridge reads them: the tree from
// the host widget down, roles, names and states, a button's action, an
// entry field's text, a details view as a table and a spin button's
// value. Skipped where Xvfb is not there.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "controls/Theme.h"
#include "display/AccessibleAtk.h"
#include "display/display_driver.h"
#include "os2.h"

// Brings up a private display server, then builds one owner window full of controls for each test
// and compares what ATK reports about them with what the window calls report. The global
// environment has to start before the fixture's suite setup, because the display variables it sets
// are read when the window system comes up. After that, each test changes something through ATK or
// through window messages, pumps both event loops and looks at the other side. The owner's window
// procedure gathers notifications in two globals, which tests clear before the step they measure.
// ATK calls that hand out a reference or allocated memory are paired with a release.
extern char** environ;

namespace {

// A private X server for the whole run, chosen before the platform picks
// its display. The bridge to the desktop bus stays off: ATK is read here.
class XvfbEnvironment : public ::testing::Environment {
public:
    // A failure here is not reported as an error: it leaves pid at -1, which the fixture takes as
    // the sign to skip its tests.
    void SetUp() override
    {
        int fds[2];
        // Both pipe ends close on exec, but the copy made onto descriptor 1 does not inherit that
        // flag. The child therefore holds the write end as its standard output and nothing else of
        // the pipe.
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        const char* argv[] = {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr};
        // posix_spawnp returns an error number and may leave pid undefined when it fails, so pid
        // is put back to -1 by hand.
        if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its own write end before reading. Otherwise a server that exits
        // early would never produce end of file, and firstLine would sit out its whole deadline.
        close(fds[1]);
        std::string number = pid > 0 ? firstLine(fds[0]) : "";
        close(fds[0]);
        // An empty number means the spawn failed, the server died or it timed out. stop() ends a
        // server that is still running and resets pid, so a half-started one is not used.
        if (number.empty()) {
            stop();
            return;
        }
        display = ":" + number;
        // The final 1 overwrites values inherited from the caller's session. A server that reports
        // 5 gives the display ":5".
        setenv("DISPLAY", display.c_str(), 1);
        setenv("PM_DISPLAY", "gtk", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override { stop(); }

    pid_t pid = -1;
    std::string display;

private:
    // Xvfb writes its display number once it takes clients.
    static std::string firstLine(int fd)
    {
        // The line may arrive in pieces, so reads are joined until a newline shows up. The 30
        // seconds cover the whole wait, not each read: after 12 seconds, the next poll gets at
        // most 18. Timeout, end of file and errors all give an empty string.
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (line.find('\n') == std::string::npos) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                 std::chrono::steady_clock::now())
                               .count());
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0)
                return {};
            char buf[64];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                return {};
            line.append(buf, size_t(n));
        }
        return line.substr(0, line.find('\n'));
    }
    void stop()
    {
        // The guard matters because kill with -1 would signal every process the user may signal.
        // It also makes a second call harmless, as when SetUp has already stopped the server and
        // TearDown calls again.
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status;
        // Reaps the child so that no zombie remains, and returns once the server has really gone.
        waitpid(pid, &status, 0);
        pid = -1;
    }
};

// Registered during static initialisation, since an environment must be added before the tests
// run. The framework owns and deletes the object; gX is a borrowed pointer through which the
// fixture checks pid.
XvfbEnvironment* gX = static_cast<XvfbEnvironment*>(::testing::AddGlobalTestEnvironment(new XvfbEnvironment));

constexpr const char* kOwnerClass = "AtkTestOwner";

// What the owner heard from its controls, in order.
std::vector<std::pair<ULONG, USHORT>> heard;
int fieldChanges = 0;  // EN_CHANGE from any field

// For both messages the low half of mp1 is the control's id, and for WM_CONTROL the high half is
// the notification code. Everything is still passed on to the default procedure, so recording does
// not alter behaviour.
MRESULT EXPENTRY ownerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND || msg == WM_CONTROL)
        heard.emplace_back(msg, SHORT1FROMMP(mp1));
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == EN_CHANGE)
        ++fieldChanges;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The caller's bytes after each MINIRECORDCORE: one slot per column.
struct RowValues {
    // A string column expects a pointer to the text in its slot, not the characters themselves, so
    // the text has to outlive the record.
    PSZ name;
    PSZ kind;
};

// Typed as USHORT so that a pair built from it has the same type as the entries in `heard`.
constexpr USHORT kGoId = 16;

class AccessibleAtk : public ::testing::Test {
protected:
    // Runs once for the suite, after the global environment has set the display variables. The
    // queue and the class registration are then shared by all its tests.
    static void SetUpTestSuite()
    {
        if (gX->pid <= 0)
            return;
        hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, kOwnerClass, ownerProc, 0, 0);
    }

    void SetUp() override
    {
        // The skip ends SetUp and keeps the test body from running, but TearDown still runs, which
        // is why that checks owner for 0.
        if (gX->pid <= 0)
            GTEST_SKIP() << "no Xvfb";
        ASSERT_STREQ(pm::displayDriver().name(), "gtk");
        heard.clear();
        owner = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "Finder", WS_VISIBLE, 100, 100, 600, 400, NULLHANDLE,
                                HWND_TOP, 1, nullptr, nullptr);
        // Creation order matters here: each control goes below its earlier siblings, so each label
        // sits directly before the field that takes its name from it.
        label = make(WC_STATIC, "~Pattern:", SS_TEXT, 10, 10, 360);
        entry = make(WC_ENTRYFIELD, "*.txt", ES_MARGIN | WS_TABSTOP, 11, 120, 360);
        go = make(WC_BUTTON, "~Go!", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP, kGoId, 300, 360);
        stop = make(WC_BUTTON, "~Stop", BS_PUSHBUTTON | WS_TABSTOP, 17, 420, 360);
        daysLabel = make(WC_STATIC, "~Days:", SS_TEXT, 18, 10, 320);
        spin = make(WC_SPINBUTTON, "", SPBS_MASTER | SPBS_NUMERICONLY | WS_TABSTOP, 19, 120, 320);
        WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(100), MPFROMLONG(0));
        WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(10), nullptr);
        WinEnableWindow(stop, FALSE);
        makeTable();
        // The window is activated and pending events are run before the host object is fetched, so
        // that tests start from a settled window. The host pointer is borrowed and not released by
        // the fixture.
        WinSetActiveWindow(HWND_DESKTOP, owner);
        pump();
        host = pm::a11y::hostAccessibleOf(owner);
        ASSERT_NE(host, nullptr);
    }

    void TearDown() override
    {
        // Destroying the owner destroys its child controls as well. The strings are freed last
        // because the container's records point into them for as long as the table exists.
        if (owner)
            WinDestroyWindow(owner);
        pump();
        for (char* p : texts)
            std::free(p);
    }

    HWND make(const char* cls, const char* text, ULONG style, USHORT id, LONG x, LONG y, LONG cx = 100, LONG cy = 24)
    {
        // The test window is both parent and owner, so the controls' WM_COMMAND and WM_CONTROL
        // messages arrive in ownerProc. It must exist before the first call.
        return WinCreateWindow(owner, cls, text, style | WS_VISIBLE, x, y, cx, cy, owner, HWND_BOTTOM, id, nullptr,
                               nullptr);
    }

    void makeTable()
    {
        table = make(WC_CONTAINER, "", CCS_EXTENDSEL | CCS_MINIRECORDCORE | WS_TABSTOP, 20, 10, 10, 580, 280);
        CNRINFO info{};
        info.cb = sizeof info;
        info.flWindowAttr = CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES;
        // CMA_FLWINDOWATTR limits the update to the window attributes, so the zeroed remainder of
        // info is not applied.
        WinSendMsg(table, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR));
        const std::pair<const char*, ULONG> columns[] = {{"~Name", offsetof(RowValues, name)},
                                                         {"Kind", offsetof(RowValues, kind)}};
        // Allocates a linked chain of two descriptions. The count must match the number of entries
        // in `columns`, since the loop below takes one link for each entry.
        auto* first = static_cast<PFIELDINFO>(
            PVOIDFROMMR(WinSendMsg(table, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(2), nullptr)));
        PFIELDINFO f = first;
        for (const auto& [title, offset] : columns) {
            f->flData = CFA_STRING | CFA_LEFT | CFA_VCENTER;
            f->flTitle = CFA_CENTER | CFA_VCENTER;
            f->pTitleData = const_cast<char*>(title);
            // The offset counts from the start of the record, so the record header's size is
            // added. With 8-byte pointers the two columns lie 0 and 8 bytes past the header, just
            // where addRows places RowValues.
            f->offStruct = ULONG(sizeof(MINIRECORDCORE) + offset);
            f = f->pNextFieldInfo;
        }
        FIELDINFOINSERT ins{sizeof ins, reinterpret_cast<PFIELDINFO>(CMA_END), TRUE, 2};
        WinSendMsg(table, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&ins));
        addRows({{"a.txt", "text"}, {"b.png", "image"}, {"c.zip", "archive"}});
    }

    void addRows(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        for (const auto& [name, kind] : rows) {
            // The container was created with CCS_MINIRECORDCORE, so despite the pointer type the
            // memory holds the smaller header followed by the extra bytes requested here. Finding
            // the values with sizeof(RECORDCORE) would miss the slots.
            auto* r = static_cast<PRECORDCORE>(
                PVOIDFROMMR(WinSendMsg(table, CM_ALLOCRECORD, MPFROMLONG(sizeof(RowValues)), MPFROMSHORT(1))));
            auto* v = reinterpret_cast<RowValues*>(reinterpret_cast<char*>(r) + sizeof(MINIRECORDCORE));
            v->name = own(name);
            v->kind = own(kind);
            // Appends one root record, as the parent is null. Rows go in one message at a time,
            // which the growing-table test relies on.
            RECORDINSERT ins{sizeof ins, reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, TRUE, CMA_TOP, 1};
            WinSendMsg(table, CM_INSERTRECORD, MPFROMP(r), MPFROMP(&ins));
        }
    }

    char* own(const std::string& s)
    {
        texts.push_back(strdup(s.c_str()));
        // The pointer stays valid when `texts` grows, because the vector moves its pointers and
        // not the characters they refer to.
        return texts.back();
    }

    // Runs the host's events and our queue until both are empty.
    static void pump()
    {
        // Handling a host event can post a window message and the other way round, so the two
        // queues are drained in turn until a full round finds neither with work. Neither call
        // blocks.
        for (bool any = true; any;) {
            any = false;
            while (g_main_context_iteration(nullptr, FALSE))
                any = true;
            QMSG m;
            while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE)) {
                WinDispatchMsg(hab, &m);
                any = true;
            }
        }
    }

    // Pumps until `done` holds; false after a generous deadline.
    static bool pumpUntil(const std::function<bool()>& done)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Pumps before the first check, so a condition that pending events already satisfy returns
        // without waiting. The deadline is looked at between rounds.
        for (pump(); !done(); pump()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            pm::displayDriver().waitEvents(100);
        }
        return true;
    }

    // Every object under `object`, depth first, with its parent checked.
    static void walk(AtkObject* object, std::vector<AtkObject*>& out)
    {
        gint n = atk_object_get_n_accessible_children(object);
        for (gint i = 0; i < n; ++i) {
            // Each child comes with a new reference, dropped once its subtree is done. The
            // pointers left in `out` are therefore borrowed and rely on the window's object
            // staying alive.
            AtkObject* child = atk_object_ref_accessible_child(object, i);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(atk_object_get_parent(child), object);
            EXPECT_EQ(atk_object_get_index_in_parent(child), i);
            out.push_back(child);
            walk(child, out);
            g_object_unref(child);
        }
    }

    static AtkObject* of(HWND hwnd)
    {
        AtkObject* object = pm::a11y::accessibleOf(hwnd);
        // This check does not stop the test, so a null can be returned. Callers that need a hard
        // stop assert on the result themselves.
        EXPECT_NE(object, nullptr) << "no object for window " << hwnd;
        return object;
    }

    static bool hasState(AtkObject* object, AtkStateType state)
    {
        // The set is fetched afresh on each call, so the answer is the state at that moment and
        // not at the last walk. The caller owns the returned reference.
        AtkStateSet* set = atk_object_ref_state_set(object);
        bool has = atk_state_set_contains_state(set, state);
        g_object_unref(set);
        return has;
    }

    static std::string nameOf(AtkObject* object)
    {
        const gchar* name = atk_object_get_name(object);
        // ATK may return null for an object without a name, and a std::string must not be built
        // from null.
        return name ? name : "";
    }

    // The host's objects, once a reader has walked them.
    std::vector<AtkObject*> walked()
    {
        std::vector<AtkObject*> all;
        walk(host, all);
        return all;
    }

    static HAB hab;
    HWND owner = 0, label = 0, entry = 0, go = 0, stop = 0, daysLabel = 0, spin = 0, table = 0;
    AtkObject* host = nullptr;
    std::vector<char*> texts;
};

HAB AccessibleAtk::hab = 0;

TEST_F(AccessibleAtk, TreeFromTheHostWidgetHasRolesAndNames)
{
    ASSERT_EQ(atk_object_get_n_accessible_children(host), 1);
    std::vector<AtkObject*> all = walked();
    ASSERT_FALSE(all.empty());
    // The walk adds a parent before its children, so the first entry is the host's single child.
    EXPECT_EQ(all[0], of(owner));
    EXPECT_EQ(atk_object_get_parent(all[0]), host);

    struct Case {
        HWND window;
        AtkRole role;
        const char* name;
    };
    const Case cases[] = {
        {label, ATK_ROLE_LABEL, "Pattern:"},
        {entry, ATK_ROLE_ENTRY, "Pattern:"},  // the label before it
        {go, ATK_ROLE_PUSH_BUTTON, "Go!"},
        {stop, ATK_ROLE_PUSH_BUTTON, "Stop"},
        {spin, ATK_ROLE_SPIN_BUTTON, "Days:"},
        {table, ATK_ROLE_TABLE, ""},
    };
    // Names are expected without the ~ that marks the mnemonic in the window text. An empty
    // expected name means that the name is not checked, as for the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtkObject* object = of(c.window);
        ASSERT_NE(object, nullptr);
        EXPECT_NE(std::find(all.begin(), all.end(), object), all.end()) << "reached from the host";
        EXPECT_EQ(atk_object_get_role(object), c.role);
        if (*c.name) {
            EXPECT_EQ(nameOf(object), c.name);
        }
    }
    // The same control is the same object each time a reader asks.
    AtkObject* again = atk_object_ref_accessible_child(host, 0);
    EXPECT_EQ(again, all[0]);
    g_object_unref(again);
}

TEST_F(AccessibleAtk, StatesFollowEnablingFocusAndEditing)
{
    walked();
    EXPECT_TRUE(hasState(of(go), ATK_STATE_ENABLED));
    EXPECT_TRUE(hasState(of(go), ATK_STATE_SENSITIVE));
    EXPECT_TRUE(hasState(of(go), ATK_STATE_FOCUSABLE));
    EXPECT_TRUE(hasState(of(go), ATK_STATE_SHOWING));
    EXPECT_TRUE(hasState(of(go), ATK_STATE_DEFAULT));
    EXPECT_FALSE(hasState(of(stop), ATK_STATE_ENABLED));
    EXPECT_FALSE(hasState(of(stop), ATK_STATE_FOCUSABLE));
    EXPECT_TRUE(hasState(of(entry), ATK_STATE_EDITABLE));
    EXPECT_TRUE(hasState(of(entry), ATK_STATE_SINGLE_LINE));

    // The focus is compared right after the call with no pump in between, so grabbing it has to
    // take effect at once.
    ASSERT_TRUE(atk_component_grab_focus(ATK_COMPONENT(of(entry))));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), entry);
    EXPECT_TRUE(hasState(of(entry), ATK_STATE_FOCUSED));
    EXPECT_FALSE(atk_component_grab_focus(ATK_COMPONENT(of(stop)))) << "a disabled button takes no focus";
    WinShowWindow(stop, FALSE);
    EXPECT_FALSE(hasState(of(stop), ATK_STATE_SHOWING));
}

TEST_F(AccessibleAtk, ClickingGoActsAsTheSpaceBar)
{
    walked();
    AtkAction* action = ATK_ACTION(of(go));
    ASSERT_EQ(atk_action_get_n_actions(action), 1);
    EXPECT_STREQ(atk_action_get_name(action, 0), "click");

    // From the pattern field, what the owner hears until Go! has run.
    auto fromEntry = [&](const std::function<void()>& press) {
        // Both presses start with the focus in the entry field, and `heard` is cleared after the
        // pump so that notifications from moving the focus there do not count.
        WinSetFocus(HWND_DESKTOP, entry);
        pump();
        heard.clear();
        press();
        EXPECT_TRUE(pumpUntil([] { return !heard.empty() && heard.back().first == WM_COMMAND; }));
        // Picks up anything sent after the command, so that late notifications take part in the
        // comparison too.
        pump();
        return heard;
    };
    auto byAction = fromEntry([&] { EXPECT_TRUE(atk_action_do_action(action, 0)); });
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), go);
    auto byKeyboard = fromEntry([&] {
        WinSetFocus(HWND_DESKTOP, go);  // as Tab would
        pm::input::key(pm::VirtualKey::Space, true, 0);
        pm::input::key(pm::VirtualKey::Space, false, 0);
    });
    // Compares whole sequences, order and sender ids included, so a notification missing or added
    // on one of the two paths fails the test.
    EXPECT_EQ(byAction, byKeyboard);
    ASSERT_FALSE(byAction.empty());
    EXPECT_EQ(byAction.back(), std::make_pair(ULONG(WM_COMMAND), kGoId));

    heard.clear();
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(of(stop)), 0)) << "disabled";
    EXPECT_FALSE(atk_action_do_action(action, 1)) << "no second action";
    pump();
    EXPECT_TRUE(heard.empty());
}

TEST_F(AccessibleAtk, EntryFieldTextCaretAndSelection)
{
    walked();
    // The accented letter takes two bytes, which makes byte offsets and character offsets differ
    // from there on and shows up any mix-up of the two.
    WinSetWindowText(entry, "h\xC3\xA9llo.txt");  // nine characters, ten bytes
    AtkText* text = ATK_TEXT(of(entry));
    EXPECT_EQ(atk_text_get_character_count(text), 9);
    gchar* all = atk_text_get_text(text, 0, -1);
    EXPECT_STREQ(all, "h\xC3\xA9llo.txt");
    g_free(all);
    EXPECT_EQ(atk_text_get_character_at_offset(text, 1), gunichar(0xE9));

    // The range is in characters and its end is exclusive: 1 to 5 covers four characters, which
    // are bytes 1 up to 6 of the string.
    ASSERT_TRUE(atk_text_set_selection(text, 0, 1, 5));
    ASSERT_EQ(atk_text_get_n_selections(text), 1);
    gint start = -1, end = -1;
    gchar* selected = atk_text_get_selection(text, 0, &start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 5);
    EXPECT_STREQ(selected, "\xC3\xA9llo");
    g_free(selected);

    // Placing the caret also drops the selection. Offset 6 lies just after the dot, which is byte
    // 7.
    ASSERT_TRUE(atk_text_set_caret_offset(text, 6));
    EXPECT_EQ(atk_text_get_caret_offset(text), 6);
    EXPECT_EQ(atk_text_get_n_selections(text), 0);
    EXPECT_EQ(atk_text_get_selection(text, 0, &start, &end), nullptr);
}

// A reader's edits reach the field as typing does: the owner hears
// EN_CHANGE, the text limit holds, a read-only field refuses them, and
// the user's overwrite mode neither eats characters nor is lost.
TEST_F(AccessibleAtk, EntryFieldEditsAreTypedIntoTheField)
{
    walked();
    ASSERT_TRUE(ATK_IS_EDITABLE_TEXT(of(entry)));
    AtkEditableText* field = ATK_EDITABLE_TEXT(of(entry));
    enum class Edit { Set, Insert, Delete };
    struct Case {
        const char* name;
        Edit edit;
        const char* text;  // set or inserted
        gint at, end;      // insert position, or the deleted range
        bool readOnly, overwrite;
        ULONG limit;
        const char* expected;
        gint positionAfter;  // insert: where the position is moved to
    };
    // Each case starts from "*.txt", five characters long. With a limit of 6, inserting "abc" at 5
    // leaves room for "a" alone, giving "*.txta" and position 6. Two accented letters inserted at
    // 2 move the position to 4, as characters are counted, not their four bytes. A delete end of
    // -1 means the end of the text.
    const Case cases[] = {
        {"set", Edit::Set, "REPORT?.*", 0, 0, false, false, 260, "REPORT?.*", 0},
        {"set empty", Edit::Set, "", 0, 0, false, false, 260, "", 0},
        {"insert", Edit::Insert, "x", 1, 0, false, false, 260, "*x.txt", 2},
        {"insert counts characters", Edit::Insert, "\xC3\xA9\xC3\xA9", 2, 0, false, false, 260,
         "*.\xC3\xA9\xC3\xA9txt", 4},
        {"insert in overwrite mode", Edit::Insert, "ab", 0, 0, false, true, 260, "ab*.txt", 2},
        {"insert past the limit", Edit::Insert, "abc", 5, 0, false, false, 6, "*.txta", 6},
        {"delete", Edit::Delete, "", 0, 2, false, false, 260, "txt", 0},
        {"delete to the end", Edit::Delete, "", 1, -1, false, false, 260, "*", 0},
        {"read-only set", Edit::Set, "no", 0, 0, true, false, 260, "*.txt", 0},
        {"read-only delete", Edit::Delete, "", 0, 2, true, false, 260, "*.txt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Text and modes are set anew because the case before may have left another limit, a
        // read-only field or overwrite mode.
        WinSetWindowText(entry, "*.txt");
        WinSendMsg(entry, EM_SETTEXTLIMIT, MPFROMSHORT(c.limit), nullptr);
        WinSendMsg(entry, EM_SETREADONLY, MPFROMSHORT(c.readOnly), nullptr);
        WinSendMsg(entry, EM_SETINSERTMODE, MPFROMSHORT(!c.overwrite), nullptr);
        pump();
        // Cleared after the pump, so the EN_CHANGE caused by resetting the text is not taken for
        // one caused by the edit.
        fieldChanges = 0;
        // The position is both input and output: the insert moves it past the characters that were
        // really added.
        gint position = c.at;
        switch (c.edit) {
        case Edit::Set: atk_editable_text_set_text_contents(field, c.text); break;
        case Edit::Insert: atk_editable_text_insert_text(field, c.text, -1, &position); break;
        case Edit::Delete: atk_editable_text_delete_text(field, c.at, c.end); break;
        }
        pump();
        char now[300] = {};
        WinQueryWindowText(entry, sizeof now, now);
        EXPECT_STREQ(now, c.expected);
        // An expected text equal to the starting one means the edit was refused, and then the
        // owner must hear no EN_CHANGE.
        bool changed = std::string(c.expected) != "*.txt";
        EXPECT_EQ(fieldChanges > 0, changed) << fieldChanges << " EN_CHANGE";
        if (c.edit == Edit::Insert)
            EXPECT_EQ(position, c.positionAfter);
        // The message returns the previous mode, so this one call reads the mode the edit left
        // behind and also switches back to inserting.
        bool inserting = WinSendMsg(entry, EM_SETINSERTMODE, MPFROMSHORT(TRUE), nullptr) != nullptr;
        EXPECT_EQ(inserting, !c.overwrite) << "the user's typing mode is kept";
    }
    WinSendMsg(entry, EM_SETREADONLY, MPFROMSHORT(FALSE), nullptr);
}

TEST_F(AccessibleAtk, DetailsViewIsATable)
{
    walked();
    AtkObject* object = of(table);
    ASSERT_TRUE(ATK_IS_TABLE(object));
    AtkTable* t = ATK_TABLE(object);
    EXPECT_EQ(atk_table_get_n_rows(t), 3);
    ASSERT_EQ(atk_table_get_n_columns(t), 2);
    // Header objects are borrowed and not released, unlike the cells below, which come with a
    // reference of their own.
    EXPECT_EQ(nameOf(atk_table_get_column_header(t, 0)), "Name");
    EXPECT_EQ(atk_object_get_role(atk_table_get_column_header(t, 1)), ATK_ROLE_COLUMN_HEADER);
    EXPECT_STREQ(atk_table_get_column_description(t, 1), "Kind");

    const char* expected[3][2] = {{"a.txt", "text"}, {"b.png", "image"}, {"c.zip", "archive"}};
    for (gint row = 0; row < 3; ++row)
        for (gint column = 0; column < 2; ++column) {
            AtkObject* cell = atk_table_ref_at(t, row, column);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(atk_object_get_role(cell), ATK_ROLE_TABLE_CELL);
            EXPECT_EQ(nameOf(cell), expected[row][column]);
            EXPECT_EQ(atk_object_get_parent(cell), object);
            g_object_unref(cell);
        }
    // Row 3 and column 2 are each one past the end. Null comes back, so there is no reference to
    // release.
    EXPECT_EQ(atk_table_ref_at(t, 3, 0), nullptr);
    EXPECT_EQ(atk_table_ref_at(t, 0, 2), nullptr);

    ASSERT_TRUE(atk_table_add_row_selection(t, 1));
    gint* rows = nullptr;
    // The function returns the count and allocates the array of row indexes, which the caller
    // frees.
    ASSERT_EQ(atk_table_get_selected_rows(t, &rows), 1);
    EXPECT_EQ(rows[0], 1);
    g_free(rows);
    EXPECT_TRUE(atk_table_is_row_selected(t, 1));
    EXPECT_FALSE(atk_table_is_row_selected(t, 0));
    AtkObject* cell = atk_table_ref_at(t, 1, 0);
    EXPECT_TRUE(hasState(cell, ATK_STATE_SELECTED));
    g_object_unref(cell);
}

TEST_F(AccessibleAtk, GrowingTableTellsItsRowCountOnce)
{
    walked();
    // Settles the starting count of 3 before the handler is connected, so the later signal covers
    // the new rows alone.
    pm::a11y::announceChanges(owner);
    std::vector<std::pair<gint, gint>> inserted;
    using Inserted = std::vector<std::pair<gint, gint>>;
    // A lambda without captures converts to the plain function pointer GLib needs, so the vector
    // travels through the user data pointer.
    void (*onInserted)(AtkTable*, gint, gint, gpointer) = [](AtkTable*, gint at, gint n, gpointer p) {
        static_cast<Inserted*>(p)->emplace_back(at, n);
    };
    gulong handler = g_signal_connect(of(table), "row-inserted", G_CALLBACK(onInserted), &inserted);
    std::vector<std::pair<std::string, std::string>> more;
    for (int i = 0; i < 500; ++i)
        more.emplace_back("more" + std::to_string(i), "text");
    addRows(more);
    // The 500 separate inserts are announced in one go. The single signal must say 500 rows
    // starting at index 3, after rows 0 to 2, which makes 503 in total.
    pm::a11y::announceChanges(owner);
    g_signal_handler_disconnect(of(table), handler);
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(inserted[0], std::make_pair(3, 500));
    EXPECT_EQ(atk_table_get_n_rows(ATK_TABLE(of(table))), 503);
}

TEST_F(AccessibleAtk, FocusIsToldWhenTheWindowIsNextDrawn)
{
    walked();
    // The focus is put elsewhere first, so that moving it to the button is a real change, and the
    // pump clears older events before the handler listens.
    WinSetFocus(HWND_DESKTOP, entry);
    pump();
    std::vector<std::string> changes;
    void (*onChange)(AtkObject*, gchar*, gboolean, gpointer) = [](AtkObject*, gchar* state, gboolean on, gpointer p) {
        static_cast<std::vector<std::string>*>(p)->push_back(std::string(state) + (on ? "+" : "-"));
    };
    gulong handler = g_signal_connect(of(go), "state-change", G_CALLBACK(onChange), &changes);
    WinSetFocus(HWND_DESKTOP, go);  // repaints the button; nobody calls announceChanges
    bool told = pumpUntil([&] { return std::find(changes.begin(), changes.end(), "focused+") != changes.end(); });
    // The handler writes to a local vector, so it is disconnected before that vector goes out of
    // scope. Looking up the button again gives the same object the handler was connected to.
    g_signal_handler_disconnect(of(go), handler);
    EXPECT_TRUE(told);
}

TEST_F(AccessibleAtk, SpinButtonValueWithItsLimits)
{
    walked();
    AtkObject* object = of(spin);
    ASSERT_TRUE(ATK_IS_VALUE(object));
    AtkValue* value = ATK_VALUE(object);
    gdouble now = -1;
    gchar* text = nullptr;
    atk_value_get_value_and_text(value, &now, &text);
    EXPECT_EQ(now, 10.0);
    EXPECT_STREQ(text, "10");
    g_free(text);
    // The range is a copy that belongs to the caller, hence the free below.
    AtkRange* range = atk_value_get_range(value);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(atk_range_get_lower_limit(range), 0.0);
    EXPECT_EQ(atk_range_get_upper_limit(range), 100.0);
    atk_range_free(range);

    atk_value_set_value(value, 42);
    // Starts outside the limits of 0 to 100, so a query that stored nothing could not pass for a
    // real value.
    LONG shown = -1;
    WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&shown), MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    EXPECT_EQ(shown, 42);
    atk_value_get_value_and_text(value, &now, nullptr);
    EXPECT_EQ(now, 42.0);
}

// The desktop switches to a high-contrast theme and back while the
// program runs: the system colours follow it each way.
TEST_F(AccessibleAtk, SystemColoursFollowTheDesktopThemeAsItChanges)
{
    if (const char* forced = getenv("GTK_THEME"); forced && *forced)
        GTEST_SKIP() << "GTK_THEME fixes the theme";
    GtkSettings* settings = gtk_settings_get_default();
    gchar* before = nullptr;
    g_object_get(settings, "gtk-theme-name", &before, nullptr);
    ASSERT_FALSE(pm::theme::highContrast());
    LONG classic = WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0);
    // Weighs red, green and blue 3:6:1 for a rough brightness from 0 to 255. A grey keeps its own
    // value: 0xCCCCCC gives 204. Pure red gives 765 / 10 = 76.
    auto luma = [](LONG rgb) { return ((rgb >> 16) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF)) / 10; };

    g_object_set(settings, "gtk-theme-name", "HighContrastInverse", nullptr);
    // Lets the change notification run, so the colours are read after the program has had the
    // chance to react.
    pump();
    EXPECT_TRUE(pm::theme::highContrast());
    LONG background = WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0);
    LONG text = WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0);
    EXPECT_LT(luma(background), 0x60) << std::hex << background;
    EXPECT_GT(luma(text), 0xC0) << std::hex << text;

    // The settings object is shared by the whole process, so the old theme has to come back for
    // later tests. The name is freed after it has been handed over.
    g_object_set(settings, "gtk-theme-name", before, nullptr);
    g_free(before);
    pump();
    EXPECT_FALSE(pm::theme::highContrast());
    EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0), classic);
}

}  // namespace
