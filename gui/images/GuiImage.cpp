/*
 * Shares platform images through reference-counted records in one mutex-guarded list, newest
 * first. The factories load or find an image, list its record and return a GuiImage that holds one
 * reference, while the list holds another. Copying a GuiImage adds a reference and destroying it
 * drops one. When the last goes, the platform image is destroyed, then the record is unlinked and
 * deleted. Container code that has just a platform handle reaches the same counts through the
 * ByHandle functions.
 */
#include "GuiImage.h"

#include <new>
#include <vector>

#include "win/ImageFile.h"

// A registry record. The back link is the address of the slot pointing at
// this record (the previous record's next, or the list head); a record
// that is not listed points at its own next.
struct GuiImage::Record {
    LONG count;
    ULONG kind;
    LHANDLE handle;
    Record* next;
    Record** backLink;
};

namespace {

constexpr ULONG kMinFileSize = 26;  // a file header and the short information header

struct Registry {
    HMTX mutex = 0;
    GuiImage::Record* head = nullptr;
};

Registry& registry() noexcept {
    // OS/2 mutex semaphores may be requested again by their owner, which
    // destroying a record during a release needs.
    static Registry r = [] {
        Registry reg;
        // A mutex of 0 marks the registry as unusable: RegistryLock then never reports held, and
        // initRegistry returns false.
        if (DosCreateMutexSem(nullptr, &reg.mutex, 0, FALSE) != 0) reg.mutex = 0;
        return reg;
    }();
    return r;
}

// Holds the registry for a scope. The request can fail, so callers test held() before touching the
// list or a count. Nested locks on one thread are fine, as each successful request is paired with
// one release.
class RegistryLock {
public:
    RegistryLock() noexcept : mutex_(registry().mutex) {
        held_ = mutex_ != 0 && DosRequestMutexSem(mutex_, SEM_INDEFINITE_WAIT) == 0;
    }
    ~RegistryLock() {
        if (held_) DosReleaseMutexSem(mutex_);
    }
    bool held() const noexcept { return held_; }

private:
    HMTX mutex_;
    bool held_ = false;
};

GuiImage::Record* newRecord(ULONG kind, LHANDLE handle) noexcept {
    auto* r = new (std::nothrow) GuiImage::Record;
    if (!r) return nullptr;
    // This first reference belongs to the GuiImage that will wrap the record; the factories add a
    // second one for the list.
    r->count = 1;
    r->kind = kind;
    r->handle = handle;
    r->next = nullptr;
    // Lets release unlink a record without asking whether it is listed: for an unlisted one the
    // write lands in its own next.
    r->backLink = &r->next;
    return r;
}

// Under the lock.
void insertAtHead(GuiImage::Record* r) noexcept {
    Registry& reg = registry();
    r->next = reg.head;
    // The old first record is now reached through r->next. Putting B before A gives A's back link
    // &B.next and B's back link &reg.head.
    if (reg.head) reg.head->backLink = &r->next;
    r->backLink = &reg.head;
    reg.head = r;
}

void destroyPlatformImage(const GuiImage::Record* r) noexcept {
    if (r->handle == 0) return;
    switch (r->kind) {
    case GuiImage::KindBitmap:
    case GuiImage::KindSystemBitmap:
        GpiDeleteBitmap(r->handle);
        break;
    case GuiImage::KindIcon:
    case GuiImage::KindPointer:
    case GuiImage::KindSystemIcon:
    case GuiImage::KindSystemPointer:
        WinDestroyPointer(r->handle);
        break;
    default:
        break;
    }
}

void addRef(GuiImage::Record* r) noexcept {
    RegistryLock lock;
    if (lock.held()) ++r->count;
}

void release(GuiImage::Record* r) noexcept {
    RegistryLock lock;
    if (!lock.held()) return;
    if (--r->count > 0) return;
    // The image goes first, while the record still holds its kind and handle. The kind decides
    // between deleting a bitmap and destroying a pointer.
    destroyPlatformImage(r);
    if (r->next) r->next->backLink = r->backLink;
    *r->backLink = r->next;
    delete r;
}

// The caller must hold the lock, both for the walk and for as long as it uses the record.
GuiImage::Record* newestWithHandle(LHANDLE handle) noexcept {
    for (GuiImage::Record* r = registry().head; r; r = r->next)
        if (r->handle == handle) return r;
    return nullptr;
}

LHANDLE loadFromResources(ULONG kind, ULONG id, HMODULE module) noexcept {
    switch (kind) {
    case GuiImage::KindIcon:
    case GuiImage::KindPointer:
        return WinLoadPointer(HWND_DESKTOP, module, id);
    case GuiImage::KindBitmap: {
        HPS hps = WinGetScreenPS(HWND_DESKTOP);
        // The two zeros keep the bitmap at its own size instead of stretching it.
        HBITMAP hbm = GpiLoadBitmap(hps, module, id, 0, 0);
        if (hps) WinReleasePS(hps);
        return hbm;
    }
    case GuiImage::KindSystemIcon:
    case GuiImage::KindSystemPointer:
        // TRUE asks for a copy of the system pointer, so destroying the record later leaves the
        // system's own one alone.
        return WinQuerySysPointer(HWND_DESKTOP, static_cast<LONG>(id), TRUE);
    case GuiImage::KindSystemBitmap:
        return WinGetSysBitmap(HWND_DESKTOP, id);
    default:
        return 0;
    }
}

// The whole file, or false.
bool readWholeFile(const char* name, std::vector<uint8_t>& bytes) noexcept {
    HFILE file = 0;
    ULONG action = 0;
    if (DosOpen(name, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr) != 0)
        return false;
    bool ok = false;
    FILESTATUS3 status{};
    if (DosQueryFileInfo(file, FIL_STANDARD, &status, sizeof status) == 0 && status.cbFile >= kMinFileSize) {
        // The function is noexcept, so a failed resize has to be caught here or it would end the
        // program. Catching it also lets DosClose run.
        try {
            bytes.resize(status.cbFile);
            ULONG got = 0;
            // A short read counts as failure, even though DosRead itself reports success.
            ok = DosRead(file, bytes.data(), status.cbFile, &got) == 0 && got == status.cbFile;
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    DosClose(file);
    return ok;
}

}  // namespace

GuiImage::GuiImage(const GuiImage& other) noexcept : record_(other.record_) {
    if (record_) addRef(record_);
}

GuiImage& GuiImage::operator=(const GuiImage& other) noexcept {
    // The new reference first, so that assigning a handle to itself keeps
    // the record alive.
    if (other.record_) addRef(other.record_);
    Record* old = record_;
    record_ = other.record_;
    if (old) release(old);
    return *this;
}

GuiImage::~GuiImage() {
    if (record_) release(record_);
}

bool GuiImage::initRegistry() noexcept { return registry().mutex != 0; }

GuiImage GuiImage::fromResource(ULONG kind, ULONG id, HMODULE module) noexcept {
    Record* r = newRecord(kind, 0);
    if (!r) return GuiImage();
    // Loaded before the lock is taken, so other threads don't wait for it. A failed load is still
    // registered, with handle 0.
    r->handle = loadFromResources(kind, id, module);
    RegistryLock lock;
    if (lock.held()) {
        insertAtHead(r);
        ++r->count;
    }
    return GuiImage(r);
}

GuiImage GuiImage::fromHandle(ULONG kind, LHANDLE handle) noexcept {
    // Held over both search and insertion, so two threads wrapping the same handle can't each add
    // a record for it.
    RegistryLock lock;
    if (!lock.held()) return GuiImage();
    Record* found = nullptr;
    for (Record* r = registry().head; r; r = r->next) {
        if (r->handle == handle && r->kind == kind) {
            found = r;
            break;
        }
    }
    if (!found) {
        found = newRecord(kind, handle);
        if (!found) return GuiImage();
        insertAtHead(found);
    }
    // A new record goes from 1 to 2, for the list and the caller; finding it again makes 3.
    // Dropping both GuiImages brings it back to 1, which keeps the image alive.
    ++found->count;
    return GuiImage(found);
}

// An unreadable or unrecognised file still yields a record, with KindNone and handle 0. Callers
// should therefore test handle(); isEmpty() is true just for a null name or when no record could
// be allocated.
GuiImage GuiImage::fromFile(const char* fileName) noexcept {
    if (!fileName) return GuiImage();
    Record* r = newRecord(KindNone, 0);
    if (!r) return GuiImage();
    std::vector<uint8_t> bytes;
    if (readWholeFile(fileName, bytes)) {
        LHANDLE handle = 0;
        ULONG kind = pm::img::createImageFromFileData(bytes.data(), bytes.size(), handle);
        r->kind = handle ? kind : KindNone;
        r->handle = handle;
    }
    RegistryLock lock;
    if (lock.held()) {
        insertAtHead(r);
        ++r->count;
    }
    return GuiImage(r);
}

GuiImage GuiImage::fromFile(const GuiString& fileName) noexcept { return fromFile(fileName.text()); }

LHANDLE GuiImage::handle() const noexcept { return record_ ? record_->handle : 0; }

ULONG GuiImage::kind() const noexcept { return record_ ? record_->kind : KindNone; }

bool GuiImage::addRefByHandle(LHANDLE handle) noexcept {
    RegistryLock lock;
    if (!lock.held()) return false;
    Record* r = newestWithHandle(handle);
    if (!r) return false;
    ++r->count;
    return true;
}

// Pair each call with an earlier addRefByHandle. An unpaired one uses up the list's own reference,
// and once the count reaches 0 the image is destroyed.
bool GuiImage::releaseByHandle(LHANDLE handle) noexcept {
    RegistryLock lock;
    if (!lock.held()) return false;
    Record* r = newestWithHandle(handle);
    if (!r) return false;
    release(r);  // takes the lock again on this thread
    return true;
}
