// The start paths of the Search page: the items of list box 3028 (the only
// store of them), the path entry field 3039 with its file-system status,
// and the buttons Add, Delete, All/None and All Drives; also drops of files
// and folders onto the page.
#ifndef QUILLON_APP_START_PATHS_H
#define QUILLON_APP_START_PATHS_H

#include "gui/text/GuiString.h"
#include "os2.h"

// One list item: a marker ("+" with subdirectories, "-" without), a blank
// and the upper-cased path.
struct StartPathEntry {
    static constexpr char WithSubdirs = '+';
    static constexpr char WithoutSubdirs = '-';

    static GuiString format(bool includeSubdirs, const GuiString& path);
    static bool includesSubdirs(const GuiString& item);
    static GuiString pathOf(const GuiString& item);
};

// A path typed with forward slashes ("c:/docs", "/home/me/docs"), a
// relative path ("docs", "c:docs") or one from the home folder ("~/docs")
// in the full drive form with backslashes; other texts unchanged.
GuiString appStartPathDriveForm(const GuiString& typed);
// Whether a path names a folder: a directory, or a symbolic link to one.
bool appStartPathIsFolder(const GuiString& path);
// The directory Add takes for a typed or chosen path: the path itself when
// it is a directory, else the directory that holds it (a drive root keeps
// its backslash).
GuiString appStartPathFolderOf(const GuiString& typed);
// The path a drop of (container, source) names, as Add is to take it.
GuiString appDropTargetPath(const GuiString& containerName, const GuiString& sourceName);

// Button 1, 3030, 3031 and 3032, and EN_CHANGE of the entry field.
void appStartPathAdd();
void appStartPathDelete();
void appStartPathAllNone();
void appStartPathAllDrives();
void appStartPathChanged();

// The path controls' half of the search-locked controls.
void appEnableStartPathControls(bool enable);

// Drag and drop onto the page, offered every message first. True when the
// message was handled here; result is then the page's answer.
bool appStartPathDragMessage(ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result);

// Posted by a drop to the page, which then runs Add: the question Add may
// ask must not hold the drag's source, which waits for DM_DROP's answer.
constexpr ULONG WM_STARTPATHDROPADD = 0x1100;

// The entry field's notification that is answered like DM_DRAGOVER.
constexpr USHORT StartPathEntryDragOver = 103;
// Message 4: whether the subdirectories are searched too.
constexpr ULONG StartPathSubdirQuestion = 4;
constexpr ULONG StartPathQuestionStyle = 0x6014;  // Yes/No, question, Help, moveable

#endif
