// The start paths: the list items, Add (typed, chosen in the file dialog,
// or dropped), the entry field's file-system status, Delete, All/None and
// All Drives.
#include "app/StartPaths.h"

#include <initializer_list>
#include <string>

#include "app/AppSettings.h"
#include "app/SearchPage.h"
#include "gui/core/GuiErrors.h"
#include "gui/images/GuiImage.h"
#include "services/dialogs/GuiFileDialog.h"
#include "services/files/GuiFileInfo.h"
#include "services/files/GuiFileSystem.h"

namespace {

// String table ids for the status texts, the labels of the All/None button and the title of the
// file dialog.
constexpr ULONG PathListedString = 1023;
constexpr ULONG PathMissingString = 1004;
constexpr ULONG FileSystemString = 1095;
constexpr ULONG NotAvailableString = 1096;
constexpr ULONG UncString = 1097;
constexpr ULONG AllNoneSelectString = 1018;
constexpr ULONG AllNoneDeselectString = 1019;
constexpr ULONG FileDialogTitleString = 1094;

constexpr const char* CdromFileSystem = "CDFS";
// Searched for anywhere in a file system's name, so "LAN" matches any name that contains it.
// appStartPathAllDrives tests both entries by index; a third mark takes effect only when it is
// tested there too.
constexpr const char* NetworkMarks[] = {"NET", "LAN"};

// Notebook pages share one area: a pointer on the Results page covers the
// Search page too.
class WaitPointer {
public:
    // The destructor brings the arrow back on every way out of a function, so callers declare the
    // object first and need no clean-up of their own.
    WaitPointer() { show(SPTR_WAIT); }
    ~WaitPointer() { show(SPTR_ARROW); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;

private:
    static void show(LONG systemPointer) {
        // With no Results page bound there is nothing to set the pointer on, and the call does
        // nothing.
        if (!AppSettings.ResultsPage.isBound()) return;
        GuiImage pointer = GuiImage::fromResource(GuiImage::KindSystemPointer, systemPointer);
        AppSettings.ResultsPage.setObject(GuiPropPointer, &pointer);
    }
};

bool startsWithTwoBackslashes(const GuiString& text) {
    return text.length() >= 2 && text.text()[0] == '\\' && text.text()[1] == '\\';
}

// Cuts the backslash that ends a directory part. An empty text comes back as it is.
GuiString withoutLastChar(const GuiString& text) {
    int n = text.length();
    return n > 0 ? text.left(n - 1) : text;
}

bool contains(const GuiString& text, const char* part) { return text.length() > 0 && text.find(part, 0) >= 0; }

GuiWindow pathList() { return appSearchControl(SearchPathsList, SearchKindListbox); }
GuiWindow pathEntry() { return appSearchControl(SearchPathEntry, SearchKindEntryField); }

// Whether an item lists the path with one of the given markers.
bool listed(const GuiString& path, std::initializer_list<char> markers) {
    // Both sides are upper-cased and compared as whole items built by format: "c:\docs" with the
    // marker + matches only "+ C:\DOCS". A match also writes the "listed" status text, so callers
    // show no message of their own for a duplicate.
    GuiString wanted = path.upper();
    GuiWindow list = pathList();
    bool found = false;
    SHORT count = list.getShort(SearchPropListCount);
    for (SHORT i = 0; i < count; ++i) {
        GuiString item = list.itemText(i).upper();
        for (char marker : markers) {
            if (item == StartPathEntry::format(marker == StartPathEntry::WithSubdirs, wanted)) {
                appSearchStatusString(PathListedString);
                found = true;
            }
        }
    }
    return found;
}

// The marker is part of the text the list sorts by, so the order is not by path alone.
void insertPath(bool includeSubdirs, const GuiString& path) {
    pathList().insertItem(LIT_SORTASCENDING, StartPathEntry::format(includeSubdirs, path));
}

bool askIncludeSubdirs() {
    GuiMessageDef question{StartPathSubdirQuestion, StartPathQuestionStyle};
    // Every answer but Yes means without subdirectories: closing the question does not cancel the
    // Add.
    return messageBox(AppSettings.MainFrame, question) == MBID_YES;
}

void selectAll(bool select) {
    GuiWindow list = pathList();
    SHORT count = list.getShort(SearchPropListCount);
    for (SHORT i = 0; i < count; ++i) list.selectItem(i, select);
}

// Texts with a drive and a root ("C:\\", "c:/"), a drive alone ("C:"), a
// root ("\\OS2", "/home") and UNC names stand on their own.
bool isRelative(const std::string& text) {
    if (text.empty() || text[0] == '\\' || text[0] == '/') return false;
    // "c:docs" is relative, since a letter follows the colon. "C:" and "C:\DOCS" are not. "~/docs"
    // has no colon in second place and falls through to the last line as relative.
    if (text.size() >= 2 && text[1] == ':') return text.size() > 2 && text[2] != '\\' && text[2] != '/';
    return true;
}

}  // namespace

// Upper-cases the path itself, so callers may pass any spelling. includesSubdirs and pathOf rely
// on the marker being exactly two characters wide.
GuiString StartPathEntry::format(bool includeSubdirs, const GuiString& path) {
    GuiString marker(includeSubdirs ? "+ " : "- ");
    return marker + path.upper();
}

bool StartPathEntry::includesSubdirs(const GuiString& item) { return item.length() > 0 && item.text()[0] == WithSubdirs; }

GuiString StartPathEntry::pathOf(const GuiString& item) {
    // "+ C:\OS2" gives "C:\OS2"; an item with nothing after the marker and blank gives an empty
    // text.
    return item.length() > 2 ? item.mid(2, item.length() - 2) : GuiString("");
}

GuiString appStartPathDriveForm(const GuiString& typed) {
    if (typed.length() == 0) return typed;
    std::string text = typed.text();
    // A relative path is kept only as far as the list: the search would take
    // it from wherever the current directory is then.
    if (!isRelative(text) && text.find('/') == std::string::npos) return GuiString(text.c_str());
    // Reached by relative texts and by any text with a forward slash, so "/home/me/docs" is
    // resolved here although it is not relative.
    GuiString full = GuiFullPath(GuiString(text.c_str()));
    if (full.length() > 0) return full;
    // No drive answers for it (a UNC name): the same text with backslashes.
    for (char& c : text)
        if (c == '/') c = '\\';
    // "//server/share" leaves as "\\server\share", the form startsWithTwoBackslashes recognises
    // later.
    return GuiString(text.c_str());
}

bool appStartPathIsFolder(const GuiString& path) {
    GuiFileAttr flags = 0;
    if (GuiQueryAttributes(path, flags) == GFR_OK && (flags & GFA_DIRECTORY)) return true;
    // A symbolic link is listed as a file, so that no walk loops through it;
    // one that leads to a folder can be listed as that folder.
    if (path.length() == 0) return false;
    // The path is not empty from here on. An empty one would make the pattern "\*", which lists
    // the root of the current drive and would pass for a folder.
    GuiFindHandle* handle = nullptr;
    APIRET listed = ERROR_PATH_NOT_FOUND;
    // Hidden and system entries are asked for too, so a folder that holds nothing else still
    // answers. The start value of listed makes a find that reports nothing count as no folder.
    GuiFindFirst(path + "\\*", GFA_DIRECTORY | GFA_HIDDEN | GFA_SYSTEM, handle, listed);
    GuiFindClose(handle);
    return listed == NO_ERROR;
}

GuiString appStartPathFolderOf(const GuiString& entered) {
    GuiString typed = appStartPathDriveForm(entered);
    if (appStartPathIsFolder(typed)) return typed;
    // A UNC name has no drive letter, so its directory part is used alone.
    if (startsWithTwoBackslashes(typed)) return withoutLastChar(GuiPathDirectory(typed));
    GuiString drive = GuiPathDrive(typed);
    // "C:\DOCS\A.TXT" gives "C:\DOCS\", which loses its last backslash below. "C:\A.TXT" gives
    // "C:\" and is returned whole, because "C:" alone would mean the current directory of that
    // drive.
    GuiString folder = drive + GuiPathDirectory(typed);
    if (folder == drive + "\\") return folder;
    return withoutLastChar(folder);
}

void appStartPathAdd() {
    WaitPointer wait;
    GuiWindow entry = pathEntry();
    if (entry.getText(GuiPropText).length() == 0) {
        LONG x = 0, y = 0;
        GuiString chosen;
        GuiFileDialog(AppSettings.MainFrame, FDS_OPEN_DIALOG, FDS_CENTER, loadString(FileDialogTitleString, 0),
                      GuiString(), x, y, chosen);
        if (chosen.length() > 0) entry.setText(GuiPropText, chosen);
    }

    // Read from the field again, so that typed, chosen and dropped paths all take the same way. A
    // drop fills the field before it posts the message that leads here.
    GuiString folder = appStartPathFolderOf(entry.getText(GuiPropText));
    // Either marker counts: a folder listed without subdirectories is not added a second time with
    // them.
    bool duplicate = listed(folder, {StartPathEntry::WithSubdirs, StartPathEntry::WithoutSubdirs});
    if (folder.length() > 0 && !duplicate) {
        // Tested before the question, so nobody is asked about subdirectories of a path that is
        // not there.
        if (GuiFileExists(folder))
            insertPath(askIncludeSubdirs(), folder);
        else
            appSearchStatusString(PathMissingString);
    }
    entry.setFocus();
}

void appStartPathChanged() {
    WaitPointer wait;
    GuiString text = pathEntry().getText(GuiPropText);
    // Keeps the text as typed; the drive form made on the next line serves only the checks below.
    AppSettings.CurrentPath = text;
    text = appStartPathDriveForm(text);
    if (GuiFileExists(text)) {
        GuiString name = GuiFileSystemName(text);
        // No file system name came back although the path exists: a UNC name gets its own text,
        // anything else the "not available" one.
        if (name.length() == 0) name = loadString(startsWithTwoBackslashes(text) ? UncString : NotAvailableString, 0);
        appSearchStatus(loadString(FileSystemString, 0) + name);
        appEnableSearchControl(SearchAddButton, true);
    } else {
        appSearchStatusString(PathMissingString);
        appEnableSearchControl(SearchAddButton, false);
    }
    // An empty field lets Add open the file dialog.
    if (text.length() == 0) appEnableSearchControl(SearchAddButton, true);
}

void appStartPathDelete() {
    GuiWindow list = pathList();
    // Deleting an item moves the later ones up, so the selection is asked for anew each time until
    // it is negative. A failed delete must end the loop, or the same item would be tried forever.
    for (SHORT selected; (selected = list.getShort(SearchPropListSelected)) >= 0;)
        if (!list.deleteItem(selected)) break;
}

void appStartPathAllNone() {
    GuiWindow button = appSearchControl(SearchAllNoneButton, SearchKindPushButton);
    // Holds what the next press does, and the button text follows it: at 1 this press selects all,
    // the button then offers to deselect, and the flag becomes 0. Items clicked by hand do not
    // change it.
    bool selecting = AppSettings.SelectAllNext == 1;
    selectAll(selecting);
    button.setText(GuiPropText, loadString(selecting ? AllNoneDeselectString : AllNoneSelectString, 0));
    AppSettings.SelectAllNext = selecting ? 0 : 1;
}

void appStartPathAllDrives() {
    GuiString letters = GuiQueryDrives();
    for (int i = 0; i < letters.length(); ++i) {
        char letter = letters.text()[i];
        // Diskette drives are passed over before their file system is queried, so no empty drive
        // is accessed.
        if (letter == 'A' || letter == 'B') continue;
        const char root[] = {letter, ':', '\\', '\0'};
        GuiString path(root);
        GuiString fileSystem = GuiFileSystemName(path);
        // Each skip applies only while its setting is 1. The CD name must match exactly, the
        // network marks only in part.
        bool skipped = (AppSettings.SkipCDDrvs == 1 && fileSystem == CdromFileSystem) ||
                       (AppSettings.SkipNetDrvs == 1 &&
                        (contains(fileSystem, NetworkMarks[0]) || contains(fileSystem, NetworkMarks[1])));
        if (skipped) continue;
        // Only the + form counts here: a drive listed as "- C:\" still gets a "+ C:\" item. Drives
        // are added with subdirectories and without a question.
        if (listed(path, {StartPathEntry::WithSubdirs})) continue;
        if (GuiFileExists(path))
            insertPath(true, path);
        else
            appSearchStatusString(PathMissingString);
    }
}

void appEnableStartPathControls(bool enable) {
    for (ULONG id : {SearchPathEntry, SearchPathsList, SearchAddButton, SearchDeleteButton, SearchAllNoneButton,
                     SearchAllDrivesButton})
        appEnableSearchControl(id, enable);
}
