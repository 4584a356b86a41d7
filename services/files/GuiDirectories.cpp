/*
 * Creates and removes directories, and gets or sets the current drive and directory. Creation and
 * removal report through DirectoryResult, while the drive and current-directory setters use the
 * general GuiFileResultFromPlatform. GuiMakePath runs EnsureDirectory on prefixes of the path,
 * shortest first. GuiRemoveTree works from the bottom up: it recurses into subdirectories, hands
 * files to GuiDeleteFile, and lets GuiRemoveDir take the emptied directory.
 */
#include "services/files/GuiFileInternal.h"
#include "services/files/GuiFileSystem.h"

#include <cstring>
#include <string>

#include "dosfile.h"

using gui_files::DisableHardErrors;
using gui_files::PathText;

namespace {

// Removing or creating a directory tells only "no such path" from "not
// allowed".
GuiFileResult DirectoryResult(APIRET rc)
{
    if (rc == NO_ERROR)
        return GFR_OK;
    return rc == ERROR_PATH_NOT_FOUND ? GFR_FILE_NOT_FOUND : GFR_ACCESS_DENIED;
}

// An existing directory counts as success, which lets GuiMakePath pass over levels already there,
// while a file of that name gives GFR_EXISTS. If the query fails, DosCreateDir decides the
// outcome.
GuiFileResult EnsureDirectory(const char* path)
{
    FILESTATUS3 status = {};
    if (DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof(status)) != NO_ERROR)
        return DirectoryResult(DosCreateDir(path, nullptr));
    return (status.attrFile & FILE_DIRECTORY) ? GFR_OK : GFR_EXISTS;
}

// Roots ("\", "C:\") and directories already ending in a separator take
// the name without another one.
std::string JoinPath(const std::string& directory, const char* name)
{
    if (!directory.empty() && gui_files::IsSeparator(directory.back()))
        return directory + name;
    return directory + "\\" + name;
}

// Without this test GuiRemoveTree would recurse into the directory itself and into its parent.
bool IsDotEntry(const FILEFINDBUF3& entry)
{
    return (entry.cchName == 1 && entry.achName[0] == '.')
           || (entry.cchName == 2 && entry.achName[0] == '.' && entry.achName[1] == '.');
}

}  // namespace

GuiFileResult GuiRemoveDir(const GuiString& directory)
{
    DisableHardErrors();
    return DirectoryResult(DosDeleteDir(PathText(directory)));
}

GuiFileResult GuiEnsureDir(const GuiString& directory)
{
    DisableHardErrors();
    return EnsureDirectory(PathText(directory));
}

GuiFileResult GuiMakePath(GuiString& directory)
{
    DisableHardErrors();
    std::string path = PathText(directory);
    for (char& c : path)
        if (c == '/')
            c = '\\';
    // The caller's string takes the backslash form even if creating a level fails later.
    if (directory.text())
        directory = gui_files::MakeString(path);

    bool hasDrive = path.find(':') != std::string::npos;
    size_t firstSeparator = path.find('\\');
    if (hasDrive && firstSeparator == std::string::npos)
        return EnsureDirectory(path.c_str());

    // The search starts behind the root's separator, so the root itself is not created: "C:\A\B"
    // has its first cut at 4, giving "C:\A", and the full path follows after the loop.
    size_t start = hasDrive ? firstSeparator : 0;
    for (size_t cut = path.find('\\', start + 1); cut != std::string::npos; cut = path.find('\\', cut + 1)) {
        GuiFileResult rc = EnsureDirectory(path.substr(0, cut).c_str());
        // Levels created before a failure stay in place.
        if (rc != GFR_OK)
            return rc;
    }
    return EnsureDirectory(path.c_str());
}

GuiFileResult GuiRemoveTree(const GuiString& directory)
{
    std::string base = PathText(directory);
    std::string pattern = JoinPath(base, "*.*");

    HDIR search = HDIR_CREATE;
    FILEFINDBUF3 entry = {};
    ULONG count = 1;
    constexpr ULONG kEverything = FILE_ARCHIVED | FILE_DIRECTORY | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY;
    GuiFileResult failure = GFR_OK;
    // A search that finds nothing is no error here; GuiRemoveDir then reports whether the
    // directory can go.
    if (DosFindFirst(pattern.c_str(), &search, kEverything, &entry, sizeof(entry), &count, FIL_STANDARD) == NO_ERROR
        && count > 0) {
        do {
            if (IsDotEntry(entry))
                continue;
            std::string full = JoinPath(base, std::string(entry.achName, entry.cchName).c_str());
            FILESTATUS3 status = {};
            // An entry whose status cannot be read is passed over, and the final GuiRemoveDir
            // gives the verdict.
            if (DosQueryPathInfo(full.c_str(), FIL_STANDARD, &status, sizeof(status)) != NO_ERROR)
                continue;
            GuiString child = gui_files::MakeString(full);
            failure = (status.attrFile & FILE_DIRECTORY) ? GuiRemoveTree(child) : GuiDeleteFile(child);
            if (failure != GFR_OK)
                break;
        } while ((count = 1, DosFindNext(search, &entry, sizeof(entry), &count)) == NO_ERROR && count > 0);
        // A break arrives here too, so the search handle is closed on success and failure, and
        // before the directory is removed.
        DosFindClose(search);
    }
    if (failure != GFR_OK)
        return failure;
    return GuiRemoveDir(directory);
}

GuiFileResult GuiSetDrive(const GuiString& drivePath)
{
    DisableHardErrors();
    return GuiFileResultFromPlatform(DosSetDefaultDisk(gui_files::DriveNumber(drivePath)));
}

GuiFileResult GuiSetCurrentDir(const GuiString& drivePath, const GuiString& directory)
{
    // The drive goes first because a directory without a drive letter applies to the default
    // drive. If the directory then fails, the new drive stays selected.
    GuiFileResult rc = GuiSetDrive(drivePath);
    if (rc != GFR_OK)
        return rc;
    DisableHardErrors();
    return GuiFileResultFromPlatform(DosSetCurrentDir(PathText(directory)));
}

GuiString GuiQueryCurrentDir(const GuiString& drivePath)
{
    ULONG drive = gui_files::DriveNumber(drivePath);
    ULONG length = 0;
    BYTE probe = 0;
    // With a length of 0 even a root's empty path does not fit, so the overflow code is the
    // expected answer and brings the needed length.
    if (DosQueryCurrentDir(drive, &probe, &length) != ERROR_BUFFER_OVERFLOW)
        return GuiString();
    // Room for "C:\", the path and its terminator. The platform's answer has neither drive nor
    // leading backslash, so it is written at offset 3.
    std::string text(static_cast<size_t>(length) + 5, '\0');
    text[0] = static_cast<char>('A' + drive - 1);
    text[1] = ':';
    text[2] = '\\';
    ULONG room = length + 1;
    if (DosQueryCurrentDir(drive, reinterpret_cast<PBYTE>(&text[3]), &room) != NO_ERROR)
        return GuiString();
    return GuiString(text.c_str());
}
