// One run of the real quillon program for end-to-end tests: a temporary
// tree of drives and a fresh user profile, the program started on the
// headless display (or the gtk one under Xvfb) with its automation
// socket, the JSON requests of that socket, and the program's end.
//
//   QuillonSession s;
//   s.writeFile('C', "DOCS/A.TXT", "hello");
//   ASSERT_TRUE(s.start());
//   PmWindow go = s.waitForWindow(byId(3033));
//   s.click(go);
//   s.idle();
//   s.close();                    // the frame's close button
//   EXPECT_EQ(s.waitForExit(), 0);
//
// Every wait has a generous deadline and fails the test when it passes;
// nothing waits for a fixed time.
#ifndef QUILLON_TESTS_E2E_QUILLON_SESSION_H
#define QUILLON_TESTS_E2E_QUILLON_SESSION_H

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "display/AutomationJson.h"

namespace e2e {

using Json = pm::json::Value;

// One window of a "windows" answer.
struct PmWindow {
    Json json;

    uint64_t hwnd() const;
    std::string className() const;  // "#1" for frames, "GUIBUTTON", ...
    long id() const;
    std::string text() const;
    long x() const, y() const, cx() const, cy() const;  // in the parent
    long sx() const, sy() const;                         // desktop, lower left
    bool visible() const;
    bool enabled() const;
    bool focus() const;
    uint64_t style() const;
    // The class-specific "data" member (check state, items, pages...).
    const Json* data() const;
    const Json* dataMember(const char* name) const;
    long dataNumber(const char* name, long otherwise = -1) const;
    std::string dataText(const char* name) const;
    std::vector<PmWindow> children() const;

    explicit operator bool() const { return json.isObject(); }
};

using WindowMatch = std::function<bool(const PmWindow&)>;
WindowMatch byId(long id);
WindowMatch byClass(const std::string& className);
WindowMatch byText(const std::string& text);
WindowMatch byClassAndId(const std::string& className, long id);
// The window and every descendant, depth first.
std::vector<PmWindow> flatten(const std::vector<PmWindow>& windows);

struct StartOptions {
    // "headless", or "gtk" (Xvfb is started for it when there is no
    // DISPLAY of our own choosing; see hasXvfb()).
    std::string display = "headless";
    // Extra environment for the program (added or replaced).
    std::map<std::string, std::string> environment;
    // How long to wait for the automation socket.
    int socketTimeoutMs = 60000;
    // Called with the Xvfb display (":N") before the program starts on it.
    std::function<void(const std::string&)> onXDisplay;
};

class QuillonSession {
public:
    // Makes the temporary tree: drive C: and an empty profile.
    QuillonSession();
    // Kills a program still running, stops Xvfb, removes the tree.
    ~QuillonSession();
    QuillonSession(const QuillonSession&) = delete;
    QuillonSession& operator=(const QuillonSession&) = delete;

    // The tree. Drives map letters to host folders under root(); C: is
    // always there. fileSystem goes into OS2_DRIVES ("CDFS", "LAN"...).
    const std::string& root() const { return root_; }
    std::string addDrive(char letter, const std::string& fileSystem = "");
    std::string drivePath(char letter) const;
    // A file or folder under a drive, by a relative host path with '/';
    // parents are made. Answers the host path.
    std::string writeFile(char drive, const std::string& relative, const std::string& content = "");
    std::string makeDirectory(char drive, const std::string& relative);
    std::string osDrives() const;  // the OS2_DRIVES text the program gets
    const std::string& userIni() const { return userIni_; }
    const std::string& logPath() const { return logPath_; }
    std::string log() const;  // the program's stdout and stderr so far

    // The program.
    static std::string programPath();
    static bool hasXvfb();
    // The X display of the session's Xvfb (":N"), empty before one runs.
    const std::string& xDisplay() const { return xDisplay_; }
    bool start(const StartOptions& options = {});
    // Starts the program once more on the same tree and profile, after
    // the previous run has ended (waitForExit).
    bool restart(const StartOptions& options = {});
    // start() or restart(), then waits until the main frame is shown and
    // the program is idle; false when it did not come up.
    bool startShown(const StartOptions& options = {});
    bool restartShown(const StartOptions& options = {});
    bool running();
    pid_t pid() const { return pid_; }
    void signal(int signalNumber);
    // The exit code, or -1 after the deadline (the test fails then) and
    // 128 + the signal number for a program killed by a signal.
    int waitForExit(int timeoutMs = 60000);

    // The automation protocol. request() gives the answer as it comes;
    // ok() expects {"ok":true} and fails the test otherwise.
    Json request(const Json& request);
    Json ok(const Json& request);
    bool idle(int timeoutMs = 60000);

    std::vector<PmWindow> windows();
    std::vector<PmWindow> allWindows();  // flattened
    PmWindow find(const WindowMatch& match);
    PmWindow find(uint64_t hwnd);
    // Fails the test when no window matches before the deadline.
    PmWindow waitForWindow(const WindowMatch& match, int timeoutMs = 60000);
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 60000);
    // One line per top-level window (class, id, text, shown or hidden):
    // what a failing wait reports, so a stray error box is seen at once.
    std::string describeTopLevels();
    // The frame of the main window (the top-level with id 3000).
    PmWindow mainFrame();

    void click(const PmWindow& window);
    void click(uint64_t hwnd);
    void mouse(long x, long y, const std::string& action, int button = 1);
    void type(const std::string& text);
    void key(const std::string& virtualKey, bool shift = false, bool ctrl = false, bool alt = false);
    void close(const PmWindow& window);
    void close();  // the main frame
    void drop(const PmWindow& window, const std::vector<std::string>& hostPaths);
    // A PNG of a top-level window; answers its path (QUILLON_SCREENSHOT_DIR
    // keeps it, else it lives in the temporary tree).
    std::string screenshot(const PmWindow& topLevel, const std::string& name);
    // Records of a container, as the container shows them.
    Json records(const PmWindow& container, long offset = 0, long limit = 1000);
    // One column's texts of every record of a container, in its order.
    std::vector<std::string> columnTexts(const PmWindow& container, size_t column);
    // The Search page's status line, "?" when the notebook cannot be read.
    std::string searchStatus();
    // The search thread has ended: the status line holds neither the
    // walk's progress nor the "please wait..." that Stop puts there (Stop
    // gives Go back at once; the thread may still add the row it was at).
    bool searchEnded();
    // Turns the main window's notebook to the page whose tab text is given
    // ("~Search"), by clicking its tab.
    bool turnToPage(const std::string& tabText);

    // The user profile as the program left it: a 2-byte number or a
    // one-string text of application "QLN131" (or another).
    std::optional<int> profileNumber(const std::string& key, const std::string& application = "QLN131") const;
    std::optional<std::string> profileText(const std::string& key, const std::string& application = "QLN131") const;
    std::optional<std::vector<uint8_t>> profileBytes(const std::string& key,
                                                     const std::string& application = "QLN131") const;
    // A window position record as the program keeps it (WinStoreWindowPos).
    static std::vector<uint8_t> windowPositionBytes(long x, long y, long cx, long cy);
    // Stores a window position as the program keeps it (WinStoreWindowPos),
    // e.g. "DLGMain" to start with a larger main window.
    bool storeWindowPosition(const std::string& key, long x, long y, long cx, long cy,
                             const std::string& application = "QLN131");
    // Writes a profile value before the program starts.
    bool setProfileBytes(const std::string& key, const std::vector<uint8_t>& bytes,
                         const std::string& application = "QLN131");

private:
    bool connectSocket(int timeoutMs);
    std::string helpDirectory();
    bool startXvfb();
    void stopXvfb();
    void disconnect();

    std::string root_;
    std::string socketPath_;
    std::string userIni_;
    std::string systemIni_;
    std::string logPath_;
    std::map<char, std::pair<std::string, std::string>> drives_;  // letter -> host path, file system
    pid_t pid_ = -1;
    int exitStatus_ = -1;
    bool exited_ = false;
    int fd_ = -1;
    std::string buffered_;
    pid_t xvfbPid_ = -1;
    std::string xDisplay_;
    int screenshotCount_ = 0;
};

// Image checks on a screenshot.
struct ImageSummary {
    int width = 0, height = 0;
    int distinctColours = 0;  // up to 4096, counted on 4-bit channels
    double dominantShare = 0; // share of the most frequent colour
};
ImageSummary summarizePng(const std::string& path);
// Calls visit with every pixel of a PNG file as 0xRRGGBB, row by row;
// false when the file is no readable PNG. width and height, when given,
// are the image's.
bool visitPngPixels(const std::string& path, const std::function<void(uint32_t rgb)>& visit, int* width = nullptr,
                    int* height = nullptr);

}  // namespace e2e

#endif
