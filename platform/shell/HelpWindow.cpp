// The help window's client: lays the panel out in words, draws the
// visible part and a scroll bar through the theme, scrolls from the
// keyboard and the scroll bar, and hides the frame on Esc or close.
#include "shell/HelpWindow.h"

#include <algorithm>
#include <memory>

#include "controls/Theme.h"
#include "gpi/gpi_internal.h"
#include "pmgpi.h"
#include "pmwin.h"
#include "win/WinInternal.h"

namespace pm::help {

namespace {

// Turns a help panel into positioned words and shows them in a scrolling client inside a standard
// frame. Each client owns one HelpView, kept in its window words from WM_CREATE to WM_DESTROY.
// showHelpPanel stores a panel and marks the layout stale; the next paint, key, click or scroll
// command calls ensureLayout, which measures the text and runs layoutPanel for the current width.
// Page steps, limits and thumb positions derive from that layout, so it has to be current before
// they are computed. Layout y grows downward while window y grows upward; paint converts between
// them.
constexpr const char* kClientClass = "QuillonHelpText";
constexpr const char* kBodyFont = "10.Helv";
constexpr const char* kHighlightFont = "10.Helv.Bold";
constexpr const char* kHeadingFont = "14.Helv.Bold";
constexpr const char* kBullet = "\xE2\x80\xA2";

constexpr LONG kMargin = 12;          // text to the window edges
constexpr LONG kBulletIndent = 20;    // list item text from the left margin
constexpr LONG kBulletX = 6;          // bullet from the left margin
constexpr LONG kScrollBarWidth = pm::theme::kScrollArrowSize;
constexpr LONG kMinThumb = 8;

// Where the help window first appears on the desktop.
constexpr LONG kDefaultX = 700, kDefaultY = 300, kDefaultCx = 480, kDefaultCy = 560;

struct HelpView {
    HelpPanel panel;
    std::string heading;
    PanelLayout layout;
    // Text width the layout was made for. Real widths are at least 1, so -1 marks the layout stale
    // and forces the next ensureLayout to rebuild it.
    LONG layoutWidth = -1;
    LONG scroll = 0;  // pixels of text above the window's top
};

HelpView* viewOf(HWND client) { return static_cast<HelpView*>(WinQueryWindowPtr(client, QWL_USER)); }

const char* fontOf(RunStyle s) {
    switch (s) {
    case RunStyle::Heading: return kHeadingFont;
    case RunStyle::Highlight: return kHighlightFont;
    default: return kBodyFont;
    }
}

LONG colorOf(RunStyle s) {
    switch (s) {
    case RunStyle::Heading: return pm_theme_sys_color(SYSCLR_HELPTEXT);
    case RunStyle::Highlight: return pm_theme_sys_color(SYSCLR_HELPHILITE);
    default: return pm_theme_sys_color(SYSCLR_WINDOWTEXT);
    }
}

struct Word {
    std::string text;
    RunStyle style;
    bool spaceBefore;
};

// Splits spans at spaces, carrying a pending space across span borders: "see " followed by a
// highlighted "Index" and a plain "." gives three words, and the "." has no space before it. Runs
// of spaces collapse to one, and leading or trailing spaces vanish.
std::vector<Word> wordsOf(const std::vector<HelpSpan>& spans, RunStyle plain) {
    std::vector<Word> words;
    bool pendingSpace = false;
    for (const HelpSpan& span : spans) {
        RunStyle style = span.highlighted ? RunStyle::Highlight : plain;
        size_t i = 0;
        while (i < span.text.size()) {
            if (span.text[i] == ' ') {
                pendingSpace = true;
                ++i;
                continue;
            }
            size_t end = span.text.find(' ', i);
            if (end == std::string::npos) end = span.text.size();
            words.push_back(Word{span.text.substr(i, end - i), style, pendingSpace && !words.empty()});
            pendingSpace = false;
            i = end;
        }
    }
    return words;
}

// Places words from `left` to `right`, a line of `height` at a time; y is
// the top of the next line and moves down.
void flow(const std::vector<Word>& words, LONG left, LONG right, LONG ascent, LONG height, const LayoutMetrics& m,
          std::vector<PlacedRun>& out, LONG& y) {
    // No words means no line: y stays where it was, so an empty heading takes no height.
    if (words.empty()) return;
    LONG x = left;
    bool lineEmpty = true;
    for (const Word& w : words) {
        LONG width = m.width(w.text, w.style);
        LONG space = w.spaceBefore && !lineEmpty ? m.width(" ", RunStyle::Body) : 0;
        // With right at 100, a 60 wide word, a 5 wide space and a 50 wide word reach 115, so the
        // second word starts a new line and drops its space. The lineEmpty test lets a word wider
        // than the line stay where it is and overrun instead of leaving a blank line.
        if (!lineEmpty && x + space + width > right) {
            y += height;
            x = left;
            space = 0;
        }
        out.push_back(PlacedRun{x + space, y + ascent, w.style, w.text});
        x += space + width;
        lineEmpty = false;
    }
    // Closes the last line, so the caller continues below it.
    y += height;
}

void ensureLayout(HWND client, HelpView& v, HPS given = NULLHANDLE);

LONG clientHeight(HWND client) {
    RECTL r{};
    WinQueryWindowRect(client, &r);
    return r.yTop - r.yBottom;
}

// The margins scroll with the text, so both count: a 600 high layout in a 400 high client gives
// 600 + 24 - 400 = 224. Text that fits gives 0.
LONG maxScroll(HWND client, const HelpView& v) {
    return std::max<LONG>(0, v.layout.height + 2 * kMargin - clientHeight(client));
}

// Takes any target, even a negative or far too large one, and clamps it; repaints only when the
// offset really changes.
void scrollTo(HWND client, HelpView& v, LONG to) {
    ensureLayout(client, v);
    to = std::clamp<LONG>(to, 0, maxScroll(client, v));
    if (to == v.scroll) return;
    v.scroll = to;
    WinInvalidateRect(client, nullptr, FALSE);
}

// A page keeps one line of the previous view: 400 high with 16 high lines moves 400 - 24 - 16 =
// 360. In a very low window it still moves one line.
LONG pageStep(HWND client, const HelpView& v) {
    return std::max<LONG>(v.layout.lineHeight, clientHeight(client) - 2 * kMargin - v.layout.lineHeight);
}

// Rebuilds the layout only when the text width differs from the cached one. paint passes its own
// presentation space; other callers pass none, and one is obtained and released here.
void ensureLayout(HWND client, HelpView& v, HPS given) {
    RECTL r{};
    WinQueryWindowRect(client, &r);
    LONG width = std::max<LONG>(1, r.xRight - r.xLeft - kScrollBarWidth - 2 * kMargin);
    if (width == v.layoutWidth) return;
    HPS hps = given ? given : WinGetPS(client);
    // layoutWidth is left unchanged here, so the next call tries again.
    if (!hps) return;
    LayoutMetrics m;
    // Selects the font on each call because neighbouring words may differ in style. The lambda
    // holds hps, so it may be used only until the space is released below.
    m.width = [hps](const std::string& text, RunStyle style) {
        pm::gpi::setFont(hps, fontOf(style));
        POINTL box[TXTBOX_COUNT] = {};
        // TXTBOX_CONCAT is the point where following text would start, so its x is the advance
        // width rather than the width of the inked box.
        if (!GpiQueryTextBox(hps, (LONG)text.size(), text.c_str(), TXTBOX_COUNT, box)) return (LONG)0;
        return box[TXTBOX_CONCAT].x;
    };
    FONTMETRICS fm{};
    pm::gpi::setFont(hps, kBodyFont);
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    m.bodyAscent = fm.lMaxAscender;
    m.bodyHeight = fm.lMaxAscender + fm.lMaxDescender + fm.lExternalLeading;
    pm::gpi::setFont(hps, kHeadingFont);
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    m.headingAscent = fm.lMaxAscender;
    m.headingHeight = fm.lMaxAscender + fm.lMaxDescender + fm.lExternalLeading;
    v.layout = layoutPanel(v.panel, v.heading, width, m);
    v.layoutWidth = width;
    if (!given) WinReleasePS(hps);
    // New text or a taller window can lower the limit, so the old offset is pulled back into
    // range. This must follow the new layout, which maxScroll reads.
    v.scroll = std::clamp<LONG>(v.scroll, 0, maxScroll(client, v));
}

struct ScrollParts {
    RECTL up, down, track, thumb;
    bool needed;
};

// Computes the bar's rectangles in window coordinates for both painting and hit testing, so clicks
// match what is drawn.
ScrollParts scrollParts(HWND client, const HelpView& v) {
    RECTL r{};
    WinQueryWindowRect(client, &r);
    ScrollParts p{};
    LONG left = r.xRight - kScrollBarWidth;
    p.up = RECTL{left, r.yTop - kScrollBarWidth, r.xRight, r.yTop};
    p.down = RECTL{left, r.yBottom, r.xRight, r.yBottom + kScrollBarWidth};
    p.track = RECTL{left, p.down.yTop, r.xRight, p.up.yBottom};
    LONG trackHeight = std::max<LONG>(0, p.track.yTop - p.track.yBottom);
    LONG total = v.layout.height + 2 * kMargin, shown = r.yTop - r.yBottom;
    p.needed = total > shown;
    LONG thumbHeight = trackHeight, thumbTop = p.track.yTop;
    if (p.needed && total > 0) {
        // With a 300 high track, 1000 of content and 400 shown, the thumb is 300 * 400 / 1000 =
        // 120 high. The product is taken in long long so that it can't overflow a 32-bit LONG.
        thumbHeight = std::max<LONG>(kMinThumb, (LONG)((long long)trackHeight * shown / total));
        // The minimum height could exceed a tiny track, so the track has the last word.
        thumbHeight = std::min(thumbHeight, trackHeight);
        LONG range = std::max<LONG>(1, total - shown);
        // The thumb travels over the track space it doesn't fill: in the same example, scroll 300
        // of 600 puts it (300 - 120) * 300 / 600 = 90 below the track's top. At full scroll it
        // touches the bottom.
        thumbTop = p.track.yTop - (LONG)((long long)(trackHeight - thumbHeight) * v.scroll / range);
    }
    p.thumb = RECTL{left, thumbTop - thumbHeight, r.xRight, thumbTop};
    return p;
}

void paint(HWND client) {
    HPS hps = WinBeginPaint(client, NULLHANDLE, nullptr);
    if (!hps) return;
    // Switches the space to RGB colours before the first fill, as the colours used below are
    // passed as RGB values.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL r{};
    WinQueryWindowRect(client, &r);
    HelpView* v = viewOf(client);
    RECTL text{r.xLeft, r.yBottom, r.xRight - kScrollBarWidth, r.yTop};
    WinFillRect(hps, &text, pm_theme_sys_color(SYSCLR_HELPBACKGROUND));
    if (v) {
        ensureLayout(client, *v, hps);
        // Window y of the text's top edge; scrolling down raises it past the window's top.
        LONG top = r.yTop - kMargin + v->scroll;
        // Saved so that the clip to the text area can be undone before the scroll bar is drawn
        // outside it.
        LONG save = GpiSavePS(hps);
        GpiIntersectClipRectangle(hps, &text);
        for (const PlacedRun& run : v->layout.runs) {
            LONG baseline = top - run.y;
            // Skips runs lying more than two body lines outside the window. The slack keeps runs
            // that are only partly visible, including the taller heading font.
            if (baseline < r.yBottom - v->layout.lineHeight * 2 || baseline > r.yTop + v->layout.lineHeight * 2)
                continue;
            pm::gpi::setFont(hps, fontOf(run.style));
            GpiSetColor(hps, colorOf(run.style));
            POINTL at{text.xLeft + kMargin + run.x, baseline};
            GpiCharStringAt(hps, &at, (LONG)run.text.size(), run.text.c_str());
        }
        GpiRestorePS(hps, save);
        ScrollParts p = scrollParts(client, *v);
        bool disabled = !p.needed;
        pm::theme::drawScrollBarTrack(hps, p.track);
        if (p.needed) pm::theme::drawScrollBarThumb(hps, p.thumb);
        pm::theme::drawScrollBarArrow(hps, p.up, pm::theme::ScrollArrow::Up, false, disabled || v->scroll == 0);
        pm::theme::drawScrollBarArrow(hps, p.down, pm::theme::ScrollArrow::Down, false,
                                      disabled || v->scroll >= maxScroll(client, *v));
    }
    WinEndPaint(hps);
}

// Right and top edges are excluded, so a point on the border between an arrow and the track
// belongs to just one of them.
bool inside(const RECTL& r, LONG x, LONG y) { return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop; }

MRESULT onChar(HWND client, HelpView& v, MPARAM mp1, MPARAM mp2) {
    // Keys the help window leaves go no further: its owner is the
    // application's window, whose mnemonics must not fire from here.
    USHORT flags = SHORT1FROMMP(mp1);
    if (flags & KC_KEYUP || !(flags & KC_VIRTUALKEY)) return MRFROMSHORT(FALSE);
    // The targets below are computed from lineHeight and the page step before scrollTo runs, so
    // the layout has to be current already.
    ensureLayout(client, v);
    switch (SHORT2FROMMP(mp2)) {
    case VK_ESC: WinShowWindow(WinQueryWindow(client, QW_PARENT), FALSE); break;
    case VK_PAGEUP: scrollTo(client, v, v.scroll - pageStep(client, v)); break;
    case VK_PAGEDOWN: scrollTo(client, v, v.scroll + pageStep(client, v)); break;
    case VK_UP: scrollTo(client, v, v.scroll - v.layout.lineHeight); break;
    case VK_DOWN: scrollTo(client, v, v.scroll + v.layout.lineHeight); break;
    case VK_HOME: scrollTo(client, v, 0); break;
    case VK_END: scrollTo(client, v, maxScroll(client, v)); break;
    default: return MRFROMSHORT(FALSE);
    }
    return MRFROMSHORT(TRUE);
}

MRESULT onButtonDown(HWND client, HelpView& v, MPARAM mp1) {
    WinSetFocus(HWND_DESKTOP, client);
    ensureLayout(client, v);
    // The SHORT casts restore the sign of packed coordinates: 0xFFFF becomes -1, not 65535.
    LONG x = (SHORT)SHORT1FROMMP(mp1), y = (SHORT)SHORT2FROMMP(mp1);
    ScrollParts p = scrollParts(client, v);
    // Window y grows upward, so a click at or beyond thumb.yTop is above the thumb and pages up. A
    // click on the thumb itself does nothing, and when all the text fits the thumb fills the
    // track, so track clicks do nothing either.
    if (inside(p.up, x, y)) scrollTo(client, v, v.scroll - v.layout.lineHeight);
    else if (inside(p.down, x, y)) scrollTo(client, v, v.scroll + v.layout.lineHeight);
    else if (inside(p.track, x, y) && y >= p.thumb.yTop) scrollTo(client, v, v.scroll - pageStep(client, v));
    else if (inside(p.track, x, y) && y < p.thumb.yBottom) scrollTo(client, v, v.scroll + pageStep(client, v));
    return MRFROMSHORT(TRUE);
}

// Scroll bar commands, as the wheel sends them.
MRESULT onVertScroll(HWND client, HelpView& v, MPARAM mp2) {
    ensureLayout(client, v);
    switch (SHORT2FROMMP(mp2)) {
    case SB_LINEUP: scrollTo(client, v, v.scroll - v.layout.lineHeight); break;
    case SB_LINEDOWN: scrollTo(client, v, v.scroll + v.layout.lineHeight); break;
    case SB_PAGEUP: scrollTo(client, v, v.scroll - pageStep(client, v)); break;
    case SB_PAGEDOWN: scrollTo(client, v, v.scroll + pageStep(client, v)); break;
    default: break;
    }
    return nullptr;
}

MRESULT EXPENTRY clientProc(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Null until WM_CREATE has stored the view and again after WM_DESTROY, hence the checks in the
    // cases below.
    HelpView* v = viewOf(client);
    switch (msg) {
    case WM_CREATE: WinSetWindowPtr(client, QWL_USER, new HelpView); return nullptr;
    case WM_DESTROY:
        delete v;
        WinSetWindowPtr(client, QWL_USER, nullptr);
        return nullptr;
    case WM_PAINT: paint(client); return nullptr;
    case WM_SIZE:
        if (v) {
            // A change of height alone leaves the width equal, and ensureLayout would return
            // before clamping the scroll offset. Marking the layout stale makes it do both.
            v->layoutWidth = -1;
            WinInvalidateRect(client, nullptr, FALSE);
        }
        return nullptr;
    case WM_CHAR:
        if (v) return onChar(client, *v, mp1, mp2);
        break;
    case WM_BUTTON1DOWN:
        if (v) return onButtonDown(client, *v, mp1);
        break;
    case pm::win::kQueryWheelLines: return MRFROMSHORT(v && !SHORT1FROMMP(mp1) ? pm::win::kWheelLinesPerNotch : 0);
    case WM_VSCROLL:
        if (v) return onVertScroll(client, *v, mp2);
        break;
    case WM_CLOSE:
        // Closing only hides it: the help instance keeps its window.
        WinShowWindow(WinQueryWindow(client, QW_PARENT), FALSE);
        return nullptr;
    case WM_ERASEBACKGROUND: return MRFROMSHORT(FALSE);
    default: break;
    }
    return WinDefWindowProc(client, msg, mp1, mp2);
}

}  // namespace

// Places the heading, then each block, starting at y 0 without the window margins. It touches no
// window; all measuring goes through m.
PanelLayout layoutPanel(const HelpPanel& panel, const std::string& heading, LONG width, const LayoutMetrics& m) {
    PanelLayout out;
    out.lineHeight = m.bodyHeight;
    LONG y = 0;
    flow(wordsOf({HelpSpan{heading, false}}, RunStyle::Heading), 0, width, m.headingAscent, m.headingHeight, m,
         out.runs, y);
    const LONG paragraphGap = m.bodyHeight / 2, itemGap = m.bodyHeight / 4;
    HelpBlockKind previous = HelpBlockKind::Paragraph;
    bool first = true;
    for (const HelpBlock& b : panel.blocks) {
        bool item = b.kind == HelpBlockKind::ListItem;
        // With 16 high body lines, the gap is 4 between adjacent list items and 8 elsewhere,
        // including between the heading and a first list item. Without a heading the first block
        // starts at the very top.
        if (!first || !heading.empty()) y += item && previous == HelpBlockKind::ListItem && !first ? itemGap : paragraphGap;
        // The bullet shares the baseline of the item's first line, and the item's text is indented
        // past it on every line.
        if (item) out.runs.push_back(PlacedRun{kBulletX, y + m.bodyAscent, RunStyle::Bullet, kBullet});
        flow(wordsOf(b.spans, RunStyle::Body), item ? kBulletIndent : 0, width, m.bodyAscent, m.bodyHeight, m,
             out.runs, y);
        previous = b.kind;
        first = false;
    }
    out.height = y;
    return out;
}

HWND createHelpWindow(const std::string& title) {
    // Stays false when registration fails, so the next call tries again.
    static bool registered = false;
    if (!registered)
        registered = WinRegisterClass(0, kClientClass, clientProc, CS_SIZEREDRAW, sizeof(void*));
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
    HWND client = NULLHANDLE;
    // The frame gets no visible style and stays hidden; WS_VISIBLE goes to the client, so showing
    // the frame later reveals both.
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kClientClass, title.c_str(), WS_VISIBLE, NULLHANDLE, 0,
                                    &client);
    if (!frame) return NULLHANDLE;
    WinSetWindowPos(frame, HWND_TOP, kDefaultX, kDefaultY, kDefaultCx, kDefaultCy, SWP_MOVE | SWP_SIZE);
    return frame;
}

void setHelpWindowTitle(HWND frame, const std::string& title) { WinSetWindowText(frame, title.c_str()); }

void showHelpPanel(HWND frame, const HelpPanel& panel, bool showPanelId) {
    HWND client = helpClientOf(frame);
    HelpView* v = client ? viewOf(client) : nullptr;
    if (!v) return;
    v->panel = panel;
    // Panel 1200 headed "Printing" becomes "1200  Printing" when the number is wanted.
    v->heading = showPanelId ? std::to_string(panel.res) + "  " + panel.heading : panel.heading;
    // The new panel usually meets an unchanged width, so without this the previous panel's words
    // would stay on screen.
    v->layoutWidth = -1;
    v->scroll = 0;
    WinInvalidateRect(client, nullptr, FALSE);
    // The zero position and size are ignored because neither SWP_MOVE nor SWP_SIZE is given; the
    // window stays where the user put it.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
    WinSetFocus(HWND_DESKTOP, client);
}

HWND helpClientOf(HWND frame) { return frame ? WinWindowFromID(frame, FID_CLIENT) : NULLHANDLE; }

// Hiding the frame keeps the view, so this still answers the last panel after Esc or close.
USHORT shownPanelOf(HWND frame) {
    HWND client = helpClientOf(frame);
    HelpView* v = client ? viewOf(client) : nullptr;
    return v ? v->panel.res : 0;
}

// Built from the stored panel rather than the placed runs, so line wrapping and window width don't
// affect it. List items start with "* ", and the heading includes the panel number if it was
// shown.
std::string shownTextOf(HWND frame) {
    HWND client = helpClientOf(frame);
    HelpView* v = client ? viewOf(client) : nullptr;
    if (!v) return {};
    std::string out = v->heading;
    for (const HelpBlock& b : v->panel.blocks) {
        out += b.kind == HelpBlockKind::ListItem ? "\n* " : "\n";
        for (const HelpSpan& s : b.spans) out += s.text;
    }
    return out;
}

// After a resize this is the old offset until the next layout clamps it.
LONG scrollOffsetOf(HWND frame) {
    HWND client = helpClientOf(frame);
    HelpView* v = client ? viewOf(client) : nullptr;
    return v ? v->scroll : 0;
}

}  // namespace pm::help
