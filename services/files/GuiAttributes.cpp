/*
 * Translates file attributes between the framework's flags and the platform's bits, and uses that
 * to query, set and delete. Both directions walk one table, so a new attribute needs a single row
 * there, and a bit without a row is dropped. GuiDeleteFile builds on the query and set functions
 * to lift attributes that would block the deletion.
 */
#include "services/files/GuiFileInternal.h"
#include "services/files/GuiFileSystem.h"

#include "dosfile.h"

using gui_files::PathText;

namespace {

struct AttributeBit {
    GuiFileAttr framework;
    ULONG platform;
};

constexpr AttributeBit kAttributeBits[] = {
    {GFA_ARCHIVE, FILE_ARCHIVED}, {GFA_DIRECTORY, FILE_DIRECTORY}, {GFA_SYSTEM, FILE_SYSTEM},
    {GFA_HIDDEN, FILE_HIDDEN},    {GFA_READONLY, FILE_READONLY},
};

}  // namespace

ULONG GuiAttrToPlatform(GuiFileAttr flags)
{
    ULONG platform = 0;
    for (const AttributeBit& bit : kAttributeBits)
        if (flags & bit.framework)
            platform |= bit.platform;
    return platform;
}

GuiFileAttr GuiAttrFromPlatform(ULONG platformAttributes)
{
    GuiFileAttr flags = 0;
    for (const AttributeBit& bit : kAttributeBits)
        if (platformAttributes & bit.platform)
            flags = static_cast<GuiFileAttr>(flags | bit.framework);
    return flags;
}

GuiFileResult GuiQueryAttributes(const GuiString& path, GuiFileAttr& flags)
{
    FILESTATUS3 status = {};
    APIRET rc = DosQueryPathInfo(PathText(path), FIL_STANDARD, &status, sizeof(status));
    if (rc != NO_ERROR)
        return GuiFileResultFromPlatform(rc);
    flags = GuiAttrFromPlatform(status.attrFile);
    return GFR_OK;
}

// The current status is read first because the write passes the whole FILESTATUS3, dates included;
// starting from zeros would not carry the file's own values.
GuiFileResult GuiSetAttributes(const GuiString& path, GuiFileAttr flags)
{
    FILESTATUS3 status = {};
    APIRET rc = DosQueryPathInfo(PathText(path), FIL_STANDARD, &status, sizeof(status));
    if (rc != NO_ERROR)
        return GuiFileResultFromPlatform(rc);
    // The directory bit is masked out, so a set queried from a directory can be passed back here.
    status.attrFile = GuiAttrToPlatform(static_cast<GuiFileAttr>(flags & ~GFA_DIRECTORY));
    return GuiFileResultFromPlatform(DosSetPathInfo(PathText(path), FIL_STANDARD, &status, sizeof(status), 0));
}

GuiFileResult GuiDeleteFile(const GuiString& path)
{
    GuiFileAttr flags = 0;
    constexpr GuiFileAttr kBlocking = GFA_HIDDEN | GFA_READONLY;
    // True only if a blocking bit was found and really removed, so the restore below never writes
    // flags that were not read.
    bool cleared = GuiQueryAttributes(path, flags) == GFR_OK && (flags & kBlocking)
                   && GuiSetAttributes(path, static_cast<GuiFileAttr>(flags & ~kBlocking)) == GFR_OK;
    APIRET rc = DosDelete(PathText(path));
    // A file that stays must keep the attributes it had.
    if (rc != NO_ERROR && cleared)
        GuiSetAttributes(path, flags);
    // Reports the deletion's own code; the outcome of the restore is not looked at.
    return GuiFileResultFromPlatform(rc);
}
