// The walk of one start directory for one pattern: ordinary files, then
// hidden and system files, then (when asked) each subdirectory in turn.
#ifndef QUILLON_DIRECTORY_WALK_H
#define QUILLON_DIRECTORY_WALK_H

#include <stdint.h>

#include "app/AppSettings.h"
#include "gui/text/GuiString.h"

// One matching file with the values of its seven result columns.
struct WalkMatch {
    GuiString name;
    SHORT day, month, year;
    SHORT hours, minutes, seconds;
    GuiString attributes;  // "RSHA" with "_" for an attribute the file lacks
    GuiString eaSize;      // decimal, or "N/A"
    int64_t size;
    GuiString fullPath;
};

// Where the walk's results and progress go: the Results container and the
// notebook's status lines in the program, a recorder in tests.
class WalkSink {
public:
    virtual ~WalkSink() = default;
    // False when the result could not be kept; the walk then fails.
    virtual bool addMatch(const WalkMatch& match) = 0;
    virtual void progress(const GuiString& text) = 0;
};

enum WalkResult : SHORT { WalkComplete = 0, WalkStopped = 1, WalkFailed = -1 };

// `directory` ends with a backslash; `pattern` is one single pattern.
SHORT appWalk(const GuiString& directory, const GuiString& pattern, WalkSink& sink);

// "Files found : <n> - Current Path : <directory>".
GuiString appProgressText(const GuiString& directory);

constexpr ULONG StrFilesFound = 1001;
constexpr ULONG StrCurrentPath = 1092;
constexpr ULONG StrNotAvailable = 1093;

#endif
