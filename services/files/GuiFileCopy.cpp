/*
 * Copies and renames files through DosCopy and DosMove and turns the platform's codes into
 * framework results, with exceptions of its own in each function.
 */
#include "services/files/GuiFileInternal.h"
#include "services/files/GuiFileInfo.h"

#include "dosfile.h"

using gui_files::PathText;

GuiFileResult GuiCopyFile(const GuiString& source, const GuiString& target, int16_t copyFlags)
{
    ULONG options = 0;
    if (copyFlags & GCF_APPEND)
        options |= DCPY_APPEND;
    if (copyFlags & GCF_REPLACE)
        options |= DCPY_EXISTING;
    if (copyFlags & GCF_FAIL_EAS)
        options |= DCPY_FAILEAS;
    APIRET rc = DosCopy(PathText(source), PathText(target), options);
    // Access denied becomes GFR_EXISTS here, whatever its cause; the shared translation would give
    // GFR_ACCESS_DENIED.
    return rc == ERROR_ACCESS_DENIED ? GFR_EXISTS : GuiFileResultFromPlatform(rc);
}

GuiFileResult GuiRenameFile(const GuiString& oldPath, const GuiString& newPath)
{
    if (GuiFileExists(newPath))
        return GFR_ACCESS_DENIED;
    switch (DosMove(PathText(oldPath), PathText(newPath))) {
    case NO_ERROR: return GFR_OK;
    // A missing path is folded into GFR_FILE_NOT_FOUND, while GuiFileResultFromPlatform keeps it
    // apart as GFR_PATH_NOT_FOUND.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILENAME_EXCED_RANGE: return GFR_FILE_NOT_FOUND;
    case ERROR_ACCESS_DENIED: return GFR_ACCESS_DENIED;
    default: return GFR_FAILED;
    }
}
