// The gallery: every framework control on one dialog, run modally on this
// thread and driven over the automation socket from another, as a person
// would: typing, selecting, spinning, turning a page, editing a container
// cell and scrolling a container of 100,000 records. Screenshots go to
// QUILLON_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "display/AutomationJson.h"
#include "gallery.h"
#include "gui/controls/GuiContainer.h"
#include "gui/controls/GuiControlClass.h"
#include "gui/controls/GuiNotebook.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"

namespace {

using pm::json::Value;
namespace fs = std::filesystem;

// The container's title in fill() spells this number out, so the two must change together. The
// names have six digits, enough for indexes up to 999999.
constexpr ULONG GalleryRecords = 100000;

// The socket must be named before the first message queue exists.
class SocketEnvironment : public ::testing::Environment {
public:
    // mkdtemp writes the unique name over the X characters in place, so the template must be a
    // writable array and not a string literal.
    void SetUp() override {
        char tmpl[] = "/tmp/quillon-gallery-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        socketPath = dir + "/pm.sock";
        setenv("PM_AUTOMATION", socketPath.c_str(), 1);
    }
    // The error_code overload does not throw, so a directory that cannot be removed does not
    // disturb the end of the run. Screenshots that went to this directory disappear with it.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string dir, socketPath;
};

// Registered while globals are initialised, so GoogleTest runs SetUp before the first test.
// GoogleTest owns the object and deletes it; this pointer just gives the helpers the directory and
// the socket path.
SocketEnvironment* env = static_cast<SocketEnvironment*>(::testing::AddGlobalTestEnvironment(new SocketEnvironment));

// A variable that is set but empty counts as unset. The picture then goes to the temporary
// directory, which TearDown removes.
std::string shotPath(const char* name) {
    const char* keep = std::getenv("QUILLON_SCREENSHOT_DIR");
    return std::string(keep && *keep ? keep : env->dir.c_str()) + "/" + name;
}

// Speaks a line protocol: one JSON object per line goes out and one line comes back. The next
// request is sent after the answer to the last has been read, so answers need no numbers to match
// them up.
class Client {
public:
    // GoogleTest's fatal assertions cannot be used in a constructor, so the outcome is kept for
    // connected(). The address starts zeroed and at most size - 1 bytes are copied, which leaves
    // the path terminated.
    Client() {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, env->socketPath.c_str(), sizeof addr.sun_path - 1);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Client() { close(fd_); }
    bool connected() const { return connected_; }

    // Sends one request and blocks until its answer line is complete. An answer that does not
    // parse or lacks a true "ok" records a failure but is still returned, so the caller goes on. A
    // broken connection gives a default Value.
    Value ok(const std::string& line) {
        std::string text = line + "\n";
        Value v;
        // Without MSG_NOSIGNAL, writing to a socket whose other end has closed would raise SIGPIPE
        // and kill the whole test program.
        if (send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size())) return v;
        for (;;) {
            size_t nl = buffered_.find('\n');
            if (nl != std::string::npos) {
                std::string answer = buffered_.substr(0, nl), error;
                // A recv may bring part of a line or more than one, so just the answer and its
                // newline are taken out and the rest stays for the next call.
                buffered_.erase(0, nl + 1);
                EXPECT_TRUE(pm::json::parse(answer, v, error)) << answer;
                const Value* flag = v.find("ok");
                EXPECT_TRUE(flag && flag->isBool() && flag->asBool()) << line << " -> " << answer;
                return v;
            }
            char buf[65536];
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            // 0 means that the other end has closed the connection and a negative value is an
            // error; in both cases no complete line will come.
            if (n <= 0) return v;
            buffered_.append(buf, size_t(n));
        }
    }
    void idle() { ok(R"({"op":"idle","timeout_ms":20000})"); }
    void key(const char* vk) { ok(std::string(R"({"op":"key","vk":")") + vk + "\"}"); }
    // The text is quoted as JSON, so quotation marks and backslashes in it arrive as typed. key()
    // inserts its argument as it is, which suits plain key names.
    void type(const char* text) { ok(std::string(R"({"op":"key","text":)") + pm::json::quote(text) + "}"); }
    // Waits for the click to be handled before anything else is sent.
    void click(const Value* w) {
        ok(R"({"op":"click","hwnd":)" + handle(w) + "}");
        idle();
    }
    void mouse(long x, long y, const char* action) {
        ok(R"({"op":"mouse","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) +
           R"(,"button":1,"action":")" + action + "\"}");
    }
    void screenshot(const Value* w, const std::string& path) {
        ok(R"({"op":"screenshot","hwnd":)" + handle(w) + R"(,"path":)" + pm::json::quote(path) + "}");
    }
    Value records(const Value* w, long offset, long limit) {
        return ok(R"({"op":"records","hwnd":)" + handle(w) + R"(,"offset":)" + std::to_string(offset) +
                  R"(,"limit":)" + std::to_string(limit) + "}");
    }
    // JSON numbers are read as doubles, and to_string on a double would print 123 as "123.000000",
    // so the value is made an integer first. A missing window gives "0".
    static std::string handle(const Value* w) {
        const Value* h = w ? w->find("hwnd") : nullptr;
        return h && h->isNumber() ? std::to_string((unsigned long long)h->asNumber()) : "0";
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string buffered_;
};

// Searches depth first and tests a window before its children, so the outermost match wins. The
// result points into the list and is valid only as long as the list is.
const Value* findWindow(const Value& list, const std::function<bool(const Value&)>& match) {
    for (const Value& w : list.items()) {
        if (match(w)) return &w;
        if (const Value* children = w.find("children"))
            if (const Value* found = findWindow(*children, match)) return found;
    }
    return nullptr;
}

// A missing window, key or number reads as -1, which none of the expected ids, states or values
// equals, so a gap makes a check fail instead of pass.
double num(const Value* w, const char* key) {
    const Value* v = w ? w->find(key) : nullptr;
    return v && v->isNumber() ? v->asNumber() : -1;
}

// Null is accepted, so calls can be chained, as in str(data(g.child(id)), "text"); whatever is
// missing along the way ends as an empty string.
std::string str(const Value* w, const char* key) {
    const Value* v = w ? w->find(key) : nullptr;
    return v && v->isString() ? v->asString() : std::string();
}

const Value* data(const Value* w) { return w ? w->find("data") : nullptr; }

// A fresh look at the gallery's windows.
struct Gallery {
    // dialog and the results of child() point into this tree. After g = look(c), pointers taken
    // from the earlier g must not be used.
    Value windows;
    const Value* dialog = nullptr;
    // Searches all levels below the dialog and takes the first match, so windows on the notebook's
    // pages are found too if they come under the dialog.
    const Value* child(int id) const {
        const Value* children = dialog ? dialog->find("children") : nullptr;
        return children ? findWindow(*children, [&](const Value& w) { return num(&w, "id") == id; }) : nullptr;
    }
};

// Waits until the program is idle before asking for the windows, so that the answer shows the
// effect of the input sent before.
Gallery look(Client& c) {
    c.idle();
    Gallery g;
    g.windows = c.ok(R"({"op":"windows"})");
    if (const Value* list = g.windows.find("windows"))
        g.dialog = findWindow(*list, [](const Value& w) { return str(&w, "text") == "Gallery"; });
    return g;
}

// Pixels that differ from the first one: an empty picture shows as 0.
long differingPixels(const std::string& path) {
    // On failure cairo still returns a surface, one with an error status, so the status is what
    // must be tested, and destroying the surface is right in both cases. The result then stays -1,
    // below the limits the callers set.
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    long differing = -1;
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
        int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
        // A row may take more bytes than its pixels need, so rows are found by the stride and not
        // by width * 4.
        int stride = cairo_image_surface_get_stride(png);
        const unsigned char* bytes = cairo_image_surface_get_data(png);
        uint32_t first;
        std::memcpy(&first, bytes, 4);
        differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t px;
                std::memcpy(&px, bytes + y * stride + x * 4, 4);
                // The comparison adds 1 for a pixel unlike the first and 0 otherwise: a picture of
                // 100 pixels with 30 in another colour gives 30.
                differing += px != first;
            }
    }
    cairo_surface_destroy(png);
    return differing;
}

// The centre of a [sx, sy, cx, cy] rectangle.
bool centreOf(const Value* rect, long& x, long& y) {
    // A record that is out of view has no array as its rectangle, so false is an ordinary answer,
    // and x and y then keep their old values. For [10, 20, 100, 30] the centre is 60, 35.
    if (!rect || !rect->isArray() || rect->items().size() != 4) return false;
    const auto& r = rect->items();
    x = long(r[0].asNumber() + r[2].asNumber() / 2);
    y = long(r[1].asNumber() + r[3].asNumber() / 2);
    return true;
}

// Global because the window procedure is a plain function: galleryProc needs the dialog to bind
// the container and the column list to open a cell.
GuiWindow gallery;
std::vector<PFIELDINFO> columns;

// Posted before the modal loop starts, so that the driver begins once the
// dialog is active and has its focus.
constexpr ULONG WM_STARTDRIVER = WM_USER + 0x200;  // clear of the framework's own numbers
// Called by galleryProc on the dialog's own thread, so it must start the driver and return at
// once; the driver's requests are answered while this thread handles messages.
std::function<void()> startDriver;

// Handles the start message, the buttons and two container notifications itself; everything else
// goes to frameProc with WinDefDlgProc as the default.
MRESULT EXPENTRY galleryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_STARTDRIVER) {
        if (startDriver) startDriver();
        return 0;
    }
    if (msg == WM_COMMAND) {
        switch (SHORT1FROMMP(mp1)) {
        // The new title text is the trace by which drive() sees that the push arrived.
        case IDB_PUSH: WinSetWindowText(WinWindowFromID(hwnd, IDT_TITLE), "Pushed"); return 0;
        case IDB_DONE: WinDismissDlg(hwnd, DID_OK); return 0;
        // Other commands stop here, because WinDefDlgProc would dismiss the dialog on a
        // WM_COMMAND.
        default: return 0;
        }
    }
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == IDK_CONTAINER) {
        GuiWindow cnr;
        cnr.bindChild(gallery, IDK_CONTAINER, "Container");
        switch (SHORT2FROMMP(mp1)) {
        case CN_ENTER: {
            auto* enter = static_cast<PNOTIFYRECORDENTER>(PVOIDFROMMP(mp2));
            // A double click on empty space comes without a record, and then nothing is opened.
            // Whichever cell was hit, the editor opens on columns[0], the Name column, in the left
            // part of the split view.
            if (enter && enter->pRecord) GuiContainer::OpenEdit(cnr, enter->pRecord, columns[0], CID_LEFTDVWND);
            return 0;
        }
        case CN_REALLOCPSZ:
            // The result has to go back to the container, which takes over the edited text only if
            // the answer is true.
            return (MRESULT)(uintptr_t)GuiContainer::ReallocEditText(static_cast<CNREDITDATA*>(PVOIDFROMMP(mp2)));
        default: return 0;
        }
    }
    return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY pageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}

// Fills the controls that drive() checks, so the items, limits and record contents here and the
// numbers expected there belong together. The page windows are the caller's, who cleans them up
// after the dialog has ended.
void fill(GuiWindow& pageOne, GuiWindow& pageTwo) {
    GuiWindow list, combo, spin, book, cnr;
    ASSERT_TRUE(list.bindChild(gallery, IDL_LIST, "Listbox"));
    ASSERT_TRUE(combo.bindChild(gallery, IDX_COMBO, "Combobox"));
    ASSERT_TRUE(spin.bindChild(gallery, IDS_SPIN, "Spin Button"));
    ASSERT_TRUE(book.bindChild(gallery, IDN_BOOK, "Notebook"));
    ASSERT_TRUE(cnr.bindChild(gallery, IDK_CONTAINER, "Container"));
    for (const char* item : {"apple", "banana", "cherry", "damson", "elder"}) list.insertItem(LIT_END, item);
    for (const char* item : {"*.txt", "*.cpp", "*.*"}) combo.insertItem(LIT_END, item);
    // The message takes the upper limit first and the lower one second, giving the range 0 to 10.
    // Starting from 0, two UP keys lead to the 2 that drive() expects.
    WinSendMsg(spin.hwnd, SPBM_SETLIMITS, MPFROMLONG(10), MPFROMLONG(0));
    WinSendMsg(spin.hwnd, SPBM_SETCURRENTVALUE, MPFROMLONG(0), 0);

    pageOne.define(IDD_PAGE_ONE, "Dialog", pageProc, 0);
    pageTwo.define(IDD_PAGE_TWO, "Dialog", pageProc, 0);
    ASSERT_TRUE(pageOne.load(GuiApplication::desktop()));
    ASSERT_TRUE(pageTwo.load(GuiApplication::desktop()));
    const USHORT style = BKA_STATUSTEXTON | BKA_MAJOR | BKA_AUTOPAGESIZE;
    // The second page is placed after the first by means of its id, so page one must be inserted
    // first. drive() relies on this order when it takes pages[1] as the second page.
    ULONG one = GuiNotebook::InsertPage(book, 0, &pageOne, style, BKA_FIRST);
    ULONG two = GuiNotebook::InsertPage(book, one, &pageTwo, style, BKA_NEXT);
    GuiNotebook::SetTabText(book, one, "~One");
    GuiNotebook::SetTabText(book, two, "~Two");

    // Walks the columns from the first, asking for the one after f until null comes back. The
    // vector is global, so it is emptied before.
    columns.clear();
    for (PFIELDINFO f = GuiContainer::QueryColumn(cnr, nullptr, CMA_FIRST); f;
         f = GuiContainer::QueryColumn(cnr, f, CMA_NEXT))
        columns.push_back(f);
    // The loop below uses columns[0] to columns[6], so a different count must stop here.
    ASSERT_EQ(columns.size(), 7u);
    char name[32], path[64];
    for (ULONG i = 0; i < GalleryRecords; ++i) {
        // Both buffers are overwritten on the next turn, so the cells need text of their own;
        // drive() checks that record 0 still shows its path. Record 61, for example, becomes
        // file000061.txt with the time 13:47:01, "R__A" and 610.
        snprintf(name, sizeof name, "file%06u.txt", i);
        snprintf(path, sizeof path, "C:\\GALLERY\\%s", name);
        PRECORDCORE r = GuiContainer::AllocRecords(cnr, 1);
        ASSERT_NE(r, nullptr);
        GuiContainer::SetString(cnr, r, columns[0], name);
        GuiContainer::SetDate(cnr, r, columns[1], CDATE{22, 12, 2026});
        GuiContainer::SetTime(cnr, r, columns[2], CTIME{13, 47, (UCHAR)(i % 60), 0});
        GuiContainer::SetString(cnr, r, columns[3], i % 2 ? "R__A" : "___A");
        GuiContainer::SetString(cnr, r, columns[4], "N/A");
        GuiContainer::SetULong(cnr, r, columns[5], i * 10);
        GuiContainer::SetString(cnr, r, columns[6], path);
        GuiContainer::InsertRecords(cnr, r, guiRecordOrder(CMA_END), nullptr, CMA_TOP, 1, false);
    }
    GuiContainer::SetTitle(cnr, "100000  files matching search pattern");
    // A null list with count 0 stands for all records, so the view is refreshed once for the whole
    // load.
    GuiContainer::InvalidateRecords(cnr, nullptr, 0, 0);
}

// Set at the very end of drive(), so an ASSERT that leaves it early keeps this false. The test
// thread reads it after joining the driver, so no lock is needed.
bool driven = false;

// Runs on the driver thread. The steps build on one another: the later ones rely on the focus,
// page and cell contents that the earlier ones left.
void drive(Client& c) {
    Gallery g = look(c);
    ASSERT_NE(g.dialog, nullptr) << g.windows.dump();
    std::string first = shotPath("gallery-start.png");
    c.screenshot(g.dialog, first);
    // An unreadable picture counts as -1 and a blank one as 0, so both fail the limit.
    EXPECT_GT(differingPixels(first), 10000) << first;

    // Typing into the entry field.
    c.click(g.child(IDE_ENTRY));
    c.type("hello");
    g = look(c);
    EXPECT_EQ(str(data(g.child(IDE_ENTRY)), "text"), "hello");

    // Selecting in the list box by keys.
    c.click(g.child(IDL_LIST));
    // The click may land on any item, so HOME first goes to "apple" at index 0; DOWN then selects
    // "banana", the expected index 1.
    c.key("HOME");
    c.key("DOWN");
    g = look(c);
    const Value* selected = data(g.child(IDL_LIST)) ? data(g.child(IDL_LIST))->find("selected") : nullptr;
    ASSERT_TRUE(selected && selected->isArray()) << g.child(IDL_LIST)->dump();
    ASSERT_EQ(selected->items().size(), 1u);
    EXPECT_EQ(selected->items()[0].asNumber(), 1);
    const Value* comboItems = data(g.child(IDX_COMBO)) ? data(g.child(IDX_COMBO))->find("items") : nullptr;
    ASSERT_TRUE(comboItems && comboItems->isArray());
    EXPECT_EQ(comboItems->items().size(), 3u);

    // Buttons: a push, a check box, a radio button.
    c.click(g.child(IDB_PUSH));
    c.click(g.child(IDC_CHECK));
    c.click(g.child(IDR_SECOND));
    g = look(c);
    EXPECT_EQ(str(g.child(IDT_TITLE), "text"), "Pushed");
    EXPECT_EQ(num(data(g.child(IDC_CHECK)), "check"), 1);
    EXPECT_EQ(num(data(g.child(IDR_SECOND)), "check"), 1);

    // Spinning up twice by keys.
    c.click(g.child(IDS_SPIN));
    c.key("UP");
    c.key("UP");
    g = look(c);
    EXPECT_EQ(num(data(g.child(IDS_SPIN)), "value"), 2) << g.child(IDS_SPIN)->dump();

    // Turning to the second page by its tab.
    const Value* pages = data(g.child(IDN_BOOK)) ? data(g.child(IDN_BOOK))->find("pages") : nullptr;
    ASSERT_TRUE(pages && pages->isArray() && pages->items().size() == 2) << g.child(IDN_BOOK)->dump();
    // Copied out as a number, because pages points into g and g is replaced before the comparison.
    double secondPage = num(&pages->items()[1], "id");
    long x, y;
    ASSERT_TRUE(centreOf(pages->items()[1].find("tab_rect"), x, y));
    // The tab is reached by its coordinates, since the notebook reports a rectangle for it and not
    // a window handle that click() could use.
    c.mouse(x, y, "click");
    g = look(c);
    EXPECT_EQ(num(data(g.child(IDN_BOOK)), "top"), secondPage);

    // Editing the first Name cell: a double click opens it, Enter keeps it.
    const Value* cnr = g.child(IDK_CONTAINER);
    // g is not replaced from here on, so cnr stays valid to the end; the changing rows are fetched
    // with records() instead.
    EXPECT_EQ(num(data(cnr), "count"), GalleryRecords);
    Value rows = c.records(cnr, 0, 1);
    const Value* list = rows.find("records");
    ASSERT_TRUE(list && list->isArray() && !list->items().empty());
    ASSERT_TRUE(centreOf(list->items()[0].find("rect"), x, y)) << rows.dump();
    // The double click reaches galleryProc as CN_ENTER, which opens the Name cell, and ENTER leads
    // to CN_REALLOCPSZ. The text typed must replace the old name as a whole, not be added to it.
    c.mouse(x, y, "dblclick");
    c.idle();
    c.type("renamed.txt");
    c.key("ENTER");
    c.idle();
    rows = c.records(cnr, 0, 1);
    // list pointed into the old rows, so it must be fetched again after the assignment.
    list = rows.find("records");
    ASSERT_TRUE(list && list->isArray() && !list->items().empty());
    const Value* values = list->items()[0].find("values");
    ASSERT_TRUE(values && values->isArray());
    EXPECT_EQ(values->items()[0].asString(), "renamed.txt");
    EXPECT_EQ(values->items()[6].asString(), "C:\\GALLERY\\file000000.txt") << "other cells stay";
    c.screenshot(g.dialog, shotPath("gallery-edited.png"));

    // Scrolling to the end of the 100,000 records by keys.
    c.key("END");
    c.idle();
    // Offsets count from 0, so the last of the 100,000 records is at 99,999.
    Value last = c.records(cnr, GalleryRecords - 1, 1);
    list = last.find("records");
    ASSERT_TRUE(list && list->isArray() && list->items().size() == 1);
    EXPECT_TRUE(list->items()[0].find("rect") && list->items()[0].find("rect")->isArray()) << "the last row is in view";
    EXPECT_TRUE(list->items()[0].find("cursored")->asBool());
    Value top = c.records(cnr, 0, 1);
    // A row in view has an array as its rectangle and a row out of view does not. The last row
    // having one and the first having none proves that the container really scrolled.
    EXPECT_FALSE(top.find("records")->items()[0].find("rect")->isArray()) << "the first row scrolled away";
    std::string end = shotPath("gallery-end.png");
    c.screenshot(g.dialog, end);
    EXPECT_GT(differingPixels(end), 10000) << end;

    // No wait after this one: the dialog and its queue's reader are gone.
    c.ok(R"({"op":"click","hwnd":)" + Client::handle(g.child(IDB_DONE)) + "}");
    driven = true;
}

// This thread runs the modal loop and so cannot also send requests and wait for their answers; the
// driver thread does that. The test's own checks come after the loop has ended and the driver is
// joined.
TEST(Gallery, EveryControlAnswersTheAutomationServer) {
    GuiApplication& app = GuiApplication::instance();
    app.initNames("QLN131", "Quillon");
    ASSERT_TRUE(app.connect());
    // The classes must be registered before the dialog is loaded, because loading creates the
    // controls from them.
    guiRegisterStandardControlClasses(app.anchorBlock());
    gallery.define(IDD_GALLERY, "Dialog", galleryProc, 0);
    ASSERT_TRUE(gallery.load(GuiApplication::desktop()));
    GuiWindow pageOne, pageTwo;
    fill(pageOne, pageTwo);
    std::thread driver;
    // The inner thread object is assigned when galleryProc handles the start message. It lives in
    // this function and is captured by reference, so startDriver is cleared before the function
    // ends.
    startDriver = [&driver] { driver = std::thread([] {
        Client client;
        ASSERT_TRUE(client.connected()) << env->socketPath;
        drive(client);
        // Whatever failed on the way, the dialog still ends.
        if (!driven) {
            Gallery g = look(client);
            if (g.dialog) client.ok(R"({"op":"close","hwnd":)" + Client::handle(g.dialog) + "}");
        }
    }); };
    ASSERT_TRUE(WinPostMsg(gallery.hwnd, WM_STARTDRIVER, 0, 0));
    SHORT result = gallery.process();
    // If the start message was never handled, no thread exists and join would throw, hence the
    // test. Joining also makes sure that driven has its final value.
    if (driver.joinable()) driver.join();
    startDriver = nullptr;
    EXPECT_TRUE(driven);
    EXPECT_EQ(result, DID_OK);
    // A page may already be gone together with the notebook, so a page is destroyed only if its
    // handle still names a window.
    if (pageOne.hwnd && WinIsWindow(0, pageOne.hwnd)) pageOne.destroy();
    if (pageTwo.hwnd && WinIsWindow(0, pageTwo.hwnd)) pageTwo.destroy();
    gallery.destroy();
}

}  // namespace
