// Paths and listings of the standard file dialog, kept apart from its
// windows so that they can be tested on their own. Paths are OS/2 paths
// in drive form: "C:\" for a root, "C:\DIR\SUB" without a trailing
// backslash otherwise.
#ifndef QUILLON_SHELL_FILEDIALOGPATHS_H
#define QUILLON_SHELL_FILEDIALOGPATHS_H

#include <string>
#include <vector>

#include "os2def.h"

namespace pm::shell::filedlg {

std::string joinPath(const std::string& dir, const std::string& name);
// The root stays the root.
std::string parentOf(const std::string& dir);
bool isRoot(const std::string& dir);
bool hasWildcard(const std::string& text);
// "*.txt;*.doc" gives both patterns; an empty filter gives "*".
std::vector<std::string> splitFilters(const std::string& filter);

// A name typed in the dialog, made absolute against the dialog's
// directory: "X:..." stands alone, "\..." is on the dialog's drive,
// anything else is below the dialog's directory. "." and ".." are
// folded. False for a name no path can hold (an unknown drive...).
bool resolveTyped(const std::string& dir, const std::string& typed, std::string& full);

enum class PathKind { Missing, File, Directory };
PathKind kindOf(const std::string& path);

// The subdirectories of dir (hidden and system ones left out), and the
// files that match any of the filters, each sorted without regard to
// case. False when the directory cannot be listed.
bool listDirectories(const std::string& dir, std::vector<std::string>& out);
bool listFiles(const std::string& dir, const std::vector<std::string>& filters, std::vector<std::string>& out);

// The drives ("C:", "D:" ...) and the current directory of one of them,
// in drive form.
std::vector<std::string> drives();
std::string currentDirectoryOf(char drive);
char currentDrive();

}  // namespace pm::shell::filedlg

#endif
