// Drag information blocks: one DRAGINFO header with its DRAGITEMs right
// behind it, counted by holders so a target freeing its access cannot
// pull the block from under the drag that still runs.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "os2.h"
#include "shell/DragInternal.h"
#include "win/WinInternal.h"

namespace {

// Allocates drag information blocks and tracks their lifetime in one locked table keyed by
// address. DrgAllocDraginfo and DrgAccessDraginfo add accesses that DrgFreeDraginfo takes back,
// while holdDraginfo and releaseDraginfo count the drag's holds separately. The memory goes when
// both counts reach zero. The item calls first look the pointer up, so an address outside the
// table is refused without being read. The lock covers the table and its counts, not the contents
// of a block.
constexpr ULONG kMaxDragItems = 0xFFFF;  // cditem is a USHORT

struct Block {
    int accesses = 0;  // DrgAllocDraginfo and each DrgAccessDraginfo
    int holds = 0;     // the running drag's own hold
};

struct BlockTable {
    std::mutex lock;
    std::unordered_map<PDRAGINFO, Block> blocks;
};

BlockTable& table()
{
    // Not deleted, so the table outlasts static destructors at exit.
    static BlockTable& t = *new BlockTable;
    return t;
}

// One step past the header is the first item, matching the size computed in DrgAllocDraginfo.
PDRAGITEM itemsOf(PDRAGINFO info) { return reinterpret_cast<PDRAGITEM>(info + 1); }

// The caller holds the lock.
void disposeIfUnused(BlockTable& t, std::unordered_map<PDRAGINFO, Block>::iterator it)
{
    if (it->second.accesses > 0 || it->second.holds > 0)
        return;
    // The key is the block's address, so it must be read before the entry is erased.
    std::free(it->first);
    t.blocks.erase(it);
}

// The lock is released on return; the caller must own an access or a hold for the answer to stay
// true.
bool known(PDRAGINFO info)
{
    BlockTable& t = table();
    std::lock_guard g(t.lock);
    return info && t.blocks.count(info);
}

}  // namespace

namespace pm::drag {

void holdDraginfo(PDRAGINFO info)
{
    BlockTable& t = table();
    std::lock_guard g(t.lock);
    auto it = t.blocks.find(info);
    if (it != t.blocks.end())
        ++it->second.holds;
}

void releaseDraginfo(PDRAGINFO info)
{
    BlockTable& t = table();
    std::lock_guard g(t.lock);
    auto it = t.blocks.find(info);
    // A release without a matching hold is ignored, so the count cannot go negative.
    if (it == t.blocks.end() || it->second.holds == 0)
        return;
    --it->second.holds;
    disposeIfUnused(t, it);
}

}  // namespace pm::drag

PDRAGINFO APIENTRY DrgAllocDraginfo(ULONG cditem)
{
    if (cditem == 0 || cditem > kMaxDragItems)
        return pm::win::fail(PMERR_INVALID_PARAMETER, PDRAGINFO(nullptr));
    size_t size = sizeof(DRAGINFO) + size_t(cditem) * sizeof(DRAGITEM);
    // Zeroed memory makes the string handles of unset items 0, so DrgDeleteDraginfoStrHandles can
    // run on a half-filled block.
    auto* info = static_cast<PDRAGINFO>(std::calloc(1, size));
    if (!info)
        return pm::win::fail(PMERR_NO_MEMORY, PDRAGINFO(nullptr));
    info->cbDraginfo = ULONG(size);
    info->cbDragitem = USHORT(sizeof(DRAGITEM));
    info->usOperation = DO_DEFAULT;
    info->cditem = USHORT(cditem);
    BlockTable& t = table();
    std::lock_guard g(t.lock);
    t.blocks[info].accesses = 1;
    return info;
}

BOOL APIENTRY DrgAccessDraginfo(PDRAGINFO pdinfo)
{
    BlockTable& t = table();
    std::lock_guard g(t.lock);
    auto it = pdinfo ? t.blocks.find(pdinfo) : t.blocks.end();
    if (it == t.blocks.end())
        return pm::win::fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    ++it->second.accesses;
    return TRUE;
}

BOOL APIENTRY DrgFreeDraginfo(PDRAGINFO pdinfo)
{
    BlockTable& t = table();
    std::lock_guard g(t.lock);
    auto it = pdinfo ? t.blocks.find(pdinfo) : t.blocks.end();
    // With one access and one hold, a target's free leaves 0 and 1 and the block stays. A second
    // free fails here, and releaseDraginfo then frees the memory.
    if (it == t.blocks.end() || it->second.accesses == 0)
        return pm::win::fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    --it->second.accesses;
    disposeIfUnused(t, it);
    return TRUE;
}

BOOL APIENTRY DrgDeleteDraginfoStrHandles(PDRAGINFO pdinfo)
{
    if (!known(pdinfo))
        return pm::win::fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    PDRAGITEM items = itemsOf(pdinfo);
    for (ULONG i = 0; i < pdinfo->cditem; ++i) {
        DRAGITEM& d = items[i];
        for (HSTR* h : {&d.hstrType, &d.hstrRMF, &d.hstrContainerName, &d.hstrSourceName, &d.hstrTargetName}) {
            if (*h)
                DrgDeleteStrHandle(*h);
            *h = 0;
        }
    }
    return TRUE;
}

ULONG APIENTRY DrgQueryDragitemCount(PDRAGINFO pdinfo)
{
    if (!known(pdinfo))
        return pm::win::fail(PMERR_INVALID_PARAMETER, ULONG(0));
    return pdinfo->cditem;
}

PDRAGITEM APIENTRY DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG i)
{
    // The pointer leads into the block itself, so changes through it take effect directly and it
    // is valid only as long as the block.
    if (!known(pdinfo) || i >= pdinfo->cditem)
        return pm::win::fail(PMERR_INVALID_PARAMETER, PDRAGITEM(nullptr));
    return itemsOf(pdinfo) + i;
}

BOOL APIENTRY DrgSetDragitem(PDRAGINFO pdinfo, PDRAGITEM pditem, ULONG cbBuffer, ULONG iItem)
{
    if (!known(pdinfo) || !pditem || cbBuffer < sizeof(DRAGITEM) || iItem >= pdinfo->cditem)
        return pm::win::fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    // Replaces the whole item without deleting the string handles it held. A larger cbBuffer is
    // accepted, but just one DRAGITEM is copied.
    itemsOf(pdinfo)[iItem] = *pditem;
    return TRUE;
}

BOOL APIENTRY DrgQueryDragitem(PDRAGINFO pdinfo, ULONG cbBuffer, PDRAGITEM pditem, ULONG iItem)
{
    // The copy carries the same string handles as the block, not new ones, so deleting them
    // through either affects both.
    if (!known(pdinfo) || !pditem || cbBuffer < sizeof(DRAGITEM) || iItem >= pdinfo->cditem)
        return pm::win::fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    *pditem = itemsOf(pdinfo)[iItem];
    return TRUE;
}
