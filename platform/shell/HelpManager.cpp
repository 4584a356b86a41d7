// Help instances. An instance is an object window answering the HM_*
// messages; it holds the help table, the help libraries and its help
// window. WinAssociateHelpInstance subclasses the application window so
// that a WM_HELP reaching it unhandled (F1, a help push button, a message
// box's Help button) becomes a help request.
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "display/automation.h"
#include "pmctrl.h"
#include "pmhelp.h"
#include "pmwin.h"
#include "shell/HelpFile.h"
#include "shell/HelpManager.h"
#include "shell/HelpTable.h"
#include "shell/HelpWindow.h"

namespace pm::help {

namespace {

constexpr const char* kInstanceClass = "QuillonHelpInstance";
constexpr int kMaxChainDepth = 256;  // guards against a looping owner chain

struct Library {
    std::string name;
    // Stays false after a failure, so loadLibraries tries the file again on the next request; once
    // true, the file is not read again.
    bool loaded = false;
    ULONG error = 0;
    HelpDocument doc;
};

struct Instance {
    std::string title;
    std::vector<Library> libraries;
    bool showPanelId = false;
    HelpTableData table;
    HWND active = NULLHANDLE;
    HWND helpWindow = NULLHANDLE;
};

// The mutex guards the three maps, not the instances they lead to. It is not recursive, and window
// calls can come back into the procedures here, which lock it again, so release it before sending
// messages or creating, subclassing or destroying windows.
struct Registry {
    std::mutex mutex;
    std::map<HWND, std::unique_ptr<Instance>> instances;
    std::map<HWND, HWND> associations;  // application window -> instance
    std::map<HWND, PFNWP> subclassed;   // application window -> its procedure
};

Registry& registry() {
    static Registry r;
    return r;
}

// The pointer outlives the lock. The registry still owns the instance, so the pointer is good
// until WinDestroyHelpInstance removes it and must not be kept beyond that.
Instance* instanceOf(HWND hwnd) {
    std::lock_guard g(registry().mutex);
    auto it = registry().instances.find(hwnd);
    return it == registry().instances.end() ? nullptr : it->second.get();
}

// Names are parted by blanks and tabs: "main.hlp tools.hlp" gives two entries, in the order
// findPanel later searches. A null or blank string gives none, and a name cannot itself contain a
// blank.
std::vector<Library> librariesFrom(const char* names) {
    std::vector<Library> out;
    std::string list = names ? names : "";
    size_t at = 0;
    while (at < list.size()) {
        size_t b = list.find_first_not_of(" \t", at);
        if (b == std::string::npos) break;
        size_t e = list.find_first_of(" \t", b);
        if (e == std::string::npos) e = list.size();
        out.push_back(Library{list.substr(b, e - b)});
        at = e;
    }
    return out;
}

// 0 when every library is readable, else the first one's HMERR_* code.
ULONG loadLibraries(Instance& in) {
    // The first failure ends the loop, so one unreadable library holds up a request even if
    // another has the panel. Those loaded before it stay loaded.
    for (Library& lib : in.libraries) {
        if (lib.loaded) continue;
        std::string path = locateHelpLibrary(lib.name), message;
        if (path.empty()) {
            lib.error = HMERR_OPEN_LIB_FILE;
            message = "cannot find help library " + lib.name;
        } else if (!readHelpFile(path, lib.doc, message)) {
            lib.error = HMERR_INVALID_LIB_FILE;
        } else {
            lib.error = 0;
        }
        if (lib.error) {
            std::fprintf(stderr, "help: %s\n", message.c_str());
            return lib.error;
        }
        lib.loaded = true;
    }
    return 0;
}

// Steps upward among the windows: a control leads to its dialog, and a dialog, whose parent is the
// desktop, leads to its owner. The help searches climb through both kinds of link with it.
HWND parentOrOwner(HWND hwnd) {
    HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    if (parent && parent != HWND_DESKTOP && parent != HWND_OBJECT) return parent;
    return WinQueryWindow(hwnd, QW_OWNER);
}

bool isValid(HWND hwnd) { return hwnd && WinIsWindow(0, hwnd); }

HWND firstAssociated(HWND instance) {
    std::lock_guard g(registry().mutex);
    for (auto& [app, help] : registry().associations)
        if (help == instance) return app;
    return NULLHANDLE;
}

// Where the instance reports errors: its active window, else the window
// it serves.
HWND notifyTarget(HWND instance, Instance& in) {
    if (isValid(in.active)) return in.active;
    return firstAssociated(instance);
}

// The error travels twice: as HM_ERROR to the window served and as the return value, which goes
// back to the sender where the caller passes it on. With no target only the return value remains.
MRESULT reportError(HWND instance, Instance& in, ULONG code) {
    if (HWND target = notifyTarget(instance, in)) WinSendMsg(target, HM_ERROR, MPFROMLONG(code), nullptr);
    return MRFROMLONG(code);
}

// A non-null name wins over the number. Libraries are searched in listed order, so when two define
// the same panel the earlier one is shown.
const HelpPanel* findPanel(Instance& in, USHORT res, const char* name) {
    for (Library& lib : in.libraries) {
        if (!lib.loaded) continue;
        if (const HelpPanel* p = name ? lib.doc.findByName(name) : lib.doc.find(res)) return p;
    }
    return nullptr;
}

// The automation tree tells which panel a help window shows.
std::string helpTextData(HWND client) {
    char text[32];
    snprintf(text, sizeof text, "{\"panel\":%u}", (unsigned)shownPanelOf(WinQueryWindow(client, QW_PARENT)));
    return text;
}

void describeHelpWindows(HWND frame) {
    static std::once_flag described;
    std::call_once(described, [frame] {
        char name[64] = "";
        if (WinQueryClassName(helpClientOf(frame), sizeof name, name) > 0)
            pm::automation::registerClassData(name, helpTextData);
    });
}

// The window the help window goes with: the top of the owner chain of
// the window it serves, so that it stays with the application's own
// window rather than a dialog that asked and closes before it.
HWND helpOwnerFor(HWND instance, Instance& in) {
    HWND top = NULLHANDLE;
    HWND h = isValid(in.active) ? in.active : firstAssociated(instance);
    // The help window must not become its own owner, so the climb stops there; the depth limit
    // ends it if owners form a ring. The last valid window passed is the result.
    for (int depth = 0; isValid(h) && h != HWND_DESKTOP && h != HWND_OBJECT && h != in.helpWindow && depth < kMaxChainDepth;
         ++depth, h = parentOrOwner(h))
        top = h;
    return top;
}

MRESULT display(HWND instance, Instance& in, USHORT res, const char* name) {
    if (in.libraries.empty()) return reportError(instance, in, HMERR_DATABASE_NOT_OPEN);
    if (ULONG e = loadLibraries(in)) return reportError(instance, in, e);
    const HelpPanel* panel = findPanel(in, res, name);
    if (!panel) return reportError(instance, in, HMERR_PANEL_NOT_FOUND);
    if (!isValid(in.helpWindow)) in.helpWindow = createHelpWindow(in.title);
    if (!in.helpWindow) return reportError(instance, in, HMERR_NO_MEMORY);
    describeHelpWindows(in.helpWindow);
    HWND owner = helpOwnerFor(instance, in);
    if (owner && WinQueryWindow(in.helpWindow, QW_OWNER) != owner) WinSetOwner(in.helpWindow, owner);
    showHelpPanel(in.helpWindow, *panel, in.showPanelId);
    return nullptr;
}

// The window whose help table entry applies: the nearest ancestor of the
// focus window listed in the table, else the active window.
HWND tableWindowFor(Instance& in, HWND focus, HWND active, const HelpWindowEntry*& entry) {
    // The climb starts above the focus window, whose own id is looked up later by windowHelp as an
    // item within the table window.
    HWND h = focus ? parentOrOwner(focus) : NULLHANDLE;
    for (int depth = 0; h && depth < kMaxChainDepth; ++depth, h = parentOrOwner(h)) {
        // The help window is owned by the application, so climbing past it from a focus inside it
        // would go on into the application's windows. The active window decides instead.
        if (h == in.helpWindow) break;
        if ((entry = in.table.find(WinQueryWindowUShort(h, QWS_ID)))) return h;
    }
    if (active && (entry = in.table.find(WinQueryWindowUShort(active, QWS_ID)))) return active;
    entry = nullptr;
    return NULLHANDLE;
}

bool isHelpButton(HWND hwnd) {
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    if ((style & BS_PRIMARYSTYLES) != BS_PUSHBUTTON || !(style & BS_HELP)) return false;
    // The low style bits mean something different in each window class, so matching bits alone do
    // not prove a button; the dialog code asked of the window does.
    return (SHORT1FROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, nullptr, nullptr)) & DLGC_BUTTON) != 0;
}

// The help push button with this id showing under `root`: pages hidden in
// a notebook may hold buttons with the same id.
HWND showingHelpButton(HWND root, USHORT id) {
    HENUM e = WinBeginEnumWindows(root);
    HWND found = NULLHANDLE;
    for (HWND h; !found && (h = WinGetNextWindow(e));) {
        if (!WinIsWindowVisible(h)) continue;
        if (WinQueryWindowUShort(h, QWS_ID) == id && isHelpButton(h)) found = h;
        else found = showingHelpButton(h, id);
    }
    WinEndEnumWindows(e);
    return found;
}

// A help push button asks for the panel the table gives the button
// itself, in the window that holds it, wherever the focus is.
bool helpButtonHelp(HWND instance, Instance& in, HWND requester, USHORT buttonId) {
    HWND button = showingHelpButton(requester, buttonId);
    if (!button) return false;
    // Starts above the button and stops before the requester. A false result sends associatedProc
    // on to windowHelp, which goes by the focus.
    for (HWND h = parentOrOwner(button); h && h != requester; h = parentOrOwner(h)) {
        if (const HelpWindowEntry* entry = in.table.find(WinQueryWindowUShort(h, QWS_ID))) {
            USHORT panel = entry->panelOf(buttonId);
            if (!panel) panel = entry->extendedPanel;
            if (!panel) return false;
            // Counts as answered even if display fails: it has reported the error already, and
            // falling back to windowHelp could report another.
            display(instance, in, panel, nullptr);
            return true;
        }
    }
    return false;
}

// A menu item asks for the panel the table gives its id in the window
// the menu serves (the owner of the menu holding the focus).
bool menuItemHelp(HWND instance, Instance& in, USHORT itemId) {
    const HelpWindowEntry* entry = nullptr;
    tableWindowFor(in, WinQueryFocus(HWND_DESKTOP), WinQueryActiveWindow(HWND_DESKTOP), entry);
    USHORT panel = entry ? entry->panelOf(itemId) : 0;
    if (!panel) return false;
    display(instance, in, panel, nullptr);
    return true;
}

void windowHelp(HWND instance, Instance& in, HWND requester) {
    HWND active = isValid(in.active) ? in.active : WinQueryActiveWindow(HWND_DESKTOP);
    if (!active) active = requester;
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    const HelpWindowEntry* entry = nullptr;
    HWND window = tableWindowFor(in, focus, active, entry);
    if (!entry) {
        reportError(instance, in, HMERR_HELPITEM_NOT_FOUND);
        return;
    }
    // The focus window, or the control inside the table window holding it.
    USHORT control = 0, panel = 0;
    // Climbs from the focus towards the table window and takes the first id that has a panel,
    // while control keeps the innermost non-zero id. For a field with id 5 inside a control with
    // id 20 that alone has a panel, the panel comes from 20 and control stays 5.
    for (HWND h = focus; h && h != window && !panel; h = parentOrOwner(h)) {
        USHORT id = WinQueryWindowUShort(h, QWS_ID);
        if (!control) control = id;
        panel = entry->panelOf(id);
    }
    if (panel) {
        display(instance, in, panel, nullptr);
        return;
    }
    // Without a panel the application is asked first; a non-zero reply means it has dealt with the
    // request. Otherwise the window's extended panel is shown, and failing that the application is
    // told that none is defined.
    MRESULT handled = WinSendMsg(active, HM_HELPSUBITEM_NOT_FOUND, MPFROMSHORT((SHORT)HLPM_WINDOW),
                                 MPFROM2SHORT(entry->window, control));
    if (handled) return;
    if (entry->extendedPanel) display(instance, in, entry->extendedPanel, nullptr);
    else WinSendMsg(active, HM_EXT_HELP_UNDEFINED, nullptr, nullptr);
}

MRESULT extendedHelp(HWND instance, Instance& in) {
    HWND active = isValid(in.active) ? in.active : firstAssociated(instance);
    const HelpWindowEntry* entry = active ? in.table.find(WinQueryWindowUShort(active, QWS_ID)) : nullptr;
    if (!entry || !entry->extendedPanel) {
        if (active) WinSendMsg(active, HM_EXT_HELP_UNDEFINED, nullptr, nullptr);
        return MRFROMLONG(HMERR_HELPITEM_NOT_FOUND);
    }
    return display(instance, in, entry->extendedPanel, nullptr);
}

MRESULT contents(HWND instance, Instance& in) {
    if (in.libraries.empty()) return reportError(instance, in, HMERR_DATABASE_NOT_OPEN);
    // The panel lists are empty until a library is loaded, so loading must come before the search.
    // The contents page is the first panel of the first library that has any.
    if (ULONG e = loadLibraries(in)) return reportError(instance, in, e);
    for (Library& lib : in.libraries)
        if (!lib.doc.panels.empty()) return display(instance, in, lib.doc.panels.front().res, nullptr);
    return reportError(instance, in, HMERR_CONTENT_NOT_FOUND);
}

ULONG loadTable(Instance& in, MPARAM mp1) {
    HelpTableData table;
    // Two forms share the parameter: 0xFFFF in the high word means a resource id in the low word,
    // anything else is a pointer to a table in memory.
    ULONG e = SHORT2FROMMP(mp1) == 0xFFFF ? loadResourceTable(SHORT1FROMMP(mp1), table)
                                          : copyMemoryTable(static_cast<const HELPTABLE*>(mp1), table);
    // Filled in a local first, so a failed load leaves the previous table in force.
    if (e == 0) in.table = std::move(table);
    return e;
}

MRESULT EXPENTRY instanceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Instance* in = instanceOf(hwnd);
    // While WinCreateHelpInstance creates the window it is not yet in the registry, so the
    // messages of creation take this way out.
    if (!in || msg < HM_DISMISS_WINDOW || msg > HM_SET_HELP_LIBRARY_NAME)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case HM_DISMISS_WINDOW:
        if (isValid(in->helpWindow) && WinIsWindowVisible(in->helpWindow)) {
            // The window is hidden, not destroyed, so the next display reuses it. The reply 1
            // below means that none was showing.
            WinShowWindow(in->helpWindow, FALSE);
            return nullptr;
        }
        return MRFROMLONG(1);
    case HM_DISPLAY_HELP:
        if ((LONG)(uintptr_t)mp2 == HM_PANELNAME) {
            const char* name = static_cast<const char*>(mp1);
            if (!name || !*name) return reportError(hwnd, *in, HMERR_PANEL_NOT_FOUND);
            return display(hwnd, *in, 0, name);
        }
        return display(hwnd, *in, SHORT1FROMMP(mp1), nullptr);
    case HM_EXT_HELP: return extendedHelp(hwnd, *in);
    case HM_SET_ACTIVE_WINDOW: in->active = (HWND)mp1; return MRFROMSHORT(TRUE);
    case HM_LOAD_HELP_TABLE:
    case HM_CREATE_HELP_TABLE: {
        ULONG e = msg == HM_LOAD_HELP_TABLE && SHORT2FROMMP(mp1) != 0xFFFF ? HMERR_HELPTABLE_UNDEFINE : loadTable(*in, mp1);
        return e ? reportError(hwnd, *in, e) : nullptr;
    }
    case HM_SET_HELP_WINDOW_TITLE:
        in->title = mp1 ? static_cast<const char*>(mp1) : "";
        if (isValid(in->helpWindow)) setHelpWindowTitle(in->helpWindow, in->title);
        return MRFROMSHORT(TRUE);
    case HM_SET_SHOW_PANEL_ID: {
        ULONG how = LONGFROMMP(mp1);
        in->showPanelId = how == CMIC_TOGGLE_PANEL_ID ? !in->showPanelId : how == CMIC_SHOW_PANEL_ID;
        return MRFROMSHORT(TRUE);
    }
    case HM_SET_HELP_LIBRARY_NAME:
        // Replaces the whole list and loads it at once. A failure goes back as the reply without
        // an HM_ERROR, and the new list stays for a later try.
        in->libraries = librariesFrom(static_cast<const char*>(mp1));
        if (ULONG e = loadLibraries(*in)) return MRFROMLONG(e);
        return nullptr;
    case HM_HELP_CONTENTS: return contents(hwnd, *in);
    case HM_HELP_INDEX: return reportError(hwnd, *in, HMERR_INDEX_NOT_FOUND);
    case HM_KEYS_HELP: {
        HWND active = isValid(in->active) ? in->active : firstAssociated(hwnd);
        USHORT panel = active ? SHORT1FROMMR(WinSendMsg(active, HM_QUERY_KEYS_HELP, nullptr, nullptr)) : 0;
        if (!panel) return reportError(hwnd, *in, HMERR_HELPITEM_NOT_FOUND);
        return display(hwnd, *in, panel, nullptr);
    }
    case HM_REPLACE_HELP_FOR_HELP: return nullptr;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

thread_local int tHelpDepth = 0;

MRESULT EXPENTRY associatedProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PFNWP previous = nullptr;
    {
        std::lock_guard g(registry().mutex);
        auto it = registry().subclassed.find(hwnd);
        if (it != registry().subclassed.end()) previous = it->second;
    }
    if (!previous) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    if (msg == WM_DESTROY) {
        // Both entries go with the window, so a later window with the same handle value starts
        // afresh. previous was copied out above, so WM_DESTROY still reaches it.
        std::lock_guard g(registry().mutex);
        registry().subclassed.erase(hwnd);
        registry().associations.erase(hwnd);
    }
    if (msg != WM_HELP) return previous(hwnd, msg, mp1, mp2);
    // The outermost associated window on the way up answers the request.
    ++tHelpDepth;
    // The earlier procedure may pass WM_HELP up to another associated window, whose call then runs
    // one level deeper and shows nothing. Only the call that began the request gets back to depth
    // 0, so one request is answered once.
    MRESULT r = previous(hwnd, msg, mp1, mp2);
    --tHelpDepth;
    if (tHelpDepth == 0) {
        HWND instance = WinQueryHelpInstance(hwnd);
        bool fromButton = SHORT1FROMMP(mp2) == CMDSRC_PUSHBUTTON && SHORT1FROMMP(mp1) != 0;
        bool fromMenu = SHORT1FROMMP(mp2) == CMDSRC_MENU && SHORT1FROMMP(mp1) != 0;
        if (Instance* in = instanceOf(instance)) {
            bool done = fromButton ? helpButtonHelp(instance, *in, hwnd, SHORT1FROMMP(mp1))
                        : fromMenu ? menuItemHelp(instance, *in, SHORT1FROMMP(mp1))
                                   : false;
            if (!done) windowHelp(instance, *in, hwnd);
        }
    }
    return r;
}

}  // namespace

HWND helpWindowOf(HWND helpInstance) {
    Instance* in = instanceOf(helpInstance);
    return in ? in->helpWindow : NULLHANDLE;
}

}  // namespace pm::help

using namespace pm::help;

HWND APIENTRY WinCreateHelpInstance(HAB hab, PHELPINIT init) {
    if (!init) return NULLHANDLE;
    if (init->cb < sizeof(HELPINIT)) {
        init->ulReturnCode = HMERR_HELP_INST_CALLED_INVALID;
        return NULLHANDLE;
    }
    static std::once_flag registered;
    std::call_once(registered, [hab] { WinRegisterClass(hab, kInstanceClass, instanceProc, 0, 0); });
    // Held by a local until the window exists, so each failing return below frees it.
    auto in = std::make_unique<Instance>();
    in->title = init->pszHelpWindowTitle ? init->pszHelpWindowTitle : "";
    in->showPanelId = init->fShowPanelId == CMIC_SHOW_PANEL_ID;
    in->libraries = librariesFrom(init->pszHelpLibraryName);
    ULONG e = 0;
    if (init->phtHelpTable) e = loadTable(*in, MPFROMP(init->phtHelpTable));
    if (!e) e = loadLibraries(*in);
    if (e) {
        init->ulReturnCode = e;
        return NULLHANDLE;
    }
    HWND hwnd = WinCreateWindow(HWND_OBJECT, kInstanceClass, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM, 0, nullptr,
                                nullptr);
    if (!hwnd) {
        init->ulReturnCode = HMERR_NO_MEMORY;
        return NULLHANDLE;
    }
    {
        std::lock_guard g(registry().mutex);
        registry().instances[hwnd] = std::move(in);
    }
    init->ulReturnCode = 0;
    return hwnd;
}

BOOL APIENTRY WinDestroyHelpInstance(HWND hwndHelpInstance) {
    std::unique_ptr<Instance> in;
    {
        std::lock_guard g(registry().mutex);
        auto it = registry().instances.find(hwndHelpInstance);
        if (it == registry().instances.end()) return FALSE;
        in = std::move(it->second);
        registry().instances.erase(it);
        // The subclassing stays in place: associatedProc goes on forwarding messages and shows no
        // help while it finds no instance.
        std::erase_if(registry().associations, [&](const auto& a) { return a.second == hwndHelpInstance; });
    }
    // Destroying a window sends messages to procedures that take the lock, hence it is released by
    // now. The local in keeps the instance alive until the end.
    if (isValid(in->helpWindow)) WinDestroyWindow(in->helpWindow);
    WinDestroyWindow(hwndHelpInstance);
    return TRUE;
}

BOOL APIENTRY WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp) {
    if (!isValid(hwndApp)) return FALSE;
    if (!hwndHelpInstance) {
        std::lock_guard g(registry().mutex);
        registry().associations.erase(hwndApp);
        return TRUE;
    }
    if (!instanceOf(hwndHelpInstance)) return FALSE;
    bool subclass = false;
    {
        std::lock_guard g(registry().mutex);
        registry().associations[hwndApp] = hwndHelpInstance;
        subclass = !registry().subclassed.count(hwndApp);
        // The null entry claims the window while the lock is open, so a second call does not
        // subclass it again, which would make associatedProc its own predecessor and recurse
        // without end. Until the real procedure is stored, associatedProc uses the default one.
        if (subclass) registry().subclassed[hwndApp] = nullptr;
    }
    if (subclass) {
        PFNWP previous = WinSubclassWindow(hwndApp, associatedProc);
        std::lock_guard g(registry().mutex);
        if (previous) registry().subclassed[hwndApp] = previous;
        else registry().subclassed.erase(hwndApp);
    }
    return TRUE;
}

HWND APIENTRY WinQueryHelpInstance(HWND hwndApp) {
    HWND h = hwndApp;
    // The nearest association wins: a dialog with an instance of its own is found before its
    // owner's. The lock is taken anew for each step and not held during the window queries.
    for (int depth = 0; h && depth < kMaxChainDepth; ++depth) {
        {
            std::lock_guard g(registry().mutex);
            auto it = registry().associations.find(h);
            if (it != registry().associations.end()) return it->second;
        }
        h = parentOrOwner(h);
    }
    return NULLHANDLE;
}
