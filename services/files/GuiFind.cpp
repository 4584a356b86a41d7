/*
 * Lists directory entries one name per call, filtered by attribute. GuiFindFirst opens a platform
 * search, skips to the first passing entry and stores the search and its mask in a handle;
 * GuiFindNext continues from there with the same mask. A non-null handle stays open after the last
 * name until GuiFindClose.
 */
#include "services/files/GuiFileInternal.h"
#include "services/files/GuiFileSystem.h"

#include <new>

#include "dosfile.h"

using gui_files::PathText;

namespace {

bool PassesFilter(ULONG mask, const FILEFINDBUF3& entry)
{
    // The mask given to the platform widens the search but still lets plain files through, so
    // entries without any of the wanted bits are dropped here.
    if (mask != 0)
        return (entry.attrFile & mask) != 0;
    return (entry.attrFile & FILE_DIRECTORY) == 0;
}

GuiString EntryName(const FILEFINDBUF3& entry) { return gui_files::MakeString(entry.achName, entry.cchName); }

// One entry per call; false at the end of the listing or on failure.
bool NextPassing(HDIR directory, ULONG mask, FILEFINDBUF3& entry)
{
    for (;;) {
        // The call overwrites count with the number of entries found, so it is set again each
        // round.
        ULONG count = 1;
        if (DosFindNext(directory, &entry, sizeof(entry), &count) != NO_ERROR || count == 0)
            return false;
        if (PassesFilter(mask, entry))
            return true;
    }
}

}  // namespace

GuiString GuiFindFirst(const GuiString& pattern, GuiFileAttr flags, GuiFindHandle*& handle)
{
    APIRET ignored;
    return GuiFindFirst(pattern, flags, handle, ignored);
}

GuiString GuiFindFirst(const GuiString& pattern, GuiFileAttr flags, GuiFindHandle*& handle, APIRET& listingResult)
{
    gui_files::DisableHardErrors();
    handle = nullptr;
    ULONG mask = GuiAttrToPlatform(flags);

    HDIR directory = HDIR_CREATE;
    FILEFINDBUF3 entry = {};
    ULONG count = 1;
    APIRET rc = DosFindFirst(PathText(pattern), &directory, mask, &entry, sizeof(entry), &count, FIL_STANDARD);
    listingResult = rc == ERROR_NO_MORE_FILES ? NO_ERROR : rc;
    if (rc != NO_ERROR || count == 0)
        return GuiString();
    // The first entry must be tested before NextPassing, which overwrites it. If nothing passes,
    // the search is closed here because the caller gets no handle to close.
    if (!PassesFilter(mask, entry) && !NextPassing(directory, mask, entry)) {
        DosFindClose(directory);
        return GuiString();
    }

    // The search belongs to the handle only once this allocation succeeds.
    GuiFindHandle* found = new (std::nothrow) GuiFindHandle{static_cast<USHORT>(mask), directory};
    if (!found) {
        DosFindClose(directory);
        return GuiString();
    }
    handle = found;
    return EntryName(entry);
}

GuiString GuiFindNext(GuiFindHandle* handle)
{
    if (!handle)
        return GuiString();
    FILEFINDBUF3 entry = {};
    if (!NextPassing(handle->directoryHandle, handle->attributeMask, entry))
        return GuiString();
    return EntryName(entry);
}

GuiFileResult GuiFindClose(GuiFindHandle* handle)
{
    if (!handle)
        return GFR_OK;
    DosFindClose(handle->directoryHandle);
    delete handle;
    return GFR_OK;
}
