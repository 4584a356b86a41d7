#include "app/DirectoryWalk.h"

#include "app/SearchMatch.h"
#include "gui/core/GuiErrors.h"
#include "services/files/GuiFileInfo.h"
#include "services/files/GuiFileSystem.h"

namespace {

constexpr GuiFileAttr PhaseHiddenSystem = GFA_HIDDEN | GFA_SYSTEM;
constexpr ULONG EaSizeWithoutEas = 2;  // half of the 4 bytes an empty list reports

bool stopRequested() { return AppSettings.StopRequested != 0; }

// Reads one file's facts; false when one of them cannot be read.
bool readFacts(const GuiString& path, FileFacts& facts, SHORT& seconds, LONG& eaSize) {
    int16_t year, month, day, hours, minutes;
    ULONG size = 0;
    GuiFileAttr flags = 0;
    if (GuiQueryWriteDate(path, year, month, day) != GFR_OK) return false;
    if (GuiQueryWriteTime(path, hours, minutes, seconds) != GFR_OK) return false;
    if (GuiFileSize(path, size) != GFR_OK) return false;
    if (GuiQueryAttributes(path, flags) != GFR_OK) return false;
    facts.year = year;
    facts.month = month;
    facts.day = day;
    facts.hour = hours;
    facts.minute = minutes;
    facts.size = size;
    facts.readOnly = (flags & GFA_READONLY) != 0;
    facts.system = (flags & GFA_SYSTEM) != 0;
    facts.hidden = (flags & GFA_HIDDEN) != 0;
    facts.archive = (flags & GFA_ARCHIVE) != 0;

    FILESTATUS4 status{};
    if (DosQueryPathInfo(path.text(), FIL_QUERYEASIZE, &status, sizeof status) == NO_ERROR) {
        ULONG half = status.cbList >> 1;
        facts.hasEas = half == EaSizeWithoutEas ? 0 : 1;
        eaSize = half == EaSizeWithoutEas ? 0 : (LONG)half;
    } else {
        facts.hasEas = AppSettings.Criteria.AttrEA;  // lets the EA criterion pass
        eaSize = -1;
    }
    return true;
}

GuiString attributeText(const FileFacts& f) {
    char text[5] = {f.readOnly ? 'R' : '_', f.system ? 'S' : '_', f.hidden ? 'H' : '_', f.archive ? 'A' : '_', 0};
    return GuiString(text);
}

// Processing of one listed file; false when the walk must fail.
bool processFile(const GuiString& directory, const GuiString& name, WalkSink& sink) {
    GuiString path = directory + name;
    FileFacts facts{};
    LONG eaSize = -1;
    SHORT seconds = 0;  // shown, not matched
    if (!readFacts(path, facts, seconds, eaSize)) return false;
    if (!appMatchFile(AppSettings.Criteria, facts)) return true;

    ++AppSettings.FoundCount;
    sink.progress(appProgressText(directory));
    ++AppSettings.AllocatedCount;
    WalkMatch match{name,
                    facts.day,
                    facts.month,
                    facts.year,
                    facts.hour,
                    facts.minute,
                    seconds,
                    attributeText(facts),
                    eaSize < 0 ? loadString(StrNotAvailable, 0) : GuiString::fromInt(eaSize),
                    facts.size,
                    path};
    return sink.addMatch(match);
}

// One listing phase over the files of `directory` that fit `pattern`.
SHORT listFiles(const GuiString& directory, const GuiString& pattern, GuiFileAttr flags, WalkSink& sink) {
    GuiFindHandle* handle = nullptr;
    for (GuiString name = GuiFindFirst(directory + pattern, flags, handle); name.length() > 0;
         name = GuiFindNext(handle)) {
        if (!processFile(directory, name, sink)) {
            GuiFindClose(handle);
            return WalkFailed;
        }
        if (stopRequested()) {
            GuiFindClose(handle);
            return WalkStopped;
        }
    }
    GuiFindClose(handle);
    return WalkComplete;
}

}  // namespace

GuiString appProgressText(const GuiString& directory) {
    // Built after every match: the two labels are looked up once.
    static const GuiString filesFound = loadString(StrFilesFound, 0);
    static const GuiString currentPath = loadString(StrCurrentPath, 0);
    return filesFound + GuiString::fromInt(AppSettings.FoundCount) + " - " + currentPath + directory;
}

SHORT appWalk(const GuiString& directory, const GuiString& pattern, WalkSink& sink) {
    SHORT result = listFiles(directory, pattern, GFA_NORMAL, sink);
    if (result != WalkComplete) return result;
    result = listFiles(directory, pattern, PhaseHiddenSystem, sink);
    if (result != WalkComplete) return result;
    if (!AppSettings.IncludeSubdirs) return WalkComplete;

    GuiFindHandle* handle = nullptr;
    for (GuiString name = GuiFindFirst(directory + "*", GFA_DIRECTORY, handle); name.length() > 0;
         name = GuiFindNext(handle)) {
        if (name == "." || name == "..") continue;
        if (stopRequested()) {
            GuiFindClose(handle);
            return WalkStopped;
        }
        sink.progress(appProgressText(directory));
        result = appWalk(directory + name + "\\", pattern, sink);
        if (result != WalkComplete || stopRequested()) {
            GuiFindClose(handle);
            return result != WalkComplete ? result : (SHORT)WalkStopped;
        }
    }
    GuiFindClose(handle);
    return WalkComplete;
}
