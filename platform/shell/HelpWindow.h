// The help window: a frame of its own that shows one help panel, its
// heading and word-wrapped text, with a scroll bar.
#ifndef QUILLON_HELPWINDOW_H
#define QUILLON_HELPWINDOW_H

#include <functional>
#include <string>
#include <vector>

#include "os2def.h"
#include "shell/HelpFile.h"

namespace pm::help {

enum class RunStyle { Heading, Body, Highlight, Bullet };

// One word (or bullet) placed in the text area; y is the baseline,
// measured down from the top of the text.
struct PlacedRun {
    LONG x;
    LONG y;
    RunStyle style;
    std::string text;
};

struct PanelLayout {
    std::vector<PlacedRun> runs;
    LONG height = 0;  // of the whole text
    LONG lineHeight = 0;
};

struct LayoutMetrics {
    std::function<LONG(const std::string&, RunStyle)> width;
    LONG bodyAscent = 0, bodyHeight = 0;        // of a body line
    LONG headingAscent = 0, headingHeight = 0;  // of a heading line
};

// Lays a panel out for a text area `width` wide.
PanelLayout layoutPanel(const HelpPanel& panel, const std::string& heading, LONG width, const LayoutMetrics& m);

// A hidden help frame with `title`.
HWND createHelpWindow(const std::string& title);
void setHelpWindowTitle(HWND frame, const std::string& title);
// Shows the panel from its top and makes the window active.
void showHelpPanel(HWND frame, const HelpPanel& panel, bool showPanelId);

// For tests and the automation tree: the client, the shown panel's
// number (0 for none), its text as lines, and the scroll position.
HWND helpClientOf(HWND frame);
USHORT shownPanelOf(HWND frame);
std::string shownTextOf(HWND frame);
LONG scrollOffsetOf(HWND frame);

}  // namespace pm::help

#endif
