// Reader threads that search the walk's candidate files for a text while
// the walk goes on: files are handed over in the walk's order and their
// answers are taken back in that same order. Files are read in chunks,
// so a large file never sits in memory whole.
#ifndef QUILLON_CONTENT_SEARCH_H
#define QUILLON_CONTENT_SEARCH_H

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/SearchMatch.h"

enum class ContentAnswer { Waiting, Contains, Lacks };

// What one file holds: Contains or Lacks. A file that cannot be opened or
// read lacks the text; stopRequested is asked between chunks.
ContentAnswer appSearchFileContent(const char* path, const ContentPattern& pattern, std::vector<char>& buffer,
                                   const std::function<bool()>& stopRequested);

class ContentReaders {
public:
    // readers 0: as many as the machine's processors allow, at most a few.
    ContentReaders(const ContentPattern& pattern, std::function<bool()> stopRequested, unsigned readers = 0);
    // Stops the readers and waits for them: each ends within one chunk.
    ~ContentReaders();
    ContentReaders(const ContentReaders&) = delete;
    ContentReaders& operator=(const ContentReaders&) = delete;

    // Hands over the next file; only while not full().
    void submit(const char* path);
    // The files handed over and not yet taken fill the readers' window.
    bool full() const;
    bool empty() const;
    // The answer for the oldest file not yet taken, which is then taken.
    // Waiting, with nothing taken, when it is not known yet and wait is
    // false, or when a stop is requested while it waits.
    ContentAnswer next(bool wait);

    unsigned readerCount() const { return (unsigned)threads_.size(); }

private:
    struct Slot {
        std::string path;
        ContentAnswer answer = ContentAnswer::Waiting;
    };
    void readerLoop();

    const ContentPattern& pattern_;
    std::function<bool()> stopRequested_;
    std::vector<Slot> slots_;
    uint64_t submitted_ = 0, claimed_ = 0, taken_ = 0;
    bool closing_ = false;
    std::atomic<bool> abandon_{false};  // closing: a file being read is left at its next chunk
    mutable std::mutex lock_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
};

#endif
