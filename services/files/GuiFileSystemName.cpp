/*
 * Asks DosQueryFSAttach which file-system driver serves the path's drive and cuts the driver's
 * name out of the variable-length answer, giving an empty string on failure.
 */
#include "services/files/GuiFileInternal.h"
#include "services/files/GuiFileInfo.h"

#include <cstring>

#include "dosfile.h"

GuiString GuiFileSystemName(const GuiString& path)
{
    GuiString drive = GuiPathDrive(path);
    if (!drive.text())
        return GuiString();
    alignas(FSQBUFFER2) unsigned char buffer[sizeof(FSQBUFFER2) + 2 * CCHMAXPATH] = {};
    ULONG length = sizeof(buffer);
    auto* answer = reinterpret_cast<FSQBUFFER2*>(buffer);
    if (DosQueryFSAttach(drive.text(), 0, FSAIL_QUERYNAME, answer, &length) != NO_ERROR)
        return GuiString();
    // The driver name follows the device name and its NUL.
    const char* names = reinterpret_cast<const char*>(answer->szName);
    size_t room = sizeof(buffer) - static_cast<size_t>(reinterpret_cast<const unsigned char*>(names) - buffer);
    // With a device name "D:", cbName is 2 and the driver name starts at offset 3.
    size_t offset = static_cast<size_t>(answer->cbName) + 1;
    if (offset >= room)
        return GuiString();
    // The reported length is limited first to the buffer and then to the first NUL, so the copy
    // never reads past the answer.
    size_t nameLength = answer->cbFSDName;
    if (offset + nameLength > room)
        nameLength = room - offset;
    const void* nul = std::memchr(names + offset, 0, nameLength);
    if (nul)
        nameLength = static_cast<size_t>(static_cast<const char*>(nul) - (names + offset));
    return gui_files::MakeString(names + offset, nameLength);
}
