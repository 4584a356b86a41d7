// Helpers shared by the file services' sources; not part of their API.
#ifndef QUILLON_SERVICES_GUIFILEINTERNAL_H
#define QUILLON_SERVICES_GUIFILEINTERNAL_H

#include <cstddef>
#include <string>

#include "gui/text/GuiString.h"

namespace gui_files {

// The platform gets "" for a string without text, never a null pointer.
inline const char* PathText(const GuiString& path)
{
    const char* text = path.text();
    return text ? text : "";
}

inline GuiString MakeString(const std::string& text) { return GuiString(text.c_str()); }

// One allocation: listings make one of these per entry.
inline GuiString MakeString(const char* bytes, size_t length)
{
    return GuiString::buffer(bytes, static_cast<int>(length));
}

// 1 for "A:", 3 for "C:". Nothing checks that the character is a letter.
inline unsigned long DriveNumber(const GuiString& path)
{
    unsigned char first = static_cast<unsigned char>(PathText(path)[0]);
    if (first >= 'a' && first <= 'z')
        first = static_cast<unsigned char>(first - 'a' + 'A');
    return static_cast<unsigned long>(static_cast<long>(first) - 64);
}

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool EqualsNoCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
        if (a[i] == '\0')
            return true;
    }
    return true;
}

// Hard-error pop-ups off for the rest of the process, before touching a
// drive.
void DisableHardErrors();

}  // namespace gui_files

#endif
