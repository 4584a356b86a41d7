// The headless display: backing surfaces stay in memory, a fixed desktop,
// no host windows. Input comes only from the automation server.
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>

#include "display/display_drivers.h"

namespace pm {
namespace {

constexpr LONG kDesktopWidth = 1280;
constexpr LONG kDesktopHeight = 1024;
constexpr double kDefaultResolution = 96;

// GTK's own variables for the scale factor and the text scaling, so a
// headless run draws what the gtk display would.
int scaleFromEnvironment()
{
    // A value that does not start with a number gives 0 from atoi, so "abc", "0" and "-2" all end
    // as 1, while "2.5" is cut to 2.
    const char* text = std::getenv("GDK_SCALE");
    int scale = text ? std::atoi(text) : 1;
    return scale >= 1 ? scale : 1;
}

double resolutionFromEnvironment()
{
    const char* text = std::getenv("GDK_DPI_SCALE");
    double factor = text ? std::strtod(text, nullptr) : 1.0;
    // GDK_DPI_SCALE=1.25 gives 120; an unset, unreadable, zero or negative factor leaves 96.
    return factor > 0 ? kDefaultResolution * factor : kDefaultResolution;
}

// State falls into two groups. The window map has no lock, so its methods must stay on the
// user-interface thread. The wake flag, pointer, clipboard and primary text are read and written
// only under mutex_, which lets wake() come from another thread while waitEvents sleeps.
class HeadlessDriver final : public DisplayDriver {
public:
    const char* name() const override { return "headless"; }
    SIZEL desktopSize() override { return {kDesktopWidth, kDesktopHeight}; }
    int scaleFactor(HWND, const RECTL&) override { return scale_; }
    double fontResolution() const override { return resolution_; }

    void showTopLevel(HWND hwnd, const RECTL& rect, const std::string& title) override
    {
        // Assignment replaces an existing entry, so showing a window again refreshes its rectangle
        // and title.
        windows_[hwnd] = {rect, title};
    }
    void hideTopLevel(HWND hwnd) override { windows_.erase(hwnd); }
    void moveTopLevel(HWND hwnd, const RECTL& rect) override
    {
        // Uses find rather than operator[], so moving a window that is not shown adds no entry for
        // it.
        if (auto it = windows_.find(hwnd); it != windows_.end())
            it->second.rect = rect;
    }
    void setTitle(HWND hwnd, const std::string& title) override
    {
        if (auto it = windows_.find(hwnd); it != windows_.end())
            it->second.title = title;
    }
    void activateTopLevel(HWND) override {}
    void enableTopLevel(HWND, bool) override {}
    void present(HWND, cairo_surface_t*, const RECTL&) override {}

    void setPointerShape(LONG, cairo_surface_t*, LONG, LONG) override {}
    POINTL pointerPosition() override
    {
        std::lock_guard lock(mutex_);
        return pointer_;
    }
    void movePointer(const POINTL& where) override
    {
        std::lock_guard lock(mutex_);
        pointer_ = where;
    }

    void waitEvents(int timeoutMs) override
    {
        std::unique_lock lock(mutex_);
        // A negative timeout waits without limit. The predicate is tested before sleeping, so an
        // earlier wake() returns at once, and a spurious wakeup goes back to sleep.
        if (timeoutMs < 0)
            woken_cv_.wait(lock, [&] { return woken_; });
        else
            woken_cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return woken_; });
        // Cleared while the lock is still held. Several wakes before one wait therefore count as a
        // single wake, and the next wait sleeps again.
        woken_ = false;
    }
    void wake() override
    {
        {
            // Setting the flag under the mutex keeps it from falling between the waiter's test and
            // its sleep, where the notification would be lost. The block ends before the notify so
            // that the woken thread does not run straight into a held lock.
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        woken_cv_.notify_all();
    }

    void setClipboard(const ClipboardContent& content) override
    {
        std::lock_guard lock(mutex_);
        clipboard_ = content;
    }
    bool clipboardText(std::string& text) override
    {
        std::lock_guard lock(mutex_);
        // Without text the caller's string is left as it was; only the return value tells.
        if (clipboard_.hasText)
            text = clipboard_.text;
        return clipboard_.hasText;
    }
    bool clipboardData(const std::string& format, std::string& bytes) override
    {
        std::lock_guard lock(mutex_);
        // Format names must match exactly, and the first match wins if a format is listed twice.
        for (const auto& [name, data] : clipboard_.data)
            if (name == format) {
                bytes = data;
                return true;
            }
        return false;
    }

    void setPrimaryText(const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        primary_ = text;
        hasPrimary_ = true;
    }
    bool primaryText(std::string& text) override
    {
        std::lock_guard lock(mutex_);
        if (hasPrimary_)
            text = primary_;
        return hasPrimary_;
    }

    HostDragResult dragFilesToHost(HWND, const std::vector<std::string>&, bool, const std::function<void()>&) override
    {
        return HostDragResult::Cancelled;  // there is no host to drop on
    }
    void beep(ULONG, ULONG) override {}

private:
    // Read once at construction and const after that, so neither value needs the lock and later
    // changes to the environment have no effect.
    const int scale_ = scaleFromEnvironment();
    const double resolution_ = resolutionFromEnvironment();
    struct TopLevel {
        RECTL rect;
        std::string title;
    };
    std::map<HWND, TopLevel> windows_;  // user-interface thread only

    std::mutex mutex_;
    std::condition_variable woken_cv_;
    bool woken_ = false;
    POINTL pointer_{kDesktopWidth / 2, kDesktopHeight / 2};
    ClipboardContent clipboard_;
    std::string primary_;
    // Tells a primary selection that was set to empty text from one that was never set.
    bool hasPrimary_ = false;
};

}  // namespace

std::unique_ptr<DisplayDriver> makeHeadlessDriver()
{
    return std::make_unique<HeadlessDriver>();
}

}  // namespace pm
