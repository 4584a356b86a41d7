// Shared between the process half of the control program: the thread
// registry, path mapping between host and drive form, and the message
// file format.
#ifndef QUILLON_DOS_PROC_INTERNAL_H
#define QUILLON_DOS_PROC_INTERNAL_H

#include "dosproc.h"

#include <pthread.h>
#include <semaphore.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm::proc {

// One thread known to the control program: ours, the first thread, or a
// host thread that called in.
struct ThreadRecord {
    TID tid = 0;
    pid_t kernelTid = 0;
    pthread_t handle {};
    bool startedByUs = false;
    TIB tib {};
    TIB2 tib2 {};

    std::atomic<bool> ended {false};
    // DosKillThread asks; the thread ends at its next wait in the control
    // program (host threads cannot be stopped safely anywhere else).
    std::atomic<bool> killRequested {false};

    // Suspension: the thread parks (in a signal handler, or before it
    // first runs) until the count drops back to 0.
    std::atomic<int> suspendCount {0};
    std::atomic<bool> parked {false};
    sem_t resumeSignal;

    ThreadRecord() { sem_init(&resumeSignal, 0, 0); }
    ~ThreadRecord() { sem_destroy(&resumeSignal); }
    ThreadRecord(const ThreadRecord&) = delete;
    ThreadRecord& operator=(const ThreadRecord&) = delete;
};

std::shared_ptr<ThreadRecord> currentThread();
// The caller's id, without taking a reference on its record.
TID currentTid();
std::shared_ptr<ThreadRecord> findThread(TID tid);
std::vector<std::shared_ptr<ThreadRecord>> allThreads();
// For threads we start: the id is taken before the thread runs, the
// thread adopts its record first thing, and drops it when it ends.
TID reserveThreadId(const std::shared_ptr<ThreadRecord>& rec);
void adoptThread(const std::shared_ptr<ThreadRecord>& rec);
void forgetThread(TID tid);
// Ends the calling thread if DosKillThread asked for it.
void exitIfKilled();

// Priority bookkeeping kept in tib2_ulpri: class << 8 | level.
inline ULONG packPriority(ULONG cls, ULONG level) { return (cls << 8) | (level & 0xFF); }

// The executable's host path, from /proc/self/exe.
std::string executableHostPath();

// Drive form of a host path ("C:\DIR\FILE"), or empty when no drive holds it.
std::string hostToOs2Path(const std::string& hostPath);
// Host path of a drive-form or host path (pm::dosfile::hostPathOf).
std::string os2ToHostPath(std::string_view path);
// True for "X:..." and "\..." forms.
bool looksLikeOs2Path(std::string_view path);

// Splits argument text into words the way an OS/2 C runtime does:
// blanks separate, double quotes group, backslashes escape a quote.
std::vector<std::string> splitCommandLine(std::string_view text);

// ---- Message files ----------------------------------------------------
//
// Layout (all numbers little-endian):
//   0  8 bytes  signature "\xFFQLNMSG\x01"
//   8  3 bytes  component, e.g. "QLN"; 1 byte 0
//  12  u32      number of the first message
//  16  u32      count of table entries
//  20  u32      offset of the table (24 today)
//  table: count entries of { u32 offset, u32 length } for the messages
//         first .. first+count-1; offset 0 marks a number with no message
//  texts: at each offset, one class byte (E W I P H ?) then length-1
//         bytes of text, CR LF between lines.
// A reader trusts none of it: every offset and length is checked.

inline constexpr char kMessageSignature[8] = {'\xFF', 'Q', 'L', 'N', 'M', 'S', 'G', '\x01'};
inline constexpr size_t kMessageHeaderSize = 24;

struct MessageSourceEntry {
    ULONG number = 0;
    char msgClass = 'E';
    std::string text;
};

struct MessageSource {
    std::string component;
    std::vector<MessageSourceEntry> entries;
};

// Parses the MKMSGF source form. On failure returns false and sets
// error to "line N: what".
bool parseMessageSource(std::string_view source, MessageSource& out, std::string& error);
// Builds the binary file from a parsed source (entries ascending).
std::vector<uint8_t> buildMessageFile(const MessageSource& source);

struct MessageText {
    std::string component;
    char msgClass = 0;
    std::string_view text;
};

// Finds a message in a file image; ERROR_MR_INV_MSGF_FORMAT for a
// damaged image, ERROR_MR_MID_NOT_FOUND for a number it does not hold.
APIRET findMessage(const uint8_t* data, size_t size, ULONG number, MessageText& out);

// Replaces %1..%9 with the inserts; unmatched ones are kept as written.
std::string insertMessageArgs(std::string_view text, PCHAR* table, ULONG count);

} // namespace pm::proc

// The file half's drive table, host path to drive form.
bool pm_dos_host_to_os2_path(const char* hostPath, char* out, size_t outSize);

#endif
