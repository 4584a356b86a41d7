// The gtk display: one host window per visible top-level frame or dialog,
// showing the window's backing surface; host input goes to the input sink.
// Everything here runs on the user-interface thread except wake().
// Ours first: GLib keeps TRUE and FALSE when they are already defined.
#include "display/display_drivers.h"
#include "pmwin.h"
#include "display/AccessibleAtk.h"
#include "display/GtkClipboard.h"
#include "display/GtkContrast.h"

#include <gtk/gtk.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace pm {
namespace {

// Turns each visible top-level window into a GTK window with a drawing area, and carries host
// input back. The public GtkDriver methods find the HostWindow for an HWND in windows_; present()
// stores a borrowed surface and queues a redraw that onDraw() paints later. In the other
// direction, GTK signals reach static handlers with the HostWindow as their data, which convert
// coordinates and keys and call the input functions. Signals are delivered while waitEvents()
// iterates the main context, or the loop in dragFilesToHost() does. makeGtkDriver() has to
// initialise GTK before any of this.
class GtkDriver;

struct HostWindow {
    GtkDriver* driver = nullptr;
    HWND hwnd = 0;
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;  // the drawing area showing the surface
    GtkIMContext* im = nullptr;
    cairo_surface_t* surface = nullptr;  // the window manager's, not ours
    double surfaceScale = 1;             // its pixels per logical pixel
    RECTL rect{};                        // as the window manager knows it
    bool enabled = true;
    bool popup = false;  // a list or menu of ours: no decoration, no focus
};

// The last number of an entry is the info value that onDragDataGet() receives. Drags out offer
// both formats, while createHost() registers just the first entry for drops, so the order matters.
const GtkTargetEntry kUriTargets[] = {
    {const_cast<gchar*>("text/uri-list"), 0, 0},
    {const_cast<gchar*>("x-special/gnome-copied-files"), 0, 1},
};

unsigned modifiersOf(guint state)
{
    unsigned mods = 0;
    if (state & GDK_SHIFT_MASK)
        mods |= ModShift;
    if (state & GDK_CONTROL_MASK)
        mods |= ModCtrl;
    if (state & GDK_MOD1_MASK)
        mods |= ModAlt;
    return mods;
}

VirtualKey virtualKeyOf(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_ISO_Enter: return VirtualKey::Enter;
    case GDK_KEY_Tab: case GDK_KEY_KP_Tab: return VirtualKey::Tab;
    case GDK_KEY_ISO_Left_Tab: return VirtualKey::BackTab;
    case GDK_KEY_Escape: return VirtualKey::Esc;
    case GDK_KEY_space: case GDK_KEY_KP_Space: return VirtualKey::Space;
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return VirtualKey::Delete;
    case GDK_KEY_BackSpace: return VirtualKey::Backspace;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return VirtualKey::Up;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return VirtualKey::Down;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return VirtualKey::Left;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return VirtualKey::Right;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return VirtualKey::Home;
    case GDK_KEY_End: case GDK_KEY_KP_End: return VirtualKey::End;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return VirtualKey::PageUp;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return VirtualKey::PageDown;
    case GDK_KEY_Insert: case GDK_KEY_KP_Insert: return VirtualKey::Insert;
    // The context-menu key: PM's VK_MENU is the F10 key.
    case GDK_KEY_Menu: return VirtualKey::F10;
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return VirtualKey::Shift;
    case GDK_KEY_Control_L: case GDK_KEY_Control_R: return VirtualKey::Ctrl;
    case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: case GDK_KEY_Meta_L: case GDK_KEY_Meta_R: return VirtualKey::Alt;
    default:
        if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12)
            return VirtualKey(int(VirtualKey::F1) + int(keyval - GDK_KEY_F1));
        return VirtualKey::None;
    }
}

// Host cursor names for the system pointers, by their SPTR_* numbers.
const char* cursorNameOf(LONG systemPointerId)
{
    switch (systemPointerId) {
    case 1: return "default";      // arrow
    case 2: return "text";         // I-beam
    case 3: return "wait";
    case 4: return "move";         // size
    case 5: return "move";
    case 6: return "nwse-resize";
    case 7: return "nesw-resize";
    case 8: return "ew-resize";
    case 9: return "ns-resize";
    case 18: return "not-allowed";  // illegal
    case 19: case 20: case 21: return "grabbing";  // file, folder, several files
    default: return "default";
    }
}

// A cursor from a pointer's image, which may be 2x artwork (a device
// scale on the surface): GDK shows it at the pointer size of each screen.
GdkCursor* cursorOfImage(GdkDisplay* display, cairo_surface_t* image, LONG hotX, LONG hotY)
{
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(image, &scaleX, &scaleY);
    int w = std::max(1, int(cairo_image_surface_get_width(image) / scaleX));
    int h = std::max(1, int(cairo_image_surface_get_height(image) / scaleY));
    // Our hot spots count from the bottom row, GDK's from the top.
    return gdk_cursor_new_from_surface(display, image, std::clamp<LONG>(hotX, 0, w - 1),
                                       std::clamp<LONG>(h - 1 - hotY, 0, h - 1));
}

// Sizes of the program icon offered to the window manager: the sizes the
// artwork is drawn in.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

std::string executablePath()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    return std::string(path, size_t(n));
}

// The program's name for the desktop (WM_CLASS, icon name): its file
// name. The class is the name with a capital, as the desktop entry's
// StartupWMClass says.
void nameProgram()
{
    if (g_get_prgname() && !g_str_has_prefix(g_get_prgname(), "<"))
        return;
    std::string exe = executablePath();
    std::string name = exe.empty() ? "quillon" : exe.substr(exe.find_last_of('/') + 1);
    g_set_prgname(name.c_str());
    std::string cls = name;
    cls[0] = char(std::toupper(static_cast<unsigned char>(cls[0])));
    gdk_set_program_class(cls.c_str());
}

// The program icon in every size found: from the icon theme, which also
// looks beside an installed program (../share/icons) and in the build
// folder (icons/), whatever XDG_DATA_DIRS says.
void setProgramIcon()
{
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    std::string exe = executablePath();
    std::string dir = exe.substr(0, exe.find_last_of('/') + 1);
    if (!dir.empty()) {
        gtk_icon_theme_prepend_search_path(theme, (dir + "../share/icons").c_str());
        gtk_icon_theme_prepend_search_path(theme, (dir + "icons").c_str());
    }
    const char* name = g_get_prgname();
    GList* icons = nullptr;
    for (int size : kIconSizes) {
        if (GdkPixbuf* pixbuf = gtk_icon_theme_load_icon(theme, name, size, GTK_ICON_LOOKUP_FORCE_SIZE, nullptr))
            icons = g_list_append(icons, pixbuf);
    }
    if (icons)
        gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
}

// Wayland lets no program place its windows: moves are refused and
// positions read back as 0. PM_GTK_REFUSE_MOVES=1 behaves so on X too,
// where a test can watch it.
bool hostPlacesWindows()
{
    if (const char* refuse = g_getenv("PM_GTK_REFUSE_MOVES"); refuse && std::strcmp(refuse, "1") == 0)
        return false;
    GdkDisplay* display = gdk_display_get_default();
    return !(display && std::strcmp(G_OBJECT_TYPE_NAME(display), "GdkWaylandDisplay") == 0);
}

constexpr double kDefaultResolution = 96;

// "Xft.dpi" of the X resources (xrdb), which GTK leaves to a settings
// daemon that may not run; 0 when it is not set.
double xftDpiResource()
{
    GdkWindow* root = gdk_get_default_root_window();
    if (!root || !GDK_IS_WINDOW(root))
        return 0;
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    if (!gdk_property_get(root, gdk_atom_intern_static_string("RESOURCE_MANAGER"), GDK_NONE, 0, 1 << 20, FALSE, &type,
                          &format, &length, &data) || !data)
        return 0;
    std::string resources(reinterpret_cast<const char*>(data), size_t(std::max(0, length)));
    g_free(data);
    double dpi = 0;
    for (size_t at = 0; at < resources.size();) {
        size_t end = resources.find('\n', at);
        std::string line = resources.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? resources.size() : end + 1;
        if (line.rfind("Xft.dpi:", 0) == 0)
            dpi = g_ascii_strtod(line.c_str() + 8, nullptr);
    }
    return dpi > 0 ? dpi : 0;
}

// The desktop's font resolution: GTK's own (a settings daemon's Xft/DPI
// times GDK_DPI_SCALE), else the X resource, else 96; GDK_DPI_SCALE
// scales the last two as well, as it does text wherever GTK honours it.
double desktopFontResolution()
{
    gtk_settings_get_default();  // loads the settings that set the resolution
    double dpi = gdk_screen_get_resolution(gdk_screen_get_default());
    if (dpi > 0)
        return dpi;
    double factor = 1;
    if (const char* text = g_getenv("GDK_DPI_SCALE"))
        if (double f = g_ascii_strtod(text, nullptr); f > 0)
            factor = f;
    double resource = xftDpiResource();
    return (resource > 0 ? resource : kDefaultResolution) * factor;
}

class GtkDriver final : public DisplayDriver {
public:
    GtkDriver()
        : context_(g_main_context_default()), placesWindows_(hostPlacesWindows()),
          fontResolution_(desktopFontResolution())
    {
        g_main_context_ref(context_);
        setProgramIcon();
    }
    ~GtkDriver() override
    {
        for (auto& [hwnd, host] : windows_)
            destroyHost(host);
        if (cursor_)
            g_object_unref(cursor_);
        if (lastPress_)
            gdk_event_free(lastPress_);
        g_main_context_unref(context_);
    }

    const char* name() const override { return "gtk"; }

    SIZEL desktopSize() override
    {
        GdkRectangle box = desktopBox();
        return {box.width, box.height};
    }

    int scaleFactor(HWND hwnd, const RECTL& rect) override;
    double fontResolution() const override { return fontResolution_; }

    void showTopLevel(HWND hwnd, const RECTL& rect, const std::string& title) override
    {
        HostWindow*& host = windows_[hwnd];
        if (!host) {
            host = createHost(hwnd);
            applyOwner(*host);
        }
        host->rect = rect;
        gtk_window_set_title(GTK_WINDOW(host->window), title.c_str());
        placeHost(*host, rect);
        gtk_widget_show_all(host->window);
        applyCursor(*host);
    }

    void hideTopLevel(HWND hwnd) override
    {
        auto it = windows_.find(hwnd);
        if (it == windows_.end())
            return;
        HostWindow* host = it->second;
        // The host leaves the map before it is freed, and dragSource_ is cleared with it, so
        // neither find() nor a later dragFilesToHost() can reach the deleted object.
        windows_.erase(it);
        if (dragSource_ == host)
            dragSource_ = nullptr;
        destroyHost(host);
    }

    void moveTopLevel(HWND hwnd, const RECTL& rect) override
    {
        HostWindow* host = find(hwnd);
        if (!host || equal(host->rect, rect))
            return;
        if (!sameSize(host->rect, rect))
            host->surface = nullptr;  // resizing frees it
        host->rect = rect;
        placeHost(*host, rect);
    }

    void setTitle(HWND hwnd, const std::string& title) override
    {
        if (HostWindow* host = find(hwnd))
            gtk_window_set_title(GTK_WINDOW(host->window), title.c_str());
    }

    void activateTopLevel(HWND hwnd) override
    {
        HostWindow* host = find(hwnd);
        if (!host)
            return;
        // An owner given while the window was up (the help window follows
        // the window it serves) moves its transient parent along.
        if (HWND owner = WinQueryWindow(hwnd, QW_OWNER); owner && !host->popup)
            if (HostWindow* parent = hostOfTopLevel(owner, hwnd))
                if (gtk_window_get_transient_for(GTK_WINDOW(host->window)) != GTK_WINDOW(parent->window))
                    gtk_window_set_transient_for(GTK_WINDOW(host->window), GTK_WINDOW(parent->window));
        gtk_window_present(GTK_WINDOW(host->window));
    }

    void enableTopLevel(HWND hwnd, bool enabled) override
    {
        if (HostWindow* host = find(hwnd)) {
            // An insensitive area gets no mouse input from GTK, but keys are handled on the
            // window, so onKey() has to test this flag itself.
            host->enabled = enabled;
            gtk_widget_set_sensitive(host->area, enabled);
        }
    }

    void present(HWND hwnd, cairo_surface_t* surface, const RECTL& dirty) override
    {
        HostWindow* host = find(hwnd);
        if (!host)
            return;
        host->surface = surface;
        // Pixels per logical unit: a surface 1600 pixels wide for a window 800 wide gives 2. The
        // lower bounds keep both this division and the reciprocal in onDraw() away from zero.
        LONG width = std::max<LONG>(1, host->rect.xRight - host->rect.xLeft);
        host->surfaceScale = std::max(1e-3, double(cairo_image_surface_get_width(surface)) / width);
        // dirty counts rows from the window's bottom and GTK from its top: with height 300, a
        // dirty strip from yBottom 250 to yTop 290 is queued at y = 10, 40 high.
        LONG height = host->rect.yTop - host->rect.yBottom;
        gtk_widget_queue_draw_area(host->area, dirty.xLeft, height - dirty.yTop, dirty.xRight - dirty.xLeft,
                                   dirty.yTop - dirty.yBottom);
    }

    void setPointerShape(LONG systemPointerId, cairo_surface_t* image, LONG hotX, LONG hotY) override
    {
        GdkDisplay* display = gdk_display_get_default();
        GdkCursor* cursor = nullptr;
        if (systemPointerId == 0 && image)
            cursor = cursorOfImage(display, image, hotX, hotY);
        if (!cursor)
            cursor = gdk_cursor_new_from_name(display, cursorNameOf(systemPointerId));
        if (cursor_)
            g_object_unref(cursor_);
        cursor_ = cursor;
        for (auto& [hwnd, host] : windows_)
            applyCursor(*host);
    }

    POINTL pointerPosition() override
    {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!pointer)
            return {0, 0};
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        return toDesktop(x, y);
    }

    void waitEvents(int timeoutMs) override
    {
        // A wake() that came before this call is consumed here and returns at once, without
        // dispatching, so it is not lost to a blocking wait.
        if (woken_.exchange(false))
            return;
        guint timer = 0;
        bool expired = false;
        // Zero means poll: dispatch what is pending and do not wait. A negative timeout skips the
        // timer below and blocks until an event or wake().
        if (timeoutMs == 0) {
            while (g_main_context_iteration(context_, FALSE)) {
            }
            return;
        }
        // The timer is there to make the blocking iteration return. It writes to a local variable,
        // so it must be gone before this function returns.
        if (timeoutMs > 0)
            timer = g_timeout_add(guint(timeoutMs), onTimeout, &expired);
        g_main_context_iteration(context_, TRUE);
        // Handle whatever else is already pending before going back.
        while (!woken_.load() && g_main_context_iteration(context_, FALSE)) {
        }
        // onTimeout() has already removed the source if it ran, and GLib complains about removing
        // an unknown id. A 50 ms timer overtaken by an event after 10 ms is still live and goes
        // here.
        if (timer && !expired)
            g_source_remove(timer);
        woken_.store(false);
    }

    void wake() override
    {
        // The flag goes up first so that waitEvents() sees it once the context wakes. If nothing
        // blocks yet, g_main_context_wakeup() makes the next iteration return without waiting,
        // which covers a wake() arriving just after the flag was tested.
        woken_.store(true);
        g_main_context_wakeup(context_);
    }

    void setClipboard(const ClipboardContent& content) override { gtkSetClipboard(content); }
    bool clipboardText(std::string& text) override { return gtkClipboardText(text); }
    bool clipboardData(const std::string& format, std::string& bytes) override
    {
        return gtkClipboardData(format, bytes);
    }
    std::vector<std::string> clipboardFormats() override { return gtkClipboardFormats(); }

    void setPrimaryText(const std::string& text) override;
    bool primaryText(std::string& text) override;

    HostDragResult dragFilesToHost(HWND source, const std::vector<std::string>& hostPaths, bool allowMove,
                                   const std::function<void()>& whileWaiting) override;

    void beep(ULONG, ULONG) override { gdk_display_beep(gdk_display_get_default()); }

private:
    static gboolean onTimeout(gpointer expired)
    {
        *static_cast<bool*>(expired) = true;
        return G_SOURCE_REMOVE;
    }

    static bool sameSize(const RECTL& a, const RECTL& b)
    {
        return a.xRight - a.xLeft == b.xRight - b.xLeft && a.yTop - a.yBottom == b.yTop - b.yBottom;
    }

    static bool equal(const RECTL& a, const RECTL& b)
    {
        return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
    }

    HostWindow* find(HWND hwnd)
    {
        auto it = windows_.find(hwnd);
        return it == windows_.end() ? nullptr : it->second;
    }

    // The union of all monitors: the desktop, top-left origin.
    static GdkRectangle desktopBox()
    {
        GdkDisplay* display = gdk_display_get_default();
        GdkRectangle box{0, 0, 0, 0};
        int count = gdk_display_get_n_monitors(display);
        for (int i = 0; i < count; ++i) {
            GdkRectangle geometry;
            gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &geometry);
            if (i == 0)
                box = geometry;
            else
                gdk_rectangle_union(&box, &geometry, &box);
        }
        if (box.width <= 0 || box.height <= 0)
            box = {0, 0, 1280, 1024};
        return box;
    }

    // Host root coordinates (top-left origin) of a pixel to desktop ones.
    static POINTL toDesktop(double rootX, double rootY)
    {
        // With a box 1080 high at y 0, host row 0 is desktop row 1079 and host row 1079 is row 0.
        // The box offsets are removed because the monitors need not start at (0, 0).
        GdkRectangle box = desktopBox();
        return {LONG(std::floor(rootX)) - box.x, box.height - 1 - (LONG(std::floor(rootY)) - box.y)};
    }

    // A point in a host window's drawing area to desktop coordinates,
    // through the rectangle the window manager holds, so input lands where
    // it thinks the window is.
    static POINTL areaToDesktop(const HostWindow& host, double x, double y)
    {
        // yTop is exclusive, hence the 1: for yBottom 200 and yTop 500, area row 0 maps to 499 and
        // row 299 to 200.
        return {host.rect.xLeft + LONG(std::floor(x)), host.rect.yTop - 1 - LONG(std::floor(y))};
    }

    void placeHost(HostWindow& host, const RECTL& rect)
    {
        GdkRectangle box = desktopBox();
        int width = std::max<LONG>(1, rect.xRight - rect.xLeft);
        int height = std::max<LONG>(1, rect.yTop - rect.yBottom);
        gtk_window_resize(GTK_WINDOW(host.window), width, height);
        if (!placesWindows_)
            return;  // the compositor places it (a dialog on its parent)
        int x = box.x + rect.xLeft, y = box.y + box.height - rect.yTop;
        keepInWorkArea(x, y, width, height);
        // A position the host changes comes back as a configure event,
        // which tells the window manager where the window went.
        gtk_window_move(GTK_WINDOW(host.window), x, y);
    }

    // Inside the work area of the monitor the window is mostly on, so no
    // panel covers its title or its bottom edge; the top left corner wins
    // when the window is larger than the area.
    static void keepInWorkArea(int& x, int& y, int width, int height)
    {
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x + width / 2, y + height / 2);
        if (!monitor)
            return;
        GdkRectangle area;
        gdk_monitor_get_workarea(monitor, &area);
        if (area.width <= 0 || area.height <= 0)
            return;
        x = std::max(area.x, std::min(x, area.x + area.width - width));
        y = std::max(area.y, std::min(y, area.y + area.height - height));
    }

    // Frames (the main window, dialogs, message boxes) are the window
    // manager's to decorate; any other top-level window is a popup of ours
    // (a combo box's open list, a menu), drawn and placed by us alone.
    static GdkWindowTypeHint popupKindOf(HWND hwnd)
    {
        char name[16] = {};
        WinQueryClassName(hwnd, sizeof name, name);
        if (strcmp(name, WC_FRAME) == 0)
            return GDK_WINDOW_TYPE_HINT_NORMAL;
        if (strcmp(name, WC_MENU) == 0)
            return GDK_WINDOW_TYPE_HINT_POPUP_MENU;
        return GDK_WINDOW_TYPE_HINT_COMBO;
    }

    // The host window of the top-level window that `owner` lies in.
    HostWindow* hostOfTopLevel(HWND owner, HWND self)
    {
        HWND top = owner;
        for (HWND up; top && (up = WinQueryWindow(top, QW_PARENT)) && up != HWND_DESKTOP;)
            top = up;
        return top && top != self ? find(top) : nullptr;
    }

    // A dialog, message box or other owned window goes with the top-level
    // window of its owner: above it, no taskbar entry of its own, and
    // centred on it where the host places windows itself. A window shown
    // without an owner (an About box run for the desktop) goes with the
    // window that was active when it came up.
    void applyOwner(HostWindow& host)
    {
        HWND owner = WinQueryWindow(host.hwnd, QW_OWNER);
        HostWindow* parent = hostOfTopLevel(owner ? owner : WinQueryActiveWindow(HWND_DESKTOP), host.hwnd);
        if (!parent)
            return;
        GtkWindow* window = GTK_WINDOW(host.window);
        gtk_window_set_transient_for(window, GTK_WINDOW(parent->window));
        if (host.popup)
            return;  // placed where the control puts it
        gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
        gtk_window_set_skip_taskbar_hint(window, TRUE);
        if (!placesWindows_)
            gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
    }

    void applyCursor(HostWindow& host)
    {
        // Before the area is realized it has no GdkWindow; onRealize() calls this again once there
        // is one.
        if (GdkWindow* w = gtk_widget_get_window(host.area))
            gdk_window_set_cursor(w, cursor_);
    }

    HostWindow* createHost(HWND hwnd);
    void destroyHost(HostWindow* host);
    void rememberPress(HostWindow* host, GdkEvent* event)
    {
        if (lastPress_)
            gdk_event_free(lastPress_);
        // GTK keeps ownership of the event it passes to a handler, so a copy is stored.
        // dragFilesToHost() needs it later to start the host drag from the press that led to it.
        lastPress_ = gdk_event_copy(event);
        dragSource_ = host;
    }

    // Signal handlers.
    static gboolean onDraw(GtkWidget*, cairo_t* cr, HostWindow* host);
    static gboolean onDelete(GtkWidget*, GdkEvent*, HostWindow* host);
    static gboolean onConfigure(GtkWidget*, GdkEventConfigure*, HostWindow* host);
    static gboolean onFocus(GtkWidget*, GdkEventFocus* event, HostWindow* host);
    static gboolean onButton(GtkWidget*, GdkEventButton* event, HostWindow* host);
    static gboolean onMotion(GtkWidget*, GdkEventMotion* event, HostWindow* host);
    static gboolean onScroll(GtkWidget*, GdkEventScroll* event, HostWindow* host);
    static gboolean onKey(GtkWidget*, GdkEventKey* event, HostWindow* host);
    static void onScaleChanged(GObject*, GParamSpec*, HostWindow* host);
    static void onCommit(GtkIMContext*, gchar* text, HostWindow* host);
    static void onRealize(GtkWidget* area, HostWindow* host);
    static gboolean onDropAsked(GtkWidget* area, GdkDragContext* context, gint x, gint y, guint time,
                                HostWindow* host);
    static void onDropReceived(GtkWidget*, GdkDragContext* context, gint x, gint y, GtkSelectionData* data,
                               guint info, guint time, HostWindow* host);

    GMainContext* context_;
    bool placesWindows_;
    double fontResolution_;
    std::atomic<bool> woken_{false};
    std::map<HWND, HostWindow*> windows_;
    GdkCursor* cursor_ = nullptr;
    GdkEvent* lastPress_ = nullptr;       // the press that may start a drag
    HostWindow* dragSource_ = nullptr;    // the window it went to
    guint32 lastPressTime_ = 0;
    int lastPressButton_ = 0;
    double lastPressX_ = 0, lastPressY_ = 0;
};

HostWindow* GtkDriver::createHost(HWND hwnd)
{
    auto* host = new HostWindow;
    host->driver = this;
    host->hwnd = hwnd;
    host->popup = popupKindOf(hwnd) != GDK_WINDOW_TYPE_HINT_NORMAL;
    host->window = a11y::newHostWindow(hwnd, host->popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    if (host->popup)
        gtk_window_set_type_hint(GTK_WINDOW(host->window), popupKindOf(hwnd));
    g_object_ref_sink(host->window);
    host->area = a11y::newHostArea(hwnd);  // readers find our windows through its accessible
    gtk_widget_set_can_focus(host->area, TRUE);
    gtk_widget_add_events(host->area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                          GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    gtk_container_add(GTK_CONTAINER(host->window), host->area);

    host->im = gtk_im_multicontext_new();
    g_signal_connect(host->im, "commit", G_CALLBACK(onCommit), host);

    g_signal_connect(host->area, "draw", G_CALLBACK(onDraw), host);
    g_signal_connect(host->area, "realize", G_CALLBACK(onRealize), host);
    g_signal_connect(host->area, "button-press-event", G_CALLBACK(onButton), host);
    g_signal_connect(host->area, "button-release-event", G_CALLBACK(onButton), host);
    g_signal_connect(host->area, "motion-notify-event", G_CALLBACK(onMotion), host);
    g_signal_connect(host->area, "scroll-event", G_CALLBACK(onScroll), host);
    g_signal_connect(host->window, "key-press-event", G_CALLBACK(onKey), host);
    g_signal_connect(host->window, "key-release-event", G_CALLBACK(onKey), host);
    g_signal_connect(host->window, "delete-event", G_CALLBACK(onDelete), host);
    g_signal_connect(host->window, "configure-event", G_CALLBACK(onConfigure), host);
    g_signal_connect(host->window, "focus-in-event", G_CALLBACK(onFocus), host);
    g_signal_connect(host->window, "focus-out-event", G_CALLBACK(onFocus), host);
    g_signal_connect(host->window, "notify::scale-factor", G_CALLBACK(onScaleChanged), host);

    // A drop here only names files; never take a move, after which the
    // file manager could delete the originals. The drop itself is ours to
    // answer: the window under the pointer decides.
    gtk_drag_dest_set(host->area, GtkDestDefaults(GTK_DEST_DEFAULT_MOTION | GTK_DEST_DEFAULT_HIGHLIGHT), kUriTargets,
                      1, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_LINK));
    g_signal_connect(host->area, "drag-drop", G_CALLBACK(onDropAsked), host);
    g_signal_connect(host->area, "drag-data-received", G_CALLBACK(onDropReceived), host);
    return host;
}

void GtkDriver::destroyHost(HostWindow* host)
{
    // Handlers go first: destroying the widgets can emit signals, and each handler holds the host
    // as its data. The input method lets go of its client window before that window is destroyed
    // with the widget.
    g_signal_handlers_disconnect_by_data(host->im, host);
    gtk_im_context_set_client_window(host->im, nullptr);
    g_object_unref(host->im);
    g_signal_handlers_disconnect_by_data(host->area, host);
    g_signal_handlers_disconnect_by_data(host->window, host);
    gtk_widget_destroy(host->window);
    g_object_unref(host->window);
    delete host;
}

void GtkDriver::onRealize(GtkWidget* area, HostWindow* host)
{
    gtk_im_context_set_client_window(host->im, gtk_widget_get_window(area));
    host->driver->applyCursor(*host);
}

gboolean GtkDriver::onDraw(GtkWidget*, cairo_t* cr, HostWindow* host)
{
    if (!host->surface) {
        input::expose(host->hwnd);
        return TRUE;
    }
    int surfaceWidth = cairo_image_surface_get_width(host->surface);
    int surfaceHeight = cairo_image_surface_get_height(host->surface);
    if (surfaceWidth <= 0 || surfaceHeight <= 0)
        return TRUE;
    // The surface may hold more pixels than the logical size (HiDPI):
    // GTK maps logical pixels onto device pixels.
    cairo_save(cr);
    cairo_scale(cr, 1 / host->surfaceScale, 1 / host->surfaceScale);
    cairo_set_source_surface(cr, host->surface, 0, 0);
    // At the window's own scale every pixel lands on one device pixel.
    bool exact = std::fabs(host->surfaceScale - gtk_widget_get_scale_factor(host->area)) < 1e-6;
    cairo_pattern_set_filter(cairo_get_source(cr), exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
    return TRUE;
}

gboolean GtkDriver::onDelete(GtkWidget*, GdkEvent*, HostWindow* host)
{
    // The window manager refuses it while a modal dialog runs and brings
    // that dialog forward instead.
    input::close(host->hwnd);
    return TRUE;  // it decides when the host window goes
}

gboolean GtkDriver::onConfigure(GtkWidget* window, GdkEventConfigure*, HostWindow* host)
{
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(GTK_WINDOW(window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    GdkRectangle box = desktopBox();
    RECTL rect;
    rect.xLeft = x - box.x;
    rect.yTop = box.height - (y - box.y);
    if (!host->driver->placesWindows_) {
        // Positions are not told: the window stays where it was thought.
        rect.xLeft = host->rect.xLeft;
        rect.yTop = host->rect.yTop;
    }
    rect.xRight = rect.xLeft + width;
    rect.yBottom = rect.yTop - height;
    if (!equal(rect, host->rect)) {
        if (!sameSize(rect, host->rect))
            host->surface = nullptr;  // the window manager makes a new one
        host->rect = rect;
        input::hostMoved(host->hwnd, rect);
    }
    return FALSE;
}

gboolean GtkDriver::onFocus(GtkWidget*, GdkEventFocus* event, HostWindow* host)
{
    if (event->in) {
        gtk_widget_grab_focus(host->area);
        gtk_im_context_focus_in(host->im);
    } else {
        gtk_im_context_focus_out(host->im);
    }
    input::hostActivated(host->hwnd, event->in != 0);
    return FALSE;
}

gboolean GtkDriver::onButton(GtkWidget*, GdkEventButton* event, HostWindow* host)
{
    GtkDriver* self = host->driver;
    if (event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS)
        return TRUE;  // double clicks are told from our own press times below
    if (event->button < 1 || event->button > 3)
        return FALSE;
    // PM numbers the buttons 1 left, 2 right, 3 middle.
    int button = event->button == 2 ? 3 : event->button == 3 ? 2 : 1;
    POINTL where = areaToDesktop(*host, event->x, event->y);
    unsigned mods = modifiersOf(event->state);
    if (event->type == GDK_BUTTON_PRESS) {
        gint doubleTime = 400, doubleDistance = 5;
        g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &doubleTime,
                     "gtk-double-click-distance", &doubleDistance, nullptr);
        // Unsigned subtraction keeps the interval right when the 32-bit time wraps. With a limit
        // of 400 ms, left presses at 1000 and 1300 make the second a double click if it stays
        // within the distance; the recorded button becomes 0, so a third press at 1500 is a plain
        // Down.
        bool isDouble = self->lastPressButton_ == button && event->time - self->lastPressTime_ <= guint32(doubleTime) &&
                        std::fabs(event->x_root - self->lastPressX_) <= doubleDistance &&
                        std::fabs(event->y_root - self->lastPressY_) <= doubleDistance;
        self->lastPressButton_ = isDouble ? 0 : button;
        self->lastPressTime_ = event->time;
        self->lastPressX_ = event->x_root;
        self->lastPressY_ = event->y_root;
        self->rememberPress(host, reinterpret_cast<GdkEvent*>(event));
        gtk_widget_grab_focus(host->area);
        input::mouse(where.x, where.y, button, isDouble ? MouseAction::DoubleClick : MouseAction::Down, mods);
    } else if (event->type == GDK_BUTTON_RELEASE) {
        input::mouse(where.x, where.y, button, MouseAction::Up, mods);
    }
    return TRUE;
}

gboolean GtkDriver::onMotion(GtkWidget*, GdkEventMotion* event, HostWindow* host)
{
    POINTL where = areaToDesktop(*host, event->x, event->y);
    input::mouse(where.x, where.y, 0, MouseAction::Move, modifiersOf(event->state));
    return TRUE;
}

gboolean GtkDriver::onScroll(GtkWidget*, GdkEventScroll* event, HostWindow* host)
{
    double dx = 0, dy = 0;
    switch (event->direction) {
    case GDK_SCROLL_SMOOTH:
        // Touchpads and high-resolution wheels: fractions of a notch.
        dx = event->delta_x;
        dy = event->delta_y;
        break;
    case GDK_SCROLL_UP: dy = -1; break;
    case GDK_SCROLL_DOWN: dy = 1; break;
    case GDK_SCROLL_LEFT: dx = -1; break;
    case GDK_SCROLL_RIGHT: dx = 1; break;
    }
    // A notch that the host also reports as smooth travel comes a second
    // time as an emulated step; only the smooth one counts.
    if (event->direction != GDK_SCROLL_SMOOTH && gdk_event_get_pointer_emulated(reinterpret_cast<GdkEvent*>(event)))
        return TRUE;
    if (!host->enabled || (dx == 0 && dy == 0))
        return TRUE;
    POINTL where = areaToDesktop(*host, event->x, event->y);
    input::wheel(where.x, where.y, dx, dy, modifiersOf(event->state));
    return TRUE;
}

gboolean GtkDriver::onKey(GtkWidget*, GdkEventKey* event, HostWindow* host)
{
    if (!host->enabled)
        return TRUE;
    bool down = event->type == GDK_KEY_PRESS;
    unsigned mods = modifiersOf(event->state);
    VirtualKey vk = virtualKeyOf(event->keyval);
    // Keys that compose or edit text go to the input method first; plain
    // virtual keys (arrows, Enter...) come back unfiltered. The space bar
    // is a virtual key too, so buttons see it.
    if (vk != VirtualKey::Space && gtk_im_context_filter_keypress(host->im, event))
        return TRUE;
    if (vk != VirtualKey::None) {
        input::key(vk, down, mods);
        return TRUE;
    }
    // Only presses produce characters; the release of a key without a virtual code is swallowed.
    // Modifiers go along, so Ctrl with a letter that the input method left alone still arrives as
    // that letter with ModCtrl.
    if (down) {
        gunichar ch = gdk_keyval_to_unicode(event->keyval);
        if (ch) {
            char utf8[8];
            int len = g_unichar_to_utf8(ch, utf8);
            input::character(std::string(utf8, size_t(len)), mods);
        }
    }
    return TRUE;
}

void GtkDriver::onCommit(GtkIMContext*, gchar* text, HostWindow* host)
{
    // Committed text may hold several characters, and each code point is sent on its own: an "a"
    // followed by a two-byte letter makes two calls, of 1 and 2 bytes. Modifiers are 0 because the
    // text no longer belongs to one key press.
    for (const gchar* p = text; p && *p; p = g_utf8_next_char(p)) {
        const gchar* next = g_utf8_next_char(p);
        input::character(std::string(p, size_t(next - p)), 0);
    }
}

gboolean GtkDriver::onDropAsked(GtkWidget* area, GdkDragContext* context, gint, gint, guint time, HostWindow*)
{
    // Looks for a format both sides know; here that can be text/uri-list alone. The data comes
    // later, in onDropReceived(), and one of the two handlers must finish the drag, or the source
    // would be left waiting.
    GdkAtom target = gtk_drag_dest_find_target(area, context, nullptr);
    if (target == GDK_NONE) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        return TRUE;
    }
    gtk_drag_get_data(area, context, target, time);
    return TRUE;
}

void GtkDriver::onDropReceived(GtkWidget*, GdkDragContext* context, gint x, gint y, GtkSelectionData* data, guint,
                               guint time, HostWindow* host)
{
    std::vector<std::string> paths;
    if (gchar** uris = gtk_selection_data_get_uris(data)) {
        for (gchar** uri = uris; *uri; ++uri) {
            // Only local files have host paths; other URIs are left out.
            if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
                paths.emplace_back(path);
                g_free(path);
            }
        }
        g_strfreev(uris);
    }
    if (paths.empty()) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        return;
    }
    POINTL where = areaToDesktop(*host, x, y);
    // The file manager hears the answer before the window handles the
    // drop, which may ask the user something first.
    g_object_ref(context);
    // The lambda refers to locals, so it must be called before input::drop() returns. If it was
    // not called, the drop is refused below, so the source gets an answer either way.
    bool finished = false;
    input::drop(0, where.x, where.y, paths, [&](bool accepted) {
        // The first flag reports success; the second stays FALSE so that the source is not told to
        // delete its files.
        gtk_drag_finish(context, accepted, FALSE, time);
        finished = true;
    });
    if (!finished)
        gtk_drag_finish(context, FALSE, FALSE, time);
    g_object_unref(context);
}

// The host window's own scale once it is on a monitor; before that, the
// scale of the monitor its rectangle lies on.
int GtkDriver::scaleFactor(HWND hwnd, const RECTL& rect)
{
    if (HostWindow* host = find(hwnd); host && gtk_widget_get_realized(host->window))
        return gtk_widget_get_scale_factor(host->window);
    GdkDisplay* display = gdk_display_get_default();
    GdkRectangle box = desktopBox();
    int x = box.x + (rect.xLeft + rect.xRight) / 2, y = box.y + box.height - (rect.yBottom + rect.yTop) / 2;
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    return monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
}

void GtkDriver::onScaleChanged(GObject*, GParamSpec*, HostWindow* host)
{
    // The surface shown goes when the window manager makes the new one.
    host->surface = nullptr;
    input::rescaled(host->hwnd);
    gtk_widget_queue_draw(host->area);
}

void GtkDriver::setPrimaryText(const std::string& text)
{
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), text.data(), gint(text.size()));
}

bool GtkDriver::primaryText(std::string& text)
{
    gboolean enabled = TRUE;
    g_object_get(gtk_settings_get_default(), "gtk-enable-primary-paste", &enabled, nullptr);
    if (!enabled)
        return false;
    gchar* got = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY));
    if (!got)
        return false;
    text = got;
    g_free(got);
    return true;
}

constexpr guint kHostDragPumpMs = 30;

// State of one drag out to the host, shared with its signal handlers.
struct HostDrag {
    std::vector<std::string> uris;
    bool allowMove = false;
    bool done = false;
    bool failed = false;
    bool deleteAsked = false;
    GdkDragAction action = GdkDragAction(0);
};

void onDragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint, HostDrag* drag)
{
    // Info 1 is the second entry of kUriTargets. Its text is a first line of cut or copy, then one
    // URI per line with no newline at the end.
    if (info == 1) {
        std::string text = drag->allowMove ? "cut" : "copy";
        for (const std::string& uri : drag->uris)
            text += "\n" + uri;
        gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                               reinterpret_cast<const guchar*>(text.data()), gint(text.size()));
        return;
    }
    std::vector<gchar*> list;
    for (const std::string& uri : drag->uris)
        list.push_back(const_cast<gchar*>(uri.c_str()));
    list.push_back(nullptr);
    gtk_selection_data_set_uris(data, list.data());
}

void onDragDataDelete(GtkWidget*, GdkDragContext*, HostDrag* drag)
{
    drag->deleteAsked = true;
}

gboolean onDragFailed(GtkWidget*, GdkDragContext*, GtkDragResult, HostDrag* drag)
{
    drag->failed = true;
    return FALSE;
}

void onDragEnd(GtkWidget*, GdkDragContext* context, HostDrag* drag)
{
    drag->action = gdk_drag_context_get_selected_action(context);
    drag->done = true;
}

HostDragResult GtkDriver::dragFilesToHost(HWND, const std::vector<std::string>& hostPaths, bool allowMove,
                                          const std::function<void()>& whileWaiting)
{
    // The source is the host that got the last press, since GTK starts the drag from that widget
    // with that event; the HWND argument is not used.
    HostWindow* source = dragSource_;
    if (!source || hostPaths.empty())
        return HostDragResult::Cancelled;
    HostDrag drag;
    drag.allowMove = allowMove;
    for (const std::string& path : hostPaths) {
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        // One path that cannot become a URI, such as a relative one, cancels the whole drag. No
        // handler is connected yet, so there is nothing to undo.
        if (!uri)
            return HostDragResult::Cancelled;
        drag.uris.emplace_back(uri);
        g_free(uri);
    }
    GtkTargetList* targets = gtk_target_list_new(kUriTargets, G_N_ELEMENTS(kUriTargets));
    GdkDragAction actions = allowMove ? GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE) : GDK_ACTION_COPY;
    // These handlers point at the local drag, so they serve this one drag and are disconnected
    // before the function returns.
    gulong handlers[] = {
        g_signal_connect(source->area, "drag-data-get", G_CALLBACK(onDragDataGet), &drag),
        g_signal_connect(source->area, "drag-data-delete", G_CALLBACK(onDragDataDelete), &drag),
        g_signal_connect(source->area, "drag-failed", G_CALLBACK(onDragFailed), &drag),
        g_signal_connect(source->area, "drag-end", G_CALLBACK(onDragEnd), &drag),
    };
    GtkWidget* area = source->area;
    // Code run by the loop below may hide the source window and so delete its HostWindow; the
    // local pointer and this reference keep the widget's memory valid to the end.
    g_object_ref(area);
    int button = lastPress_ && lastPress_->type == GDK_BUTTON_PRESS ? int(lastPress_->button.button) : 1;
    GdkDragContext* context = gtk_drag_begin_with_coordinates(area, targets, actions, button, lastPress_, -1, -1);
    gtk_target_list_unref(targets);
    if (context) {
        // Sends and painting of our windows go on at the frame rate while
        // the host has the pointer.
        guint pump = g_timeout_add(kHostDragPumpMs, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr);
        // A nested main loop: each pass may block until something is ready, and the pump timer
        // ends that block about every 30 ms, so whileWaiting() is called even when the host is
        // quiet.
        while (!drag.done) {
            g_main_context_iteration(context_, TRUE);
            if (!drag.done && whileWaiting)
                whileWaiting();
        }
        g_source_remove(pump);
    }
    for (gulong id : handlers)
        g_signal_handler_disconnect(area, id);
    g_object_unref(area);
    if (!context || drag.failed)
        return HostDragResult::Cancelled;
    // Either sign of a move counts, but a move is reported only if it was offered; otherwise the
    // result is Copied, so the caller does not take the files as gone.
    if (drag.deleteAsked || drag.action == GDK_ACTION_MOVE)
        return allowMove ? HostDragResult::Moved : HostDragResult::Copied;
    if (drag.action == GDK_ACTION_LINK)
        return HostDragResult::Linked;
    return drag.action ? HostDragResult::Copied : HostDragResult::Cancelled;
}

}  // namespace

std::unique_ptr<DisplayDriver> makeGtkDriver()
{
    nameProgram();
    if (!gtk_init_check(nullptr, nullptr))
        return nullptr;
    display::followDesktopContrast();
    return std::make_unique<GtkDriver>();
}

}  // namespace pm
