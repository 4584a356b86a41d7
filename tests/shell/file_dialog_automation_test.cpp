// The file dialog as a script sees it through the automation server: the
// dialog and its controls by id and class, typing a path, a screenshot,
// and the owner disabled while it runs.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "display/AutomationJson.h"
#include "file_dialog_fixture.h"

namespace {

using namespace dlgtest;
using pm::json::Value;

// Runs the standard file dialog on the main thread while a second thread drives it over a Unix
// socket, sending one JSON request per line and reading one JSON answer back. The environment
// names the socket before the fixture creates its message queue, and Client later connects to that
// same path. The script polls the window list until the dialog appears, checks it against one
// snapshot, takes a picture and types a name. That ends WinFileDlg, and its result is checked
// after the thread is joined.
std::string& socketPath()
{
    static std::string path;
    return path;
}

// The server starts with the first message queue: its socket is named
// before any test runs.
class SocketEnvironment : public ::testing::Environment {
public:
    // googletest runs this before SetUpTestSuite, where the fixture creates the queue, so
    // PM_AUTOMATION is already set by then.
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/quillon-dlgauto-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        socketPath() = dir + "/pm.sock";
        setenv("PM_AUTOMATION", socketPath().c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
};
// The initialiser registers the environment before main runs; googletest owns the object and
// deletes it.
[[maybe_unused]] auto* gEnvironment = ::testing::AddGlobalTestEnvironment(new SocketEnvironment);

class Client {
public:
    Client()
    {
        // A failed socket or connect only leaves connected_ false, because a constructor cannot
        // use ASSERT; the caller checks it.
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socketPath().c_str(), sizeof addr.sun_path - 1);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Client() { close(fd_); }
    bool connected() const { return connected_; }

    // Requests and answers go in lockstep. A missing or false "ok" is recorded as a failure, but
    // the caller still gets the answer and goes on.
    Value ok(const std::string& line)
    {
        std::string text = line + "\n";
        Value v;
        // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE that would end
        // the test program. After a short send no answer is awaited.
        if (send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size()))
            v = readAnswer();
        const Value* flag = v.find("ok");
        EXPECT_TRUE(flag && flag->isBool() && flag->asBool()) << line << " -> " << v.dump();
        return v;
    }

private:
    // Looks in the buffer before receiving, since one recv may bring part of a line or more than
    // one. With {"ok":true} and its newline followed by {"o, the newline is at 11: 11 characters
    // are parsed, 12 erased, and {"o waits for the rest.
    Value readAnswer()
    {
        for (;;) {
            size_t nl = buffered_.find('\n');
            if (nl != std::string::npos) {
                Value v;
                std::string error;
                EXPECT_TRUE(pm::json::parse(buffered_.substr(0, nl), v, error)) << error;
                buffered_.erase(0, nl + 1);
                return v;
            }
            char buf[65536];
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                return Value();
            buffered_.append(buf, size_t(n));
        }
    }
    int fd_ = -1;
    bool connected_ = false;
    std::string buffered_;
};

// Searches depth first, a parent before its children. The result points into the list, so the
// answer that holds it must outlive it.
const Value* findWindow(const Value& list, const std::function<bool(const Value&)>& match)
{
    for (const Value& w : list.items()) {
        if (match(w))
            return &w;
        if (const Value* children = w.find("children"))
            if (const Value* found = findWindow(*children, match))
                return found;
    }
    return nullptr;
}

// A missing or non-numeric member gives -1.
double num(const Value& w, const char* key)
{
    const Value* v = w.find(key);
    return v && v->isNumber() ? v->asNumber() : -1;
}

std::string str(const Value& w, const char* key)
{
    const Value* v = w.find(key);
    return v && v->isString() ? v->asString() : std::string();
}

bool flag(const Value& w, const char* key)
{
    const Value* v = w.find(key);
    return v && v->isBool() && v->asBool();
}

std::string dataText(const Value& w)
{
    const Value* data = w.find("data");
    return data ? str(*data, "text") : std::string();
}

std::vector<std::string> dataItems(const Value& w)
{
    std::vector<std::string> out;
    const Value* data = w.find("data");
    const Value* list = data ? data->find("items") : nullptr;
    // An item that is not a string becomes an empty one, so count and positions still match the
    // list.
    if (list)
        for (const Value& item : list->items())
            out.push_back(item.isString() ? item.asString() : std::string());
    return out;
}

using FileDialogAutomation = DialogTest;

TEST_F(FileDialogAutomation, AScriptTypesAPathAndTakesAScreenshot)
{
    FILEDLG fd;
    std::memset(&fd, 0, sizeof fd);
    fd.cbSize = sizeof fd;
    fd.fl = FDS_OPEN_DIALOG | FDS_CENTER;
    fd.pszTitle = const_cast<PSZ>("Select Search Path to add");
    std::strcpy(fd.szFullFile, "*");
    const char* keep = std::getenv("QUILLON_SCREENSHOT_DIR");
    std::string shot = std::string(keep ? keep : root().c_str()) + "/file_dialog_automation.png";
    unsigned long long ownerHwnd = owner;

    // WinFileDlg blocks its caller until the dialog ends, so the script needs a thread of its own.
    std::thread script([&] {
        Client c;
        ASSERT_TRUE(c.connected());
        // A script that stops early still closes the dialog.
        struct CloseIfLeft {
            Client& c;
            bool done = false;
            ~CloseIfLeft()
            {
                if (!done)
                    c.ok(R"({"op":"key","vk":"ESC"})");
            }
        } closer{c};
        // Points into windows; the loop stops at the first match, so that answer is not
        // overwritten afterwards.
        const Value* dialog = nullptr;
        Value windows;
        for (int attempt = 0; attempt < 1000 && !dialog; ++attempt) {
            c.ok(R"({"op":"idle","timeout_ms":10000})");
            windows = c.ok(R"({"op":"windows"})");
            if (const Value* list = windows.find("windows"))
                dialog = findWindow(*list, [](const Value& w) { return num(w, "id") == DID_FILE_DIALOG; });
        }
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(str(*dialog, "text"), "Select Search Path to add");
        const Value* ownerWindow =
            findWindow(*windows.find("windows"), [&](const Value& w) { return num(w, "hwnd") == double(ownerHwnd); });
        ASSERT_NE(ownerWindow, nullptr);
        EXPECT_FALSE(flag(*ownerWindow, "enabled"));
        auto child = [&](int id) {
            return findWindow(*dialog->find("children"), [&](const Value& w) { return num(w, "id") == id; });
        };
        struct Expected {
            int id;
            const char* cls;
        } expected[] = {{DID_DRIVE_CB, WC_COMBOBOX}, {DID_FILTER_CB, WC_ENTRYFIELD}, {DID_FILENAME_ED, WC_ENTRYFIELD},
                        {DID_DIRECTORY_LB, WC_LISTBOX}, {DID_FILES_LB, WC_LISTBOX}, {DID_DIRECTORY_TXT, WC_STATIC},
                        {DID_OK_PB, WC_BUTTON}, {DID_CANCEL_PB, WC_BUTTON}};
        // The ASSERT on each id also covers the unchecked child() dereferences below.
        for (const Expected& e : expected) {
            const Value* w = child(e.id);
            ASSERT_NE(w, nullptr) << e.id;
            EXPECT_EQ(str(*w, "class"), e.cls) << e.id;
        }
        EXPECT_EQ(dataText(*child(DID_FILENAME_ED)), "*");
        EXPECT_TRUE(flag(*child(DID_FILENAME_ED), "focus"));
        EXPECT_EQ(dataItems(*child(DID_DIRECTORY_LB)), (std::vector<std::string>{"Docs", "Empty", "Tools"}));
        // Found as soon as it exists: it is drawn once the queue is idle.
        c.ok(R"({"op":"idle","timeout_ms":10000})");
        // The handle arrives as a double; without the cast to_string would write it with a
        // fraction.
        c.ok(R"({"op":"screenshot","hwnd":)" + std::to_string((unsigned long long)num(*dialog, "hwnd")) +
             R"(,"path":")" + shot + R"("})");
        // The name field has the focus with its text selected: typing replaces it.
        c.ok(R"({"op":"key","text":"docs\\readme.txt"})");
        c.ok(R"({"op":"key","vk":"ENTER"})");
        // Set only after Enter, so that no Esc follows a script that ran to its end.
        closer.done = true;
    });
    HWND answer = WinFileDlg(HWND_DESKTOP, owner, &fd);
    // The script uses this function's locals by reference, so it must finish before they are read
    // or go away.
    script.join();
    EXPECT_NE(answer, 0u);
    EXPECT_EQ(fd.lReturn, DID_OK);
    // The answer has the drive added and the spelling on disk, Docs, though docs was typed.
    EXPECT_STREQ(fd.szFullFile, "C:\\Docs\\readme.txt");
    EXPECT_TRUE(WinIsWindowEnabled(owner));
    EXPECT_EQ(access(shot.c_str(), R_OK), 0);
}

}  // namespace
