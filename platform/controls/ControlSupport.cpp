// Helpers shared by the standard controls.
#include "controls/ControlSupport.h"

#include <cctype>
#include <cstring>

#include "controls/Theme.h"
#include "gpi/gpi_internal.h"
#include "win/WinInternal.h"

namespace pm::controls {

// Gathers what the controls ask of their windows: colours, font, text, id, rectangle, enabled
// state, mnemonics and groups. The helpers keep no state and query the window at each call. A
// colour comes from the first source that has one: the system under high contrast, the RGB
// parameter, the index parameter if it maps to an RGB, and last the system default.
LONG presColor(HWND hwnd, ULONG idRgb, ULONG idIndex, LONG sysclrDefault) {
    // A high-contrast desktop's colours win over the window's own.
    if (pm::theme::highContrast()) return WinQuerySysColor(HWND_DESKTOP, sysclrDefault, 0);
    ULONG found = 0;
    LONG value = 0;
    if (WinQueryPresParam(hwnd, idRgb, idIndex, &found, sizeof value, &value, 0) >= 3) {
        if (found == idRgb) return value & 0xFFFFFF;
        LONG rgb = pm::win::colorIndexToRgb(value);
        if (rgb >= 0) return rgb;
    }
    return WinQuerySysColor(HWND_DESKTOP, sysclrDefault, 0);
}

void applyPresFont(HWND hwnd, HPS hps) {
    char name[128] = {};
    ULONG found = 0;
    if (WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &found, sizeof name - 1, name, 0) > 0)
        pm::gpi::setFont(hps, name);
}

std::string windowText(HWND hwnd) {
    LONG length = WinQueryWindowTextLength(hwnd);
    if (length <= 0) return {};
    // One byte more than the length, since the query also writes a terminating null; the resize
    // below drops it again.
    std::string text(length + 1, '\0');
    LONG got = WinQueryWindowText(hwnd, length + 1, text.data());
    text.resize(got > 0 ? got : 0);
    return text;
}

bool matchesMnemonic(const std::string& text, USHORT ch) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '~') continue;
        // A doubled tilde is a literal one, so both are skipped: "a~~b~c" marks c. Only the first
        // real mark counts.
        if (text[i + 1] == '~') {
            ++i;
            continue;
        }
        unsigned char marked = (unsigned char)text[i + 1];
        return ch < 0x80 && marked < 0x80 && std::toupper(marked) == std::toupper((int)ch);
    }
    return false;
}

std::vector<HWND> groupOf(HWND hwnd) {
    HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    std::vector<HWND> siblings;
    for (HWND h = WinQueryWindow(parent, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT)) siblings.push_back(h);
    std::vector<HWND> group;
    bool mine = false;
    for (HWND h : siblings) {
        bool starts = WinQueryWindowULong(h, QWL_STYLE) & WS_GROUP;
        // A WS_GROUP window closes the group before it. That group is the answer if hwnd was in
        // it, otherwise it is dropped: with A and C starting groups in A B C D, asking for D gives
        // C D.
        if (starts && !group.empty()) {
            if (mine) break;
            group.clear();
        }
        group.push_back(h);
        if (h == hwnd) mine = true;
    }
    if (!mine) return {hwnd};
    return group;
}

USHORT windowId(HWND hwnd) { return WinQueryWindowUShort(hwnd, QWS_ID); }

RECTL windowRect(HWND hwnd) {
    RECTL r{0, 0, 0, 0};
    WinQueryWindowRect(hwnd, &r);
    return r;
}

bool isEnabled(HWND hwnd) { return !(WinQueryWindowULong(hwnd, QWL_STYLE) & WS_DISABLED); }

}  // namespace pm::controls
