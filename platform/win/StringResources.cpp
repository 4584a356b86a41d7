// WinLoadString and WinLoadMessage: texts of the STRINGTABLE and
// MESSAGETABLE resources, stored as their UTF-8 bytes.
#include "pmres.h"

#include <string.h>

#include "resources.h"

namespace {

LONG loadText(ULONG type, HMODULE hmod, ULONG id, LONG cchMax, PSZ buffer) {
    if (!buffer || cchMax <= 0) return 0;
    buffer[0] = '\0';
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (hmod != 0 || !pm::res::findResource(type, id, data, size)) return 0;
    size_t n = size;
    if (n > static_cast<size_t>(cchMax - 1)) {
        n = static_cast<size_t>(cchMax - 1);
        // Never leave half a UTF-8 character at the cut.
        while (n > 0 && (data[n] & 0xC0) == 0x80) --n;
    }
    memcpy(buffer, data, n);
    buffer[n] = '\0';
    return static_cast<LONG>(n);
}

}  // namespace

LONG APIENTRY WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG lcchMax, PSZ pchBuffer) {
    return loadText(pm::res::RT_STRING, hmod, id, lcchMax, pchBuffer);
}

LONG APIENTRY WinLoadMessage(HAB hab, HMODULE hmod, ULONG id, LONG lcchMax, PSZ pchBuffer) {
    return loadText(pm::res::RT_MESSAGE, hmod, id, lcchMax, pchBuffer);
}
