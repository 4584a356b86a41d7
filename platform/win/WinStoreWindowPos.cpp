// Window positions kept in the user profile (WinStoreWindowPos /
// WinRestoreWindowPos). A record holds the position, size and state of
// the window and, for a minimised or maximised frame, where it goes back
// to: little-endian 32-bit fields behind a tag and a version.
#include <algorithm>
#include <cstring>

#include "prf.h"
#include "win/WinInternal.h"

namespace {

constexpr uint32_t kTag = 0x50574D51;  // "QMWP"
constexpr uint32_t kVersion = 1;
constexpr uint32_t kMinimized = 1;
constexpr uint32_t kMaximized = 2;
constexpr LONG kMinVisible = 32;  // of a restored window that stays on screen

constexpr size_t kFields = 11;  // tag, version, x, y, cx, cy, state, restore x, y, cx, cy

void put(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t get(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

using namespace pm::win;

extern "C" {

BOOL APIENTRY WinStoreWindowPos(PCSZ pszAppName, PCSZ pszKeyName, HWND hwnd)
{
    if (!pszAppName || !*pszAppName || !pszKeyName || !*pszKeyName)
        return fail(PMERR_INVALID_STRING_PARM, BOOL(FALSE));
    SWP swp;
    if (!WinQueryWindowPos(hwnd, &swp))
        return FALSE;
    uint32_t state = (swp.fl & SWP_MINIMIZE ? kMinimized : 0) | (swp.fl & SWP_MAXIMIZE ? kMaximized : 0);
    LONG rx = swp.x, ry = swp.y, rcx = swp.cx, rcy = swp.cy;
    if (state && isFrame(hwnd)) {
        rx = SHORT(WinQueryWindowUShort(hwnd, QWS_XRESTORE));
        ry = SHORT(WinQueryWindowUShort(hwnd, QWS_YRESTORE));
        rcx = SHORT(WinQueryWindowUShort(hwnd, QWS_CXRESTORE));
        rcy = SHORT(WinQueryWindowUShort(hwnd, QWS_CYRESTORE));
    }
    uint32_t fields[kFields] = {kTag, kVersion, uint32_t(swp.x), uint32_t(swp.y), uint32_t(swp.cx), uint32_t(swp.cy),
                                state, uint32_t(rx), uint32_t(ry), uint32_t(rcx), uint32_t(rcy)};
    uint8_t bytes[kFields * 4];
    for (size_t i = 0; i < kFields; ++i)
        put(bytes + 4 * i, fields[i]);
    if (!PrfWriteProfileData(HINI_USERPROFILE, pszAppName, pszKeyName, bytes, sizeof bytes))
        return fail(PMERR_PROFILE_ERROR, BOOL(FALSE));
    return TRUE;
}

BOOL APIENTRY WinRestoreWindowPos(PCSZ pszAppName, PCSZ pszKeyName, HWND hwnd)
{
    if (!pszAppName || !*pszAppName || !pszKeyName || !*pszKeyName)
        return fail(PMERR_INVALID_STRING_PARM, BOOL(FALSE));
    if (!findWindow(hwnd) || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    uint8_t bytes[kFields * 4 + 1];
    ULONG size = sizeof bytes;
    // A missing, foreign or damaged record leaves the window as it is.
    if (!PrfQueryProfileData(HINI_USERPROFILE, pszAppName, pszKeyName, bytes, &size) || size != kFields * 4)
        return fail(PMERR_PROFILE_ERROR, BOOL(FALSE));
    uint32_t f[kFields];
    for (size_t i = 0; i < kFields; ++i)
        f[i] = get(bytes + 4 * i);
    if (f[0] != kTag || f[1] != kVersion)
        return fail(PMERR_PROFILE_ERROR, BOOL(FALSE));
    LONG x = LONG(int32_t(f[7])), y = LONG(int32_t(f[8])), cx = LONG(int32_t(f[9])), cy = LONG(int32_t(f[10]));
    uint32_t state = f[6];
    if (cx <= 0 || cy <= 0 || cx > 0x7FFF || cy > 0x7FFF)
        return fail(PMERR_PROFILE_ERROR, BOOL(FALSE));
    // Keep a stored position on the screen: the desktop may have shrunk.
    RECTL area;
    WinQueryWindowRect(WinQueryWindow(hwnd, QW_PARENT), &area);
    if (area.xRight > 0 && area.yTop > 0) {
        cx = std::min(cx, area.xRight);
        cy = std::min(cy, area.yTop);
        x = std::clamp(x, area.xLeft - cx + kMinVisible, area.xRight - kMinVisible);
        y = std::clamp(y, area.yBottom, area.yTop - std::min(cy, kMinVisible));
    }
    if (!WinSetWindowPos(hwnd, NULLHANDLE, x, y, cx, cy, SWP_MOVE | SWP_SIZE))
        return FALSE;
    if (state & kMaximized)
        WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE);
    else if (state & kMinimized)
        WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
    return TRUE;
}

}  // extern "C"
