// The host's own name of a file, for what is handed to other programs
// (the clipboard, exported lists): they know nothing of drive letters.
#include "services/files/GuiFileSystem.h"

#include "dos/DosInternal.h"

GuiString GuiHostPathOf(const GuiString& path) {
    if (path.length() == 0) return GuiString("");
    return GuiString(pm::dosfile::hostPathOf(path.text()).c_str());
}
