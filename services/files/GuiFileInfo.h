// The framework's file-information services: date and time stamps (with a
// private store in extended attributes for stamps a file system does not
// keep), size and existence, copy and rename, the parts of a path, the
// file-system name, and typed reading and writing of extended attributes.
#ifndef QUILLON_SERVICES_GUIFILEINFO_H
#define QUILLON_SERVICES_GUIFILEINFO_H

#include <cstddef>
#include <cstdint>

#include "gui/text/GuiString.h"
#include "services/files/GuiFileSystem.h"

// ---- Stamps -------------------------------------------------------------

typedef int16_t GuiStampKind;
inline constexpr GuiStampKind GST_ACCESS_DATE = 0;
inline constexpr GuiStampKind GST_ACCESS_TIME = 1;
inline constexpr GuiStampKind GST_CREATE_DATE = 2;
inline constexpr GuiStampKind GST_CREATE_TIME = 3;
inline constexpr GuiStampKind GST_WRITE_DATE = 4;
inline constexpr GuiStampKind GST_WRITE_TIME = 5;

// A date is year (full, e.g. 1995; 0 for the platform's empty date), month,
// day; a time is hours, minutes, seconds.
GuiFileResult GuiQueryFileStamp(const GuiString& path, GuiStampKind kind, int16_t& first, int16_t& second,
                                int16_t& third);
GuiFileResult GuiSetFileStamp(const GuiString& path, GuiStampKind kind, int16_t first, int16_t second,
                              int16_t third);

GuiFileResult GuiQueryAccessDate(const GuiString& path, int16_t& year, int16_t& month, int16_t& day);
GuiFileResult GuiQueryAccessTime(const GuiString& path, int16_t& hours, int16_t& minutes, int16_t& seconds);
GuiFileResult GuiQueryCreateDate(const GuiString& path, int16_t& year, int16_t& month, int16_t& day);
GuiFileResult GuiQueryCreateTime(const GuiString& path, int16_t& hours, int16_t& minutes, int16_t& seconds);
GuiFileResult GuiQueryWriteDate(const GuiString& path, int16_t& year, int16_t& month, int16_t& day);
GuiFileResult GuiQueryWriteTime(const GuiString& path, int16_t& hours, int16_t& minutes, int16_t& seconds);
GuiFileResult GuiSetAccessDate(const GuiString& path, int16_t year, int16_t month, int16_t day);
GuiFileResult GuiSetAccessTime(const GuiString& path, int16_t hours, int16_t minutes, int16_t seconds);
GuiFileResult GuiSetCreateDate(const GuiString& path, int16_t year, int16_t month, int16_t day);
GuiFileResult GuiSetCreateTime(const GuiString& path, int16_t hours, int16_t minutes, int16_t seconds);
GuiFileResult GuiSetWriteDate(const GuiString& path, int16_t year, int16_t month, int16_t day);
GuiFileResult GuiSetWriteTime(const GuiString& path, int16_t hours, int16_t minutes, int16_t seconds);

// ---- Size, existence, copy, rename --------------------------------------

// GFR_OK, or GFR_FILE_NOT_FOUND when the status cannot be read.
GuiFileResult GuiFileSize(const GuiString& path, ULONG& size);
bool GuiFileExists(const GuiString& path);

// Copy flags.
inline constexpr int16_t GCF_APPEND = 1;    // append to the target
inline constexpr int16_t GCF_REPLACE = 2;   // replace an existing target
inline constexpr int16_t GCF_FAIL_EAS = 4;  // fail when the EAs cannot be copied
GuiFileResult GuiCopyFile(const GuiString& source, const GuiString& target, int16_t copyFlags);
// Never replaces: an existing target gives GFR_ACCESS_DENIED.
GuiFileResult GuiRenameFile(const GuiString& oldPath, const GuiString& newPath);

// ---- Path parts ---------------------------------------------------------

GuiString GuiPathName(const GuiString& path);
GuiString GuiPathExtension(const GuiString& path);
GuiString GuiPathBaseName(const GuiString& path);
GuiString GuiPathDrive(const GuiString& path);
// C:\WORK\SUB\FILE.TXT gives \WORK\SUB\ .
GuiString GuiPathDirectory(const GuiString& path);
GuiString GuiFullPath(const GuiString& path);
// "CDFS" for a CD-ROM drive, a name with "LAN" or "NET" for a network
// drive; empty when the drive cannot be queried.
GuiString GuiFileSystemName(const GuiString& path);

// ---- Extended attributes ------------------------------------------------

typedef int16_t GuiEaKind;
inline constexpr GuiEaKind EAK_BYTE = 0;    // EAT_BINARY, length 1
inline constexpr GuiEaKind EAK_SHORT = 1;   // EAT_BINARY, length 2
inline constexpr GuiEaKind EAK_LONG = 2;    // EAT_BINARY, length 4
inline constexpr GuiEaKind EAK_DOUBLE = 3;  // EAT_BINARY, length 8
inline constexpr GuiEaKind EAK_STRING = 4;  // EAT_ASCII
inline constexpr GuiEaKind EAK_OTHER = 6;   // any other stored type; only reported

// Names of the file's EAs, private stamp EAs left out, joined by tabs.
GuiFileResult GuiListEaNames(const GuiString& path, GuiString& names);
// The raw typed value; the caller frees it with free().
GuiFileResult GuiReadEa(const GuiString& path, const GuiString& name, unsigned char*& value, size_t& length);
GuiFileResult GuiQueryEaKind(const GuiString& path, const GuiString& name, GuiEaKind& kind);
GuiFileResult GuiQueryEaCount(const GuiString& path, const GuiString& name, uint16_t& count);
// values: an array of count elements of the kind (GuiString for EAK_STRING).
GuiFileResult GuiReadEaValues(const GuiString& path, const GuiString& name, void* values, GuiEaKind kind,
                              uint16_t count);
GuiFileResult GuiWriteEaValues(const GuiString& path, const GuiString& name, const void* values, GuiEaKind kind,
                               uint16_t count);

GuiFileResult GuiReadEaBytes(const GuiString& path, const GuiString& name, uint8_t* values, uint16_t count);
GuiFileResult GuiReadEaByte(const GuiString& path, const GuiString& name, uint8_t& value);
GuiFileResult GuiReadEaShorts(const GuiString& path, const GuiString& name, int16_t* values, uint16_t count);
GuiFileResult GuiReadEaShort(const GuiString& path, const GuiString& name, int16_t& value);
GuiFileResult GuiReadEaLongs(const GuiString& path, const GuiString& name, int32_t* values, uint16_t count);
GuiFileResult GuiReadEaLong(const GuiString& path, const GuiString& name, int32_t& value);
GuiFileResult GuiReadEaDoubles(const GuiString& path, const GuiString& name, double* values, uint16_t count);
GuiFileResult GuiReadEaDouble(const GuiString& path, const GuiString& name, double& value);
GuiFileResult GuiReadEaStrings(const GuiString& path, const GuiString& name, GuiString* values, uint16_t count);
// Empty when the EA cannot be read as one text.
GuiString GuiReadEaString(const GuiString& path, const GuiString& name);

GuiFileResult GuiWriteEaBytes(const GuiString& path, const GuiString& name, const uint8_t* values, uint16_t count);
GuiFileResult GuiWriteEaByte(const GuiString& path, const GuiString& name, uint8_t value);
GuiFileResult GuiWriteEaShorts(const GuiString& path, const GuiString& name, const int16_t* values,
                               uint16_t count);
GuiFileResult GuiWriteEaShort(const GuiString& path, const GuiString& name, int16_t value);
GuiFileResult GuiWriteEaLongs(const GuiString& path, const GuiString& name, const int32_t* values, uint16_t count);
GuiFileResult GuiWriteEaLong(const GuiString& path, const GuiString& name, int32_t value);
GuiFileResult GuiWriteEaDoubles(const GuiString& path, const GuiString& name, const double* values,
                                uint16_t count);
GuiFileResult GuiWriteEaDouble(const GuiString& path, const GuiString& name, double value);
GuiFileResult GuiWriteEaStrings(const GuiString& path, const GuiString& name, const GuiString* values,
                                uint16_t count);
GuiFileResult GuiWriteEaString(const GuiString& path, const GuiString& name, const GuiString& value);

#endif
