#include "gui/controls/GuiContainerTexts.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Below the allocator's mmap threshold, so blocks come from its heap and
// cost one header each; a long text gets a block of its own instead of
// wasting the end of the current one.
constexpr size_t BlockBytes = 64 * 1024 - 64;
constexpr size_t OwnBlockFrom = BlockBytes / 8;
// What a thread takes of a block at a time, and the longest text cut from
// it; longer ones come from the block itself.
constexpr size_t ShareBytes = BlockBytes / 16;
constexpr size_t SharedUpTo = ShareBytes / 8;

// Texts a thread sets in one container in a row before it takes a share:
// one going back and forth between containers would leave most of a
// share unused at every turn.
constexpr int TextsBeforeShare = 8;

std::atomic<uint64_t> nextSerial{1};

// The share this thread cuts its texts from, and the container it set
// its last texts in.
struct Share {
    uint64_t serial = 0;
    char* next = nullptr;
    size_t left = 0;
    uint64_t lastSerial = 0;
    int inARow = 0;
};
thread_local Share share;

}  // namespace

GuiCnrTexts::GuiCnrTexts() : serial_(nextSerial.fetch_add(1)) {}

GuiCnrTexts::~GuiCnrTexts() { clear(); }

char* GuiCnrTexts::newBlock(size_t bytes) {
    char* block = static_cast<char*>(malloc(bytes));
    if (!block) return nullptr;
    try {
        blocks_.push_back(block);
    } catch (const std::bad_alloc&) {
        free(block);
        return nullptr;
    }
    held_ += bytes;
    return block;
}

char* GuiCnrTexts::take(size_t bytes) {
    if (bytes >= OwnBlockFrom) return newBlock(bytes);
    if (bytes > left_) {
        char* block = newBlock(BlockBytes);
        if (!block) return nullptr;
        next_ = block;
        left_ = BlockBytes;
    }
    char* at = next_;
    next_ += bytes;
    left_ -= bytes;
    return at;
}

char* GuiCnrTexts::takeShared(size_t bytes) {
    if (bytes > SharedUpTo) {
        std::lock_guard hold(lock_);
        return take(bytes);
    }
    Share& mine = share;
    uint64_t serial = serial_.load(std::memory_order_acquire);
    if (mine.serial != serial || mine.left < bytes) {
        if (mine.lastSerial != serial) {
            mine.lastSerial = serial;
            mine.inARow = 0;
        }
        bool steady = mine.serial == serial || ++mine.inARow >= TextsBeforeShare;
        std::lock_guard hold(lock_);
        if (!steady) return take(bytes);
        char* cut = take(ShareBytes);
        if (!cut) return nullptr;
        mine.serial = serial_.load(std::memory_order_relaxed);
        mine.next = cut;
        mine.left = ShareBytes;
    }
    char* at = mine.next;
    mine.next += bytes;
    mine.left -= bytes;
    return at;
}

char* GuiCnrTexts::copy(const char* text, size_t length) {
    char* at = takeShared(length + 1);
    if (!at) return nullptr;
    memcpy(at, text, length);
    at[length] = '\0';
    return at;
}

char* GuiCnrTexts::room(size_t bytes) {
    char* at = takeShared(bytes ? bytes : 1);
    if (at) memset(at, 0, bytes ? bytes : 1);
    return at;
}

void GuiCnrTexts::clear() {
    std::lock_guard hold(lock_);
    serial_.store(nextSerial.fetch_add(1), std::memory_order_release);
    for (char* block : blocks_) free(block);
    blocks_.clear();
    blocks_.shrink_to_fit();
    next_ = nullptr;
    left_ = 0;
    held_ = 0;
}

size_t GuiCnrTexts::blockBytes() {
    std::lock_guard hold(lock_);
    return held_;
}
