// Arbitrary bytes as the values of the program's stored keys: loading
// keeps a value of the wrong shape out, and what is loaded builds an
// editor command line and places a window without misbehaving.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/EditorCommandLine.h"
#include "app/StoredSettings.h"
#include "prf.h"

namespace {

// Input bytes are dealt out to these keys in order and written to a private user profile, which is
// then loaded as the program's settings. The loaded values go on to build editor arguments and to
// place one hidden-display window that is shared by all inputs. The order is part of the input
// format: inserting a key shifts the meaning of existing inputs for the keys after it.
const char* const kKeys[] = {"DontAskMe", "AllDrvsOnInit", "SkipCDDrvs", "SkipNetDrvs", "Editor", "EditorPrefix",
                             "EditorSuffix", "EditorPrefixPerFile", "EditorSuffixPerFile", "EditorMultiFile",
                             "DateStyle", "ThreadPriority", KeyMainWindow, KeySearchPage, KeyResultsPage,
                             KeyPreferencesPage};

HWND gWindow = NULLHANDLE;

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    char dir[] = "/tmp/quillon-fuzz-settings-XXXXXX";
    if (!mkdtemp(dir))
        abort();
    // The profile path and the display are set before WinInitialize, so that start-up already sees
    // them.
    setenv("USER_INI", (std::string(dir) + "/user.ini").c_str(), 1);
    setenv("PM_DISPLAY", "headless", 1);
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SYSMENU;
    gWindow = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, nullptr, "Fuzz", 0, NULLHANDLE, 0, nullptr);
    if (!gWindow)
        abort();
}

// A value: a length byte and that many bytes; a length of 255 leaves the
// key out.
bool piece(const uint8_t*& data, size_t& size, std::string& out)
{
    if (size == 0)
        return false;
    size_t length = data[0];
    ++data;
    --size;
    // Only the length byte is used up: 02 41 42 FF gives "AB" to the first key and leaves the
    // second out. A length of 0 still stores an empty value.
    if (length == 255)
        return false;
    // A length beyond the input is cut to what is left.
    length = std::min(length, size);
    out.assign(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUp();
    // A null key name deletes the whole application, so no value survives from the previous input.
    PrfWriteProfileData(HINI_USERPROFILE, AppProfileName, nullptr, nullptr, 0);
    for (const char* key : kKeys) {
        std::string value;
        if (piece(data, size, value))
            PrfWriteProfileData(HINI_USERPROFILE, AppProfileName, key, value.data(), ULONG(value.size()));
    }

    appLoadSettings();
    ULONG priority = AppSettings.PriorityClass;
    // Whatever bytes were stored, the loaded class must be one of these three.
    if (priority != PRTYC_IDLETIME && priority != PRTYC_REGULAR && priority != PRTYC_TIMECRITICAL)
        abort();

    EditorCommandShape shape = appEditorShapeFromSettings();
    // A space, a quote and a trailing backslash are the hard cases for quoting; the third path
    // comes from the input.
    std::vector<GuiString> paths = {GuiString("C:\\A B\\x.txt"), GuiString("D:\\\"q\\"), AppSettings.Editor};
    std::vector<GuiString> texts = appEditorArgumentTexts(shape, paths);
    if (texts.empty())
        abort();
    for (const GuiString& t : texts)
        if (t.isNull())
            abort();
    (void)appEditorQuotedPath(AppSettings.EditorPrefix);

    for (const char* key : {KeyMainWindow, KeySearchPage, KeyResultsPage, KeyPreferencesPage})
        WinRestoreWindowPos(AppProfileName, key, gWindow);
    SWP swp{};
    WinQueryWindowPos(gWindow, &swp);
    // Puts the window back to a known place and state for the next input.
    WinSetWindowPos(gWindow, HWND_TOP, 10, 10, 300, 200, SWP_MOVE | SWP_SIZE | SWP_RESTORE);
    return 0;
}
