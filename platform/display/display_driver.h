// The seam between the window manager and the display drivers.
//
// The window manager (platform/win) owns windows, their backing surfaces
// and all message handling. A display driver (gtk or headless) shows the
// backing surface of each visible top-level window and turns host input
// into calls of the input sink below. Everything on DisplayDriver except
// wake() runs on the user-interface thread (the first thread that created
// a message queue); host libraries are touched only there.
#ifndef QUILLON_DISPLAY_DRIVER_H
#define QUILLON_DISPLAY_DRIVER_H

#include <cairo.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "os2def.h"

namespace pm {

enum class MouseAction { Down, Up, Move, Click, DoubleClick };

// Keyboard state bits passed with input.
enum KeyModifier : unsigned { ModShift = 1, ModCtrl = 2, ModAlt = 4 };

// Virtual keys as the automation server and the drivers name them.
enum class VirtualKey {
    None, Enter, Tab, BackTab, Esc, Space, Delete, Backspace, Up, Down, Left, Right,
    Home, End, PageUp, PageDown, Insert, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    F11, F12, Shift, Ctrl, Alt,
};

// What the clipboard holds: text (CF_TEXT) and data in formats named as
// the host names them, each as bytes.
struct ClipboardContent {
    bool hasText = false;
    std::string text;
    std::vector<std::pair<std::string, std::string>> data;  // format, bytes
};

// Result of a drag of files out to the host.
enum class HostDragResult { Cancelled, Copied, Moved, Linked };

class DisplayDriver {
public:
    virtual ~DisplayDriver() = default;

    virtual const char* name() const = 0;  // "gtk" or "headless"

    // The desktop (the screen) in pixels, origin bottom left.
    virtual SIZEL desktopSize() = 0;

    // A top-level frame or dialog became visible; rect is in desktop
    // coordinates (bottom-left origin), title is UTF-8.
    virtual void showTopLevel(HWND hwnd, const RECTL& rect, const std::string& title) = 0;
    virtual void hideTopLevel(HWND hwnd) = 0;
    // Device pixels per pixel of a top-level window at `rect` (desktop
    // coordinates): the scale factor of its monitor (GDK_SCALE or the
    // desktop's setting); its backing surface is made that much larger.
    virtual int scaleFactor(HWND hwnd, const RECTL& rect) { return 1; }
    // Dots per inch at which text is sized: the desktop's font resolution
    // (Xft.dpi, GTK's text scaling), 96 when none is set. Any thread; it
    // is read when the driver starts.
    virtual double fontResolution() const { return 96; }

    // The window manager moved or sized the window itself.
    virtual void moveTopLevel(HWND hwnd, const RECTL& rect) = 0;
    virtual void setTitle(HWND hwnd, const std::string& title) = 0;
    virtual void activateTopLevel(HWND hwnd) = 0;
    // A top-level window is disabled while a modal dialog it owns runs.
    virtual void enableTopLevel(HWND hwnd, bool enabled) = 0;

    // The part `dirty` (window coordinates, bottom-left origin) of the
    // window's backing surface has new pixels. The surface is
    // top-left-origin like every cairo surface; it stays valid until the
    // window is hidden or resized, and its size is the window's size
    // (times the scale the window manager chose).
    virtual void present(HWND hwnd, cairo_surface_t* surface, const RECTL& dirty) = 0;

    // The mouse pointer shape to show over our windows: one of the
    // system pointer ids (SPTR_*) or 0 for a pointer made by the program,
    // whose image is given.
    virtual void setPointerShape(LONG systemPointerId, cairo_surface_t* image, LONG hotX, LONG hotY) = 0;
    virtual POINTL pointerPosition() = 0;  // desktop coordinates
    // The automation server moved the pointer to a desktop point; the
    // headless display keeps it as its pointer position, a host pointer
    // stays where the person left it.
    virtual void movePointer(const POINTL& where) {}

    // Handles host events until one arrives, `timeoutMs` passes (-1:
    // forever) or wake() is called. Returns at once if woken before.
    virtual void waitEvents(int timeoutMs) = 0;
    // Any thread: makes a current or next waitEvents return.
    virtual void wake() = 0;

    // The clipboard: one content, offered in every format it has, so
    // that each program pastes the form it understands. Replaces what the
    // clipboard held; a content without formats empties it.
    virtual void setClipboard(const ClipboardContent& content) = 0;
    void setClipboardText(const std::string& text) { setClipboard(ClipboardContent{true, text, {}}); }
    virtual bool clipboardText(std::string& text) = 0;
    // The clipboard's data in a format the host names ("text/uri-list");
    // false when it has none in that format.
    virtual bool clipboardData(const std::string& format, std::string& bytes) = 0;
    // The primary selection: the text last selected anywhere on the
    // desktop, pasted with the middle button. False when there is none,
    // or when the desktop has middle-click paste switched off.
    virtual void setPrimaryText(const std::string& text) {}
    virtual bool primaryText(std::string& text) { return false; }

    // Drag of files to host windows (file managers). Runs a nested loop
    // until the drop or cancel; host paths are absolute. `whileWaiting`
    // runs now and then inside that loop, to keep our own queue going.
    virtual HostDragResult dragFilesToHost(HWND source, const std::vector<std::string>& hostPaths, bool allowMove,
                                           const std::function<void()>& whileWaiting = {}) = 0;

    virtual void beep(ULONG frequency, ULONG durationMs) = 0;
};

// The driver of this process, chosen on first use from PM_DISPLAY
// ("gtk" or "headless"); without it gtk when DISPLAY or WAYLAND_DISPLAY is
// set and the host display opens, else headless. Defined in platform/display.
DisplayDriver& displayDriver();

// The input sink: implemented by the window manager, called by drivers
// and the automation server on the user-interface thread. Coordinates are
// desktop coordinates, bottom-left origin.
namespace input {
void mouse(LONG x, LONG y, int button, MouseAction action, unsigned modifiers);
// The wheel or a touchpad at a desktop point, in notches (a wheel's
// click; smooth-scrolling devices give fractions, which add up): dy > 0
// scrolls towards the end, dx > 0 to the right; with shift a vertical
// turn scrolls sideways. The window under the point, or the first of its
// owners that scrolls, gets whole line steps as WM_VSCROLL/WM_HSCROLL.
void wheel(LONG x, LONG y, double dx, double dy, unsigned modifiers);
// A typed character (UTF-8, one character) or a virtual key.
void character(const std::string& utf8, unsigned modifiers);
void key(VirtualKey vk, bool down, unsigned modifiers);
// The host close button of a top-level window.
void close(HWND topLevel);
// The host moved, sized or (de)activated a top-level window.
void hostMoved(HWND topLevel, const RECTL& rect);
void hostActivated(HWND topLevel, bool active);
// Files dropped from the host at a desktop point, or on a window's centre
// when hwnd is given (then x and y are ignored). True when a window took
// them (answered DM_DRAGOVER with DOR_DROP). `decided` learns the answer
// before DM_DROP runs, so a host can be told while the window works;
// with `dropLater` DM_DROP is queued and runs after this returns.
bool drop(HWND hwnd, LONG x, LONG y, const std::vector<std::string>& hostPaths,
          const std::function<void(bool accepted)>& decided = {}, bool dropLater = false);
// The host wants the window repainted (exposed after being covered).
void expose(HWND topLevel);
// The window went to a monitor of another scale factor: its surface is
// made again at the driver's scaleFactor and painted anew.
void rescaled(HWND topLevel);
}  // namespace input

// Window-manager services for drivers and the automation server.
namespace ui {
// Runs fn on the user-interface thread, inside its message waits, and
// returns when it has run. From the user-interface thread itself it runs
// at once.
void runOnUiThread(const std::function<void()>& fn);
// True when no queue holds a message and no thread is inside a window
// procedure (timers do not count).
bool isIdle();
// True while input given earlier has not been taken and handled, or the
// user-interface queue still holds posted messages (which PM reads before
// input) or is handling a message it took. New input is aimed (hit-tested,
// its focus read) only after that, as PM aims input when it reads it.
bool earlierInputWaiting();
// The backing surface of a visible top-level window (null otherwise), for
// screenshots. User-interface thread only.
cairo_surface_t* surfaceOf(HWND topLevel);
}  // namespace ui

}  // namespace pm

#endif
