/*
 * Translates platform return codes into the framework's smaller set, with unlisted codes becoming
 * GFR_FAILED, and turns off hard-error pop-ups.
 */
#include "services/files/GuiFileInternal.h"
#include "services/files/GuiFileSystem.h"

#include "doserr.h"
#include "dosproc.h"

GuiFileResult GuiFileResultFromPlatform(APIRET rc)
{
    switch (rc) {
    case NO_ERROR: return GFR_OK;
    case ERROR_FILE_NOT_FOUND: return GFR_FILE_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND: return GFR_PATH_NOT_FOUND;
    // These four codes share one result, so a caller cannot tell a file in use from a refused one.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_SHARING_BUFFER_EXCEEDED:
    case ERROR_DIRECTORY: return GFR_ACCESS_DENIED;
    case ERROR_DRIVE_LOCKED: return GFR_DRIVE_LOCKED;
    case ERROR_BUFFER_OVERFLOW: return GFR_BUFFER_OVERFLOW;
    case ERROR_DISK_FULL: return GFR_DISK_FULL;
    case ERROR_INVALID_EA_NAME: return GFR_EA_NOT_FOUND;
    default: return GFR_FAILED;
    }
}

void gui_files::DisableHardErrors() { DosError(FERR_DISABLEHARDERR); }
