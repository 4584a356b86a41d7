/*
 * Takes paths apart into name, extension, base name, drive and directory. The first three work on
 * the text alone; drive and directory ask the platform for the full path when the text does not
 * carry enough.
 */
#include "services/files/GuiFileInternal.h"
#include "services/files/GuiFileInfo.h"

#include <string>

#include "dosfile.h"

using gui_files::IsSeparator;
using gui_files::MakeString;
using gui_files::PathText;

namespace {

bool HasDrive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

}  // namespace

GuiString GuiPathName(const GuiString& path)
{
    if (!path.text())
        return GuiString();
    std::string text = path.text();
    // The colon counts as a cut too, so "C:X.TXT" gives "X.TXT"; a path ending in a separator
    // gives an empty name.
    size_t cut = text.find_last_of("/\\:");
    return cut == std::string::npos ? path : MakeString(text.substr(cut + 1));
}

GuiString GuiPathExtension(const GuiString& path)
{
    if (!path.text())
        return GuiString();
    std::string text = path.text();
    size_t dot = text.rfind('.');
    return dot == std::string::npos ? GuiString("") : MakeString(text.substr(dot + 1));
}

GuiString GuiPathBaseName(const GuiString& path)
{
    GuiString name = GuiPathName(path);
    if (!name.text())
        return name;
    std::string text = name.text();
    // Only the last dot cuts: "a.tar.gz" gives "a.tar", and ".cfg" gives an empty base name.
    size_t dot = text.rfind('.');
    return dot == std::string::npos ? name : MakeString(text.substr(0, dot));
}

GuiString GuiFullPath(const GuiString& path)
{
    char full[CCHMAXPATH + 1] = {};
    APIRET rc = DosQueryPathInfo(PathText(path), FIL_QUERYFULLNAME, full, CCHMAXPATH + 1);
    if (rc == ERROR_BUFFER_OVERFLOW) {
        // Deep trees have longer paths than the platform's usual limit.
        constexpr size_t kLongestPath = 32768;
        std::string longer(kLongestPath, '\0');
        if (DosQueryPathInfo(PathText(path), FIL_QUERYFULLNAME, longer.data(), kLongestPath) != NO_ERROR)
            return GuiString();
        // Going through c_str() ends the result at the first NUL instead of keeping the whole
        // buffer length.
        return longer[0] ? GuiString(longer.c_str()) : GuiString();
    }
    if (rc != NO_ERROR)
        return GuiString();
    return full[0] ? GuiString(full) : GuiString();
}

GuiString GuiPathDrive(const GuiString& path)
{
    std::string text = PathText(path);
    if (!HasDrive(text)) {
        GuiString full = GuiFullPath(path);
        text = PathText(full);
        if (!HasDrive(text))
            return GuiString();
    }
    char drive[3] = {gui_files::AsciiUpper(text[0]), ':', '\0'};
    return GuiString(drive);
}

GuiString GuiPathDirectory(const GuiString& path)
{
    std::string text = PathText(path);
    // "C:X" is relative to the current directory of drive C, so a drive without a separator after
    // it is expanded as well.
    if (!(HasDrive(text) && text.size() >= 3 && IsSeparator(text[2]))) {
        GuiString full = GuiFullPath(path);
        text = PathText(full);
        if (text.empty())
            return GuiString();
    }
    size_t separator = text.find_last_of("/\\");
    if (separator == std::string::npos)
        return GuiString();
    size_t start = HasDrive(text) ? 2 : 0;
    if (separator < start)
        return GuiString();
    // Leaves out the drive but keeps the closing separator: in "C:\DIR\X" the last separator is at
    // 6 and start is 2, so five characters give "\DIR\".
    return MakeString(text.substr(start, separator - start + 1));
}
