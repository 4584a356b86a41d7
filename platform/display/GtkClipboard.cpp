// The host clipboard under the gtk driver. The content stays ours and is
// handed to each program that pastes in the format it asks for: a
// terminal takes the text, a file manager the URI list.
#include "display/GtkClipboard.h"

#include <gtk/gtk.h>

namespace pm {
namespace {

// Target infos: the text targets, then data format i as FirstData + i.
constexpr guint TextInfo = 0;
constexpr guint FirstData = 1;

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

void answer(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer owned)
{
    const auto& content = *static_cast<const ClipboardContent*>(owned);
    if (info == TextInfo) {
        gtk_selection_data_set_text(selection, content.text.data(), gint(content.text.size()));
        return;
    }
    if (info - FirstData >= content.data.size())
        return;
    const std::string& bytes = content.data[info - FirstData].second;
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(bytes.data()), gint(bytes.size()));
}

void release(GtkClipboard*, gpointer owned) { delete static_cast<ClipboardContent*>(owned); }

}  // namespace

void gtkSetClipboard(const ClipboardContent& content)
{
    if (!content.hasText && content.data.empty()) {
        // Emptied: the host clipboard holds an empty text, as other
        // toolkits leave it after a clear.
        gtk_clipboard_set_text(clipboard(), "", 0);
        return;
    }
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    if (content.hasText)
        gtk_target_list_add_text_targets(list, TextInfo);
    for (size_t i = 0; i < content.data.size(); ++i)
        gtk_target_list_add(list, gdk_atom_intern(content.data[i].first.c_str(), FALSE), 0, FirstData + guint(i));
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    auto* owned = new ClipboardContent(content);
    if (!gtk_clipboard_set_with_data(clipboard(), targets, guint(count), answer, release, owned))
        delete owned;
    else
        // Where the desktop keeps clipboards, a paste still works after
        // the program has ended.
        gtk_clipboard_set_can_store(clipboard(), nullptr, 0);
    gtk_target_table_free(targets, count);
    gtk_target_list_unref(list);
}

bool gtkClipboardText(std::string& text)
{
    gchar* got = gtk_clipboard_wait_for_text(clipboard());
    if (!got)
        return false;
    text = got;
    g_free(got);
    return true;
}

bool gtkClipboardData(const std::string& format, std::string& bytes)
{
    GtkSelectionData* got = gtk_clipboard_wait_for_contents(clipboard(), gdk_atom_intern(format.c_str(), FALSE));
    if (!got)
        return false;
    gint length = gtk_selection_data_get_length(got);
    bool have = length >= 0;
    if (have)
        bytes.assign(reinterpret_cast<const char*>(gtk_selection_data_get_data(got)), size_t(length));
    gtk_selection_data_free(got);
    return have;
}

}  // namespace pm
