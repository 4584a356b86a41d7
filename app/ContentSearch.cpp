/*
 * Searches files for a text on several reader threads and gives the answers back in the order the
 * files were submitted. submit puts a path in a ring of slots, a reader claims the oldest
 * unclaimed one, searches it without the lock and stores the answer, and next takes the oldest.
 * The positions only grow, with taken_ <= claimed_ <= submitted_, and are guarded by lock_
 * together with the slots. The pattern is held by reference, so it must outlive the readers.
 */
#include "app/ContentSearch.h"

#include <string.h>

#include <algorithm>
#include <chrono>

#include "os2.h"

namespace {

constexpr size_t ChunkBytes = 256 * 1024;
// Files handed over ahead of the oldest one not yet taken.
constexpr size_t WindowFiles = 1024;
constexpr unsigned MostReaders = 4;
// A wait for an answer looks at the stop request this often: Stop sends
// no message the readers could wait for.
constexpr std::chrono::milliseconds StopLookInterval(10);

// A count asked for is used as it is. Otherwise 8 cores give 4 readers, 2 give 1, and 0, meaning
// unknown, also gives 1.
unsigned readersWanted(unsigned asked) {
    if (asked) return asked;
    unsigned cores = std::thread::hardware_concurrency();
    return std::max(1u, std::min(MostReaders, cores > 1 ? cores - 1 : 1u));
}

// Closes the handle at the end of its scope. It must not be copied, as both copies would close the
// same handle.
class OpenFile {
public:
    explicit OpenFile(const char* path) {
        ULONG action = 0;
        ok_ = DosOpen(path, &file_, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_SEQUENTIAL | OPEN_FLAGS_NOINHERIT,
                      nullptr) == NO_ERROR;
    }
    ~OpenFile() {
        if (ok_) DosClose(file_);
    }
    bool ok() const { return ok_; }
    // Bytes read into to, 0 at the end; false when the read failed.
    bool read(char* to, size_t most, size_t& got) {
        ULONG actual = 0;
        APIRET rc = DosRead(file_, to, (ULONG)most, &actual);
        got = actual;
        return rc == NO_ERROR;
    }

private:
    HFILE file_ = 0;
    bool ok_ = false;
};

}  // namespace

// Each pass searches the bytes kept from the last chunk plus the new ones. Lacks is also the
// answer after a stop, so it proves nothing then. The buffer only grows, which lets a reader reuse
// it from file to file.
ContentAnswer appSearchFileContent(const char* path, const ContentPattern& pattern, std::vector<char>& buffer,
                                   const std::function<bool()>& stopRequested) {
    OpenFile file(path);
    if (!file.ok()) return ContentAnswer::Lacks;
    // A text of 5 bytes keeps 4, so one split 3 and 2 between chunks is found on the next pass,
    // while a match already searched never fits in the kept part.
    const size_t overlap = pattern.length() > 0 ? pattern.length() - 1 : 0;
    // The extra byte is for an unfolded tail; the size relies on fold leaving at most one byte
    // over.
    if (buffer.size() < ChunkBytes + overlap + 1) buffer.resize(ChunkBytes + overlap + 1);
    char* data = buffer.data();
    const bool folding = !pattern.matchCase();
    size_t kept = 0;      // bytes at the front, already searched form, kept for a text across chunks
    size_t unfolded = 0;  // bytes after them still to be folded
    for (;;) {
        if (stopRequested && stopRequested()) return ContentAnswer::Lacks;
        size_t got = 0;
        if (!file.read(data + kept + unfolded, ChunkBytes, got)) return ContentAnswer::Lacks;
        size_t total = kept + unfolded + got;
        size_t ready = total;
        if (folding) {
            // Starts after the kept bytes, which were folded on an earlier pass.
            ready = kept + pattern.fold(data + kept, total - kept);
            if (got == 0) ready = total;  // a sequence cut by the end of the file stays as it is
        }
        if (pattern.foundIn(data, ready)) return ContentAnswer::Contains;
        // Tested after the search, so that a tail left unfolded until the end of the file is still
        // looked at.
        if (got == 0) return ContentAnswer::Lacks;
        size_t keep = std::min(overlap, ready);
        // With total 1000, ready 999 and keep 4, this moves 5 bytes from offset 995: four folded
        // ones and the unfolded tail.
        memmove(data, data + ready - keep, keep + (total - ready));
        kept = keep;
        unfolded = total - ready;
    }
}

// The readers call stopRequested from their own threads, so it must allow concurrent calls.
ContentReaders::ContentReaders(const ContentPattern& pattern, std::function<bool()> stopRequested, unsigned readers)
    : pattern_(pattern), stopRequested_(std::move(stopRequested)), slots_(WindowFiles) {
    unsigned count = readersWanted(readers);
    threads_.reserve(count);
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { readerLoop(); });
}

ContentReaders::~ContentReaders() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock so that a reader about to sleep cannot miss the wake-up; abandon_ is
        // atomic because it is read in mid-file without the lock.
        closing_ = true;
        abandon_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void ContentReaders::submit(const char* path) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Position 1025 reuses slot 1 of 1024. Submitting while full would overwrite a file whose
        // answer has not been taken.
        Slot& slot = slots_[submitted_ % slots_.size()];
        slot.path.assign(path ? path : "");
        slot.answer = ContentAnswer::Waiting;
        ++submitted_;
    }
    work_.notify_one();
}

bool ContentReaders::full() const {
    std::lock_guard<std::mutex> guard(lock_);
    return submitted_ - taken_ >= slots_.size();
}

bool ContentReaders::empty() const {
    std::lock_guard<std::mutex> guard(lock_);
    return submitted_ == taken_;
}

ContentAnswer ContentReaders::next(bool wait) {
    std::unique_lock<std::mutex> guard(lock_);
    if (taken_ == submitted_) return ContentAnswer::Waiting;
    Slot& slot = slots_[taken_ % slots_.size()];
    while (slot.answer == ContentAnswer::Waiting) {
        // Asked with lock_ held, so stopRequested must not call back into this object.
        if (!wait || (stopRequested_ && stopRequested_())) return ContentAnswer::Waiting;
        done_.wait_for(guard, StopLookInterval);
    }
    ++taken_;
    // Still read under the lock, before a submit can reuse the slot.
    return slot.answer;
}

void ContentReaders::readerLoop() {
    const std::function<bool()> giveUp = [this] { return abandon_.load() || (stopRequested_ && stopRequested_()); };
    std::vector<char> buffer;
    std::string path;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        work_.wait(guard, [this] { return closing_ || claimed_ < submitted_; });
        // Files not yet claimed are dropped on closing.
        if (closing_) return;
        uint64_t position = claimed_++;
        path = slots_[position % slots_.size()].path;
        guard.unlock();
        ContentAnswer answer = appSearchFileContent(path.c_str(), pattern_, buffer, giveUp);
        guard.lock();
        // The slot cannot be reused before it is taken, and it is taken
        // only once answered.
        slots_[position % slots_.size()].answer = answer;
        // Only the oldest file's answer can release next; later ones are found there when their
        // turn comes.
        if (position == taken_) done_.notify_one();
    }
}
