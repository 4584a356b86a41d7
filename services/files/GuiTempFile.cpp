/*
 * Creates an empty hidden file under the first free numbered name in the current directory, and
 * sets the length of an existing file. Both functions open the file just for the call and close it
 * before they return.
 */
#include "services/files/GuiFileInternal.h"
#include "services/files/GuiFileSystem.h"

#include <cstdio>

#include "dosfile.h"

using gui_files::PathText;

GuiString GuiTempFileName()
{
    constexpr int kNames = 10000;
    for (int n = 0; n < kNames; ++n) {
        // The longest name, "tmp~9999.tmp", takes 12 characters and a NUL.
        char name[16];
        std::snprintf(name, sizeof(name), "tmp~%04d.tmp", n);
        HFILE file = NULLHANDLE;
        ULONG action = 0;
        // Testing for the name and creating the file are one step, so two programs can't both take
        // the same free name. The file stays on disk after the close and keeps the name occupied.
        APIRET rc = DosOpen(name, &file, &action, 0, FILE_HIDDEN,
                            OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                            OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, nullptr);
        if (rc == NO_ERROR) {
            DosClose(file);
            return GuiString(name);
        }
    }
    return GuiString();
}

GuiFileResult GuiSetFileSize(const GuiString& path, ULONG size)
{
    HFILE file = NULLHANDLE;
    ULONG action = 0;
    APIRET rc = DosOpen(PathText(path), &file, &action, 0, FILE_NORMAL,
                        OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                        OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYWRITE | OPEN_ACCESS_WRITEONLY, nullptr);
    if (rc != NO_ERROR)
        return GuiFileResultFromPlatform(rc);
    // The result is held across the close, so the caller learns how the resizing went.
    rc = DosSetFileSize(file, size);
    DosClose(file);
    return GuiFileResultFromPlatform(rc);
}
