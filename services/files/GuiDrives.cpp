/*
 * Reports the current drive, the drives present, disk space and the volume label, and sets the
 * label. The drive queries rely on the platform numbering drives from 1 for A, while the drive map
 * starts with A at bit 0. Queries that return a string answer a failure with a default GuiString;
 * the others return a GuiFileResult.
 */
#include "services/files/GuiFileInternal.h"
#include "services/files/GuiFileSystem.h"

#include <cstring>
#include <string>

#include "dosfile.h"

using gui_files::DisableHardErrors;
using gui_files::DriveNumber;

namespace {

constexpr int kDriveLetters = 26;

// Byte counts beyond the 32-bit outputs are held at their largest value;
// a wrapped count would report a full disk as almost empty or worse.
ULONG ClampedBytes(uint64_t units, uint64_t sectorsPerUnit, uint64_t bytesPerSector)
{
    // The product is formed in 64 bits: 2097152 units of 8 sectors of 512 bytes make 8589934592,
    // which 32 bits would wrap to 0.
    uint64_t bytes = units * sectorsPerUnit * bytesPerSector;
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(bytes);
}

}  // namespace

GuiString GuiQueryCurrentDrive()
{
    ULONG drive = 0;
    ULONG map = 0;
    if (DosQueryCurrentDisk(&drive, &map) != NO_ERROR || drive < 1 || drive > kDriveLetters)
        return GuiString();
    // The range test above keeps this a letter: drive 3 gives "C:".
    char text[3] = {static_cast<char>('A' + drive - 1), ':', '\0'};
    return GuiString(text);
}

GuiString GuiQueryDrives()
{
    ULONG drive = 0;
    ULONG map = 0;
    if (DosQueryCurrentDisk(&drive, &map) != NO_ERROR)
        return GuiString();
    std::string letters;
    // A map of 0x0D has bits 0, 2 and 3 set and gives "ACD".
    for (int bit = 0; bit < kDriveLetters; ++bit)
        if (map & (1ul << bit))
            letters += static_cast<char>('A' + bit);
    return gui_files::MakeString(letters);
}

GuiFileResult GuiQueryDiskSpace(const GuiString& drivePath, ULONG& totalBytes, ULONG& freeBytes)
{
    DisableHardErrors();
    FSALLOCATE allocation = {};
    APIRET rc = DosQueryFSInfo(DriveNumber(drivePath), FSIL_ALLOC, &allocation, sizeof(allocation));
    if (rc != NO_ERROR)
        return GuiFileResultFromPlatform(rc);
    // Both outputs are written only after a successful query, so a failure leaves the caller's
    // values alone.
    totalBytes = ClampedBytes(allocation.cUnit, allocation.cSectorUnit, allocation.cbSector);
    freeBytes = ClampedBytes(allocation.cUnitAvail, allocation.cSectorUnit, allocation.cbSector);
    return GFR_OK;
}

GuiString GuiQueryVolumeLabel(const GuiString& drivePath)
{
    DisableHardErrors();
    FSINFO info = {};
    if (DosQueryFSInfo(DriveNumber(drivePath), FSIL_VOLSER, &info, sizeof(info)) != NO_ERROR)
        return GuiString();
    // The stored length is held inside the array first, then cut at an earlier NUL, so padding
    // does not become part of the label.
    size_t length = info.vol.cch;
    if (length >= sizeof(info.vol.szVolLabel))
        length = sizeof(info.vol.szVolLabel) - 1;
    const void* nul = std::memchr(info.vol.szVolLabel, 0, length);
    size_t text = nul ? static_cast<size_t>(static_cast<const char*>(nul) - info.vol.szVolLabel) : length;
    return gui_files::MakeString(info.vol.szVolLabel, text);
}

GuiFileResult GuiSetVolumeLabel(const GuiString& drivePath, const GuiString& label)
{
    DisableHardErrors();
    size_t length = static_cast<size_t>(label.length());
    // Checked before the copy, since the record's label array has a fixed size. An empty label
    // passes and is written with length 0.
    if (length > GUI_VOLUME_LABEL_MAX)
        return GFR_FAILED;
    VOLUMELABEL record = {};
    record.cch = static_cast<BYTE>(length);
    if (length)
        std::memcpy(record.szVolLabel, label.text(), length);
    return GuiFileResultFromPlatform(DosSetFSInfo(DriveNumber(drivePath), FSIL_VOLSER, &record, sizeof(record)));
}
