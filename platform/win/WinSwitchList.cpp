// The window list (switch entries) and the alarm.
#include <map>

#include "display/display_driver.h"
#include "win/WinInternal.h"

namespace {

// Keeps the window list as a locked map from handle to a copy of the caller's SWCNTRL, and sounds
// the alarm. Adding an entry issues the handle that changing and removing it need. The alarm does
// not touch the list: it takes its tone from the system values and beeps on the UI thread.
std::mutex gLock;
// Allocated and never freed, so the map stays usable while static objects are being destroyed.
std::map<HSWITCH, SWCNTRL>& gEntries = *new std::map<HSWITCH, SWCNTRL>;
HSWITCH gNext = 1;

}  // namespace

using namespace pm::win;

extern "C" {

HSWITCH APIENTRY WinAddSwitchEntry(PSWCNTRL pswctl)
{
    if (!pswctl)
        return fail(PMERR_INVALID_PARAMETER, HSWITCH(NULLHANDLE));
    std::lock_guard g(gLock);
    HSWITCH h = gNext++;
    gEntries[h] = *pswctl;
    // Terminates the stored copy, whatever the caller left in that position.
    gEntries[h].szSwtitle[MAXNAMEL + 3] = '\0';
    return h;
}

ULONG APIENTRY WinRemoveSwitchEntry(HSWITCH hsw)
{
    std::lock_guard g(gLock);
    return gEntries.erase(hsw) ? 0 : ULONG(PMERR_INVALID_PARAMETER);
}

ULONG APIENTRY WinChangeSwitchEntry(HSWITCH hsw, PSWCNTRL pswctl)
{
    std::lock_guard g(gLock);
    auto it = gEntries.find(hsw);
    if (it == gEntries.end() || !pswctl)
        return ULONG(PMERR_INVALID_PARAMETER);
    it->second = *pswctl;
    it->second.szSwtitle[MAXNAMEL + 3] = '\0';
    return 0;
}

BOOL APIENTRY WinAlarm(HWND, ULONG rgfType)
{
    // A type other than WA_ERROR or WA_NOTE gets the warning tone.
    LONG freq = rgfType == WA_ERROR ? SV_ERRORFREQ : rgfType == WA_NOTE ? SV_NOTEFREQ : SV_WARNINGFREQ;
    LONG dur = rgfType == WA_ERROR ? SV_ERRORDURATION : rgfType == WA_NOTE ? SV_NOTEDURATION : SV_WARNINGDURATION;
    if (!WinQuerySysValue(HWND_DESKTOP, SV_ALARM))
        return TRUE;
    ULONG f = ULONG(WinQuerySysValue(HWND_DESKTOP, freq)), d = ULONG(WinQuerySysValue(HWND_DESKTOP, dur));
    if (onUiThread())
        pm::displayDriver().beep(f, d);
    else
        pm::ui::runOnUiThread([=] { pm::displayDriver().beep(f, d); });
    return TRUE;
}

}  // extern "C"
