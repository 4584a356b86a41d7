// Helpers for the entry field, list box and combo box tests: typing and
// keys with modifiers through the input sink, the notifications of one
// control, and the clipboard.
#ifndef QUILLON_TEST_FIELD_FIXTURE_H
#define QUILLON_TEST_FIELD_FIXTURE_H

#include <string>
#include <vector>

#include "ControlFixture.h"

class FieldTest : public ControlTest {
protected:
    // Types each UTF-8 character of `text`.
    static void type(const std::string& text, unsigned mods = 0) {
        for (size_t i = 0; i < text.size();) {
            size_t n = 1;
            while (i + n < text.size() && ((unsigned char)text[i + n] & 0xC0) == 0x80) ++n;
            pm::input::character(text.substr(i, n), mods);
            i += n;
        }
        pump();
    }
    static void press(pm::VirtualKey vk, unsigned mods = 0) {
        pm::input::key(vk, true, mods);
        pm::input::key(vk, false, mods);
        pump();
    }
    static void mouseAt(POINTL p, pm::MouseAction a, unsigned mods = 0) {
        pm::input::mouse(p.x, p.y, 1, a, mods);
        pump();
    }
    // A desktop point at window coordinates (x, y) of hwnd.
    static POINTL at(HWND hwnd, LONG x, LONG y) {
        POINTL p{x, y};
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
        return p;
    }

    // The WM_CONTROL codes the owner got from control `id`, in order.
    static std::vector<USHORT> codes(USHORT id) {
        std::vector<USHORT> out;
        for (const Notice& n : notices())
            if (n.msg == WM_CONTROL && n.id == id) out.push_back(n.code);
        return out;
    }
    static size_t countOf(USHORT id, USHORT code) {
        size_t n = 0;
        for (USHORT c : codes(id)) n += c == code;
        return n;
    }

    static std::string text(HWND hwnd) {
        LONG n = WinQueryWindowTextLength(hwnd);
        std::string s(n + 1, '\0');
        LONG got = WinQueryWindowText(hwnd, n + 1, s.data());
        s.resize(got);
        return s;
    }

    static void setClipboard(const std::string& s) {
        ASSERT_TRUE(WinOpenClipbrd(hab));
        WinEmptyClipbrd(hab);
        WinSetClipbrdData(hab, (LHANDLE)s.c_str(), CF_TEXT, CFI_POINTER);
        WinCloseClipbrd(hab);
    }
    static std::string clipboard() {
        std::string s;
        if (!WinOpenClipbrd(hab)) return "<not open>";
        if (LHANDLE data = WinQueryClipbrdData(hab, CF_TEXT)) s = reinterpret_cast<const char*>(data);
        WinCloseClipbrd(hab);
        return s;
    }
};

#endif
