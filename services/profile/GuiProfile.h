// The framework's profile access: named values in an initialisation file,
// addressed by profile handle, application name and key name. Results are
// 0 for success and -1 for failure; a GuiString without text counts as
// missing.
#ifndef QUILLON_SERVICES_GUIPROFILE_H
#define QUILLON_SERVICES_GUIPROFILE_H

#include <cstdint>

#include "gui/text/GuiString.h"
#include "os2def.h"

// Strings are stored one after another, each with its NUL.
int GuiPrfWriteStrings(HINI profile, const GuiString& application, const GuiString& key, const GuiString* strings,
                       uint16_t count);
// Elements that receive no string keep their value; a missing value fails
// and changes nothing.
int GuiPrfReadStrings(HINI profile, const GuiString& application, const GuiString& key, GuiString* strings,
                      uint16_t count);
// Exactly elementSize * count bytes, as memory holds them.
int GuiPrfWriteData(HINI profile, const GuiString& application, const GuiString& key, const void* data,
                    uint16_t elementSize, uint16_t count);
// Fails, leaving the buffer alone, unless the stored size is exactly
// elementSize * count.
int GuiPrfReadData(HINI profile, const GuiString& application, const GuiString& key, void* buffer,
                   uint16_t elementSize, uint16_t count);
// 0 when there is no such value.
ULONG GuiPrfQuerySize(HINI profile, const GuiString& application, const GuiString& key);
int GuiPrfDeleteKey(HINI profile, const GuiString& application, const GuiString& key);
int GuiPrfDeleteApp(HINI profile, const GuiString& application);
// Names joined by tabs; no text when there are none.
GuiString GuiPrfQueryKeys(HINI profile, const GuiString& application);
GuiString GuiPrfQueryApps(HINI profile);
int GuiPrfResetUser(const GuiString& userProfileName);
GuiString GuiPrfQueryUserName();
GuiString GuiPrfQuerySystemName();
// 0 on failure.
HINI GuiPrfOpen(const GuiString& fileName);
USHORT GuiPrfClose(HINI profile);

// Writes to the profile from here until GuiPrfEndGroup commit together.
int GuiPrfBeginGroup(HINI profile);
// How a group ended: stored, kept beside the profile (in keptIn) for the
// next start, or neither; reason is the platform's PRFERR_* code.
struct GuiPrfGroupResult {
    enum Outcome { Stored, Kept, Failed } outcome = Failed;
    ULONG reason = 0;
    GuiString keptIn;
};
// Waits at most timeoutMs for another process that holds the profile.
GuiPrfGroupResult GuiPrfEndGroup(HINI profile, ULONG timeoutMs);
// Makes the profile's file complete by itself, as a copy of it must be.
int GuiPrfFlush(HINI profile);

#endif
