#include "services/files/GuiFileInternal.h"
#include "services/files/GuiFileInfo.h"

#include <cstdio>

#include "dosfile.h"
#include "dosproc.h"

namespace {

// Reading a status can need a file handle; when the process has run out,
// raise its limit once and try again.
APIRET QueryStandardStatus(const GuiString& path, FILESTATUS3& status)
{
    APIRET rc = DosQueryPathInfo(gui_files::PathText(path), FIL_STANDARD, &status, sizeof(status));
    if (rc == ERROR_TOO_MANY_OPEN_FILES) {
        LONG more = 64;
        ULONG limit = 0;
        DosSetRelMaxFH(&more, &limit);
        rc = DosQueryPathInfo(gui_files::PathText(path), FIL_STANDARD, &status, sizeof(status));
    }
    return rc;
}

}  // namespace

GuiFileResult GuiFileSize(const GuiString& path, ULONG& size)
{
    // A file written through a buffered stream reports its full size.
    std::fflush(nullptr);
    FILESTATUS3 status = {};
    if (QueryStandardStatus(path, status) != NO_ERROR)
        return GFR_FILE_NOT_FOUND;
    size = status.cbFile;
    return GFR_OK;
}

bool GuiFileExists(const GuiString& path)
{
    FILESTATUS3 status = {};
    return QueryStandardStatus(path, status) == NO_ERROR;
}
