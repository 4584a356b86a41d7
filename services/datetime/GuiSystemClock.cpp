// Millisecond counters since system start, from the window manager.
#include "services/datetime/GuiDateTime.h"

#include "pmwin.h"

ULONG GuiMessageTime()
{
    return WinQueryMsgTime(WinQueryAnchorBlock(HWND_DESKTOP));
}

ULONG GuiSystemTime()
{
    return WinGetCurrentTime(WinQueryAnchorBlock(HWND_DESKTOP));
}
