// Arbitrary bytes as a dialog template handed to WinCreateDlg: whatever
// the template's classes, styles, presentation parameters and control
// data, the dialog is made or refused, shown, painted and destroyed
// without misbehaving.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "os2.h"

namespace {

HAB gHab = 0;

void setUp()
{
    if (gHab)
        return;
    setenv("PM_DISPLAY", "headless", 1);
    gHab = WinInitialize(0);
    if (!WinCreateMsgQueue(gHab, 0))
        abort();
}

void drain()
{
    QMSG qmsg;
    for (int i = 0; i < 1000 && WinPeekMsg(gHab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE); ++i)
        WinDispatchMsg(gHab, &qmsg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUp();
    // The call takes the size from the template itself: hand it a buffer
    // that holds that much, and no more.
    // The length field itself is always there to be read, whatever it says.
    if (size < 2)
        return 0;
    size_t declared = std::max<size_t>(2, size_t(data[0] | data[1] << 8));
    if (declared > size)
        return 0;
    std::vector<uint8_t> copy(data, data + declared);
    HWND dlg = WinCreateDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, copy.data(), nullptr);
    if (!dlg)
        return 0;
    // Big enough to paint every part, small enough to stay cheap.
    WinSetWindowPos(dlg, HWND_TOP, 0, 0, 320, 240, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    drain();
    HENUM e = WinBeginEnumWindows(dlg);
    for (HWND child; (child = WinGetNextWindow(e));) {
        char text[64];
        WinQueryWindowText(child, sizeof text, text);
        WinSetFocus(HWND_DESKTOP, child);
    }
    WinEndEnumWindows(e);
    drain();
    WinDestroyWindow(dlg);
    drain();
    return 0;
}
