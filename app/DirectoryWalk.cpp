#include "app/DirectoryWalk.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/ContentSearch.h"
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
    // The first query that fails ends more than this file: processFile answers false, and
    // listFiles turns that into WalkFailed for the whole walk.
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
        // With cbList 4 the half is 2, so the file counts as having no EAs and shows 0; with
        // cbList 300 it has EAs and shows 150. A failed query is not fatal here, unlike those
        // above: the -1 makes processFile show the "not available" text.
        ULONG half = status.cbList >> 1;
        facts.hasEas = half == EaSizeWithoutEas ? 0 : 1;
        eaSize = half == EaSizeWithoutEas ? 0 : (LONG)half;
    } else {
        facts.hasEas = AppSettings.Criteria.AttrEA;  // lets the EA criterion pass
        eaSize = -1;
    }
    return true;
}

// The string-table texts of the walk, looked up once; never destroyed,
// since the search thread may still use them while the process ends.
struct WalkLabels {
    GuiString filesFound = loadString(StrFilesFound, 0);
    GuiString currentPath = loadString(StrCurrentPath, 0);
    GuiString notAvailable = loadString(StrNotAvailable, 0);
};

// The first call loads the texts. A local static is initialised once even when two threads get
// here together.
const WalkLabels& labels() {
    static const WalkLabels& texts = *new WalkLabels;
    return texts;
}

void appendText(std::string& to, const GuiString& text) {
    if (text.text()) to.append(text.text(), (size_t)text.length());
}

// The progress text, rebuilt in one buffer for every match: after the
// first few directories nothing is allocated for it any more.
class ProgressLine {
public:
    ProgressLine() {
        text_.reserve(512);
        appendText(text_, labels().filesFound);
        countAt_ = text_.size();
    }
    const char* textFor(const GuiString& directory) {
        text_.resize(countAt_);
        char digits[24];
        text_.append(digits, (size_t)appDecimalText(digits, AppSettings.FoundCount));
        text_.append(" - ");
        appendText(text_, labels().currentPath);
        appendText(text_, directory);
        return text_.c_str();
    }

private:
    std::string text_;
    size_t countAt_ = 0;
};

// A file that passed every other criterion, waiting for the readers to
// say whether it holds the text.
struct Candidate {
    WalkMatch match;
    GuiString directory;  // for the progress text when it is listed
};

// The contents criterion of one walk: the readers and the candidates
// handed to them, oldest first.
struct ContentStage {
    ContentPattern pattern;
    ContentReaders readers;
    std::deque<Candidate> waiting;

    explicit ContentStage(const SearchCriteria& c)
        : pattern(c.ContentText, c.ContentMatchCase == 1), readers(pattern, [] { return stopRequested(); }) {}
};

struct WalkRun {
    WalkSink& sink;
    const GuiString& pattern;
    ProgressLine progress;
    bool folderTooDeep = false;  // a folder the host could not list for its path's length
    std::vector<GuiString> skippedFolders;
    std::unique_ptr<ContentStage> content;
};

bool skipsFolder(const WalkRun& run, const GuiString& name) {
    for (const GuiString& pattern : run.skippedFolders)
        if (appNameFits(pattern.text(), name.text())) return true;
    return false;
}

// Counts and lists one match, with its progress text.
SHORT listMatch(WalkRun& run, const GuiString& directory, const WalkFound& found) {
    ++AppSettings.FoundCount;
    run.sink.progressText(run.progress.textFor(directory));
    ++AppSettings.AllocatedCount;
    return run.sink.addFound(found) ? (SHORT)WalkComplete : (SHORT)WalkFailed;
}

// Lists the oldest candidates whose answers are in, in the walk's order.
// With untilEmpty, or while the readers' window is full, waits for them.
SHORT takeAnswers(WalkRun& run, bool untilEmpty) {
    ContentStage& stage = *run.content;
    while (!stage.waiting.empty()) {
        // Answers that are all in must not outrun a Stop either.
        if (stopRequested()) return WalkStopped;
        bool wait = untilEmpty || stage.readers.full();
        ContentAnswer answer = stage.readers.next(wait);
        if (answer == ContentAnswer::Waiting) {
            if (stopRequested()) return WalkStopped;
            if (!wait) return WalkComplete;
            continue;
        }
        Candidate candidate = std::move(stage.waiting.front());
        stage.waiting.pop_front();
        if (answer != ContentAnswer::Contains) continue;
        if (listMatch(run, candidate.directory, appFoundOf(candidate.match)) != WalkComplete) return WalkFailed;
    }
    return WalkComplete;
}

// A folder that cannot be listed (missing, no access, drive not ready)
// holds nothing for the walk. A listing that failed for want of
// descriptors or memory ends the walk; one whose path is too long for the
// host is left out and the walk, once done, reports that it missed it.
enum class Listing { Made, Unreadable, Failed };

Listing listingOutcome(WalkRun& run, APIRET rc) {
    switch (rc) {
    case NO_ERROR: return Listing::Made;
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NOT_ENOUGH_MEMORY: return Listing::Failed;
    case ERROR_FILENAME_EXCED_RANGE: run.folderTooDeep = true; return Listing::Unreadable;
    default: return Listing::Unreadable;
    }
}

// Processing of one listed file: WalkFailed when the walk must fail,
// WalkStopped when a stop came while waiting for the readers.
SHORT processFile(WalkRun& run, const GuiString& directory, const GuiString& name) {
    GuiString path = directory + name;
    FileFacts facts{};
    LONG eaSize = -1;
    SHORT seconds = 0;  // shown, not matched
    // A file deleted since its folder was listed is no file of the tree
    // (temporary files come and go all the time); one still there whose
    // facts cannot be read fails the walk.
    if (!readFacts(path, facts, seconds, eaSize)) return GuiFileExists(path) ? WalkFailed : WalkComplete;
    if (!appMatchFile(AppSettings.Criteria, facts)) return WalkComplete;

    char attributes[5] = {facts.readOnly ? 'R' : '_', facts.system ? 'S' : '_', facts.hidden ? 'H' : '_',
                          facts.archive ? 'A' : '_', 0};
    char eaDigits[24];
    const char* eaText = labels().notAvailable.text();
    if (eaSize >= 0) {
        appDecimalText(eaDigits, eaSize);
        eaText = eaDigits;
    }
    WalkFound found{name.text(),  facts.day, facts.month, facts.year, facts.hour, facts.minute, seconds,
                    attributes,   eaText,    facts.size,  path.text()};
    if (!run.content) return listMatch(run, directory, found);
    // An empty file holds no text; pipes, sockets and devices show size 0
    // too, and opening them could wait for ever.
    if (facts.size <= 0) return WalkComplete;

    run.content->waiting.push_back({WalkMatch{found.name, found.day, found.month, found.year, found.hours,
                                              found.minutes, found.seconds, found.attributes, found.eaSize,
                                              found.size, found.fullPath},
                                    directory});
    run.content->readers.submit(path.text());
    return takeAnswers(run, false);
}

// One listing phase over the files of `directory` that fit the pattern.
SHORT listFiles(WalkRun& run, const GuiString& directory, GuiFileAttr flags) {
    GuiFindHandle* handle = nullptr;
    APIRET listed = NO_ERROR;
    GuiString name = GuiFindFirst(directory + run.pattern, flags, handle, listed);
    if (listingOutcome(run, listed) == Listing::Failed) return WalkFailed;
    for (; name.length() > 0; name = GuiFindNext(handle)) {
        SHORT processed = processFile(run, directory, name);
        if (processed != WalkComplete) {
            GuiFindClose(handle);
            return processed;
        }
        if (stopRequested()) {
            GuiFindClose(handle);
            return WalkStopped;
        }
    }
    GuiFindClose(handle);
    return WalkComplete;
}

SHORT walkDirectory(WalkRun& run, const GuiString& directory) {
    SHORT result = listFiles(run, directory, GFA_NORMAL);
    if (result != WalkComplete) return result;
    result = listFiles(run, directory, PhaseHiddenSystem);
    if (result != WalkComplete) return result;
    if (!AppSettings.IncludeSubdirs) return WalkComplete;

    GuiFindHandle* handle = nullptr;
    APIRET listed = NO_ERROR;
    GuiString name = GuiFindFirst(directory + "*", GFA_DIRECTORY, handle, listed);
    if (listingOutcome(run, listed) == Listing::Failed) return WalkFailed;
    for (; name.length() > 0; name = GuiFindNext(handle)) {
        if (name == "." || name == ".." || skipsFolder(run, name)) continue;
        if (stopRequested()) {
            GuiFindClose(handle);
            return WalkStopped;
        }
        run.sink.progressText(run.progress.textFor(directory));
        result = walkDirectory(run, directory + name + "\\");
        if (result != WalkComplete || stopRequested()) {
            GuiFindClose(handle);
            return result != WalkComplete ? result : (SHORT)WalkStopped;
        }
    }
    GuiFindClose(handle);
    return WalkComplete;
}

}  // namespace

WalkFound appFoundOf(const WalkMatch& match) {
    return WalkFound{match.name.text(),   match.day,     match.month,   match.year,
                     match.hours,         match.minutes, match.seconds, match.attributes.text(),
                     match.eaSize.text(), match.size,    match.fullPath.text()};
}

bool WalkSink::addFound(const WalkFound& found) {
    WalkMatch match{found.name,       found.day,    found.month,  found.year,
                    found.hours,      found.minutes, found.seconds, found.attributes,
                    found.eaSize,     found.size,   found.fullPath};
    return addMatch(match);
}

void WalkSink::progressText(const char* text) { progress(GuiString(text)); }

int appDecimalText(char* out, int64_t value) {
    char reversed[20];
    int count = 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart. Its magnitude
    // has 19 digits, so it fits in reversed.
    uint64_t magnitude = value < 0 ? 0 - (uint64_t)value : (uint64_t)value;
    // Digits come out last first: -305 collects 5, 0, 3 and is written as "-305" with length 4.
    // Testing at the end lets 0 still yield one digit.
    do {
        reversed[count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int length = 0;
    if (value < 0) out[length++] = '-';
    while (count) out[length++] = reversed[--count];
    out[length] = '\0';
    return length;
}

GuiString appProgressText(const GuiString& directory) {
    ProgressLine line;
    return GuiString(line.textFor(directory));
}

SHORT appWalk(const GuiString& directory, const GuiString& pattern, WalkSink& sink) {
    WalkRun run{sink, pattern, {}};
    run.skippedFolders = appFolderPatterns(AppSettings.SkipFolders, AppSettings.PatternSeparator);
    const SearchCriteria& criteria = AppSettings.Criteria;
    if (criteria.ContentCheck == 1 && criteria.ContentText.length() > 0)
        run.content = std::make_unique<ContentStage>(criteria);
    SHORT result = walkDirectory(run, directory);
    // What the readers still hold belongs to this start path.
    if (result == WalkComplete && run.content) result = takeAnswers(run, true);
    return result == WalkComplete && run.folderTooDeep ? (SHORT)WalkFailed : result;
}
