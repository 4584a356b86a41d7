// The accessible objects in the window tree's shape: child windows in
// z-order (the tab order of a dialog), list items under their list, a
// tab per notebook page with the page window under it, a combo box's
// drop-down list under the combo box.
#include "display/AccessibleModel.h"
#include "display/AccessibleWindows.h"
#include "os2.h"

namespace pm::a11y {
namespace {

constexpr int kMaxDepth = 64;  // window trees are shallow; guards a cycle

bool isFrameControl(HWND hwnd)
{
    USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
    return id == FID_SYSMENU || id == FID_TITLEBAR || id == FID_MINMAX || id == FID_MENU ||
           kindOf(hwnd) == Kind::TitleBar || classNameOf(hwnd) == "FrameControlButton";
}

// Kinds whose child windows are their own working parts (a spin button's
// field, a list box's scroll bar), not objects of their own.
bool keepsChildrenToItself(Kind kind)
{
    return kind == Kind::Button || kind == Kind::Static || kind == Kind::Entry || kind == Kind::ListBox ||
           kind == Kind::SpinButton || kind == Kind::Container || kind == Kind::PictureButton ||
           kind == Kind::HelpText;
}

bool shownByStyle(HWND hwnd) { return (styleOf(hwnd) & WS_VISIBLE) != 0; }

// A combo box's list: its child (simple style) or the drop-down it owns.
HWND comboList(HWND combo)
{
    for (HWND child = WinQueryWindow(combo, QW_TOP); child; child = WinQueryWindow(child, QW_NEXT))
        if (kindOf(child) == Kind::ListBox)
            return child;
    for (HWND top = WinQueryWindow(HWND_DESKTOP, QW_TOP); top; top = WinQueryWindow(top, QW_NEXT))
        if (kindOf(top) == Kind::ListBox && WinQueryWindow(top, QW_OWNER) == combo)
            return top;
    return NULLHANDLE;
}

Ref windowRef(HWND hwnd) { return Ref{hwnd, Part::Window, -1}; }

// The tab whose page a window is, when its parent is a notebook.
Ref tabOfPage(HWND notebook, HWND page)
{
    for (ULONG id : pageIdsOf(notebook))
        if (pageWindowOf(notebook, id) == page)
            return Ref{notebook, Part::PageTab, long(id)};
    return {};
}

}  // namespace

std::vector<Ref> childrenOf(const Ref& ref)
{
    std::vector<Ref> out;
    HWND hwnd = ref.hwnd;
    if (ref.part == Part::ListItem)
        return out;
    if (ref.part == Part::PageTab) {
        if (HWND page = pageWindowOf(hwnd, ULONG(ref.index)))
            out.push_back(windowRef(page));
        return out;
    }
    Kind kind = kindOf(hwnd);
    switch (kind) {
    case Kind::ListBox: {
        long n = listItemCount(hwnd);
        for (long i = 0; i < n; ++i)
            out.push_back(Ref{hwnd, Part::ListItem, i});
        return out;
    }
    case Kind::Notebook:
        for (ULONG id : pageIdsOf(hwnd))
            out.push_back(Ref{hwnd, Part::PageTab, long(id)});
        return out;
    case Kind::ComboBox: {
        for (HWND child = WinQueryWindow(hwnd, QW_TOP); child; child = WinQueryWindow(child, QW_NEXT))
            if (kindOf(child) == Kind::Entry && shownByStyle(child))
                out.push_back(windowRef(child));
        if (HWND list = comboList(hwnd))
            out.push_back(windowRef(list));
        return out;
    }
    default:
        break;
    }
    if (keepsChildrenToItself(kind))
        return out;
    for (HWND child = WinQueryWindow(hwnd, QW_TOP); child; child = WinQueryWindow(child, QW_NEXT)) {
        if (!shownByStyle(child) || (kind == Kind::Frame && isFrameControl(child)))
            continue;
        out.push_back(windowRef(child));
    }
    return out;
}

Ref parentOf(const Ref& ref)
{
    if (ref.part != Part::Window)
        return windowRef(ref.hwnd);
    HWND hwnd = ref.hwnd;
    HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    if (!parent || isDesktopWindow(parent)) {
        HWND owner = WinQueryWindow(hwnd, QW_OWNER);
        if (kindOf(hwnd) == Kind::ListBox && owner && kindOf(owner) == Kind::ComboBox)
            return windowRef(owner);
        return {};
    }
    if (kindOf(parent) == Kind::Notebook) {
        Ref tab = tabOfPage(parent, hwnd);
        if (tab.hwnd)
            return tab;
    }
    return windowRef(parent);
}

bool exists(const Ref& ref)
{
    if (!ref.hwnd || !WinIsWindow(NULLHANDLE, ref.hwnd))
        return false;
    switch (ref.part) {
    case Part::Window: return true;
    case Part::ListItem: return kindOf(ref.hwnd) == Kind::ListBox && ref.index >= 0 && ref.index < listItemCount(ref.hwnd);
    case Part::PageTab:
        if (kindOf(ref.hwnd) != Kind::Notebook)
            return false;
        for (ULONG id : pageIdsOf(ref.hwnd))
            if (long(id) == ref.index)
                return true;
        return false;
    }
    return false;
}

// The object a reader should hear about when this window has the focus:
// the window, or the control whose working part it is.
Ref objectForWindow(HWND hwnd)
{
    if (!hwnd)
        return {};
    std::vector<HWND> chain;
    for (HWND w = hwnd; w && !isDesktopWindow(w) && chain.size() < kMaxDepth; w = WinQueryWindow(w, QW_PARENT))
        chain.push_back(w);
    // Outermost first: the first window that keeps its children to itself wins.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (keepsChildrenToItself(kindOf(*it)))
            return windowRef(*it);
    return windowRef(hwnd);
}

}  // namespace pm::a11y
