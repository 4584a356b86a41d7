// The window manager's drawing helpers: WinFillRect, WinInvertRect,
// WinDrawText (alignment, mnemonics, word breaks, extents), WinDrawBorder,
// WinDrawBitmap and WinDrawPointer.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "controls/Theme.h"
#include "gpi/GpiObjects.h"

namespace pm::gpi {

namespace {

// Draws rectangles, text, borders, bitmaps and pointers into a presentation space through its
// cairo context. The entry points look up the PresSpace behind the handle, give up if it or the
// arguments will not do, and have it prepared before cairo draws. Bitmaps and pointers meet in
// drawSurface, which maps part of an image onto a rectangle in device space; text goes through
// firstLine, which picks the bytes for one line, and then a Pango layout. Rectangles have y
// growing upwards while image rows count from the top, so y is flipped where the two meet.
bool validRect(const RECTL* r) { return r && r->xRight >= r->xLeft && r->yTop >= r->yBottom; }

// A 2 by 2 checkerboard in device pels: PM's halftone.
cairo_pattern_t* halftoneMask() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 2, 2);
    cairo_surface_flush(s);
    uint8_t* d = cairo_image_surface_get_data(s);
    // cairo pads A8 rows, so the second row starts at the stride and not at byte 2.
    int stride = cairo_image_surface_get_stride(s);
    d[0] = 0xFF;
    d[1] = 0;
    d[stride] = 0;
    d[stride + 1] = 0xFF;
    cairo_surface_mark_dirty(s);
    // The pattern holds its own reference to the surface, so ours can go at once; the caller owns
    // the pattern. The nearest filter keeps the mask at full or nothing instead of blending it to
    // grey.
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_surface_destroy(s);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    return p;
}

// A copy of `src` with its colours inverted (alpha kept).
cairo_surface_t* invertedCopy(cairo_surface_t* src) {
    // Needs 32-bit premultiplied pixels, where no channel exceeds alpha; otherwise the subtraction
    // below would wrap. The caller owns the copy.
    int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(src);
    cairo_surface_flush(out);
    for (int y = 0; y < h; ++y) {
        auto* s = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(src) + (size_t)y * cairo_image_surface_get_stride(src));
        auto* d = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(out) + (size_t)y * cairo_image_surface_get_stride(out));
        for (int x = 0; x < w; ++x) {
            // With alpha 0x80 a channel of 0x20 becomes 0x60, and a fully clear pixel stays 0, so
            // the outline of the image is kept.
            uint32_t a = s[x] >> 24;
            // Premultiplied: inverting a channel c of alpha a gives a - c.
            uint32_t r = a - (s[x] >> 16 & 0xFF), g = a - (s[x] >> 8 & 0xFF), b = a - (s[x] & 0xFF);
            d[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    cairo_surface_mark_dirty(out);
    return out;
}

// Draws the part `src` (pixels of `surface`, which has `imageScale`
// pixels a pel, top-left origin) into PS rectangle `dst`, stretched to fit.
void drawSurface(PresSpace& ps, cairo_surface_t* surface, double imageScale, double sx, double sy, double sw, double sh,
                 const RECTL& dst, bool invert, bool halftone) {
    if (sw <= 0 || sh <= 0 || dst.xRight <= dst.xLeft || dst.yTop <= dst.yBottom) return;
    prepare(ps);
    cairo_t* cr = ps.cr;
    // Either way this function holds one reference of its own, dropped at the end; the caller's
    // reference is untouched.
    cairo_surface_t* image = invert ? invertedCopy(surface) : cairo_surface_reference(surface);
    double dx0, dy0, dx1, dy1;
    toDevice(ps, dst.xLeft, dst.yTop, dx0, dy0);
    toDevice(ps, dst.xRight, dst.yBottom, dx1, dy1);
    cairo_save(cr);
    deviceSpace(ps);
    cairo_translate(cr, dx0, dy0);
    // One unit is now one image pixel, with the origin at the rectangle's top-left corner: 64
    // pixels across 32 device units give a factor of 0.5. The early return above keeps sw and sh
    // from being zero here.
    cairo_scale(cr, (dx1 - dx0) / sw, (dy1 - dy0) / sh);
    cairo_rectangle(cr, 0, 0, sw, sh);
    cairo_clip(cr);
    cairo_set_source_surface(cr, image, -sx, -sy);
    cairo_pattern_set_filter(cairo_get_source(cr), filterFor((dx1 - dx0) / sw, (dy1 - dy0) / sh, ps.scale, imageScale));
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (halftone) {
        // The source and the clip were fixed under the earlier matrix, so resetting it moves
        // neither of them, just the mask.
        cairo_identity_matrix(cr);  // the checkerboard sits on device pels
        cairo_pattern_t* mask = halftoneMask();
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
    } else {
        cairo_paint(cr);
    }
    cairo_restore(cr);
    cairo_surface_destroy(image);
}

// What firstLine hands to WinDrawText. `shown` and `consumed` count differently: markers, trimmed
// spaces and line ends can be in the input but not in the shown text.
struct TextLine {
    std::string shown;      // without mnemonic markers
    int mnemonic = -1;      // byte offset in `shown` of the underlined character
    int mnemonicLength = 0;
    LONG consumed = 0;      // bytes of the input this line used up
};

// Removes "~" markers ("~~" is a tilde) and notes the first marked
// character.
// `rawIndex`, when given, maps each byte of the shown text (and its end)
// to its place in `in`.
void stripMnemonic(const std::string& in, bool mnemonics, TextLine& line, std::vector<size_t>* rawIndex = nullptr) {
    // For "A~~B~C" the shown text is "A~BC", the mnemonic offset is 3 and rawIndex holds 0, 1, 3,
    // 5, 6.
    line.shown.clear();
    line.mnemonic = -1;
    if (rawIndex) rawIndex->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (mnemonics && in[i] == '~') {
            if (i + 1 < in.size() && in[i + 1] == '~') {
                if (rawIndex) rawIndex->push_back(i);
                line.shown += '~';
                ++i;
                continue;
            }
            // Later single markers are dropped without an underline, as is a marker with nothing
            // after it.
            if (line.mnemonic < 0 && i + 1 < in.size()) {
                line.mnemonic = (int)line.shown.size();
                // The length covers the whole UTF-8 character, so "é" gives 2. GLib returns null
                // when no character follows, and the end of the string is used instead.
                const char* next = g_utf8_find_next_char(in.c_str() + i + 1, in.c_str() + in.size());
                line.mnemonicLength = (int)((next ? next : in.c_str() + in.size()) - (in.c_str() + i + 1));
            }
            continue;
        }
        if (rawIndex) rawIndex->push_back(i);
        line.shown += in[i];
    }
    if (rawIndex) rawIndex->push_back(in.size());
}

int layoutWidth(PresSpace& ps, const std::string& text) {
    PangoLayout* layout = makeLayout(ps, text.data(), (int)text.size());
    int w = 0;
    pango_layout_get_pixel_size(layout, &w, nullptr);
    g_object_unref(layout);
    return w;
}

// The first line of `text`: up to a line end, or with word breaks the
// words that fit in `width` (at least one, cut if it must be).
TextLine firstLine(PresSpace& ps, const char* text, LONG length, ULONG flags, LONG width) {
    bool mnemonics = flags & DT_MNEMONIC;
    LONG end = 0;
    while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
    // CR LF, a lone CR and a lone LF each count as one line end.
    LONG next = end;
    if (next < length && text[next] == '\r') ++next;
    if (next < length && text[next] == '\n') ++next;
    TextLine line;
    std::string raw(text, end);
    if (flags & DT_WORDBREAK) {
        std::vector<size_t> rawIndex;
        stripMnemonic(raw, mnemonics, line, &rawIndex);
        if (layoutWidth(ps, line.shown) > width) {
            // n counts bytes of the shown text. If it falls inside the first word it moves to that
            // word's end: in "Configuration file" a break at 5 becomes 13.
            size_t n = (size_t)wrappedLineLength(ps, line.shown, width);
            // A first word wider than the line is drawn whole (and cut by the clip).
            if (line.shown.find(' ') == std::string::npos || line.shown.find(' ') >= n) {
                n = line.shown.find(' ');
                if (n == std::string::npos) n = line.shown.size();
            }
            // Removed markers make shown and input positions differ, hence the lookup. `next` is
            // set before the trimming, so spaces at the break count as used but are not drawn:
            // "one two" broken at 4 draws "one" and uses 4 bytes.
            LONG fit = (LONG)rawIndex[std::min(n, line.shown.size())];
            next = fit;
            while (fit > 0 && text[fit - 1] == ' ') --fit;
            raw.assign(text, fit);
            while (next < length && text[next] == ' ') ++next;
            // A line end straight after the break belongs to it; left in place, it would give the
            // next call an empty line.
            if (next < length && text[next] == '\r') ++next;
            if (next < length && text[next] == '\n') ++next;
        }
    }
    stripMnemonic(raw, mnemonics, line);
    // With word breaks the count takes in the line end; without them it stops in front of it, so a
    // caller stepping through the text must skip the line end itself.
    line.consumed = (flags & DT_WORDBREAK) ? next : end;
    return line;
}

}  // namespace

}  // namespace pm::gpi

using namespace pm::gpi;

// Fills from xLeft up to but not including xRight, and likewise in y, so 0 to 10 covers 10 units.
// An empty rectangle succeeds and paints nothing. The operator is set here because WinInvertRect
// puts a different one on the same context.
BOOL APIENTRY WinFillRect(HPS hps, PRECTL prcl, LONG lColor) {
    PresSpace* ps = psOf(hps);
    if (!ps || !validRect(prcl) || !ps->cr) return FALSE;
    prepare(*ps);
    cairo_set_operator(ps->cr, CAIRO_OPERATOR_OVER);
    setSourceRGB(ps->cr, resolveColor(ps, lColor, false));
    cairo_rectangle(ps->cr, prcl->xLeft, prcl->yBottom, prcl->xRight - prcl->xLeft, prcl->yTop - prcl->yBottom);
    cairo_fill(ps->cr);
    return TRUE;
}

BOOL APIENTRY WinInvertRect(HPS hps, PRECTL prcl) {
    PresSpace* ps = psOf(hps);
    if (!ps || !validRect(prcl) || !ps->cr) return FALSE;
    prepare(*ps);
    // The difference from white is 1 - c for each colour channel, so inverting the same rectangle
    // twice brings the old colours back.
    cairo_set_operator(ps->cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(ps->cr, 1, 1, 1);
    cairo_rectangle(ps->cr, prcl->xLeft, prcl->yBottom, prcl->xRight - prcl->xLeft, prcl->yTop - prcl->yBottom);
    cairo_fill(ps->cr);
    return TRUE;
}

// Draws or measures one line and returns the bytes it used, so a caller shows longer text by
// advancing the pointer and calling again. A cchText of -1 means the text ends in a NUL; a null
// pointer is accepted only with a length of 0. A result of 0 can mean failure or empty text.
LONG APIENTRY WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack,
                          ULONG flCmd) {
    PresSpace* ps = psOf(hps);
    if (!ps || !validRect(prcl) || cchText < -1 || (cchText != 0 && !lpchText)) return 0;
    LONG length = cchText == -1 ? (LONG)std::strlen(lpchText) : cchText;
    LONG fore = (flCmd & DT_TEXTATTRS) ? ps->attrs.color : clrFore;
    LONG back = (flCmd & DT_TEXTATTRS) ? ps->attrs.backColor : clrBack;
    LONG width = prcl->xRight - prcl->xLeft;
    TextLine line = firstLine(*ps, lpchText ? lpchText : "", length, flCmd, width);

    TextDecoration decoration;
    decoration.underscore = flCmd & DT_UNDERSCORE;
    decoration.strikeout = flCmd & DT_STRIKEOUT;
    if (line.mnemonic >= 0) {
        decoration.underlineStart = line.mnemonic;
        decoration.underlineEnd = line.mnemonic + line.mnemonicLength;
    }
    PangoLayout* layout = makeLayout(*ps, line.shown.data(), (int)line.shown.size(), decoration);

    int textWidth = 0;
    pango_layout_get_pixel_size(layout, &textWidth, nullptr);
    FONTMETRICS fm;
    fillMetrics(*ps, fm);
    LONG lineHeight = fm.lMaxBaselineExt + ((flCmd & DT_EXTERNALLEADING) ? fm.lExternalLeading : 0);
    LONG x = prcl->xLeft;
    // In a rectangle from 0 to 100, text 40 wide starts at 30 centred and at 60 right-aligned.
    // Centring wins if both flags are set; text that is too wide starts left of the rectangle and
    // is clipped on both sides.
    if (flCmd & DT_CENTER) x = prcl->xLeft + (width - textWidth) / 2;
    else if (flCmd & DT_RIGHT) x = prcl->xRight - textWidth;
    LONG top = prcl->yTop;
    // `top` is the upper edge of the line: with the rectangle from 0 to 30 and a line height of 16
    // it is 23, leaving 7 above and below.
    if (flCmd & DT_VCENTER) top = prcl->yTop - (prcl->yTop - prcl->yBottom - lineHeight) / 2;
    else if (flCmd & DT_BOTTOM) top = prcl->yBottom + lineHeight;
    LONG baseline = top - fm.lMaxAscender;

    // A query overwrites the caller's rectangle with the extent. It returns before the test for
    // ps->cr, so measuring is not refused for want of a context.
    if (flCmd & DT_QUERYEXTENT) {
        *prcl = RECTL{x, top - lineHeight, x + textWidth, top};
        g_object_unref(layout);
        return line.consumed;
    }
    if (!ps->cr) {
        g_object_unref(layout);
        return 0;
    }
    if (flCmd & DT_ERASERECT) WinFillRect(hps, prcl, back);
    prepare(*ps);
    cairo_t* cr = ps->cr;
    cairo_rectangle(cr, prcl->xLeft, prcl->yBottom, prcl->xRight - prcl->xLeft, prcl->yTop - prcl->yBottom);
    cairo_clip(cr);
    bool halftone = flCmd & DT_HALFTONE;
    // The text goes into a group first, so that the checkerboard can be applied to the finished
    // glyphs in one step.
    if (halftone) cairo_push_group(cr);
    showLayout(*ps, layout, x, baseline, resolveColor(ps, fore, true), false, 0);
    if (halftone) {
        cairo_pop_group_to_source(cr);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_pattern_t* mask = halftoneMask();
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
        cairo_restore(cr);
    }
    g_object_unref(layout);
    return line.consumed;
}

// Draws the frame inside the rectangle, with side strips cx wide and top and bottom strips cy
// high. A width of 0 leaves out that pair of strips.
BOOL APIENTRY WinDrawBorder(HPS hps, PRECTL prcl, LONG cx, LONG cy, LONG clrFore, LONG clrBack, ULONG flCmd) {
    PresSpace* ps = psOf(hps);
    if (!ps || !validRect(prcl) || cx < 0 || cy < 0 || !ps->cr) return FALSE;
    RECTL r = *prcl;
    // Limits each strip to half the rectangle, rounded up: a width of 5 allows at most 3.
    cx = std::min(cx, (r.xRight - r.xLeft + 1) / 2);
    cy = std::min(cy, (r.yTop - r.yBottom + 1) / 2);
    if (flCmd & DB_INTERIOR) {
        RECTL inner{r.xLeft + cx, r.yBottom + cy, r.xRight - cx, r.yTop - cy};
        if (inner.xRight > inner.xLeft && inner.yTop > inner.yBottom) WinFillRect(hps, &inner, clrBack);
    }
    RECTL left{r.xLeft, r.yBottom, r.xLeft + cx, r.yTop}, right{r.xRight - cx, r.yBottom, r.xRight, r.yTop};
    RECTL bottom{r.xLeft, r.yBottom, r.xRight, r.yBottom + cy}, top{r.xLeft, r.yTop - cy, r.xRight, r.yTop};
    if (flCmd & (DB_RAISED | DB_DEPRESSED)) {
        bool raised = flCmd & DB_RAISED;
        LONG light = pm_theme_sys_color(SYSCLR_BUTTONLIGHT), dark = pm_theme_sys_color(SYSCLR_BUTTONDARK);
        LONG tl = raised ? light : dark, br = raised ? dark : light;
        // Light edges own the top-left corner, dark ones the bottom-right.
        cairo_t* cr = ps->cr;
        prepare(*ps);
        setSourceRGB(cr, br);
        cairo_rectangle(cr, right.xLeft, right.yBottom, cx, right.yTop - right.yBottom);
        cairo_rectangle(cr, bottom.xLeft, bottom.yBottom, bottom.xRight - bottom.xLeft, cy);
        cairo_fill(cr);
        setSourceRGB(cr, tl);
        // The dark or light bottom-right strips are down already. Each turn lays one column and
        // one row further in and one unit shorter at the far end, which cuts the two shared
        // corners diagonally.
        for (LONG i = 0; i < std::max(cx, cy); ++i) {
            LONG lw = i < cx ? 1 : 0, th = i < cy ? 1 : 0;
            cairo_rectangle(cr, r.xLeft + i, r.yBottom + i + (i < cy ? 1 : 0), lw, r.yTop - r.yBottom - 2 * i - 1);
            cairo_rectangle(cr, r.xLeft + i, r.yTop - i - 1, r.xRight - r.xLeft - 2 * i - 1, th);
        }
        cairo_fill(cr);
        return TRUE;
    }
    if ((flCmd & DB_ROP) == DB_PATINVERT || (flCmd & DB_ROP) == DB_DESTINVERT) {
        for (RECTL* e : {&left, &right}) WinInvertRect(hps, e);
        // The side strips run the full height, so these leave out the corners; a corner inverted
        // twice would look untouched.
        RECTL b2{left.xRight, bottom.yBottom, right.xLeft, bottom.yTop}, t2{left.xRight, top.yBottom, right.xLeft, top.yTop};
        WinInvertRect(hps, &b2);
        WinInvertRect(hps, &t2);
        return TRUE;
    }
    LONG fore = (flCmd & DB_AREAATTRS) ? ps->attrs.color : clrFore;
    for (RECTL* e : {&left, &right, &bottom, &top}) WinFillRect(hps, e, fore);
    if (flCmd & DB_DLGBORDER) {
        // A dialog border: a line of the frame colour inside the band.
        RECTL inner{r.xLeft + cx, r.yBottom + cy, r.xRight - cx, r.yTop - cy};
        // At more than 2 units each way, some interior is left between the lines.
        if (inner.xRight - inner.xLeft > 2 && inner.yTop - inner.yBottom > 2) {
            RECTL edge[4] = {{inner.xLeft, inner.yBottom, inner.xLeft + 1, inner.yTop},
                             {inner.xRight - 1, inner.yBottom, inner.xRight, inner.yTop},
                             {inner.xLeft, inner.yBottom, inner.xRight, inner.yBottom + 1},
                             {inner.xLeft, inner.yTop - 1, inner.xRight, inner.yTop}};
            for (RECTL& e : edge) WinFillRect(hps, &e, SYSCLR_WINDOWFRAME);
        }
    }
    return TRUE;
}

// Copies a bitmap or part of it. With DBM_STRETCH pptlDst must point to a whole RECTL, not just a
// point; otherwise the size comes from the clamped source.
BOOL APIENTRY WinDrawBitmap(HPS hpsDst, HBITMAP hbm, PRECTL pwrcSrc, PPOINTL pptlDst, LONG clrFore, LONG clrBack,
                            ULONG fl) {
    PresSpace* ps = psOf(hpsDst);
    Bitmap* bm = bitmaps().find(hbm);
    if (!ps || !bm || !pptlDst || !ps->cr) return FALSE;
    RECTL src = pwrcSrc ? *pwrcSrc : RECTL{0, 0, bm->cx, bm->cy};
    src.xLeft = std::clamp<LONG>(src.xLeft, 0, bm->cx);
    src.xRight = std::clamp<LONG>(src.xRight, 0, bm->cx);
    src.yBottom = std::clamp<LONG>(src.yBottom, 0, bm->cy);
    src.yTop = std::clamp<LONG>(src.yTop, 0, bm->cy);
    // Nothing of the source lies on the bitmap, which counts as success.
    if (src.xRight <= src.xLeft || src.yTop <= src.yBottom) return TRUE;
    RECTL dst;
    if (fl & DBM_STRETCH) dst = *reinterpret_cast<PRECTL>(pptlDst);
    else dst = RECTL{pptlDst->x, pptlDst->y, pptlDst->x + (src.xRight - src.xLeft), pptlDst->y + (src.yTop - src.yBottom)};
    double imageScale = 1;
    cairo_surface_t* image = nullptr;
    if (bm->bitCount != 1) {
        image = bitmapImageFor(*bm, ps->scale, imageScale);
    } else {
        imageScale = bm->scale;
        // Monochrome bits take the colours given: 1 the foreground, 0 the background.
        LONG fore = resolveColor(ps, (fl & DBM_IMAGEATTRS) ? ps->attrs.color : clrFore, true);
        LONG back = resolveColor(ps, (fl & DBM_IMAGEATTRS) ? ps->attrs.backColor : clrBack, false);
        int w = cairo_image_surface_get_width(bm->surface), h = cairo_image_surface_get_height(bm->surface);
        cairo_surface_t* mono = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_surface_flush(bm->surface);
        cairo_surface_flush(mono);
        for (int y = 0; y < h; ++y) {
            auto* s = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(bm->surface) + (size_t)y * cairo_image_surface_get_stride(bm->surface));
            auto* d = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(mono) + (size_t)y * cairo_image_surface_get_stride(mono));
            // Alpha is forced to opaque, so background pels are painted too.
            for (int x = 0; x < w; ++x) d[x] = 0xFF000000u | (uint32_t)(((s[x] & 0xFFFFFF) == 0xFFFFFF) ? fore : back);
        }
        cairo_surface_mark_dirty(mono);
        image = mono;
    }
    double k = imageScale;
    // Turns pels counted from the bottom into pixels counted from the top: for a bitmap 20 high at
    // scale 2, source rows 5 to 15 start at pixel row 10 and span 20.
    drawSurface(*ps, image, k, k * src.xLeft, k * (bm->cy - src.yTop), k * (src.xRight - src.xLeft),
                k * (src.yTop - src.yBottom), dst, fl & DBM_INVERT, fl & DBM_HALFTONE);
    cairo_surface_destroy(image);
    return TRUE;
}

// (x, y) is the bottom-left corner of the image; the hot spot plays no part here, so a caller
// placing a pointer by its hot spot must subtract it first.
BOOL APIENTRY WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs) {
    PresSpace* ps = psOf(hps);
    Pointer* p = pointerOf(hptr);
    if (!ps || !p || !p->image || !ps->cr) return FALSE;
    int w = cairo_image_surface_get_width(p->image), h = cairo_image_surface_get_height(p->image);
    // The drawn size comes from the 1x image, whichever artwork is chosen below, so sharper
    // artwork does not make the pointer larger.
    LONG dw = (fs & DP_MINI) ? w / 2 : w, dh = (fs & DP_MINI) ? h / 2 : h;
    // Where a pixel is several device pixels, the 2x artwork or a smooth
    // copy rather than the 1x picture blown up.
    double imageScale = 1;
    cairo_surface_t* image = pointerImageFor(*p, ps->scale, imageScale);
    int iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
    drawSurface(*ps, image, imageScale, 0, 0, iw, ih, RECTL{x, y, x + dw, y + dh}, fs & DP_INVERTED, fs & DP_HALFTONED);
    cairo_surface_destroy(image);
    return TRUE;
}
