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

// The same match as the walk holds it: the texts point into the walk's own
// buffers and stay valid only during the call.
struct WalkFound {
    const char* name;
    SHORT day, month, year;
    SHORT hours, minutes, seconds;
    const char* attributes;
    const char* eaSize;
    int64_t size;
    const char* fullPath;
};

// A match's texts as the walk hands them over; valid while match lives.
WalkFound appFoundOf(const WalkMatch& match);

// Where the walk's results and progress go: the Results container and the
// notebook's status lines in the program, a recorder in tests.
class WalkSink {
public:
    virtual ~WalkSink() = default;
    // False when the result could not be kept; the walk then fails.
    virtual bool addMatch(const WalkMatch& match) = 0;
    virtual void progress(const GuiString& text) = 0;
    // What the walk calls. By default they hand copies to the two above;
    // a sink that needs no copies takes the walk's texts as they are.
    virtual bool addFound(const WalkFound& found);
    virtual void progressText(const char* text);
};

enum WalkResult : SHORT { WalkComplete = 0, WalkStopped = 1, WalkFailed = -1 };

// `directory` ends with a backslash; `pattern` is one single pattern.
SHORT appWalk(const GuiString& directory, const GuiString& pattern, WalkSink& sink);

// "Files found : <n> - Current Path : <directory>".
GuiString appProgressText(const GuiString& directory);

// Writes value in decimal and a NUL into out (room for 21 bytes); answers
// the number of digits and sign written.
int appDecimalText(char* out, int64_t value);

constexpr ULONG StrFilesFound = 1001;
constexpr ULONG StrCurrentPath = 1092;
constexpr ULONG StrNotAvailable = 1093;

#endif
