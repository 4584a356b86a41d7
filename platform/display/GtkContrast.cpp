#include "display/GtkContrast.h"

// Ours first: GLib keeps TRUE and FALSE when they are already defined.
#include "os2def.h"

#include <gtk/gtk.h>

#include <string>

#include "controls/Theme.h"
#include "os2.h"

namespace pm::display {
namespace {

std::string themeName()
{
    // GTK_THEME overrides the setting, which still names the desktop's theme.
    if (const char* forced = g_getenv("GTK_THEME"); forced && *forced)
        return forced;
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-theme-name", &name, nullptr);
    std::string out = name ? name : "";
    g_free(name);
    return out;
}

LONG rgbOf(const GdkRGBA& c)
{
    auto channel = [](double v) { return LONG(v < 0 ? 0 : v > 1 ? 255 : v * 255 + 0.5); };
    return (channel(c.red) << 16) | (channel(c.green) << 8) | channel(c.blue);
}

// A colour the theme defines, kept as it was when the theme lacks it.
void lookUp(GtkStyleContext* style, const char* name, LONG& rgb)
{
    GdkRGBA colour;
    if (gtk_style_context_lookup_color(style, name, &colour))
        rgb = rgbOf(colour);
}

bool applyDesktopContrast()
{
    std::string name = themeName();
    if (!theme::isHighContrastTheme(name.c_str()))
        return false;
    theme::ContrastColors colors = theme::builtInContrastColors(theme::isInverseContrastTheme(name.c_str()));
    // The colours GTK's own windows take from the theme.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkStyleContext* style = gtk_widget_get_style_context(window);
    lookUp(style, "theme_fg_color", colors.text);
    lookUp(style, "theme_bg_color", colors.background);
    lookUp(style, "theme_text_color", colors.fieldText);
    lookUp(style, "theme_base_color", colors.fieldBackground);
    lookUp(style, "theme_selected_fg_color", colors.selectedText);
    lookUp(style, "theme_selected_bg_color", colors.selectedBackground);
    lookUp(style, "insensitive_fg_color", colors.disabledText);
    lookUp(style, "borders", colors.border);
    gtk_widget_destroy(window);
    theme::followHighContrast(colors);
    return true;
}

// The desktop switched themes while we run (a settings daemon's change).
void themeChanged(GObject*, GParamSpec*, gpointer)
{
    bool was = theme::highContrast();
    bool now = applyDesktopContrast();
    if (was && !now)
        theme::followClassicColors();
    if (was || now)
        WinInvalidateRect(HWND_DESKTOP, nullptr, TRUE);
}

}  // namespace

bool followDesktopContrast()
{
    static bool watching = false;
    if (!watching) {
        watching = true;
        g_signal_connect(gtk_settings_get_default(), "notify::gtk-theme-name", G_CALLBACK(themeChanged), nullptr);
    }
    return applyDesktopContrast();
}

}  // namespace pm::display
