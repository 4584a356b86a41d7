/*
 * Tracks window objects in one process-wide circular list guarded by a mutex, so that a thread's
 * objects can be counted or dropped and a window's last focus recalled. New nodes go in right
 * behind the head, and searches run from there, which makes the first match the newest. Nodes only
 * borrow their objects: the focus functions read hwnd through the pointer, so an object has to be
 * removed before it is destroyed.
 */
#include "gui/core/GuiWindowRegistry.h"

#include <mutex>

#include "gui/core/GuiWindow.h"

namespace {

struct Node {
    Node* next;
    Node* previous;
    ULONG processId;
    TID threadId;
    GuiWindow* object;
    HWND savedFocus;
};

// A fixed head node keeps insertion and unlinking free of special cases.
struct Registry {
    std::mutex mutex;
    // An empty list is the head pointing at itself. Walks start at head.next and stop on returning
    // to &head, so the Registry must not be copied or moved.
    Node head{&head, &head, 0, 0, nullptr, 0};
};

Registry& registry() {
    static Registry r;
    return r;
}

// Asked once: every window object would otherwise cost a system call.
ULONG processId() {
    static const ULONG id = [] {
        PPIB pib = nullptr;
        DosGetInfoBlocks(nullptr, &pib);
        return pib ? pib->pib_ulpid : 0;
    }();
    return id;
}

// The caller holds the mutex and must not touch the node afterwards, as it is deleted here.
void unlink(Node* node) {
    node->previous->next = node->next;
    node->next->previous = node->previous;
    delete node;
}

}  // namespace

namespace GuiWindowRegistry {

TID currentThread() {
    PTIB tib = nullptr;
    DosGetInfoBlocks(&tib, nullptr);
    return tib && tib->tib_ptib2 ? tib->tib_ptib2->tib2_ultid : 0;
}

// The node is built before the lock is taken. If memory runs out the object simply stays
// unregistered, and later searches don't find it.
void add(GuiWindow* object) {
    Registry& r = registry();
    Node* node = new (std::nothrow) Node{nullptr, nullptr, processId(), currentThread(), object, 0};
    if (!node) return;
    std::lock_guard<std::mutex> lock(r.mutex);
    node->next = r.head.next;
    node->previous = &r.head;
    r.head.next->previous = node;
    r.head.next = node;
}

void remove(GuiWindow* object) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (Node* n = r.head.next; n != &r.head; n = n->next) {
        if (n->object == object) {
            unlink(n);
            return;
        }
    }
}

void removeThread(TID thread) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (Node* n = r.head.next; n != &r.head;) {
        // Read before unlink, which deletes the node.
        Node* next = n->next;
        if (n->threadId == thread) unlink(n);
        n = next;
    }
}

bool saveFocus(HWND hwnd, HWND focus) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (Node* n = r.head.next; n != &r.head; n = n->next) {
        if (n->object->hwnd == hwnd) {
            n->savedFocus = focus;
            return true;
        }
    }
    return false;
}

HWND savedFocus(HWND hwnd) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (Node* n = r.head.next; n != &r.head; n = n->next)
        if (n->object->hwnd == hwnd) return n->savedFocus;
    // The same 0 is returned for a registered window whose focus has not been saved yet.
    return 0;
}

size_t countForThread(TID thread) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    size_t count = 0;
    for (Node* n = r.head.next; n != &r.head; n = n->next)
        if (n->threadId == thread) ++count;
    return count;
}

}  // namespace GuiWindowRegistry
