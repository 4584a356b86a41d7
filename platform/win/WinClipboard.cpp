// The clipboard and the primary selection, kept by the display driver
// (the host's under gtk). The clipboard holds one content in several
// formats: text (CF_TEXT) and formats named by atoms, each the host
// format of that name ("text/uri-list"), so that every program that
// pastes finds the form it understands.
#include <algorithm>
#include <cstring>

#include "display/display_driver.h"
#include "win/WinInternal.h"

namespace {

std::mutex gLock;
HAB gOpenBy = NULLHANDLE;
pm::ClipboardContent gContent;  // every format set since the clipboard was emptied
std::string gAnswer;            // what WinQueryClipbrdData handed out, valid until close

// The callers' lambdas capture locals by reference, so this relies on runOnUiThread returning only
// after fn has run.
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

bool isText(ULONG fmt)
{
    return fmt == CF_TEXT || fmt == CF_DSPTEXT;
}

// The host format a format atom names; false for formats we cannot hold.
bool hostFormat(ULONG fmt, std::string& name)
{
    char buffer[256];
    ULONG length = WinQueryAtomName(WinQuerySystemAtomTable(), fmt, buffer, sizeof buffer);
    if (!length || length >= sizeof buffer)
        return false;
    name.assign(buffer, length);
    return true;
}

// Reads a format's data from the driver; false when there is none.
bool readFormat(ULONG fmt, std::string& bytes)
{
    std::string name;
    if (!isText(fmt) && !hostFormat(fmt, name))
        return false;
    bool have = false;
    onUi([&] {
        have = name.empty() ? pm::displayDriver().clipboardText(bytes) : pm::displayDriver().clipboardData(name, bytes);
    });
    return have;
}

void publish()
{
    pm::ClipboardContent content;
    {
        std::lock_guard g(gLock);
        content = gContent;
    }
    onUi([&] { pm::displayDriver().setClipboard(content); });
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
    // A null hab is stored as 1, since a null gOpenBy means closed; emptying, setting and reading
    // map null the same way.
    gOpenBy = hab ? hab : HAB(1);
    return TRUE;
}

BOOL APIENTRY WinCloseClipbrd(HAB hab)
{
    std::lock_guard g(gLock);
    if (!gOpenBy || (hab && gOpenBy != hab))
        return fail(PMERR_CLIPBOARD_NOT_OPEN, BOOL(FALSE));
    gOpenBy = NULLHANDLE;
    gAnswer.clear();
    return TRUE;
}

BOOL APIENTRY WinEmptyClipbrd(HAB hab)
{
    if (!isOpenBy(hab ? hab : HAB(1)))
        return fail(PMERR_CLIPBOARD_NOT_OPEN, BOOL(FALSE));
    {
        std::lock_guard g(gLock);
        gContent = pm::ClipboardContent{};
    }
    publish();
    return TRUE;
}

BOOL APIENTRY WinSetClipbrdData(HAB hab, LHANDLE ulData, ULONG fmt, ULONG)
{
    if (!isOpenBy(hab ? hab : HAB(1)))
        return fail(PMERR_CLIPBOARD_NOT_OPEN, BOOL(FALSE));
    std::string name;
    if (!isText(fmt) && !hostFormat(fmt, name))
        return fail(PMERR_INVALID_FORMAT, BOOL(FALSE));
    std::string bytes = ulData ? reinterpret_cast<const char*>(ulData) : "";
    {
        std::lock_guard g(gLock);
        if (name.empty()) {
            gContent.hasText = true;
            gContent.text = std::move(bytes);
        } else {
            auto& data = gContent.data;
            auto same = std::find_if(data.begin(), data.end(), [&](const auto& d) { return d.first == name; });
            if (same != data.end())
                same->second = std::move(bytes);
            else
                data.emplace_back(name, std::move(bytes));
        }
    }
    publish();
    return TRUE;
}

LHANDLE APIENTRY WinQueryClipbrdData(HAB hab, ULONG fmt)
{
    if (!isOpenBy(hab ? hab : HAB(1)))
        return fail(PMERR_CLIPBOARD_NOT_OPEN, LHANDLE(NULLHANDLE));
    std::string ignored;
    if (!isText(fmt) && !hostFormat(fmt, ignored))
        return fail(PMERR_INVALID_FORMAT, LHANDLE(NULLHANDLE));
    std::string bytes;
    if (!readFormat(fmt, bytes))
        return NULLHANDLE;
    std::lock_guard g(gLock);
    gAnswer = std::move(bytes);
    return LHANDLE(gAnswer.c_str());
}

BOOL APIENTRY WinQueryClipbrdFmtInfo(HAB, ULONG fmt, PULONG prgfFmtInfo)
{
    std::string bytes;
    bool have = readFormat(fmt, bytes);
    if (have && prgfFmtInfo)
        *prgfFmtInfo = CFI_POINTER;
    return have;
}

}  // extern "C"
