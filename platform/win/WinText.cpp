// Window text (through WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS, so that
// controls may keep their own) and presentation parameters, which a
// window inherits from its owners.
#include <algorithm>
#include <cstring>

#include "pmgpi.h"
#include "win/WinInternal.h"

namespace pm::win {

namespace {

// The default colour table's RGB values.
LONG defaultColorRgb(LONG index)
{
    // Indexed directly by colour number 0 to 15, so index 2 gives 0xFF0000.
    static const LONG table[] = {
        0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
        0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC,
    };
    // White and black are matched by name first, ahead of the range check that protects the table.
    if (index == CLR_WHITE)
        return 0xFFFFFF;
    if (index == CLR_BLACK)
        return 0x000000;
    if (index >= 0 && index < LONG(sizeof table / sizeof table[0]))
        return table[index];
    // No RGB value here is negative, so callers can test for a result below 0.
    return -1;
}

// The result points into w.presParams and is good only until that vector changes, so callers hold
// the table lock while they use it.
const PresParam* ownParam(const Window& w, ULONG id)
{
    for (const PresParam& p : w.presParams)
        if (p.id == id)
            return &p;
    return nullptr;
}

// Tells the window first, then the windows whose lookup of this id would reach it. Call it without
// the table lock, since it sends messages.
void notifyPresParamChange(HWND hwnd, ULONG id)
{
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
    // Windows that inherit the value hear of it too.
    std::vector<HWND> heirs;
    {
        TableGuard g(tableLock());
        for (const WindowPtr& w : allWindows()) {
            // A window with its own value does not inherit, so the change does not concern it.
            if (w->hwnd == hwnd || ownParam(*w, id))
                continue;
            WindowPtr cur = w;
            // Climbs as WinQueryPresParam does, by owner if there is one and otherwise by parent.
            // The step limit ends the walk if the links form a loop.
            for (int guard = 0; cur && guard < 4096; ++guard) {
                HWND up = cur->owner ? cur->owner : cur->parent;
                if (up == hwnd) {
                    heirs.push_back(w->hwnd);
                    break;
                }
                cur = findWindow(up);
                // A window in between with its own value hides the change from those below it.
                if (!cur || up == HWND_DESKTOP || up == HWND_OBJECT || ownParam(*cur, id))
                    break;
            }
        }
    }
    // Messages go out after the lock is released. An earlier one may have destroyed a later heir,
    // so handles are kept and looked up again.
    for (HWND h : heirs)
        if (findWindow(h))
            WinSendMsg(h, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
}

}  // namespace

// System colours come from the theme and the rest from the fixed table. The result is negative for
// an unknown index.
LONG colorIndexToRgb(LONG index)
{
    if (index >= SYSCLR_SHADOWHILITEBGND && index <= SYSCLR_HELPHILITE)
        return WinQuerySysColor(HWND_DESKTOP, index, 0);
    return defaultColorRgb(index);
}

// The block is a byte total followed by entries of id, length and data. One 4-byte value makes a
// total of 12. The caller holds the table lock.
void applyPresParamBlock(Window& w, const void* block)
{
    ULONG total;
    std::memcpy(&total, block, sizeof total);
    const uint8_t* p = static_cast<const uint8_t*>(block) + sizeof(ULONG);
    // The total does not count itself, and at most 0x10000 bytes are read.
    const uint8_t* end = p + std::min<ULONG>(total, 0x10000);
    while (end - p >= ptrdiff_t(2 * sizeof(ULONG))) {
        ULONG id, cb;
        std::memcpy(&id, p, sizeof id);
        std::memcpy(&cb, p + sizeof(ULONG), sizeof cb);
        p += 2 * sizeof(ULONG);
        // An entry that claims more bytes than remain ends the parse; those before it stay
        // applied.
        if (cb > ULONG(end - p))
            break;
        PresParam pp{id, std::vector<uint8_t>(p, p + cb)};
        // A repeated id replaces the earlier value, which keeps ids unique within a window.
        auto it = std::find_if(w.presParams.begin(), w.presParams.end(), [&](const PresParam& q) { return q.id == id; });
        if (it != w.presParams.end())
            *it = std::move(pp);
        else
            w.presParams.push_back(std::move(pp));
        p += cb;
    }
}

}  // namespace pm::win

using namespace pm::win;

extern "C" {

BOOL APIENTRY WinSetWindowText(HWND hwnd, PCSZ pszText)
{
    if (!findWindow(hwnd))
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    // Null sets an empty text.
    const char* text = pszText ? pszText : "";
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    wp.cchText = ULONG(std::strlen(text));
    wp.pszText = const_cast<PSZ>(text);
    return WinSendMsg(hwnd, WM_SETWINDOWPARAMS, &wp, nullptr) != nullptr;
}

LONG APIENTRY WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer)
{
    if (!findWindow(hwnd))
        return fail(PMERR_INVALID_HWND, LONG(0));
    if (!pchBuffer || cchBufferMax <= 0)
        return fail(PMERR_INVALID_PARAMETER, LONG(0));
    // If the window procedure does not answer, the caller still gets an empty string.
    pchBuffer[0] = '\0';
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    wp.cchText = ULONG(cchBufferMax);
    wp.pszText = pchBuffer;
    WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &wp, nullptr);
    // Ends the string even if the procedure filled the whole buffer, so strlen stays within it and
    // the result is at most cchBufferMax - 1.
    pchBuffer[cchBufferMax - 1] = '\0';
    return LONG(std::strlen(pchBuffer));
}

LONG APIENTRY WinQueryWindowTextLength(HWND hwnd)
{
    if (!findWindow(hwnd))
        return fail(PMERR_INVALID_HWND, LONG(0));
    // Zeroed, so an unanswered query reports length 0.
    WNDPARAMS wp{};
    wp.fsStatus = WPM_CCHTEXT;
    WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &wp, nullptr);
    return LONG(wp.cchText);
}

BOOL APIENTRY WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam)
{
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    if (cbParam && !pbParam)
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    {
        TableGuard g(tableLock());
        auto* bytes = static_cast<const uint8_t*>(pbParam);
        // A zero length stores an empty value, which still counts as the window's own and stops
        // inheritance.
        PresParam pp{id, std::vector<uint8_t>(bytes, bytes + cbParam)};
        auto it = std::find_if(w->presParams.begin(), w->presParams.end(), [&](const PresParam& q) { return q.id == id; });
        if (it != w->presParams.end())
            *it = std::move(pp);
        else
            w->presParams.push_back(std::move(pp));
    }
    // Done after the lock is released, because window procedures run here.
    notifyPresParamChange(hwnd, id);
    return TRUE;
}

ULONG APIENTRY WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf, ULONG fs)
{
    if (!findWindow(hwnd))
        return fail(PMERR_INVALID_HWND, ULONG(0));
    if (fs & ~ULONG(QPF_VALIDFLAGS))
        return fail(PMERR_INVALID_FLAG, ULONG(0));
    std::vector<uint8_t> value;
    ULONG found = 0;
    {
        // Held for the whole climb, so the links and the parameter found cannot change before the
        // value is copied.
        TableGuard g(tableLock());
        HWND cur = hwnd;
        for (int guard = 0; cur && guard < 4096 && !found; ++guard) {
            WindowPtr w = findWindow(cur);
            if (!w || cur == HWND_DESKTOP || cur == HWND_OBJECT)
                break;
            // Both ids are tried at one window before moving up, so a near id2 wins over an id1
            // set further up.
            for (ULONG id : {id1, id2}) {
                if (!id)
                    continue;
                if (const PresParam* p = ownParam(*w, id)) {
                    found = id;
                    value = p->value;
                    break;
                }
            }
            if (fs & QPF_NOINHERIT)
                break;
            cur = w->owner ? w->owner : w->parent;
        }
    }
    if (!found)
        return 0;
    // A stored colour index is replaced by its RGB value when the flag for the id that was found
    // asks for it.
    bool isIndex = (found == id1 && (fs & QPF_ID1COLORINDEX)) || (found == id2 && (fs & QPF_ID2COLORINDEX));
    if (isIndex && value.size() >= sizeof(LONG)) {
        LONG index;
        std::memcpy(&index, value.data(), sizeof index);
        LONG rgb = colorIndexToRgb(index);
        if (rgb < 0)
            return 0;
        value.assign(sizeof(LONG), 0);
        std::memcpy(value.data(), &rgb, sizeof rgb);
    }
    if (pulId)
        *pulId = found;
    // A longer value is cut to fit: 10 bytes into a 4-byte buffer copies and returns 4.
    ULONG n = std::min<ULONG>(cbBuf, ULONG(value.size()));
    if (n && pbBuf)
        std::memcpy(pbBuf, value.data(), n);
    return pbBuf ? n : 0;
}

BOOL APIENTRY WinRemovePresParam(HWND hwnd, ULONG id)
{
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, BOOL(FALSE));
    bool removed;
    {
        TableGuard g(tableLock());
        auto& v = w->presParams;
        auto it = std::remove_if(v.begin(), v.end(), [&](const PresParam& p) { return p.id == id; });
        removed = it != v.end();
        v.erase(it, v.end());
    }
    // Nothing changed, so nobody is notified and no error is set.
    if (!removed)
        return FALSE;
    // The window may now inherit a value, so it and its heirs must look again.
    notifyPresParamChange(hwnd, id);
    return TRUE;
}

}  // extern "C"
