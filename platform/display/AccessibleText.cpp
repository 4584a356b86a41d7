// The text interface: entry fields (text, caret, selection), static
// texts, and a notebook page's status line under its tab. Offsets a
// reader sees count characters; the fields count bytes of UTF-8.
#include <algorithm>

#include "display/AccessibleModel.h"
#include "win/Utf8.h"
#include "display/AccessibleWindows.h"
#include "os2.h"

namespace pm::a11y {
namespace {

// Reads and edits the text of fields, labels and notebook tabs, and the value of spin buttons, for
// a screen reader. Readers count characters while the controls count UTF-8 bytes, so characterAt
// and byteAt convert offsets at the border in both directions, both resting on the test for a
// character's first byte. The editing calls share one path: check that the field may be edited,
// set the selection, then let the control clear, cut, paste or take keystrokes at that place.
bool isLead(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

long characterAt(const std::string& utf8, long byteOffset)
{
    // Counts first bytes before the offset. In "aéb" the b is at byte 3, after the first bytes of
    // a and é, so the result is 2. Offsets past the end give the full count.
    long n = 0;
    for (long i = 0; i < long(utf8.size()) && i < byteOffset; ++i)
        if (isLead(utf8[size_t(i)]))
            ++n;
    return n;
}

long byteAt(const std::string& utf8, long characterOffset)
{
    // Starts at -1 so that the first character becomes number 0. In "aéb", character 2 is found at
    // byte 3; an offset at or past the count gives the size, one past the last byte.
    long n = -1;
    for (size_t i = 0; i < utf8.size(); ++i)
        if (isLead(utf8[i]) && ++n == characterOffset)
            return long(i);
    return long(utf8.size());
}

bool isField(const Ref& ref)
{
    Role role = roleOf(ref);
    return ref.part == Part::Window && (role == Role::Entry || role == Role::PasswordText);
}

}  // namespace

long characterCount(const std::string& utf8) { return characterAt(utf8, long(utf8.size())); }

std::string characters(const std::string& utf8, long start, long end)
{
    long count = characterCount(utf8);
    // A negative end means up to the end of the text. Start is then held between 0 and end, so a
    // reversed range gives an empty string and to - from cannot wrap.
    if (end < 0 || end > count)
        end = count;
    start = std::max(0L, std::min(start, end));
    size_t from = size_t(byteAt(utf8, start)), to = size_t(byteAt(utf8, end));
    return utf8.substr(from, to - from);
}

bool hasText(const Ref& ref)
{
    if (ref.part == Part::PageTab)
        return true;
    if (ref.part != Part::Window)
        return false;
    Role role = roleOf(ref);
    return role == Role::Entry || role == Role::PasswordText || role == Role::Label;
}

std::string textOf(const Ref& ref)
{
    // The tab's text is the status line of its page; the words on the tab itself are its name,
    // from nameOf.
    if (ref.part == Part::PageTab)
        return statusText(ref.hwnd, ULONG(ref.index));
    if (!hasText(ref))
        return {};
    std::string text = windowText(ref.hwnd);
    Role role = roleOf(ref);
    if (role == Role::Label)
        return withoutMnemonic(text);
    // One asterisk per character, not per byte, so the length agrees with the offsets from caretOf
    // and selectionOf.
    if (role == Role::PasswordText)
        return std::string(size_t(characterCount(text)), '*');
    return text;
}

long caretOf(const Ref& ref)
{
    if (!isField(ref))
        return -1;
    MRESULT sel = WinSendMsg(ref.hwnd, EM_QUERYSEL, nullptr, nullptr);
    // Converts against the field's real text, not the asterisks of textOf, because the control's
    // byte offsets refer to the real text. The second offset is taken as the caret.
    return characterAt(windowText(ref.hwnd), SHORT2FROMMR(sel));
}

bool selectionOf(const Ref& ref, long& start, long& end)
{
    if (!isField(ref))
        return false;
    MRESULT sel = WinSendMsg(ref.hwnd, EM_QUERYSEL, nullptr, nullptr);
    std::string text = windowText(ref.hwnd);
    start = characterAt(text, SHORT1FROMMR(sel));
    end = characterAt(text, SHORT2FROMMR(sel));
    // An empty selection returns false but still fills start and end with the caret's place; for a
    // ref that is no field they are left untouched.
    return start != end;
}

bool setSelection(const Ref& ref, long start, long end)
{
    if (!isField(ref))
        return false;
    std::string text = windowText(ref.hwnd);
    long count = characterCount(text);
    if (end < 0 || end > count)
        end = count;
    start = std::max(0L, std::min(start, count));
    // Both ends fall on a character's first byte or the end of the text, so the selection cannot
    // split a UTF-8 sequence.
    long from = byteAt(text, start), to = byteAt(text, end);
    return WinSendMsg(ref.hwnd, EM_SETSEL, MPFROM2SHORT(USHORT(from), USHORT(to)), nullptr) != nullptr;
}

namespace {

// One character a keystroke can carry, from the front of `utf8`; 0 at its
// end or for a character beyond the keyboard's range.
ULONG takeCharacter(const std::string& utf8, size_t& at)
{
    size_t length;
    ULONG cp = decodeUtf8At(utf8, at, length);
    // Stepping one byte here is what keeps the loop in type moving past malformed input.
    if (length == 0) {
        ++at;  // a stray or cut-off byte types nothing
        return 0;
    }
    at += length;
    return cp <= 0xFFFF ? cp : 0;
}

// The characters as keystrokes the field takes in insert mode, whatever
// mode the user left it in.
bool type(HWND field, const std::string& utf8)
{
    // The message returns the mode that was on before, kept so that it can be put back. In
    // overtype mode the keystrokes would replace the text after the caret.
    bool wasInserting = WinSendMsg(field, EM_SETINSERTMODE, MPFROMSHORT(TRUE), nullptr) != nullptr;
    for (size_t at = 0; at < utf8.size();)
        if (ULONG cp = takeCharacter(utf8, at))
            WinSendMsg(field, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT(USHORT(cp), 0));
    // The keystrokes run the program's own handlers, which may close the field's window, so it is
    // checked before the mode is restored.
    if (!wasInserting && WinIsWindow(NULLHANDLE, field))
        WinSendMsg(field, EM_SETINSERTMODE, MPFROMSHORT(FALSE), nullptr);
    return true;
}

}  // namespace

bool isEditableField(const Ref& ref)
{
    return exists(ref) && isField(ref) && WinIsWindowEnabled(ref.hwnd) &&
           !WinSendMsg(ref.hwnd, EM_QUERYREADONLY, nullptr, nullptr);
}

bool replaceText(const Ref& ref, const std::string& utf8)
{
    if (!isEditableField(ref) || !setSelection(ref, 0, -1))
        return false;
    // With the whole text selected by setSelection, clearing empties the field first. That way an
    // empty utf8, which sends no keystrokes, still leaves it empty.
    if (!windowText(ref.hwnd).empty())
        WinSendMsg(ref.hwnd, EM_CLEAR, nullptr, nullptr);
    return type(ref.hwnd, utf8);
}

bool insertText(const Ref& ref, long position, const std::string& utf8)
{
    // The order matters: setSelection places the caret where the keystrokes will land. For a
    // position within the text both ends are equal, so nothing is replaced.
    return isEditableField(ref) && setSelection(ref, position, position) && type(ref.hwnd, utf8);
}

bool deleteText(const Ref& ref, long start, long end)
{
    if (!isEditableField(ref) || !setSelection(ref, start, end))
        return false;
    return WinSendMsg(ref.hwnd, EM_CLEAR, nullptr, nullptr) != nullptr;
}

bool copyText(const Ref& ref, long start, long end)
{
    // Needs a field but not an editable one, so read-only text can be copied. The user's selection
    // is moved to the range and stays there.
    return exists(ref) && isField(ref) && setSelection(ref, start, end) &&
           WinSendMsg(ref.hwnd, EM_COPY, nullptr, nullptr) != nullptr;
}

bool cutText(const Ref& ref, long start, long end)
{
    return isEditableField(ref) && setSelection(ref, start, end) &&
           WinSendMsg(ref.hwnd, EM_CUT, nullptr, nullptr) != nullptr;
}

bool pasteText(const Ref& ref, long position)
{
    return isEditableField(ref) && setSelection(ref, position, position) &&
           WinSendMsg(ref.hwnd, EM_PASTE, nullptr, nullptr) != nullptr;
}

bool valueOf(const Ref& ref, long& value, long& lower, long& upper)
{
    if (ref.part != Part::Window || roleOf(ref) != Role::SpinButton)
        return false;
    LONG v = 0, high = 0, low = 0;
    // SPBQ_DONOTUPDATE asks for the value without having the spin button rewrite what the user is
    // typing.
    WinSendMsg(ref.hwnd, SPBM_QUERYVALUE, MPFROMP(&v), MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    // The upper limit goes in the first parameter and the lower in the second; swapping them would
    // make setValue refuse nearly everything.
    WinSendMsg(ref.hwnd, SPBM_QUERYLIMITS, MPFROMP(&high), MPFROMP(&low));
    value = v;
    lower = low;
    upper = high;
    return true;
}

bool setValue(const Ref& ref, long value)
{
    long current, lower, upper;
    // valueOf comes first because it fills the limits and rejects anything but a spin button. A
    // value out of range is refused, not clamped: with limits 1 to 10, 11 returns false and the
    // control keeps its value.
    if (!valueOf(ref, current, lower, upper) || value < lower || value > upper || !WinIsWindowEnabled(ref.hwnd))
        return false;
    return WinSendMsg(ref.hwnd, SPBM_SETCURRENTVALUE, MPFROMLONG(value), nullptr) != nullptr;
}

}  // namespace pm::a11y
