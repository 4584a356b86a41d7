// WinFontDlg: the standard font dialog, a frame of our own controls run
// as a modal dialog. Families come from GpiQueryFonts (fontconfig's
// families and the platform's own faces); the sample shows the preview
// text in the font as chosen so far.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "gpi/gpi_internal.h"
#include "pmctrl.h"
#include "pmfields.h"
#include "pmgpi.h"
#include "pmstddlg.h"
#include "pmwin.h"
#include "win/WinInternal.h"

namespace {

// Layout in dialog units, origin at the client area's lower left.
constexpr LONG kClientCx = 300;
constexpr LONG kClientCy = 196;
constexpr LONG kMargin = 8;
constexpr LONG kLabelCy = 8;
constexpr LONG kFieldCy = 12;
// The label row stands on this line and the lists end one unit below it. 180 plus a label height
// of 8 gives 188, which leaves the 8-unit margin under the client's top edge at 196.
constexpr LONG kListTop = 180;
constexpr LONG kListBottom = 106;
constexpr LONG kNameX = kMargin, kNameCx = 140;
constexpr LONG kStyleX = 156, kStyleCx = 76;
constexpr LONG kSizeX = 240, kSizeCx = 52;
constexpr LONG kBoxBottom = 30, kBoxCy = 68;
constexpr LONG kEmphasisCx = 100;
constexpr LONG kCheckCy = 10;
constexpr LONG kButtonCx = 50, kButtonCy = 14, kButtonGap = 6;
constexpr USHORT kSizeLimit = 8;

constexpr const char* kDefaultTitle = "Font";
constexpr const char* kDefaultPreview = "abcdABCD";
constexpr const char* kDefaultSizes = "8 9 10 11 12 14 16 18 20 24 28 36 48 72";
constexpr LONG kDefaultPoints = 10;
// Exclusive upper bound in parsePoints. It keeps a size well inside the 16.16 range and, times
// ten, inside the SHORT that accept stores as the nominal size.
constexpr double kLargestPoints = 1000.0;

// The values double as positions in the style list: kStyleNames is inserted in this order, and
// chosenStyle returns the selected index as a style. Both must change together.
enum Style : SHORT { Normal, Italic, Bold, BoldItalic };
constexpr const char* kStyleNames[] = {"Normal", "Italic", "Bold", "Bold Italic"};

struct Emphasis {
    ULONG id;
    ULONG bit;
    const char* label;
    const char* word;  // in the preview's font name
};
// The bits listed here are also the part of flStyle that accept may change; it gathers them into a
// mask and leaves the remaining bits as the caller set them. A null word keeps an emphasis out of
// the sample.
constexpr Emphasis kEmphases[] = {
    {DID_OUTLINE, FATTR_SEL_OUTLINE, "~Outline", nullptr},
    {DID_UNDERSCORE, FATTR_SEL_UNDERSCORE, "~Underscore", ".Underscore"},
    {DID_STRIKEOUT, FATTR_SEL_STRIKEOUT, "Stri~keout", ".Strikeout"},
};

// Lives on WinFontDlg's stack and is reached through the frame's QWL_USER pointer, so it must
// outlast the modal loop. The request belongs to the caller.
struct FontDialog {
    FONTDLG* request = nullptr;
    HWND frame = NULLHANDLE;
    HWND owner = NULLHANDLE;
    // Style selected when the dialog opened. accept compares against it, so weight and italic are
    // rewritten only after a real change.
    SHORT startStyle = Normal;
    // Set while the code itself changes controls, so that the notifications this causes do not
    // redraw the sample for each step.
    bool filling = false;
};

FontDialog* dialogOf(HWND frame) { return static_cast<FontDialog*>(WinQueryWindowPtr(frame, QWL_USER)); }

std::string listItem(HWND list, SHORT index)
{
    SHORT length = SHORT(SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(index), nullptr)));
    if (length < 0)
        return {};
    std::string text(size_t(length) + 1, '\0');
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, USHORT(length + 1)), MPFROMP(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

SHORT selectedIndex(HWND list)
{
    return SHORT(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST)), nullptr)));
}

std::string selectedText(HWND frame, ULONG id)
{
    HWND list = WinWindowFromID(frame, id);
    SHORT index = selectedIndex(list);
    return index < 0 ? std::string() : listItem(list, index);
}

std::string itemText(HWND frame, ULONG id)
{
    char buffer[64] = {};
    WinQueryDlgItemText(frame, id, sizeof buffer, buffer);
    return buffer;
}

// A point size as typed: a positive number, fractions allowed.
bool parsePoints(const std::string& text, FIXED& out)
{
    const char* start = text.c_str();
    while (*start == ' ')
        ++start;
    char* end = nullptr;
    // strtod shows through end how much it read. No progress means no number, and after trailing
    // blanks nothing may remain, so "12pt" is refused while " 12 " passes.
    double value = std::strtod(start, &end);
    if (end == start)
        return false;
    while (*end == ' ')
        ++end;
    // Written as a negated comparison so that a NaN, which strtod can return for "nan", fails too;
    // infinity falls to the upper bound.
    if (*end || !(value > 0.0) || value >= kLargestPoints)
        return false;
    // FIXED holds 16 fraction bits: 10.5 becomes 688128. On failure out stays unwritten, so a
    // caller must not read it then.
    out = FIXED(std::lround(value * 65536.0));
    return true;
}

// Whole sizes print without a fraction, others with one decimal: 655360 gives "10" and 688128
// gives "10.5". Size list and entry field both use this form, which lets selectByText match them
// as text.
std::string pointsText(FIXED fx)
{
    if (fx % 65536 == 0)
        return std::to_string(fx / 65536);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", fx / 65536.0);
    return buffer;
}

bool checked(HWND frame, ULONG id)
{
    return SHORT1FROMMR(WinSendDlgItemMsg(frame, id, BM_QUERYCHECK, nullptr, nullptr)) != 0;
}

// The families the dialog offers, filtered as the flags ask.
std::vector<std::string> families(HPS hps, ULONG fl)
{
    std::vector<std::string> out;
    LONG wanted = 0;
    // Asking for zero fonts returns how many there are, which sizes the buffer for the second
    // call. On an error or without fonts the result stays empty.
    LONG total = GpiQueryFonts(hps, QF_PUBLIC | QF_PRIVATE, nullptr, &wanted, sizeof(FONTMETRICS), nullptr);
    if (total <= 0)
        return out;
    std::vector<FONTMETRICS> metrics(static_cast<size_t>(total));
    wanted = total;
    if (GpiQueryFonts(hps, QF_PUBLIC | QF_PRIVATE, nullptr, &wanted, sizeof(FONTMETRICS), metrics.data()) ==
        GPI_ALTERROR)
        return out;
    for (LONG i = 0; i < wanted; ++i) {
        const FONTMETRICS& m = metrics[size_t(i)];
        bool fixed = m.fsType & FM_TYPE_FIXED;
        if (((fl & FNTS_FIXEDWIDTHONLY) && !fixed) || ((fl & FNTS_PROPORTIONALONLY) && fixed))
            continue;
        if ((fl & FNTS_BITMAPONLY) && (m.fsDefn & FM_DEFN_OUTLINE))
            continue;
        // The source field may be filled to its last byte; the extra zeroed byte here ends the
        // string in that case too.
        char name[FACESIZE + 1] = {};
        std::memcpy(name, m.szFamilyname, FACESIZE);
        if (name[0])
            out.push_back(name);
    }
    // Several faces of a family bring the same family name. Sorting puts equal names side by side,
    // which unique needs, and both must ignore case alike or spelling variants would survive.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }),
              out.end());
    return out;
}

std::vector<std::string> sizeList(const char* given)
{
    std::vector<std::string> out;
    std::string text = given && *given ? given : kDefaultSizes;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of(" ,;", at);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(at, end - at);
        FIXED fx;
        // Two separators in a row give an empty word, which is skipped like one that is no size.
        // Printing the parsed value again turns "10.0" into "10", the form selectByText looks for.
        if (!word.empty() && parsePoints(word, fx))
            out.push_back(pointsText(fx));
        at = end + 1;
    }
    return out;
}

SHORT chosenStyle(HWND frame)
{
    SHORT index = selectedIndex(WinWindowFromID(frame, DID_STYLE));
    return index < 0 ? SHORT(Normal) : index;
}

// The font the sample shows: "12.DejaVu Sans.Bold.Underscore".
std::string previewFont(FontDialog& d)
{
    FIXED fx;
    if (!parsePoints(itemText(d.frame, DID_SIZE_ENTRY), fx))
        fx = MAKEFIXED(kDefaultPoints, 0);
    // The font name takes whole points here, so 10.5 is shown as 11, and the floor of 1 keeps
    // sizes below a half from becoming 0.
    std::string name = std::to_string(std::max<LONG>(1, LONG(std::lround(fx / 65536.0)))) + "." +
                       selectedText(d.frame, DID_NAME);
    SHORT style = chosenStyle(d.frame);
    if (style == Bold || style == BoldItalic)
        name += ".Bold";
    if (style == Italic || style == BoldItalic)
        name += ".Italic";
    for (const Emphasis& e : kEmphases)
        if (e.word && checked(d.frame, e.id))
            name += e.word;
    return name;
}

void updatePreview(FontDialog& d)
{
    if (d.filling)
        return;
    HWND sample = WinWindowFromID(d.frame, DID_SAMPLE);
    std::string font = previewFont(d);
    WinSetPresParam(sample, PP_FONTNAMESIZE, ULONG(font.size() + 1), const_cast<char*>(font.c_str()));
    WinInvalidateRect(sample, nullptr, FALSE);
}

void selectByText(HWND list, const std::string& wanted)
{
    SHORT count = SHORT(SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr)));
    // The first match wins; without one the list keeps its selection. The size list relies on
    // this: a size such as 13 sits in the entry field while nothing is selected in the default
    // list.
    for (SHORT i = 0; i < count; ++i) {
        if (strcasecmp(listItem(list, i).c_str(), wanted.c_str()) == 0) {
            WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(i), MPFROMSHORT(TRUE));
            WinSendMsg(list, LM_SETTOPINDEX, MPFROMSHORT(i), nullptr);
            return;
        }
    }
}

void complain(FontDialog& d, const char* text)
{
    char title[256] = {};
    WinQueryWindowText(d.frame, sizeof title, title);
    WinMessageBox(HWND_DESKTOP, d.frame, text, title, 0, MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE);
}

// Writes the choice back into the request and ends the dialog.
void accept(FontDialog& d)
{
    FONTDLG& r = *d.request;
    FIXED fx;
    // Both checks come before the first write, so a refused size or a missing family leaves the
    // request untouched and the dialog open.
    if (!parsePoints(itemText(d.frame, DID_SIZE_ENTRY), fx)) {
        complain(d, "The size is not valid: type a number of points.");
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(d.frame, DID_SIZE_ENTRY));
        return;
    }
    std::string family = selectedText(d.frame, DID_NAME);
    if (family.empty()) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    SHORT style = chosenStyle(d.frame);
    // An unchanged style keeps the caller's exact weight: FWEIGHT_SEMI_BOLD is displayed as Bold
    // and would otherwise come back as FWEIGHT_BOLD.
    if (style != d.startStyle) {
        bool bold = style == Bold || style == BoldItalic, italic = style == Italic || style == BoldItalic;
        r.usWeight = bold ? FWEIGHT_BOLD : FWEIGHT_NORMAL;
        r.flType = italic ? (r.flType | FTYPE_ITALIC) : (r.flType & ~ULONG(FTYPE_ITALIC));
    }
    ULONG emphasis = 0, emphasisMask = 0;
    for (const Emphasis& e : kEmphases) {
        emphasisMask |= e.bit;
        if (checked(d.frame, e.id))
            emphasis |= e.bit;
    }
    r.flStyle = (r.flStyle & ~emphasisMask) | emphasis;
    r.fxPointSize = fx;
    // WinFontDlg has refused buffers under 2 bytes, so room - 1 is at least 1. Clearing first
    // ensures a terminator even when strncpy cuts a long name.
    size_t room = r.usFamilyBufLen;
    std::memset(r.pszFamilyname, 0, room);
    std::strncpy(r.pszFamilyname, family.c_str(), room - 1);

    FACENAMEDESC desc{};
    desc.usSize = sizeof desc;
    desc.usWeightClass = r.usWeight;
    desc.usWidthClass = r.usWidth;
    desc.flOptions = r.flType;
    char face[FACESIZE + 1] = {};
    if (!GpiQueryFaceString(r.hpsScreen, family.c_str(), &desc, sizeof face, face))
        std::strncpy(face, family.c_str(), FACESIZE);
    FATTRS& fa = r.fAttrs;
    std::memset(&fa, 0, sizeof fa);
    fa.usRecordLength = sizeof fa;
    fa.fsSelection = USHORT(r.flStyle & emphasisMask);
    if (r.flType & FTYPE_ITALIC)
        fa.fsSelection |= FATTR_SEL_ITALIC;
    if (r.usWeight >= FWEIGHT_SEMI_BOLD)
        fa.fsSelection |= FATTR_SEL_BOLD;
    std::memcpy(fa.szFacename, face, std::min<size_t>(std::strlen(face), FACESIZE - 1));
    fa.usCodePage = 850;
    LONG points = std::max<LONG>(1, LONG(std::lround(fx / 65536.0)));
    FONTMETRICS fm{};
    // Metrics are looked up for whole points, like the sample. If that fails, the two fields in
    // fAttrs stay 0 and the request keeps its earlier height values.
    if (pm::gpi::fontMetricsFor((std::to_string(points) + "." + face).c_str(), fm)) {
        fa.lMaxBaselineExt = fm.lMaxBaselineExt;
        fa.lAveCharWidth = fm.lAveCharWidth;
        r.lEmHeight = fm.lEmHeight;
        r.lXHeight = fm.lXHeight;
        r.lExternalLeading = fm.lExternalLeading;
    }
    // Tenths of a point: 10.5 points give 105.
    r.sNominalPointSize = SHORT(std::lround(fx * 10.0 / 65536.0));
    r.flFlags |= FNTF_SCREENFONTSELECTED;
    WinDismissDlg(d.frame, DID_OK);
}

void control(FontDialog& d, USHORT id, USHORT code)
{
    if (d.filling)
        return;
    switch (id) {
    case DID_SIZE:
        // The entry field is what previewFont and accept read, so a size picked in the list is
        // copied there first. Setting the text raises EN_CHANGE, which filling holds back; the
        // sample is then refreshed once.
        if (code == LN_SELECT) {
            std::string size = selectedText(d.frame, DID_SIZE);
            d.filling = true;
            WinSetDlgItemText(d.frame, DID_SIZE_ENTRY, size.c_str());
            d.filling = false;
            updatePreview(d);
        } else if (code == LN_ENTER) {
            accept(d);
        }
        break;
    case DID_NAME:
    case DID_STYLE:
        if (code == LN_SELECT)
            updatePreview(d);
        else if (code == LN_ENTER)
            accept(d);
        break;
    case DID_SIZE_ENTRY:
        if (code == EN_CHANGE)
            updatePreview(d);
        break;
    case DID_OUTLINE:
    case DID_UNDERSCORE:
    case DID_STRIKEOUT:
        if (code == BN_CLICKED)
            updatePreview(d);
        break;
    default:
        break;
    }
}

MRESULT EXPENTRY fontDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    FontDialog* d = dialogOf(hwnd);
    if (d) {
        switch (msg) {
        case WM_COMMAND:
            // Each WM_COMMAND ends here: the default dialog procedure would close the dialog for
            // any command, past the checks in accept.
            switch (SHORT1FROMMP(mp1)) {
            case DID_OK:
                accept(*d);
                return nullptr;
            case DID_CANCEL:
                WinDismissDlg(hwnd, DID_CANCEL);
                return nullptr;
            default:
                return nullptr;
            }
        case WM_CONTROL:
            control(*d, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
            return nullptr;
        case WM_HELP:
            // The owner's help knows the dialog by its id.
            if (d->owner)
                WinSendMsg(d->owner, WM_HELP, MPFROMSHORT(d->request->usDlgId ? d->request->usDlgId : DID_FONT_DIALOG),
                           mp2);
            return nullptr;
        default:
            break;
        }
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

struct Builder {
    HWND frame;
    // Lower left corner of the client area in frame coordinates. The controls are children of the
    // frame itself, so its borders must be added to every position.
    POINTL origin;

    HWND add(const char* cls, const char* text, ULONG style, LONG x, LONG y, LONG cx, LONG cy, USHORT id,
             PVOID presParams = nullptr) const
    {
        POINTL at = pm::win::dialogUnitsToPels(x, y), size = pm::win::dialogUnitsToPels(cx, cy);
        // Each control goes behind the earlier ones, so the order of the add calls is the tab
        // order, and a label's mnemonic leads to the control created right after it.
        return WinCreateWindow(frame, cls, text, style | WS_VISIBLE, origin.x + at.x, origin.y + at.y, size.x, size.y, frame,
                               HWND_BOTTOM, id, nullptr, presParams);
    }
};

void addList(const Builder& b, const char* label, ULONG labelId, ULONG listId, LONG x, LONG cx, LONG bottom)
{
    b.add(WC_STATIC, label, SS_TEXT | DT_LEFT | DT_VCENTER | DT_MNEMONIC, x, kListTop, cx, kLabelCy, labelId);
    b.add(WC_LISTBOX, "", WS_TABSTOP | WS_GROUP, x, bottom, cx, kListTop - 1 - bottom, listId);
}

void buildControls(const Builder& b, const FONTDLG& r)
{
    addList(b, "~Name:", DID_NAME_PREFIX, DID_NAME, kNameX, kNameCx, kListBottom);
    addList(b, "~Style:", DID_STYLE_PREFIX, DID_STYLE, kStyleX, kStyleCx, kListBottom);
    b.add(WC_STATIC, "Si~ze:", SS_TEXT | DT_LEFT | DT_VCENTER | DT_MNEMONIC, kSizeX, kListTop, kSizeCx, kLabelCy,
          DID_SIZE_PREFIX);
    // The entry field takes the top of the column, from 180 - 1 - 12 = 167 up, and the size list
    // fills 106 to 165 below it. That list has no WS_GROUP, so it shares the entry field's group.
    LONG entryY = kListTop - 1 - kFieldCy;
    HWND entry = b.add(WC_ENTRYFIELD, "", ES_MARGIN | WS_TABSTOP | WS_GROUP, kSizeX, entryY, kSizeCx, kFieldCy,
                       DID_SIZE_ENTRY);
    WinSendMsg(entry, EM_SETTEXTLIMIT, MPFROMSHORT(kSizeLimit), nullptr);
    b.add(WC_LISTBOX, "", WS_TABSTOP, kSizeX, kListBottom, kSizeCx, entryY - 2 - kListBottom, DID_SIZE);

    b.add(WC_STATIC, "Emphasis", SS_GROUPBOX, kMargin, kBoxBottom, kEmphasisCx, kBoxCy, DID_EMPHASIS_GROUPBOX);
    // The rows start at 30 + 68 - 10 - 10 = 78 and step down by 14, to 64 and 50. The 10 units at
    // the top leave room for the group box's title.
    LONG y = kBoxBottom + kBoxCy - 10 - kCheckCy;
    bool first = true;
    for (const Emphasis& e : kEmphases) {
        b.add(WC_BUTTON, e.label, BS_AUTOCHECKBOX | WS_TABSTOP | (first ? WS_GROUP : 0), kMargin + 6, y,
              kEmphasisCx - 12, kCheckCy, USHORT(e.id));
        y -= kCheckCy + 4;
        first = false;
    }
    LONG sampleX = kMargin + kEmphasisCx + 8, sampleCx = kClientCx - kMargin - sampleX;
    b.add(WC_STATIC, "Sample", SS_GROUPBOX, sampleX, kBoxBottom, sampleCx, kBoxCy, DID_SAMPLE_GROUPBOX);
    const char* preview = r.pszPreview && *r.pszPreview ? r.pszPreview : kDefaultPreview;
    HWND sample = b.add(WC_STATIC, preview, SS_TEXT | DT_CENTER | DT_VCENTER, sampleX + 6, kBoxBottom + 6, sampleCx - 12,
                        kBoxCy - 18, DID_SAMPLE);
    LONG fore = r.clrFore, back = r.clrBack;
    WinSetPresParam(sample, PP_FOREGROUNDCOLORINDEX, sizeof fore, &fore);
    WinSetPresParam(sample, PP_BACKGROUNDCOLORINDEX, sizeof back, &back);

    b.add(WC_BUTTON, "OK", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP, kMargin, kMargin, kButtonCx, kButtonCy,
          DID_OK_BUTTON);
    b.add(WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, kMargin + kButtonCx + kButtonGap, kMargin, kButtonCx,
          kButtonCy, DID_CANCEL_BUTTON);
    // BS_HELP makes the button send WM_HELP instead of WM_COMMAND; BS_NOPOINTERFOCUS leaves the
    // focus where it was, so help can refer to that control.
    if (r.fl & FNTS_HELPBUTTON)
        b.add(WC_BUTTON, "Help", BS_PUSHBUTTON | BS_HELP | BS_NOPOINTERFOCUS | WS_TABSTOP,
              kMargin + 2 * (kButtonCx + kButtonGap), kMargin, kButtonCx, kButtonCy, DID_HELP_BUTTON);
}

void fillControls(FontDialog& d, HPS hps)
{
    FONTDLG& r = *d.request;
    HWND frame = d.frame;
    d.filling = true;
    std::vector<std::string> names = families(hps, r.fl);
    std::string family(r.pszFamilyname, strnlen(r.pszFamilyname, r.usFamilyBufLen));
    // A family the system does not list is kept: OK without a change
    // hands it back unchanged.
    if (!family.empty() && std::none_of(names.begin(), names.end(), [&](const std::string& n) {
            return strcasecmp(n.c_str(), family.c_str()) == 0;
        })) {
        names.insert(std::upper_bound(names.begin(), names.end(), family,
                                      [](const std::string& a, const std::string& b) {
                                          return strcasecmp(a.c_str(), b.c_str()) < 0;
                                      }),
                     family);
    }
    HWND nameList = WinWindowFromID(frame, DID_NAME);
    for (const std::string& n : names)
        WinSendMsg(nameList, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(n.c_str()));
    if (family.empty() && !names.empty())
        WinSendMsg(nameList, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    else
        selectByText(nameList, family);

    HWND styleList = WinWindowFromID(frame, DID_STYLE);
    for (const char* s : kStyleNames)
        WinSendMsg(styleList, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(s));
    // The same threshold as in accept, which sets FATTR_SEL_BOLD from semi-bold upwards, so the
    // list and the resulting font agree.
    bool bold = r.usWeight >= FWEIGHT_SEMI_BOLD, italic = r.flType & FTYPE_ITALIC;
    d.startStyle = SHORT(bold ? (italic ? BoldItalic : Bold) : (italic ? Italic : Normal));
    WinSendMsg(styleList, LM_SELECTITEM, MPFROMSHORT(d.startStyle), MPFROMSHORT(TRUE));

    HWND sizeBox = WinWindowFromID(frame, DID_SIZE);
    for (const std::string& s : sizeList(r.pszPtSizeList))
        WinSendMsg(sizeBox, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(s.c_str()));
    FIXED fx = r.fxPointSize > 0 ? r.fxPointSize : MAKEFIXED(kDefaultPoints, 0);
    std::string size = pointsText(fx);
    WinSetDlgItemText(frame, DID_SIZE_ENTRY, size.c_str());
    selectByText(sizeBox, size);

    for (const Emphasis& e : kEmphases)
        WinSendDlgItemMsg(frame, e.id, BM_SETCHECK, MPFROMSHORT((r.flStyle & e.bit) ? 1 : 0), nullptr);
    // Must be cleared before updatePreview, which returns at once while it is set.
    d.filling = false;
    updatePreview(d);
}

POINTL placement(const FONTDLG& r, HWND owner, LONG cx, LONG cy)
{
    LONG screenCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), screenCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    POINTL at{r.x, r.y};
    if (r.fl & FNTS_CENTER) {
        RECTL area{0, 0, screenCx, screenCy};
        if (owner && owner != HWND_DESKTOP && WinIsWindowVisible(owner)) {
            HWND top = owner;
            // Climbs from the owner to its top-level window, so that the dialog is centred on the
            // whole application window even if a child control is the owner.
            for (HWND p; (p = WinQueryWindow(top, QW_PARENT)) && p != HWND_DESKTOP;)
                top = p;
            WinQueryWindowRect(top, &area);
            WinMapWindowPoints(top, HWND_DESKTOP, reinterpret_cast<PPOINTL>(&area), 2);
        }
        // With an area from 100 to 740 and a dialog 400 wide: 100 + (640 - 400) / 2 = 220.
        at.x = area.xLeft + (area.xRight - area.xLeft - cx) / 2;
        at.y = area.yBottom + (area.yTop - area.yBottom - cy) / 2;
    }
    // std::clamp needs its lower bound not above the upper one. The inner max gives 0 for a dialog
    // larger than the screen, which then starts at the lower left corner.
    at.x = std::clamp<LONG>(at.x, 0, std::max<LONG>(0, screenCx - cx));
    at.y = std::clamp<LONG>(at.y, 0, std::max<LONG>(0, screenCy - cy));
    return at;
}

HWND failWith(FONTDLG* r, LONG code)
{
    r->lReturn = 0;
    r->lSRC = code;
    return NULLHANDLE;
}

}  // namespace

extern "C" HWND APIENTRY WinFontDlg(HWND hwndParent, HWND hwndOwner, PFONTDLG pfntd)
{
    if (!pfntd)
        return NULLHANDLE;
    if (pfntd->cbSize != sizeof(FONTDLG))
        return failWith(pfntd, FNTS_ERR_INVALID_VERSION);
    if (pfntd->fl & FNTS_MODELESS)
        return failWith(pfntd, FNTS_ERR_INVALID_DIALOG);
    if ((pfntd->fl & FNTS_CUSTOM) || pfntd->pfnDlgProc || !pfntd->pszFamilyname || pfntd->usFamilyBufLen < 2)
        return failWith(pfntd, FNTS_ERR_INVALID_PARM);
    pfntd->lReturn = 0;
    pfntd->lSRC = FNTS_SUCCESSFUL;

    FontDialog d;
    d.request = pfntd;
    d.owner = hwndOwner;
    const char* title = pfntd->pszTitle && *pfntd->pszTitle ? pfntd->pszTitle : kDefaultTitle;
    FRAMECDATA fcd{};
    fcd.cb = sizeof fcd;
    fcd.flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
    // Created hidden and without a size: the border and title metrics come from the frame itself,
    // so size and position can be set only once it exists.
    HWND frame = WinCreateWindow(hwndParent ? hwndParent : HWND_DESKTOP, WC_FRAME, title,
                                 FS_DLGBORDER | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SAVEBITS, 0, 0, 0, 0, hwndOwner, HWND_TOP,
                                 DID_FONT_DIALOG, &fcd, nullptr);
    if (!frame)
        return failWith(pfntd, FNTS_ERR_DIALOG_LOAD_ERROR);
    d.frame = frame;

    pm::win::FrameMetrics metrics = pm::win::frameMetrics(frame);
    POINTL client = pm::win::dialogUnitsToPels(kClientCx, kClientCy);
    LONG frameCx = client.x + 2 * metrics.border;
    LONG frameCy = client.y + 2 * metrics.border + metrics.title;
    POINTL at = placement(*pfntd, hwndOwner, frameCx, frameCy);
    WinSetWindowPos(frame, HWND_TOP, at.x, at.y, frameCx, frameCy, SWP_MOVE | SWP_SIZE);
    buildControls(Builder{frame, POINTL{metrics.border, metrics.border}}, *pfntd);

    // The caller's screen space lists the fonts; without one, a space of our own.
    HPS hps = pfntd->hpsScreen;
    HPS own = hps ? NULLHANDLE : GpiCreatePS(0, 0, nullptr, PU_PELS);
    fillControls(d, hps ? hps : own);
    if (own)
        GpiDestroyPS(own);

    // The state pointer goes in before the new procedure, so its first message already finds it.
    // The controls were filled earlier, hence their notifications went to the plain frame
    // procedure.
    WinSetWindowPtr(frame, QWL_USER, &d);
    WinSubclassWindow(frame, fontDialogProc);
    HWND focus = WinWindowFromID(frame, DID_NAME);
    WinSetWindowPtr(frame, QWL_HWNDFOCUSSAVE, reinterpret_cast<PVOID>(focus));
    WinShowWindow(frame, TRUE);
    WinSetFocus(HWND_DESKTOP, focus);

    ULONG result = WinProcessDlg(frame);
    SWP swp{};
    // The position has to be read before the frame is destroyed below. If the window is already
    // gone, swp stays zero.
    if (WinIsWindow(0, frame))
        WinQueryWindowPos(frame, &swp);
    // Cuts the link before the frame goes: messages sent during destruction still reach
    // fontDialogProc, which then hands them to the default procedure.
    WinSetWindowPtr(frame, QWL_USER, nullptr);
    WinDestroyWindow(frame);
    if (result == DID_ERROR)
        return failWith(pfntd, FNTS_ERR_DIALOG_LOAD_ERROR);
    // Any other result counts as Cancel. Both outcomes return TRUE, not a window handle, so the
    // caller tells them apart by lReturn.
    pfntd->lReturn = result == DID_OK ? DID_OK : DID_CANCEL;
    if (pfntd->lReturn == DID_OK) {
        pfntd->x = SHORT(swp.x);
        pfntd->y = SHORT(swp.y);
    }
    return HWND(TRUE);
}
