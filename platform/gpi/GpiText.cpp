// Text through pango and fonts through fontconfig. PM font names
// ("8.Helv", "10.Tms Rmn.Bold") are mapped onto installed faces with a
// substitution table; sizes are points at the desktop's font resolution
// (96 pels per inch unless it says otherwise).
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "gpi/GpiObjects.h"
#include "gpi/gpi_internal.h"

namespace pm::gpi {

namespace {

// Turns PM font names and strings into pango layouts, measures them and draws them on a
// presentation space. parseFontName builds a Font, currentFont picks the one in force, and
// makeLayout, wrappedLineLength and fillMetrics start from that choice. The pango context, the
// shaped layouts and the computed metrics are kept per thread, while the font resolution is one
// value for the process, read when a font is sized. The Gpi calls check their arguments and leave
// the work to these helpers; when drawing, prepare must run before showLayout.
constexpr double kPointsPerInch = 72.0;
constexpr double kDefaultResolution = 96.0;
// Resolutions outside these are no desktop's.
constexpr double kMinResolution = 24.0, kMaxResolution = 960.0;
// Relaxed order is enough, as no other data is published along with the value. Fonts already
// parsed keep the size they were given.
std::atomic<double> gResolution{kDefaultResolution};

// At 96 pels per inch this is 1.333, so a 10 point font is 13.33 pels high.
double pelsPerPoint() { return gResolution.load(std::memory_order_relaxed) / kPointsPerInch; }
constexpr LONG kDefaultPoints = 10;
constexpr const char* kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// substitute lowers the name it is asked for but not the table, so an entry with a capital in
// `face` would never match.
struct Substitution {
    const char* face;    // lower case
    const char* family;  // what fontconfig is asked for
    PangoStretch stretch = PANGO_STRETCH_NORMAL;
};
// PM's bundled faces and the installed faces that stand in for them.
// Helv is a narrow face: the semi-condensed DejaVu Sans keeps labels
// inside the boxes the dialogs give them, and fontconfig falls back to
// the normal width where that face is not installed.
constexpr Substitution kSubstitutions[] = {
    {"helv", "DejaVu Sans", PANGO_STRETCH_SEMI_CONDENSED},
    {"helvetica", "DejaVu Sans", PANGO_STRETCH_SEMI_CONDENSED},
    {"system proportional", "DejaVu Sans"},
    {"warpsans", "DejaVu Sans"},
    {"workplace sans", "DejaVu Sans"},
    {"tms rmn", "DejaVu Serif"},
    {"times new roman", "DejaVu Serif"},
    {"times new roman mt 30", "DejaVu Serif"},
    {"times", "DejaVu Serif"},
    {"courier", "DejaVu Sans Mono"},
    {"courier new", "DejaVu Sans Mono"},
    {"system vio", "DejaVu Sans Mono"},
    {"system monospaced", "DejaVu Sans Mono"},
};
// Faces that GpiQueryFonts lists besides the installed families.
constexpr const char* kPmFaces[] = {"Courier", "Helv", "System Proportional", "System VIO", "Tms Rmn"};

std::string lower(std::string s) {
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

const Substitution* substitute(const std::string& face) {
    std::string key = lower(face);
    for (const auto& s : kSubstitutions)
        if (key == s.face) return &s;
    return nullptr;
}

// Strips a trailing style word and the blank before it, ignoring case: "Helvetica Bold" becomes
// "Helvetica". A face that is nothing but the word is left alone, so "Bold" can still be a face
// name.
bool endsWithWord(std::string& face, const char* word) {
    size_t n = std::strlen(word);
    if (face.size() <= n + 1) return false;
    if (lower(face.substr(face.size() - n)) != lower(word) || face[face.size() - n - 1] != ' ') return false;
    face.resize(face.size() - n - 1);
    return true;
}

// Pango's default cairo font map belongs to the calling thread, so the context made from it and
// the metrics measured with it are kept per thread and need no lock.
struct ThreadText {
    PangoContext* context = nullptr;
    std::unordered_map<std::string, FONTMETRICS> metrics;
    ThreadText() {
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        // Metric hinting rounds glyph advances to whole units, which keeps measured widths in step
        // with the pels drawn.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
    }
    ~ThreadText() {
        // The context goes before the default font map it was made from is dropped.
        if (context) g_object_unref(context);
        // Lets the thread's font map and its fontconfig patterns go.
        pango_cairo_font_map_set_default(nullptr);
    }
};

ThreadText& threadText() {
    thread_local ThreadText text;
    return text;
}

void setPixelSize(PangoFontDescription* desc, double pels) {
    // An absolute size is in device units, so pango does not apply a resolution of its own on top
    // of ours. Anything below one pel is raised to one.
    pango_font_description_set_absolute_size(desc, std::max(1.0, pels) * PANGO_SCALE);
}

// Pango expects UTF-8, so bad bytes are replaced by U+FFFD, which takes three bytes; the result
// can therefore be longer than the input. A negative length counts as empty.
std::string validUtf8(const char* text, int length) {
    if (length < 0) length = 0;
    if (g_utf8_validate(text, length, nullptr)) return std::string(text, length);
    gchar* fixed = g_utf8_make_valid(text, length);
    std::string out(fixed);
    g_free(fixed);
    return out;
}

// At most FACESIZE - 1 bytes are copied into a zeroed field, so a longer name is cut but still
// ends in a NUL.
void copyName(CHAR* dest, const std::string& src) {
    std::memset(dest, 0, FACESIZE);
    std::strncpy(dest, src.c_str(), FACESIZE - 1);
}

}  // namespace

// Reads "points.Face" with optional attribute words. `out` is not touched until every check has
// passed, so a refused name leaves the caller's font as it was. "10.Helv.Bold" at 96 pels per inch
// gives bold, semi-condensed DejaVu Sans at 13.33 pels, still named "Helv".
bool parseFontName(const char* fontNameSize, Font& out) {
    if (!fontNameSize) return false;
    const char* dot = std::strchr(fontNameSize, '.');
    if (!dot || dot == fontNameSize) return false;
    for (const char* p = fontNameSize; p < dot; ++p)
        if (!std::isdigit((unsigned char)*p)) return false;
    // strtol stops at the dot. A number too long for a long comes back as the largest one and is
    // refused by the upper limit.
    long points = std::strtol(fontNameSize, nullptr, 10);
    if (points <= 0 || points > 1000) return false;
    std::string rest(dot + 1);
    bool bold = false, italic = false, underscore = false, strikeout = false;
    // Attribute words after further dots: "10.Helv.Bold.Italic".
    std::string face = rest.substr(0, rest.find('.'));
    // `pos` stands on the dot before a word and `next` on the one after it; npos ends the loop
    // after the last word. Words not listed here are ignored.
    for (size_t pos = rest.find('.'); pos != std::string::npos;) {
        size_t next = rest.find('.', pos + 1);
        std::string word = lower(rest.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1));
        if (word == "bold") bold = true;
        else if (word == "italic") italic = true;
        else if (word == "underscore") underscore = true;
        else if (word == "strikeout") strikeout = true;
        pos = next;
    }
    // And style words in the face name itself: "Helvetica Bold Italic".
    for (bool again = true; again;) {
        // Repeats because stripping one word can uncover another. "Helvetica Bold Italic" loses
        // "Italic" in the first pass and "Bold" in the second; the third finds nothing and ends
        // the loop.
        again = false;
        if (endsWithWord(face, "Bold")) bold = again = true;
        if (endsWithWord(face, "Italic")) italic = again = true;
    }
    while (!face.empty() && face.back() == ' ') face.pop_back();
    if (face.empty()) return false;

    const Substitution* stand = substitute(face);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, stand ? stand->family : face.c_str());
    if (stand) pango_font_description_set_stretch(desc, stand->stretch);
    pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    setPixelSize(desc, points * pelsPerPoint());
    if (out.desc) pango_font_description_free(out.desc);
    out.desc = desc;
    out.name = face;
    out.points = points;
    out.underscore = underscore;
    out.strikeout = strikeout;
    out.outline = false;
    // Both caches describe the old description. Left in place, they would hand out the old font's
    // metrics and find its layouts under the new font.
    out.hasMetrics = false;
    out.descKey.clear();
    return true;
}

// The reference points into the PS and holds until its fonts change. A selected identifier that no
// longer exists falls back to the default font.
const Font& currentFont(PresSpace& ps) {
    if (ps.attrs.charSet != LCID_DEFAULT) {
        auto it = ps.fonts.find(ps.attrs.charSet);
        if (it != ps.fonts.end()) return it->second;
    }
    return ps.defaultFont;
}

// Labels are drawn again and again with the same text: shaped layouts are
// kept per thread, keyed by font, decoration and text.
static std::unordered_map<std::string, PangoLayout*>& layoutCache() {
    // Holds one reference to each layout and drops them when the thread ends.
    struct Cache {
        std::unordered_map<std::string, PangoLayout*> layouts;
        ~Cache() {
            for (auto& [key, layout] : layouts) g_object_unref(layout);
        }
    };
    thread_local Cache cache;
    return cache.layouts;
}
constexpr size_t kLayoutCacheSize = 512;

PangoLayout* makeLayout(PresSpace& ps, const char* text, int length, const TextDecoration& extra) {
    const Font& font = currentFont(ps);
    std::string valid = validUtf8(text, length);
    bool boxed = font.outline && ps.attrs.charBoxHeight > 0;
    bool underscore = font.underscore || extra.underscore, strikeout = font.strikeout || extra.strikeout;
    // Filled through a mutable field on first use, so later calls with the same font skip the
    // conversion to text.
    if (font.descKey.empty()) {
        char* k = pango_font_description_to_string(font.desc);
        font.descKey = k;
        g_free(k);
    }
    // Everything that affects the shaped result has to be in the key. A plain text gives the
    // description, then "0", then "---1:-1", then the text. The box height is written as 0 for a
    // font that ignores it, so changing the box does not split its entries. The text comes last,
    // so a separator inside it cannot be taken for a field boundary.
    std::string key = font.descKey + '\x1f' + std::to_string(boxed ? ps.attrs.charBoxHeight : 0) + '\x1f' +
                      (underscore ? 'u' : '-') + (strikeout ? 's' : '-') + std::to_string(extra.underlineStart) + ':' +
                      std::to_string(extra.underlineEnd) + '\x1f' + valid;
    auto& cache = layoutCache();
    auto it = cache.find(key);
    // The caller gets a reference of its own and unrefs it, just as for a new layout.
    if (it != cache.end()) return PANGO_LAYOUT(g_object_ref(it->second));

    PangoLayout* layout = pango_layout_new(threadText().context);
    PangoFontDescription* desc = pango_font_description_copy(font.desc);
    if (boxed) setPixelSize(desc, ps.attrs.charBoxHeight);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, valid.data(), (int)valid.size());
    // Line breaks in the text do not start a new line, so the layout has a single baseline.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    if (underscore || strikeout || extra.underlineStart >= 0) {
        PangoAttrList* attrs = pango_attr_list_new();
        // A new pango attribute covers the whole text unless its indexes are set. The list takes
        // ownership of what is inserted, so the attributes are not freed here.
        if (underscore) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (strikeout) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        if (extra.underlineStart >= 0) {
            PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            // The range is counted in bytes, not characters, with the end excluded; a start of -1
            // means there is no such range.
            a->start_index = extra.underlineStart;
            a->end_index = extra.underlineEnd;
            pango_attr_list_insert(attrs, a);
        }
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    // A full cache is emptied as a whole instead of tracking the age of entries. Layouts still
    // held by callers live on through their own references.
    if (cache.size() >= kLayoutCacheSize) {
        for (auto& [k, l] : cache) g_object_unref(l);
        cache.clear();
    }
    // Two references now exist: this one for the cache and the original for the caller.
    cache.emplace(std::move(key), PANGO_LAYOUT(g_object_ref(layout)));
    return layout;
}

int wrappedLineLength(PresSpace& ps, const std::string& text, LONG width) {
    const Font& font = currentFont(ps);
    // Uses a layout of its own, because setting a width on one from the cache would change it for
    // its other users.
    PangoLayout* layout = pango_layout_new(threadText().context);
    PangoFontDescription* desc = pango_font_description_copy(font.desc);
    if (font.outline && ps.attrs.charBoxHeight > 0) setPixelSize(desc, ps.attrs.charBoxHeight);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    std::string valid = validUtf8(text.data(), (int)text.size());
    pango_layout_set_text(layout, valid.data(), (int)valid.size());
    // Pango reads a width of -1 as no wrapping, so zero and negative widths are raised to one pel.
    pango_layout_set_width(layout, std::max<LONG>(1, width) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    // The line belongs to the layout, so its length must be read before the unref. A single word
    // wider than `width` is not split, and its whole length is returned. A line break in the text
    // also ends the line.
    PangoLayoutLine* first = pango_layout_get_line_readonly(layout, 0);
    int n = first ? first->length : (int)valid.size();
    g_object_unref(layout);
    // Repaired bytes change lengths; fall back to the whole text then.
    return valid.size() == text.size() ? n : (int)text.size();
}

// The mean advance of the Latin letters in pels, unrounded: what dialog
// units are made of, so that labels sized in them fit the face that
// draws them.
static double meanLetterAdvance(PangoLayout* layout) {
    // This replaces the layout's text, so it must be given a private layout, not a cached one. For
    // example, the 52 letters measuring 372736 pango units are 364 pels, a mean of 7.
    pango_layout_set_text(layout, kLetters, (int)std::strlen(kLetters));
    PangoRectangle letters;
    pango_layout_get_extents(layout, nullptr, &letters);
    return letters.width / (double)PANGO_SCALE / std::strlen(kLetters);
}

// Measures at the size held in `desc`, which may be the character box's; names, points and
// decoration come from `font`.
static FONTMETRICS computeMetrics(const Font& font, const PangoFontDescription* desc) {
    FONTMETRICS fm{};
    PangoContext* context = threadText().context;
    PangoFontMetrics* m = pango_context_get_metrics(context, desc, pango_language_from_string("en"));
    LONG ascent = (LONG)std::lround(pango_font_metrics_get_ascent(m) / (double)PANGO_SCALE);
    LONG descent = (LONG)std::lround(pango_font_metrics_get_descent(m) / (double)PANGO_SCALE);
    // Pango gives the position as a height above the baseline, negative for a line below it, while
    // the metrics count downwards. So -1536 units become 1.5 and round to 2. The strikeout
    // position lies above the baseline and keeps its sign.
    LONG underlinePos = (LONG)std::lround(-pango_font_metrics_get_underline_position(m) / (double)PANGO_SCALE);
    LONG underlineSize = std::max<LONG>(1, (LONG)std::lround(pango_font_metrics_get_underline_thickness(m) / (double)PANGO_SCALE));
    LONG strikePos = (LONG)std::lround(pango_font_metrics_get_strikethrough_position(m) / (double)PANGO_SCALE);
    pango_font_metrics_unref(m);
    LONG em = (LONG)std::lround(pango_font_description_get_size(desc) / (double)PANGO_SCALE);

    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, "W", 1);
    // The advance of "W" serves as the largest character increment.
    int maxInc = 0;
    pango_layout_get_pixel_size(layout, &maxInc, nullptr);
    pango_layout_set_text(layout, "x", 1);
    PangoRectangle ink;
    // The ink box gives the height of the "x" itself; the logical box would give that of the whole
    // line.
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    LONG ave = (LONG)std::lround(meanLetterAdvance(layout));
    g_object_unref(layout);

    copyName(fm.szFamilyname, font.name);
    copyName(fm.szFacename, font.name);
    fm.usCodePage = 850;
    fm.lEmHeight = em;
    fm.lXHeight = ink.height;
    fm.lMaxAscender = ascent;
    fm.lMaxDescender = descent;
    fm.lLowerCaseAscent = ascent;
    fm.lLowerCaseDescent = descent;
    fm.lMaxBaselineExt = ascent + descent;
    // With ascent 12, descent 3 and em 13 this is 2. A face whose line is shorter than its em
    // gives 0 rather than a negative value.
    fm.lInternalLeading = std::max<LONG>(0, ascent + descent - em);
    fm.lExternalLeading = 0;
    fm.lAveCharWidth = std::max<LONG>(1, ave);
    fm.lMaxCharInc = std::max<LONG>(maxInc, fm.lAveCharWidth);
    fm.lEmInc = em;
    fm.sInlineDir = 0;
    PangoWeight weight = pango_font_description_get_weight(desc);
    fm.usWeightClass = weight >= PANGO_WEIGHT_BOLD ? FWEIGHT_BOLD : FWEIGHT_NORMAL;
    fm.usWidthClass = FWIDTH_NORMAL;
    fm.sXDeviceRes = (SHORT)std::lround(fontResolution());
    fm.sYDeviceRes = fm.sXDeviceRes;
    fm.sFirstChar = 32;
    fm.sLastChar = 254;
    // The default and break characters are offsets from sFirstChar: '?' is 63 - 32 = 31, and the
    // blank is 0.
    fm.sDefaultChar = '?' - 32;
    fm.sBreakChar = 0;
    // Counted in tenths of a point, so 10 points are stored as 100.
    fm.sNominalPointSize = (SHORT)(font.points * 10);
    fm.sMinimumPointSize = fm.sNominalPointSize;
    fm.sMaximumPointSize = fm.sNominalPointSize;
    const char* family = pango_font_description_get_family(desc);
    // Decided by the family name after substitution, so "Courier" is fixed because DejaVu Sans
    // Mono stands in for it.
    fm.fsType = (family && std::strstr(family, "Mono")) ? FM_TYPE_FIXED : 0;
    fm.fsDefn = FM_DEFN_OUTLINE;
    fm.fsSelection = (weight >= PANGO_WEIGHT_BOLD ? FM_SEL_BOLD : 0) |
                     (pango_font_description_get_style(desc) != PANGO_STYLE_NORMAL ? FM_SEL_ITALIC : 0) |
                     (font.underscore ? FM_SEL_UNDERSCORE : 0) | (font.strikeout ? FM_SEL_STRIKEOUT : 0);
    fm.lUnderscoreSize = underlineSize;
    fm.lUnderscorePosition = std::max<LONG>(1, underlinePos);
    fm.lStrikeoutSize = underlineSize;
    fm.lStrikeoutPosition = strikePos;
    fm.lSubscriptXSize = fm.lSuperscriptXSize = em * 2 / 3;
    fm.lSubscriptYSize = fm.lSuperscriptYSize = em * 2 / 3;
    fm.lSubscriptYOffset = descent;
    fm.lSuperscriptYOffset = ascent / 2;
    fm.lMatch = 1;
    return fm;
}

void fillMetrics(PresSpace& ps, FONTMETRICS& fm) {
    const Font& font = currentFont(ps);
    // When the character box sets the size, the result does not belong to the font's own size, so
    // it is neither read from nor stored in the Font.
    bool ownSize = !(font.outline && ps.attrs.charBoxHeight > 0);
    if (ownSize && font.hasMetrics) {
        fm = font.metrics;
        return;
    }
    PangoFontDescription* desc = pango_font_description_copy(font.desc);
    if (font.outline && ps.attrs.charBoxHeight > 0) setPixelSize(desc, ps.attrs.charBoxHeight);
    char* key = pango_font_description_to_string(desc);
    // The description lacks the asked name, the points and the decoration, yet all of them end up
    // in the result, so they must be part of the key.
    std::string cacheKey = std::string(key) + "|" + font.name + "|" + std::to_string(font.points) +
                           (font.underscore ? "u" : "") + (font.strikeout ? "s" : "");
    g_free(key);
    auto& cache = threadText().metrics;
    auto it = cache.find(cacheKey);
    if (it == cache.end()) it = cache.emplace(cacheKey, computeMetrics(font, desc)).first;
    pango_font_description_free(desc);
    fm = it->second;
    if (ownSize) {
        font.metrics = fm;
        font.hasMetrics = true;
    }
}

void setFontResolution(double dotsPerInch) {
    // A NaN fails both comparisons, so it is ignored like any value out of range and the old
    // resolution stays.
    if (dotsPerInch >= kMinResolution && dotsPerInch <= kMaxResolution)
        gResolution.store(dotsPerInch, std::memory_order_relaxed);
}

double fontResolution() { return gResolution.load(std::memory_order_relaxed); }

bool fontMetricsFor(const char* fontNameSize, FONTMETRICS& out) {
    // A bare space that is never given a handle is enough here, because fillMetrics needs only its
    // font and attributes, not a cairo context.
    PresSpace ps;
    if (!parseFontName(fontNameSize, ps.defaultFont)) return false;
    fillMetrics(ps, out);
    return true;
}

// The width keeps its fraction, unlike lAveCharWidth, so that rounding does not add up over a wide
// dialog; the height is in whole pels. A name that cannot be parsed leaves both outputs untouched.
bool dialogCellFor(const char* fontNameSize, double& averageWidth, LONG& height) {
    PresSpace ps;
    if (!parseFontName(fontNameSize, ps.defaultFont)) return false;
    FONTMETRICS fm{};
    fillMetrics(ps, fm);
    PangoLayout* layout = pango_layout_new(threadText().context);
    pango_layout_set_font_description(layout, ps.defaultFont.desc);
    averageWidth = meanLetterAdvance(layout);
    g_object_unref(layout);
    height = fm.lMaxBaselineExt;
    return averageWidth > 0 && height > 0;
}

bool setFont(HPS hps, const char* fontNameSize) {
    PresSpace* ps = psOf(hps);
    if (!ps) return false;
    // Parsed into a local first, so a bad name changes nothing in the PS.
    Font font;
    if (!parseFontName(fontNameSize, font)) return false;
    ps->defaultFont = font;
    // Without this a selected logical font would go on hiding the new default.
    ps->attrs.charSet = LCID_DEFAULT;
    return true;
}

// Draws `layout` with its first baseline at PS point (x, y).
void showLayout(PresSpace& ps, PangoLayout* layout, double x, double y, LONG rgb, bool paintBack, LONG backRgb) {
    cairo_t* cr = ps.cr;
    double dx, dy;
    toDevice(ps, x, y, dx, dy);
    double baseline = pango_layout_get_baseline(layout) / (double)PANGO_SCALE;
    cairo_save(cr);
    // The PS matrix points y upwards and would draw the text upside down. From the device point
    // the layout is scaled and then moved up by its baseline: at scale 2 with a baseline of 12,
    // its top lies 24 pixels above dy.
    deviceSpace(ps);
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, ps.scale, ps.scale);
    cairo_translate(cr, 0, -baseline);
    if (paintBack) {
        // The logical box spans the full line height and advance, so the background does not hug
        // the letters. It is filled before the text, which would otherwise be covered.
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        setSourceRGB(cr, backRgb);
        cairo_rectangle(cr, logical.x, logical.y, logical.width, logical.height);
        cairo_fill(cr);
    }
    setSourceRGB(cr, rgb);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

static const std::vector<std::string>& installedFamilies() {
    static std::once_flag once;
    static std::vector<std::string> names;
    // The list is built once, so families installed later do not appear in it.
    std::call_once(once, [] {
        PangoFontFamily** families = nullptr;
        int n = 0;
        pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &n);
        for (int i = 0; i < n; ++i) names.push_back(pango_font_family_get_name(families[i]));
        // Only the array is ours to free; the families belong to the font map, and their names
        // were copied above.
        g_free(families);
        for (const char* face : kPmFaces) names.push_back(face);
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
        // std::unique compares neighbours only, so it relies on the sort above using the same
        // lowered names. It merges a PM face with an installed family of that name.
        names.erase(std::unique(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
                        return lower(a) == lower(b);
                    }), names.end());
    });
    return names;
}

static bool faceInstalled(const std::string& face) {
    if (substitute(face)) return true;
    std::string key = lower(face);
    for (const std::string& name : installedFamilies())
        if (lower(name) == key) return true;
    return false;
}

}  // namespace pm::gpi

using namespace pm::gpi;

LONG APIENTRY GpiCharStringAt(HPS hps, PPOINTL pptlPoint, LONG lCount, PCSZ pchString) {
    PresSpace* ps = psOf(hps);
    if (!ps || !pptlPoint || lCount < 0 || (lCount > 0 && !pchString)) return GPI_ERROR;
    // Made even when there is no surface to draw on, as the width is still needed to move the
    // current position.
    PangoLayout* layout = makeLayout(*ps, pchString ? pchString : "", lCount);
    if (ps->cr) {
        prepare(*ps);
        showLayout(*ps, layout, pptlPoint->x, pptlPoint->y, resolveColor(ps, ps->attrs.color, true),
                   ps->attrs.backMix == BM_OVERPAINT, resolveColor(ps, ps->attrs.backColor, false));
    }
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    // The layout is measured in PM units, so the width is added without the PS's scale. The next
    // GpiCharString then continues where this text ends.
    ps->attrs.position = POINTL{pptlPoint->x + width, pptlPoint->y};
    return GPI_OK;
}

LONG APIENTRY GpiCharString(HPS hps, LONG lCount, PCSZ pchString) {
    PresSpace* ps = psOf(hps);
    if (!ps) return GPI_ERROR;
    // Passes a copy, since GpiCharStringAt writes the current position itself.
    POINTL at = ps->attrs.position;
    return GpiCharStringAt(hps, &at, lCount, pchString);
}

BOOL APIENTRY GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, PPOINTL aptlPoints) {
    PresSpace* ps = psOf(hps);
    if (!ps || lCount1 < 0 || (lCount1 > 0 && !pchString) || lCount2 < 0 || (lCount2 > 0 && !aptlPoints))
        return FALSE;
    PangoLayout* layout = makeLayout(*ps, pchString ? pchString : "", lCount1);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    FONTMETRICS fm;
    fillMetrics(*ps, fm);
    // Heights come from the font, not from the letters in the text. A width of 40 with ascender 12
    // and descender 3 gives (0, 12), (0, -3), (40, 12), (40, -3) and, where the next text would
    // start, (40, 0).
    POINTL box[TXTBOX_COUNT] = {
        {0, fm.lMaxAscender}, {0, -fm.lMaxDescender}, {width, fm.lMaxAscender}, {width, -fm.lMaxDescender}, {width, 0},
    };
    for (LONG i = 0; i < lCount2 && i < TXTBOX_COUNT; ++i) aptlPoints[i] = box[i];
    return TRUE;
}

LONG APIENTRY GpiCreateLogFont(HPS hps, PSTR8, LONG lLcid, PFATTRS pfatAttrs) {
    PresSpace* ps = psOf(hps);
    if (!ps || !pfatAttrs || lLcid < 1 || lLcid > 254) return GPI_ERROR;
    if (ps->fonts.count(lLcid)) return GPI_ERROR;  // PM wants the id deleted first
    // One byte longer than the field and zeroed, so a name that fills the field without a NUL
    // still ends.
    char faceBuffer[FACESIZE + 1] = {};
    std::memcpy(faceBuffer, pfatAttrs->szFacename, FACESIZE);
    std::string face = faceBuffer;
    if (face.empty()) face = "System Proportional";
    const FATTRS& fa = *pfatAttrs;
    // The request is spelled as a font name so that parseFontName applies the same substitutions
    // and style words. The 10 points only hold until a line height or a character box sets the
    // size.
    std::string name = std::to_string(kDefaultPoints) + "." + face;
    if (fa.fsSelection & FATTR_SEL_BOLD) name += ".Bold";
    if (fa.fsSelection & FATTR_SEL_ITALIC) name += ".Italic";
    if (fa.fsSelection & FATTR_SEL_UNDERSCORE) name += ".Underscore";
    if (fa.fsSelection & FATTR_SEL_STRIKEOUT) name += ".Strikeout";
    Font font;
    if (!parseFontName(name.c_str(), font)) return GPI_ERROR;
    if (fa.lMaxBaselineExt > 0) {
        // A size given by its line height: DejaVu's line is about 1.16 em.
        setPixelSize(font.desc, fa.lMaxBaselineExt / 1.164);
        // A line height of 15 gives 15 / 1.164 = 12.89 pels, which at 96 pels per inch is 9.67
        // points, stored as 10.
        font.points = (LONG)std::lround(fa.lMaxBaselineExt / 1.164 / pelsPerPoint());
    } else {
        // With no height given, the character box sets the size once it is above zero.
        font.outline = true;
    }
    ps->fonts[lLcid] = font;
    return faceInstalled(font.name) ? FONT_MATCH : FONT_DEFAULT;
}

BOOL APIENTRY GpiDeleteSetId(HPS hps, LONG lLcid) {
    PresSpace* ps = psOf(hps);
    if (!ps || !ps->fonts.erase(lLcid)) return FALSE;
    // Saved states may still name the identifier; after a restore, currentFont falls back to the
    // default font for them.
    if (ps->attrs.charSet == lLcid) ps->attrs.charSet = LCID_DEFAULT;
    return TRUE;
}

BOOL APIENTRY GpiSetCharSet(HPS hps, LONG llcid) {
    PresSpace* ps = psOf(hps);
    if (!ps || (llcid != LCID_DEFAULT && !ps->fonts.count(llcid))) return FALSE;
    ps->attrs.charSet = llcid;
    return TRUE;
}

LONG APIENTRY GpiQueryCharSet(HPS hps) {
    PresSpace* ps = psOf(hps);
    return ps ? ps->attrs.charSet : LCID_ERROR;
}

BOOL APIENTRY GpiSetCharBox(HPS hps, PSIZEF psizfxBox) {
    PresSpace* ps = psOf(hps);
    if (!ps || !psizfxBox) return FALSE;
    // The box is in 16.16 fixed point, so a cy of 1048576 is 16. The sign is dropped and the width
    // is not used. A height that rounds to 0 returns outline fonts to their own size.
    ps->attrs.charBoxHeight = (LONG)std::lround(std::abs(psizfxBox->cy) / 65536.0);
    return TRUE;
}

BOOL APIENTRY GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics) {
    PresSpace* ps = psOf(hps);
    if (!ps || lMetricsLength < 0 || (lMetricsLength > 0 && !pfmMetrics)) return FALSE;
    FONTMETRICS fm;
    fillMetrics(*ps, fm);
    // Copies no more than the caller has room for, so a shorter buffer gets just the leading
    // fields.
    std::memcpy(pfmMetrics, &fm, std::min<size_t>(lMetricsLength, sizeof fm));
    return TRUE;
}

LONG APIENTRY GpiQueryFonts(HPS hps, ULONG, PCSZ pszFacename, PLONG plReqFonts, LONG lMetricsLength,
                            PFONTMETRICS afmMetrics) {
    if (!plReqFonts || *plReqFonts < 0 || lMetricsLength < 0) return GPI_ALTERROR;
    if (*plReqFonts > 0 && lMetricsLength > 0 && !afmMetrics) return GPI_ALTERROR;
    std::vector<std::string> matches;
    for (const std::string& name : installedFamilies())
        if (!pszFacename || !*pszFacename || lower(name) == lower(pszFacename)) matches.push_back(name);
    LONG total = (LONG)matches.size();
    // On entry *plReqFonts is the room in the array, on return the number taken, and the result is
    // how many matches were left over. Five matches with room for three give 3 and 2; asking with
    // 0 returns the full count.
    LONG wanted = std::min(*plReqFonts, total);
    size_t each = std::min<size_t>(lMetricsLength, sizeof(FONTMETRICS));
    for (LONG i = 0; i < wanted; ++i) {
        PresSpace scratch;
        std::string name = std::to_string(kDefaultPoints) + "." + matches[i];
        if (!parseFontName(name.c_str(), scratch.defaultFont)) continue;
        FONTMETRICS fm;
        fillMetrics(scratch, fm);
        fm.fsDefn = FM_DEFN_OUTLINE;
        fm.lMatch = i + 1;
        // Entries lie lMetricsLength bytes apart, as the caller laid out the array, even where
        // that differs from the size of FONTMETRICS.
        std::memcpy(reinterpret_cast<char*>(afmMetrics) + i * lMetricsLength, &fm, each);
    }
    (void)hps;
    *plReqFonts = wanted;
    return total - wanted;
}

ULONG APIENTRY GpiQueryFaceString(HPS, PCSZ pszFamilyName, PFACENAMEDESC pfaceatrs, LONG lLength,
                                  PSZ pszCompoundFaceName) {
    if (!pszFamilyName || !*pszFamilyName || !pfaceatrs || pfaceatrs->usSize < sizeof(FACENAMEDESC) ||
        lLength <= 0 || !pszCompoundFaceName)
        return GPI_ERROR;
    std::string face = pszFamilyName;
    // The words are added in the form that parseFontName strips again, so the result can be used
    // as the face in a font name.
    if (pfaceatrs->usWeightClass >= FWEIGHT_SEMI_BOLD) face += " Bold";
    if (pfaceatrs->flOptions & (FTYPE_ITALIC | FTYPE_OBLIQUE)) face += " Italic";
    // Leaves room for the NUL, which the returned length includes. "Helv Bold" gives 10; with
    // lLength 6, five characters are copied and 6 is returned.
    size_t n = std::min<size_t>(face.size(), (size_t)lLength - 1);
    std::memcpy(pszCompoundFaceName, face.data(), n);
    pszCompoundFaceName[n] = '\0';
    return (ULONG)n + 1;
}
