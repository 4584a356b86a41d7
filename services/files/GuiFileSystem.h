// The framework's file-system services: directory listings with an
// attribute filter, directories, drives, disk space and labels, temporary
// files, file size, attributes and deletion. Also the two vocabularies the
// file-information services and the application share: the framework's
// attribute flags and its file result codes.
#ifndef QUILLON_SERVICES_GUIFILESYSTEM_H
#define QUILLON_SERVICES_GUIFILESYSTEM_H

#include <cstdint>

#include "gui/text/GuiString.h"
#include "os2def.h"

// Framework attribute flags: the platform's attribute word in reverse bit
// order (see GuiAttrToPlatform / GuiAttrFromPlatform).
typedef int16_t GuiFileAttr;
inline constexpr GuiFileAttr GFA_NORMAL = 0;
inline constexpr GuiFileAttr GFA_ARCHIVE = 1;
inline constexpr GuiFileAttr GFA_DIRECTORY = 2;
inline constexpr GuiFileAttr GFA_SYSTEM = 4;
inline constexpr GuiFileAttr GFA_HIDDEN = 8;
inline constexpr GuiFileAttr GFA_READONLY = 16;

// Framework file result codes; every platform return code of the file
// services is translated to one of these (GuiFileResultFromPlatform).
typedef int16_t GuiFileResult;
inline constexpr GuiFileResult GFR_OK = 0;
inline constexpr GuiFileResult GFR_ACCESS_DENIED = 2;
inline constexpr GuiFileResult GFR_DRIVE_LOCKED = 3;
inline constexpr GuiFileResult GFR_EXISTS = 4;
inline constexpr GuiFileResult GFR_PATH_NOT_FOUND = 5;
inline constexpr GuiFileResult GFR_FILE_NOT_FOUND = 6;
inline constexpr GuiFileResult GFR_NO_MEMORY = 8;
inline constexpr GuiFileResult GFR_DISK_FULL = 16;
inline constexpr GuiFileResult GFR_FAILED = 18;
inline constexpr GuiFileResult GFR_BUFFER_OVERFLOW = 21;
inline constexpr GuiFileResult GFR_EA_NOT_FOUND = 23;
inline constexpr GuiFileResult GFR_EA_TOO_FEW = 24;
inline constexpr GuiFileResult GFR_EA_WRONG_TYPE = 25;

GuiFileResult GuiFileResultFromPlatform(APIRET rc);

// Conversions between framework flags and the platform's attribute word.
ULONG GuiAttrToPlatform(GuiFileAttr flags);
GuiFileAttr GuiAttrFromPlatform(ULONG platformAttributes);

// An open listing. The caller owns it from GuiFindFirst until GuiFindClose.
struct GuiFindHandle {
    USHORT attributeMask;  // platform bits; 0 = plain files only
    HDIR directoryHandle;
};

// Lists the entries matching a wildcard pattern that pass the attribute
// filter: flags 0 gives plain files, other flags give entries carrying at
// least one of them. Returns the first name (empty when none) and sets
// handle to a new listing, or to null when nothing was found.
GuiString GuiFindFirst(const GuiString& pattern, GuiFileAttr flags, GuiFindHandle*& handle);
// The same, telling a listing that could not be made from one that found
// nothing: listingResult is the platform's return code, NO_ERROR when the
// listing was made, whatever it found.
GuiString GuiFindFirst(const GuiString& pattern, GuiFileAttr flags, GuiFindHandle*& handle, APIRET& listingResult);
// The next passing name, empty at the end; the listing stays open.
GuiString GuiFindNext(GuiFindHandle* handle);
// Ends the listing and frees the handle; a null handle does nothing.
GuiFileResult GuiFindClose(GuiFindHandle* handle);

GuiFileResult GuiRemoveDir(const GuiString& directory);
GuiFileResult GuiRemoveTree(const GuiString& directory);
GuiFileResult GuiEnsureDir(const GuiString& directory);
// Creates every missing level; normalises the separators of the caller's
// string to backslashes whatever the outcome.
GuiFileResult GuiMakePath(GuiString& directory);

// The drive is named by the first character of the path.
GuiFileResult GuiSetDrive(const GuiString& drivePath);
GuiFileResult GuiSetCurrentDir(const GuiString& drivePath, const GuiString& directory);
GuiString GuiQueryCurrentDir(const GuiString& drivePath);
GuiString GuiQueryCurrentDrive();
GuiString GuiQueryDrives();

// Totals wrap as unsigned 32-bit products on volumes of 4 GB and more.
GuiFileResult GuiQueryDiskSpace(const GuiString& drivePath, ULONG& totalBytes, ULONG& freeBytes);
GuiString GuiQueryVolumeLabel(const GuiString& drivePath);
// Labels longer than GUI_VOLUME_LABEL_MAX are refused with GFR_FAILED.
inline constexpr int GUI_VOLUME_LABEL_MAX = 11;
GuiFileResult GuiSetVolumeLabel(const GuiString& drivePath, const GuiString& label);

// Creates an empty hidden file "tmp~NNNN.tmp" in the current directory and
// returns its name; empty when none could be made.
GuiString GuiTempFileName();

GuiFileResult GuiSetFileSize(const GuiString& path, ULONG size);
GuiFileResult GuiQueryAttributes(const GuiString& path, GuiFileAttr& flags);
GuiFileResult GuiSetAttributes(const GuiString& path, GuiFileAttr flags);
// Deletes hidden and read-only files like any other.
GuiFileResult GuiDeleteFile(const GuiString& path);

// The host's path of a drive-form path ("C:\DIR\X" -> "/dir/x"), each
// component matched without regard to case; empty when its directory or
// drive is missing.
GuiString GuiHostPathOf(const GuiString& path);

#endif
