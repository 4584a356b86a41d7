// GuiFontDialog: turns a presentation-parameter font string into a
// FONTDLG, runs the platform's font dialog and builds the string of the
// font the user chose.
#include "services/dialogs/GuiFontDialog.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os2.h"

namespace {

constexpr const char* kSystemFontsApp = "PM_SystemFonts";
constexpr const char* kDefaultFontKey = "DefaultFont";
constexpr const char* kFallbackFont = "10.System Proportional";
constexpr ULONG kProfileBufferSize = 260;
constexpr size_t kFamilyBufferSize = 260;
// parseFont turns a size of this value or more into 0, so 999 is the largest that reaches the
// dialog.
constexpr long kLargestPoints = 1000;

// The rows are indexed in parallel with ParsedFont::words, and GuiFontDialog reads row 0 as
// italic. A reordering has to keep ".Italic" first or change that index too.
struct StyleWord {
    const char* word;
    ULONG emphasis;  // FATTR_SEL_* the dialog shows for it, 0 when the face carries it
};
// The order the result lists them in.
constexpr StyleWord kStyleWords[] = {
    {".Italic", 0},
    {".Underscore", FATTR_SEL_UNDERSCORE},
    {".Bold", 0},
    {".Strikeout", FATTR_SEL_STRIKEOUT},
    {".Outline", FATTR_SEL_OUTLINE},
};

struct ParsedFont {
    LONG points = 0;
    std::string face;
    bool words[sizeof kStyleWords / sizeof kStyleWords[0]] = {};
};

// Tries the given string, then the profile entry, then the built-in name. A missing or empty
// profile entry falls through, so the result always has text.
std::string startingFont(const GuiString& given)
{
    if (given.text() && *given.text())
        return given.text();
    char buffer[kProfileBufferSize] = {};
    // One byte is held back so that the terminator written at buffer[length] stays inside the
    // array.
    ULONG length = sizeof buffer - 1;
    if (PrfQueryProfileData(HINI_USERPROFILE, kSystemFontsApp, kDefaultFontKey, buffer, &length) && length > 0) {
        buffer[length < sizeof buffer ? length : sizeof buffer - 1] = '\0';
        if (buffer[0])
            return buffer;
    }
    return kFallbackFont;
}

// Splits at the first two dots: "12.Helv.Bold" gives 12 points, the face "Helv" and the bold flag.
// Text without a dot is taken whole as the face, with 0 points.
ParsedFont parseFont(const std::string& text)
{
    ParsedFont out;
    size_t dot = text.find('.');
    if (dot == std::string::npos) {
        out.face = text;
    } else {
        // Sizes past what a FIXED holds are no size at all.
        long points = std::strtol(text.substr(0, dot).c_str(), nullptr, 10);
        // Text that is not a number gives 0 as well, and strtol saturates on overflow, so a huge
        // number fails the upper test.
        out.points = points > 0 && points < kLargestPoints ? LONG(points) : 0;
        size_t next = text.find('.', dot + 1);
        out.face = text.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
    }
    // The whole text is searched, so the style words may come in any order.
    for (size_t i = 0; i < sizeof kStyleWords / sizeof kStyleWords[0]; ++i)
        out.words[i] = text.find(kStyleWords[i].word) != std::string::npos;
    return out;
}

struct FaceTraits {
    ULONG selection = 0;
    USHORT weight = 0;
    USHORT width = 0;
};

FaceTraits lookUpFace(HPS hps, const std::string& face)
{
    FaceTraits traits;
    LONG wanted = 0;
    // Asking for zero fonts makes GpiQueryFonts answer with the number that match, which sizes the
    // vector for the second call.
    LONG total = GpiQueryFonts(hps, QF_PUBLIC | QF_PRIVATE, face.c_str(), &wanted, sizeof(FONTMETRICS), nullptr);
    if (total <= 0)
        return traits;
    std::vector<FONTMETRICS> metrics(static_cast<size_t>(total));
    wanted = total;
    if (GpiQueryFonts(hps, QF_PUBLIC | QF_PRIVATE, face.c_str(), &wanted, sizeof(FONTMETRICS), metrics.data()) ==
        GPI_ALTERROR)
        return traits;
    // The second call has set wanted to the number of records it filled, so the loop must stop
    // there and not at total.
    for (LONG i = 0; i < wanted; ++i) {
        char family[FACESIZE + 1] = {};
        std::memcpy(family, metrics[i].szFamilyname, FACESIZE);
        // The comparison is exact and case-sensitive, and the first match wins. Without a match
        // the traits stay zero.
        if (face == family) {
            traits.selection = metrics[i].fsSelection;
            traits.weight = metrics[i].usWeightClass;
            traits.width = metrics[i].usWidthClass;
            break;
        }
    }
    return traits;
}

PSZ textOrNull(const GuiString& s) { return s.text() && *s.text() ? const_cast<PSZ>(s.text()) : nullptr; }

}  // namespace

bool GuiFontDialog(const GuiWindow& owner, ULONG flags, const GuiString& title, const GuiString& previewText,
                   const GuiString& pointSizeList, const GuiString& font, LONG& x, LONG& y, GuiString& result)
{
    // Cleared before font is read, so result must not be the same object as font.
    result = GuiString();
    ParsedFont parsed = parseFont(startingFont(font));
    // The presentation space serves the font lookup, the dialog and GpiQueryFaceString, so it is
    // released only at the very end.
    HPS hps = WinGetPS(owner.hwnd);

    ULONG fontType = parsed.words[0] ? FTYPE_ITALIC : 0;
    FaceTraits traits = lookUpFace(hps, parsed.face);
    fontType |= traits.selection;
    ULONG emphasis = 0;
    for (size_t i = 0; i < sizeof kStyleWords / sizeof kStyleWords[0]; ++i)
        if (parsed.words[i])
            emphasis |= kStyleWords[i].emphasis;

    // This buffer carries the face into the dialog and the chosen family back out, so it must stay
    // alive until the result is built.
    char family[kFamilyBufferSize] = {};
    std::strncpy(family, parsed.face.c_str(), sizeof family - 1);
    FONTDLG dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.cbSize = sizeof dialog;
    dialog.hpsScreen = hps;
    dialog.pszTitle = textOrNull(title);
    dialog.pszPreview = textOrNull(previewText);
    dialog.pszPtSizeList = textOrNull(pointSizeList);
    dialog.pszFamilyname = family;
    dialog.usFamilyBufLen = sizeof family;
    dialog.fxPointSize = MAKEFIXED(parsed.points, 0);
    dialog.fl = flags;
    dialog.flType = fontType;
    dialog.flStyle = emphasis;
    dialog.usWeight = traits.weight;
    dialog.usWidth = traits.width;
    dialog.clrFore = CLR_BLACK;
    dialog.clrBack = CLR_WHITE;
    dialog.x = SHORT(x);
    dialog.y = SHORT(y);

    HWND ran = WinFontDlg(HWND_DESKTOP, owner.hwnd, &dialog);
    bool ok = ran && dialog.lReturn == DID_OK;
    if (ok) {
        family[sizeof family - 1] = '\0';
        FACENAMEDESC desc{};
        desc.usSize = sizeof desc;
        desc.usWeightClass = dialog.usWeight;
        desc.usWidthClass = dialog.usWidth;
        desc.flOptions = dialog.flType;
        char faceName[kFamilyBufferSize] = {};
        // When no face name can be composed, the bare family name stands in for it.
        std::string face = GpiQueryFaceString(hps, family, &desc, sizeof faceName, faceName) ? faceName : family;
        // Dividing by 65536 keeps the whole points of the FIXED: 12.5 is 819200 and gives "12".
        std::string text = std::to_string(dialog.fxPointSize / 65536) + "." + face;
        for (size_t i = 0; i < sizeof kStyleWords / sizeof kStyleWords[0]; ++i) {
            // Emphasis is what the dialog ended with; slant and weight
            // words stay as given, the face name carries the choice.
            bool on = kStyleWords[i].emphasis ? (dialog.flStyle & kStyleWords[i].emphasis) != 0 : parsed.words[i];
            if (on)
                text += kStyleWords[i].word;
        }
        result = GuiString(text.c_str());
        x = dialog.x;
        y = dialog.y;
    }
    if (hps)
        WinReleasePS(hps);
    return ok;
}
