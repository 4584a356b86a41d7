// The host clipboard under the gtk driver: every format of one content
// offered at once, and any format read back. User-interface thread only.
#ifndef QUILLON_DISPLAY_GTK_CLIPBOARD_H
#define QUILLON_DISPLAY_GTK_CLIPBOARD_H

#include <string>

#include "display/display_driver.h"

namespace pm {

void gtkSetClipboard(const ClipboardContent& content);
bool gtkClipboardText(std::string& text);
bool gtkClipboardData(const std::string& format, std::string& bytes);

}  // namespace pm

#endif
