// The text clipboard and the primary selection, kept by the display
// driver (the host's under gtk).
#include <cstring>

#include "display/display_driver.h"
#include "win/WinInternal.h"

namespace {

std::mutex gLock;
HAB gOpenBy = NULLHANDLE;
std::string gText;  // what WinQueryClipbrdData handed out, valid until close

template <typename F>
void onUi(F&& fn)
{
    if (pm::win::onUiThread())
        fn();
    else
        pm::ui::runOnUiThread(fn);
}

bool isOpenBy(HAB hab)
{
    std::lock_guard g(gLock);
    return gOpenBy && gOpenBy == hab;
}

}  // namespace

namespace pm::win {

void setPrimarySelection(const std::string& text)
{
    onUi([&] { pm::displayDriver().setPrimaryText(text); });
}

bool primarySelection(std::string& text)
{
    bool have = false;
    onUi([&] { have = pm::displayDriver().primaryText(text); });
    return have;
}

}  // namespace pm::win

using namespace pm::win;

extern "C" {

BOOL APIENTRY WinOpenClipbrd(HAB hab)
{
    std::lock_guard g(gLock);
    if (gOpenBy && gOpenBy != hab)
        return fail(PMERR_CLIPBOARD_NOT_OPEN, BOOL(FALSE));
    gOpenBy = hab ? hab : HAB(1);
    return TRUE;
}

BOOL APIENTRY WinCloseClipbrd(HAB hab)
{
    std::lock_guard g(gLock);
    if (!gOpenBy || (hab && gOpenBy != hab))
        return fail(PMERR_CLIPBOARD_NOT_OPEN, BOOL(FALSE));
    gOpenBy = NULLHANDLE;
    gText.clear();
    return TRUE;
}

BOOL APIENTRY WinEmptyClipbrd(HAB hab)
{
    if (!isOpenBy(hab ? hab : HAB(1)))
        return fail(PMERR_CLIPBOARD_NOT_OPEN, BOOL(FALSE));
    onUi([] { pm::displayDriver().setClipboardText(""); });
    return TRUE;
}

BOOL APIENTRY WinSetClipbrdData(HAB hab, LHANDLE ulData, ULONG fmt, ULONG)
{
    if (!isOpenBy(hab ? hab : HAB(1)))
        return fail(PMERR_CLIPBOARD_NOT_OPEN, BOOL(FALSE));
    if (fmt != CF_TEXT && fmt != CF_DSPTEXT)
        return fail(PMERR_INVALID_FORMAT, BOOL(FALSE));
    std::string text = ulData ? reinterpret_cast<const char*>(ulData) : "";
    onUi([&] { pm::displayDriver().setClipboardText(text); });
    return TRUE;
}

LHANDLE APIENTRY WinQueryClipbrdData(HAB hab, ULONG fmt)
{
    if (!isOpenBy(hab ? hab : HAB(1)))
        return fail(PMERR_CLIPBOARD_NOT_OPEN, LHANDLE(NULLHANDLE));
    if (fmt != CF_TEXT && fmt != CF_DSPTEXT)
        return fail(PMERR_INVALID_FORMAT, LHANDLE(NULLHANDLE));
    std::string text;
    bool have = false;
    onUi([&] { have = pm::displayDriver().clipboardText(text); });
    if (!have)
        return NULLHANDLE;
    std::lock_guard g(gLock);
    gText = std::move(text);
    return LHANDLE(gText.c_str());
}

BOOL APIENTRY WinQueryClipbrdFmtInfo(HAB hab, ULONG fmt, PULONG prgfFmtInfo)
{
    if (fmt != CF_TEXT && fmt != CF_DSPTEXT)
        return FALSE;
    std::string text;
    bool have = false;
    onUi([&] { have = pm::displayDriver().clipboardText(text); });
    if (have && prgfFmtInfo)
        *prgfFmtInfo = CFI_POINTER;
    return have;
}

}  // extern "C"
