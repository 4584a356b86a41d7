// The argument texts that start the user's editor on the selected files:
// prefix, file names and suffix, either one start per file or one start
// for all of them.
#ifndef QUILLON_APP_EDITOR_COMMAND_LINE_H
#define QUILLON_APP_EDITOR_COMMAND_LINE_H

#include <vector>

#include "gui/text/GuiString.h"

struct EditorCommandShape {
    GuiString prefix;
    GuiString suffix;
    bool multiFile = false;      // one start for all files
    bool prefixPerFile = false;  // with multiFile: prefix before every file
    bool suffixPerFile = false;  // with multiFile: suffix after every file
};

// The shape the Preferences page stored in AppSettings.
EditorCommandShape appEditorShapeFromSettings();

// A path as the program start splits argument texts: unchanged when it
// holds no blank and no double quote, else in double quotes with the
// backslashes before a quote doubled, so that it arrives as one argument.
GuiString appEditorQuotedPath(const GuiString& path);

// One argument text per editor start, in start order: one per path, or a
// single one for all paths in multi-file mode. No paths, no starts.
std::vector<GuiString> appEditorArgumentTexts(const EditorCommandShape& shape, const std::vector<GuiString>& paths);

#endif
