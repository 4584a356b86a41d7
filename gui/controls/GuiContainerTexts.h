// The column texts of a container's records, packed one after another
// into large blocks that the container owns: a text costs its bytes and
// its NUL, with no allocation of its own. Nothing is given back text by
// text; a replaced text stays until every block goes at once, when the
// container has freed all its records or is destroyed.
#ifndef QUILLON_GUI_CONTAINER_TEXTS_H
#define QUILLON_GUI_CONTAINER_TEXTS_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class GuiCnrTexts {
public:
    GuiCnrTexts();
    ~GuiCnrTexts();  // never copied: the mutex sees to that

    // length bytes of text and a NUL; null when memory runs out.
    char* copy(const char* text, size_t length);
    // Zeroed room; null when memory runs out.
    char* room(size_t bytes);
    // Every text goes; pointers to them are no longer valid.
    void clear();
    // Bytes in blocks, used or not.
    size_t blockBytes();

private:
    char* take(size_t bytes);
    char* newBlock(size_t bytes);
    char* takeShared(size_t bytes);

    // Texts are set from any thread: the search thread fills records
    // while the user-interface thread may rename one. Each thread cuts
    // its texts from a share of a block taken under the lock, so a
    // record's texts cost no lock each; the shares of blocks that went
    // are known by this serial, new for every set of blocks.
    std::mutex lock_;
    std::atomic<uint64_t> serial_;
    std::vector<char*> blocks_;
    char* next_ = nullptr;
    size_t left_ = 0;
    size_t held_ = 0;
};

#endif
