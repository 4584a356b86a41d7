// WinFileDlg: the standard file dialog, a frame of our own controls run
// as a modal dialog. The user picks a drive, walks directories by double
// click (or Enter) in the directory list, narrows the file list with a
// filter, and picks a file from the list or types a name, a path or a
// directory into the file-name field.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "pmctrl.h"
#include "pmfields.h"
#include "pmgpi.h"
#include "pmstddlg.h"
#include "pmwin.h"
#include "shell/FileDialogPaths.h"
#include "win/WinInternal.h"

namespace {

using namespace pm::shell::filedlg;

// Layout in dialog units (4 to a character's width, 8 to its height),
// origin at the client area's lower left.
constexpr LONG kClientCx = 296;
constexpr LONG kClientCy = 206;
constexpr LONG kMargin = 8;
constexpr LONG kColumnGap = 8;
// Two columns share what the margins and the gap leave: (296 - 16 - 8) / 2 = 136 units. The left
// one covers 8 to 144, the right one 152 to 288.
constexpr LONG kColumnCx = (kClientCx - 2 * kMargin - kColumnGap) / 2;
constexpr LONG kLabelCy = 8;
constexpr LONG kFieldCy = 12;
constexpr LONG kComboCy = 70;  // field and dropped list
constexpr LONG kListCy = 92;
constexpr LONG kButtonCx = 50;
constexpr LONG kButtonCy = 14;
constexpr LONG kButtonGap = 6;
// One short of CCHMAXPATH, which leaves room for the terminating zero.
constexpr USHORT kFieldLimit = CCHMAXPATH - 1;

// Posted to the dialog itself.
constexpr ULONG kDriveChosen = WM_USER + 0x0100;

constexpr const char* kOpenTitle = "Open";
constexpr const char* kSaveTitle = "Save As";

// The state of one running dialog. It lives on the stack of WinFileDlg, and the window procedure
// reaches it through the frame's QWL_USER pointer, so that pointer must be cleared before the
// frame is destroyed.
struct FileDialog {
    // The caller's block, not owned here; finish() writes the chosen path straight into it.
    FILEDLG* request = nullptr;
    HWND frame = NULLHANDLE;
    HWND owner = NULLHANDLE;
    // The first two characters are taken as the drive, "C:" in "C:\DIR", so a path in any other
    // form must not be stored here.
    std::string directory;  // drive form
    std::string filter;     // as applied
    bool filling = false;   // our own changes to the lists raise no actions
};

// Null until WinFileDlg has stored the state, and again once it has cleared it; fileDialogProc
// then leaves the message to default processing.
FileDialog* dialogOf(HWND frame) { return static_cast<FileDialog*>(WinQueryWindowPtr(frame, QWL_USER)); }

bool saving(const FileDialog& d) { return d.request->fl & FDS_SAVEAS_DIALOG; }

std::string itemText(HWND frame, ULONG id)
{
    char buffer[CCHMAXPATH * 4] = {};
    WinQueryDlgItemText(frame, id, sizeof buffer, buffer);
    return buffer;
}

// Spaces go first, then one pair of quotes, so spaces inside the quotes survive: [ "A B.TXT" ]
// becomes [A B.TXT]. A single quote character alone is kept.
std::string trimmed(std::string s)
{
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    // A name pasted with its quotes.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return s;
}

std::string listItem(HWND list, SHORT index)
{
    // The cast to SHORT keeps the sign, so an error result for a bad index shows up as a negative
    // length.
    SHORT length = SHORT(SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(index), nullptr)));
    if (length < 0)
        return {};
    // The length does not count the terminating zero, so the buffer and the size passed on are one
    // larger; the resize below drops the extra character again.
    std::string text(size_t(length) + 1, '\0');
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, USHORT(length + 1)), MPFROMP(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The index of the first selected item, or a negative value (LIT_NONE) when nothing is selected.
// Callers must test for that before they use it.
SHORT selectedIndex(HWND list)
{
    return SHORT(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST)), nullptr)));
}

// Replaces the whole content and keeps the order of `items`. Updating is off meanwhile, so the
// list is not redrawn for every insertion.
void fillList(HWND list, const std::vector<std::string>& items)
{
    WinEnableWindowUpdate(list, FALSE);
    WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
    for (const std::string& item : items)
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(item.c_str()));
    WinEnableWindowUpdate(list, TRUE);
}

// The message box is owned by the dialog and borrows its title, so a title given by the caller
// appears here too. The call returns once the user has answered.
void complain(FileDialog& d, const std::string& path, const char* what)
{
    std::string text = path + "\n\n" + what;
    char title[256] = {};
    WinQueryWindowText(d.frame, sizeof title, title);
    WinMessageBox(HWND_DESKTOP, d.frame, text.c_str(), title, 0, MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE);
}

// Looks for the entry whose text equals the drive part of the directory, "C:" for "C:\DIR".
// Without a match the selection stays as it was. Selecting can notify the dialog, so callers raise
// `filling` around this call.
void selectDriveItem(FileDialog& d)
{
    HWND combo = WinWindowFromID(d.frame, DID_DRIVE_CB);
    std::string drive = d.directory.substr(0, 2);
    SHORT count = SHORT(SHORT1FROMMR(WinSendMsg(combo, LM_QUERYITEMCOUNT, nullptr, nullptr)));
    for (SHORT i = 0; i < count; ++i) {
        if (listItem(combo, i) == drive) {
            WinSendMsg(combo, LM_SELECTITEM, MPFROMSHORT(i), MPFROMSHORT(TRUE));
            return;
        }
    }
}

// Lists `dir`; the dialog moves there only when it can be listed.
bool showDirectory(FileDialog& d, const std::string& dir)
{
    // Both listings are read into locals before the dialog is touched, so a failure leaves
    // directory, lists and texts as they were. The filter comes from `d`, so a caller that wants a
    // new one has to set it before the call.
    std::vector<std::string> dirs, files;
    if (!listDirectories(dir, dirs) || !listFiles(dir, splitFilters(d.filter), files))
        return false;
    // Emptying the lists and selecting the drive can send WM_CONTROL back to this dialog while it
    // is half updated; control() ignores it as long as this flag is set.
    d.filling = true;
    d.directory = dir;
    // A root has no parent to offer. Elsewhere ".." goes first, and control() recognises it by its
    // text.
    if (!isRoot(dir))
        dirs.insert(dirs.begin(), "..");
    fillList(WinWindowFromID(d.frame, DID_DIRECTORY_LB), dirs);
    fillList(WinWindowFromID(d.frame, DID_FILES_LB), files);
    WinSetDlgItemText(d.frame, DID_DIRECTORY_TXT, dir.c_str());
    selectDriveItem(d);
    d.filling = false;
    return true;
}

// Stores the new filter first, because showDirectory() reads it from `d`, and puts the old one
// back when the listing fails. An empty filter means "*".
bool applyFilter(FileDialog& d, const std::string& filter)
{
    std::string before = d.filter;
    d.filter = filter.empty() ? "*" : filter;
    if (!showDirectory(d, d.directory)) {
        d.filter = before;
        return false;
    }
    WinSetDlgItemText(d.frame, DID_FILTER_CB, d.filter.c_str());
    // The name field shows the filter until the user names a file.
    std::string name = trimmed(itemText(d.frame, DID_FILENAME_ED));
    // With "*" replaced by "*.TXT", a name field that is empty or still holds "*" changes to
    // "*.TXT", while a typed "NOTES" stays.
    if (name.empty() || name == before)
        WinSetDlgItemText(d.frame, DID_FILENAME_ED, d.filter.c_str());
    return true;
}

// The whole text is selected, so the next key typed replaces it.
void focusFileName(FileDialog& d, const std::string& text)
{
    HWND field = WinWindowFromID(d.frame, DID_FILENAME_ED);
    WinSetWindowText(field, text.c_str());
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, USHORT(text.size())), nullptr);
    WinSetFocus(HWND_DESKTOP, field);
}

// Ends the dialog with `full` as the answer. A path that would not fit with its terminating zero
// is refused, and the dialog stays open for another try.
void finish(FileDialog& d, const std::string& full)
{
    if (full.size() >= sizeof d.request->szFullFile) {
        complain(d, full, "The path is too long.");
        return;
    }
    std::memset(d.request->szFullFile, 0, sizeof d.request->szFullFile);
    std::strncpy(d.request->szFullFile, full.c_str(), sizeof d.request->szFullFile - 1);
    WinDismissDlg(d.frame, DID_OK);
}

// On failure the old directory stays listed and the name field keeps its text. On success the name
// field goes back to the filter, as a name typed for the old directory no longer applies.
void enterDirectory(FileDialog& d, const std::string& dir)
{
    if (!showDirectory(d, dir)) {
        complain(d, dir, "The directory cannot be read.");
        return;
    }
    focusFileName(d, d.filter);
}

// OK, Enter in a field, or Enter and double click on a file: the name in
// the file-name field is a filter, a directory to go to, or the answer.
void accept(FileDialog& d)
{
    // Enter pressed in the filter field applies the filter and does not take the name as the
    // answer. WinIsChild covers a focus held by a window inside the filter control.
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    if (focus == WinWindowFromID(d.frame, DID_FILTER_CB) || WinIsChild(focus, WinWindowFromID(d.frame, DID_FILTER_CB))) {
        std::string filter = trimmed(itemText(d.frame, DID_FILTER_CB));
        if (!applyFilter(d, filter))
            complain(d, filter, "The filter is not valid.");
        else
            focusFileName(d, trimmed(itemText(d.frame, DID_FILENAME_ED)));
        return;
    }
    std::string typed = trimmed(itemText(d.frame, DID_FILENAME_ED));
    if (typed.empty()) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    std::string full;
    // Relative input is resolved against the directory now listed; from here on the code works
    // with the full path.
    if (!resolveTyped(d.directory, typed, full)) {
        complain(d, typed, "The path is not valid.");
        return;
    }
    // Splits at the last backslash: "C:\DIR\*.TXT" gives the parent "C:\DIR" and the last part
    // "*.TXT".
    size_t cut = full.find_last_of('\\');
    std::string last = cut == std::string::npos ? full : full.substr(cut + 1);
    std::string parent = full.substr(0, cut == std::string::npos ? 0 : cut);
    // For "C:\A.TXT" the cut leaves "C:", which would mean the current directory of the drive and
    // not its root, so the backslash is put back.
    if (parent.size() == 2)
        parent += '\\';
    // Wildcards make the last part the new filter and the rest the directory to show, so one entry
    // can change both. The dialog stays open.
    if (hasWildcard(last)) {
        if (kindOf(parent) != PathKind::Directory && !isRoot(parent)) {
            complain(d, parent, "The directory does not exist.");
            return;
        }
        std::string before = d.directory;
        d.filter = last;
        if (!showDirectory(d, parent)) {
            showDirectory(d, before);
            complain(d, parent, "The directory cannot be read.");
            return;
        }
        WinSetDlgItemText(d.frame, DID_FILTER_CB, d.filter.c_str());
        focusFileName(d, d.filter);
        return;
    }
    // A root counts as a directory without asking kindOf(); the parent checks make the same
    // exception.
    switch (isRoot(full) ? PathKind::Directory : kindOf(full)) {
    case PathKind::Directory:
        enterDirectory(d, full);
        return;
    // An existing file ends the dialog for opening and for saving alike, with no question about
    // overwriting.
    case PathKind::File:
        finish(d, full);
        return;
    case PathKind::Missing:
        break;
    }
    // Nothing exists under this name. A save accepts it as a new file provided its directory
    // exists; an open refuses it.
    if (kindOf(parent) != PathKind::Directory && !isRoot(parent)) {
        complain(d, parent, "The directory does not exist.");
    } else if (saving(d)) {
        finish(d, full);
    } else {
        complain(d, full, "The file does not exist.");
    }
}

// Runs from the posted kDriveChosen message, so the selection is read afresh here and may be gone
// by now.
void driveChosen(FileDialog& d)
{
    HWND combo = WinWindowFromID(d.frame, DID_DRIVE_CB);
    SHORT index = selectedIndex(combo);
    if (index < 0)
        return;
    std::string drive = listItem(combo, index);
    // Choosing the drive already shown does nothing; in particular it does not jump to that
    // drive's current directory.
    if (drive.size() < 2 || drive.substr(0, 2) == d.directory.substr(0, 2))
        return;
    // The drive's current directory is tried first, then its root: for D: that may be "D:\WORK"
    // and then "D:\".
    std::string dir = currentDirectoryOf(drive[0]);
    if (showDirectory(d, dir) || showDirectory(d, drive.substr(0, 2) + "\\"))
        return;
    // Neither could be listed, so `directory` still names the old drive and the combo box is set
    // back to match it. The flag keeps this selection from posting another drive change.
    d.filling = true;
    selectDriveItem(d);
    d.filling = false;
    complain(d, drive.substr(0, 2) + "\\", "The drive is not ready.");
}

// Turns notifications from the controls into actions. Those raised by the dialog's own updates are
// dropped at the top.
void control(FileDialog& d, USHORT id, USHORT code)
{
    if (d.filling)
        return;
    if (id == DID_FILTER_CB && code == EN_KILLFOCUS) {
        // A filter typed and left applies at once, as it does with Enter.
        std::string filter = trimmed(itemText(d.frame, DID_FILTER_CB));
        // An unchanged filter is skipped, so just tabbing through the field does not read the
        // directory again. A filter that fails is replaced in the field by the one still in force.
        if (filter != d.filter && !applyFilter(d, filter)) {
            WinSetDlgItemText(d.frame, DID_FILTER_CB, d.filter.c_str());
            WinAlarm(HWND_DESKTOP, WA_WARNING);
        }
    } else if (id == DID_DRIVE_CB && code == CBN_LBSELECT) {
        // Handled once the combo box is done with the click: its list may
        // still hold the pointer, and a message box may follow.
        WinPostMsg(d.frame, kDriveChosen, nullptr, nullptr);
    } else if (id == DID_DIRECTORY_LB && code == LN_ENTER) {
        HWND list = WinWindowFromID(d.frame, DID_DIRECTORY_LB);
        SHORT index = selectedIndex(list);
        if (index < 0)
            return;
        // ".." is the entry added by showDirectory(), so it leads to the parent; other names are
        // joined to the current directory.
        std::string name = listItem(list, index);
        enterDirectory(d, name == ".." ? parentOf(d.directory) : joinPath(d.directory, name));
    } else if (id == DID_FILES_LB && (code == LN_SELECT || code == LN_ENTER)) {
        HWND list = WinWindowFromID(d.frame, DID_FILES_LB);
        SHORT index = selectedIndex(list);
        if (index < 0)
            return;
        // A plain selection stops after copying the name into the field. Enter or a double click
        // goes on to accept(), which reads the name back from that field.
        WinSetDlgItemText(d.frame, DID_FILENAME_ED, listItem(list, index).c_str());
        if (code == LN_ENTER) {
            // The focus must be off the filter field before accept() runs, since accept() decides
            // by the focus which field to read.
            WinSetFocus(HWND_DESKTOP, WinWindowFromID(d.frame, DID_FILENAME_ED));
            accept(d);
        }
    }
}

// Installed by WinFileDlg once the frame and its controls exist. What it does not handle goes to
// WinDefDlgProc.
MRESULT EXPENTRY fileDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    FileDialog* d = dialogOf(hwnd);
    if (d) {
        switch (msg) {
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
            case DID_OK:
                accept(*d);
                return nullptr;
            case DID_CANCEL:
                WinDismissDlg(hwnd, DID_CANCEL);
                return nullptr;
            // Other commands stop here, because WinDefDlgProc would dismiss the dialog on any
            // WM_COMMAND.
            default:
                return nullptr;
            }
        case WM_CONTROL:
            control(*d, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
            return nullptr;
        case kDriveChosen:
            driveChosen(*d);
            return nullptr;
        case WM_HELP:
            // The owner's help knows the dialog by its id.
            if (d->owner)
                WinSendMsg(d->owner, WM_HELP, MPFROMSHORT(d->request->usDlgId ? d->request->usDlgId : DID_FILE_DIALOG),
                           mp2);
            return nullptr;
        default:
            break;
        }
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The start: a directory, a filter and a name from szFullFile and
// pszIDrive. A name with wildcards is the filter; a directory is where
// the dialog opens; anything else is the name offered.
void startingPoint(const FILEDLG& request, std::string& dir, std::string& filter, std::string& name)
{
    // The initial drive counts only in the form "D:..."; otherwise the current drive is used. Its
    // current directory is the start unless szFullFile leads elsewhere.
    char drive = currentDrive();
    if (request.pszIDrive && request.pszIDrive[0] && request.pszIDrive[1] == ':')
        drive = char(std::toupper((unsigned char)request.pszIDrive[0]));
    dir = currentDirectoryOf(drive);
    filter.assign(1, '*');
    name.clear();
    // One byte longer than the field copied and zeroed, so the text is terminated even when the
    // caller filled szFullFile to its last byte.
    char given[CCHMAXPATH + 1] = {};
    std::memcpy(given, request.szFullFile, CCHMAXPATH);
    std::string typed = trimmed(given);
    if (typed.empty())
        return;
    std::string full;
    // A name that cannot be resolved is offered as typed, for the user to correct.
    if (!resolveTyped(dir, typed, full)) {
        name = typed;
        return;
    }
    if (isRoot(full) || kindOf(full) == PathKind::Directory) {
        dir = full;
        return;
    }
    size_t cut = full.find_last_of('\\');
    std::string parent = full.substr(0, cut);
    if (parent.size() == 2)
        parent += '\\';
    std::string last = full.substr(cut + 1);
    // With a missing parent the dialog opens in the drive's current directory, but the last part
    // is still used. For "C:\DOCS\*.TXT" with C:\DOCS present, the directory is "C:\DOCS", the
    // filter "*.TXT" and the name stays empty.
    if (isRoot(parent) || kindOf(parent) == PathKind::Directory)
        dir = parent;
    if (hasWildcard(last))
        filter = last;
    else
        name = last;
}

// Gives the frame's lower left corner: the caller's x and y, or with FDS_CENTER the middle of the
// owner's top-level window. Without a visible owner the screen takes its place.
POINTL placement(const FILEDLG& request, HWND owner, LONG cx, LONG cy)
{
    LONG screenCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), screenCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    POINTL at{request.x, request.y};
    if (request.fl & FDS_CENTER) {
        RECTL area{0, 0, screenCx, screenCy};
        if (owner && owner != HWND_DESKTOP && WinIsWindowVisible(owner)) {
            HWND top = owner;
            // Climbs to the window just below the desktop, so that an owner deep inside an
            // application still centers the dialog on the whole application window.
            for (HWND p; (p = WinQueryWindow(top, QW_PARENT)) && p != HWND_DESKTOP;)
                top = p;
            WinQueryWindowRect(top, &area);
            // A RECTL is laid out as two points, lower left and upper right, so both corners are
            // mapped in one call.
            WinMapWindowPoints(top, HWND_DESKTOP, reinterpret_cast<PPOINTL>(&area), 2);
        }
        // For an area from 100 to 700 and a dialog 400 wide: 100 + (600 - 400) / 2 = 200.
        at.x = area.xLeft + (area.xRight - area.xLeft - cx) / 2;
        at.y = area.yBottom + (area.yTop - area.yBottom - cy) / 2;
    }
    // On a screen 1024 wide, a dialog of 400 keeps x within 0 to 624. The inner max matters when
    // the dialog is larger than the screen: std::clamp needs an upper bound not below the lower
    // one, and x then becomes 0.
    at.x = std::clamp<LONG>(at.x, 0, std::max<LONG>(0, screenCx - cx));
    at.y = std::clamp<LONG>(at.y, 0, std::max<LONG>(0, screenCy - cy));
    return at;
}

// Creates controls on the frame from positions in dialog units relative to the client area's lower
// left corner.
struct Builder {
    HWND frame;
    POINTL origin;  // client area's lower left in frame coordinates

    HWND add(const char* cls, const char* text, ULONG style, LONG x, LONG y, LONG cx, LONG cy, USHORT id) const
    {
        POINTL at = pm::win::dialogUnitsToPels(x, y), size = pm::win::dialogUnitsToPels(cx, cy);
        // HWND_BOTTOM puts a new control behind its siblings, so the order of the add() calls is
        // also the tab order. The frame is the owner as well as the parent, and so it receives the
        // notifications.
        return WinCreateWindow(frame, cls, text, style | WS_VISIBLE, origin.x + at.x, origin.y + at.y, size.x, size.y, frame,
                               HWND_BOTTOM, id, nullptr, nullptr);
    }
};

// Lays out from the top down. As y grows upward, it shrinks from row to row: name label 190, name
// field 177, second labels 165, drive and filter 152, directory text 140, list labels 130, lists
// 37. The buttons stand at the bottom margin.
void buildControls(const Builder& b, const FILEDLG& request)
{
    const LONG left = kMargin, right = kMargin + kColumnCx + kColumnGap;
    const LONG fullCx = kClientCx - 2 * kMargin;
    LONG y = kClientCy - kMargin - kLabelCy;
    bool save = request.fl & FDS_SAVEAS_DIALOG;
    b.add(WC_STATIC, save ? "Save as ~filename:" : "Open ~filename:", SS_TEXT | DT_LEFT | DT_VCENTER | DT_MNEMONIC,
          left, y, fullCx, kLabelCy, DID_FILENAME_TXT);
    y -= kFieldCy + 1;
    HWND name = b.add(WC_ENTRYFIELD, "", ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_GROUP, left, y, fullCx, kFieldCy,
                      DID_FILENAME_ED);
    WinSendMsg(name, EM_SETTEXTLIMIT, MPFROMSHORT(kFieldLimit), nullptr);

    y -= kLabelCy + 4;
    // Each label comes just before its control: a label's mnemonic
    // selects the next item.
    LONG labelY = y;
    y -= kFieldCy + 1;
    b.add(WC_STATIC, "~Drive:", SS_TEXT | DT_LEFT | DT_VCENTER | DT_MNEMONIC, left, labelY, kColumnCx, kLabelCy,
          DID_DRIVE_TXT);
    // The height includes the dropped list, which hangs below the field, so y moves down by the
    // difference: 152 + 12 - 70 = 94. The top edge, 164, then matches that of the filter field
    // beside it.
    b.add(WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_GROUP, left, y + kFieldCy - kComboCy, kColumnCx, kComboCy,
          DID_DRIVE_CB);
    b.add(WC_STATIC, "Fil~ter:", SS_TEXT | DT_LEFT | DT_VCENTER | DT_MNEMONIC, right, labelY, kColumnCx, kLabelCy,
          DID_FILTER_TXT);
    // An entry field in spite of its id, which is why control() waits for EN_KILLFOCUS from it.
    HWND filter = b.add(WC_ENTRYFIELD, "", ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_GROUP, right, y, kColumnCx,
                        kFieldCy, DID_FILTER_CB);
    WinSendMsg(filter, EM_SETTEXTLIMIT, MPFROMSHORT(kFieldLimit), nullptr);

    y -= kLabelCy + 4;
    // Created empty; showDirectory() writes the current path into it.
    b.add(WC_STATIC, "", SS_TEXT | DT_LEFT | DT_VCENTER, left, y, fullCx, kLabelCy, DID_DIRECTORY_TXT);
    y -= kLabelCy + 2;
    labelY = y;
    y -= kListCy + 1;
    b.add(WC_STATIC, "Dire~ctory:", SS_TEXT | DT_LEFT | DT_VCENTER | DT_MNEMONIC, left, labelY, kColumnCx, kLabelCy, 0);
    b.add(WC_LISTBOX, "", WS_TABSTOP | WS_GROUP, left, y, kColumnCx, kListCy, DID_DIRECTORY_LB);
    b.add(WC_STATIC, "Fi~les:", SS_TEXT | DT_LEFT | DT_VCENTER | DT_MNEMONIC, right, labelY, kColumnCx, kLabelCy,
          DID_FILES_TXT);
    // A save-as dialog offers the existing files only when asked to.
    bool filesDisabled = save && !(request.fl & FDS_ENABLEFILELB);
    b.add(WC_LISTBOX, "", WS_TABSTOP | WS_GROUP | (filesDisabled ? WS_DISABLED : 0), right, y, kColumnCx, kListCy,
          DID_FILES_LB);

    const char* okText = request.pszOKButton && *request.pszOKButton ? request.pszOKButton : "OK";
    // As the default button it is pressed by Enter in a field, which is how Enter reaches
    // accept().
    b.add(WC_BUTTON, okText, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP, left, kMargin, kButtonCx, kButtonCy,
          DID_OK_PB);
    b.add(WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, left + kButtonCx + kButtonGap, kMargin, kButtonCx, kButtonCy,
          DID_CANCEL_PB);
    // BS_HELP makes the button send WM_HELP in place of WM_COMMAND, and BS_NOPOINTERFOCUS leaves
    // the focus where it was on a click.
    if (request.fl & FDS_HELPBUTTON)
        b.add(WC_BUTTON, "Help", BS_PUSHBUTTON | BS_HELP | BS_NOPOINTERFOCUS | WS_TABSTOP,
              left + 2 * (kButtonCx + kButtonGap), kMargin, kButtonCx, kButtonCy, DID_HELP_PB);
}

// Only adds the entries; the first successful showDirectory() selects the right one.
void fillDrives(HWND frame)
{
    std::vector<std::string> list = drives();
    HWND combo = WinWindowFromID(frame, DID_DRIVE_CB);
    for (const std::string& drive : list)
        WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(drive.c_str()));
}

// Records the error in the caller's block and returns the null handle, so a failing path in
// WinFileDlg can end in one statement.
HWND failWith(FILEDLG* request, LONG code)
{
    request->lReturn = 0;
    request->lSRC = code;
    return NULLHANDLE;
}

}  // namespace

// Runs the dialog and returns when it is closed. A null handle means it could not run, with the
// reason in lSRC; cancelling still returns TRUE, so callers must look at lReturn for the button.
extern "C" HWND APIENTRY WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild)
{
    if (!pfild)
        return NULLHANDLE;
    // Checked before the other fields, since a block of another size may not hold them where this
    // code looks.
    if (pfild->cbSize != sizeof(FILEDLG))
        return failWith(pfild, FDS_ERR_INVALID_VERSION);
    // The dialog state is a local of this function, so the call has to last as long as the dialog.
    if (pfild->fl & FDS_MODELESS)
        return failWith(pfild, FDS_ERR_INVALID_DIALOG);
    // Controls and window procedure are built in here, so a caller's own template or procedure is
    // refused rather than ignored.
    if ((pfild->fl & FDS_CUSTOM) || pfild->pfnDlgProc)
        return failWith(pfild, FDS_ERR_INVALID_CUSTOM_HANDLE);
    pfild->lReturn = 0;
    pfild->lSRC = FDS_SUCCESSFUL;

    FileDialog d;
    d.request = pfild;
    d.owner = hwndOwner;
    std::string name;
    startingPoint(*pfild, d.directory, d.filter, name);

    const char* title = pfild->pszTitle && *pfild->pszTitle ? pfild->pszTitle
                                                            : (pfild->fl & FDS_SAVEAS_DIALOG) ? kSaveTitle : kOpenTitle;
    FRAMECDATA fcd{};
    fcd.cb = sizeof fcd;
    fcd.flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
    HWND parent = hwndParent ? hwndParent : HWND_DESKTOP;
    // Created without size and hidden, because the frame metrics and the final place are worked
    // out from the window itself. It is shown once it has been filled.
    HWND frame = WinCreateWindow(parent, WC_FRAME, title, FS_DLGBORDER | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SAVEBITS, 0, 0, 0, 0,
                                 hwndOwner, HWND_TOP, DID_FILE_DIALOG, &fcd, nullptr);
    if (!frame)
        return failWith(pfild, FDS_ERR_DIALOG_LOAD_ERROR);
    d.frame = frame;

    pm::win::FrameMetrics metrics = pm::win::frameMetrics(frame);
    POINTL client = pm::win::dialogUnitsToPels(kClientCx, kClientCy);
    LONG clientCx = client.x, clientCy = client.y;
    // The border counts on both sides, the title bar once in the height. The controls then start
    // one border in from the lower left corner.
    LONG frameCx = clientCx + 2 * metrics.border, frameCy = clientCy + 2 * metrics.border + metrics.title;
    POINTL at = placement(*pfild, hwndOwner, frameCx, frameCy);
    WinSetWindowPos(frame, HWND_TOP, at.x, at.y, frameCx, frameCy, SWP_MOVE | SWP_SIZE);
    buildControls(Builder{frame, POINTL{metrics.border, metrics.border}}, *pfild);
    fillDrives(frame);

    // The pointer goes in before the procedure that relies on it, and both before the first
    // listing, whose notifications control() must see with `filling` set.
    WinSetWindowPtr(frame, QWL_USER, &d);
    WinSubclassWindow(frame, fileDialogProc);
    WinSetDlgItemText(frame, DID_FILTER_CB, d.filter.c_str());
    // When the starting directory cannot be listed, the root of the same drive gets a try; if that
    // fails as well, the call gives up with a drive error.
    if (!showDirectory(d, d.directory)) {
        std::string root = d.directory.substr(0, 2) + "\\";
        if (!showDirectory(d, root)) {
            WinSetWindowPtr(frame, QWL_USER, nullptr);
            WinDestroyWindow(frame);
            return failWith(pfild, FDS_ERR_DRIVE_ERROR);
        }
    }
    HWND field = WinWindowFromID(frame, DID_FILENAME_ED);
    std::string offered = name.empty() ? d.filter : name;
    WinSetWindowText(field, offered.c_str());
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, USHORT(offered.size())), nullptr);
    // The frame hands the focus to this window when it is activated, so the user starts in the
    // name field.
    WinSetWindowPtr(frame, QWL_HWNDFOCUSSAVE, reinterpret_cast<PVOID>(field));
    WinShowWindow(frame, TRUE);
    WinSetFocus(HWND_DESKTOP, field);

    ULONG result = WinProcessDlg(frame);
    SWP swp{};
    // The place is read before the frame is destroyed; should the window be gone already, swp
    // stays zero.
    if (WinIsWindow(0, frame))
        WinQueryWindowPos(frame, &swp);
    // Destroying the frame still sends messages to fileDialogProc; with the pointer cleared they
    // no longer reach `d`.
    WinSetWindowPtr(frame, QWL_USER, nullptr);
    WinDestroyWindow(frame);
    if (result == DID_ERROR)
        return failWith(pfild, FDS_ERR_DIALOG_LOAD_ERROR);
    // Any result other than DID_OK counts as a cancel.
    pfild->lReturn = result == DID_OK ? DID_OK : DID_CANCEL;
    if (pfild->lReturn == DID_OK) {
        // Hands back where the user left the dialog, so the same block can open the next one there
        // if FDS_CENTER is not set.
        pfild->x = SHORT(swp.x);
        pfild->y = SHORT(swp.y);
        pfild->ulFQFCount = 1;
    }
    return HWND(TRUE);
}
