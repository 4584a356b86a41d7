// Renaming a found file by editing its Name cell in place. The file keeps
// its directory; its new name is also written as the .LONGNAME extended
// attribute, as the desktop shell does.
#include "app/AppSettings.h"
#include "app/ResultRecord.h"
#include "app/ResultsPage.h"
#include "gui/controls/GuiContainer.h"
#include "services/files/GuiFileInfo.h"

namespace {

// A typed name with a path separator would move the file elsewhere, and
// an empty one would name the directory itself.
bool isPlainName(const GuiString& name) {
    if (name.length() == 0) return false;
    for (const char* c = name.text(); *c; ++c)
        if (*c == '\\' || *c == '/' || *c == ':') return false;
    return true;
}

void renameRecord(const GuiWindow& cnr, PRECORDCORE record, const GuiString& newName) {
    GuiString oldPath = appResultFullPath(record);
    GuiString newPath = GuiPathDrive(oldPath) + GuiPathDirectory(oldPath) + newName;
    if (isPlainName(newName) && GuiRenameFile(GuiFullPath(oldPath), newPath) == GFR_OK) {
        appSetResultName(record, newName);
        appSetResultFullPath(record, newPath);
        GuiWriteEaString(newPath, ".LONGNAME", newName);
    } else {
        appSetResultName(record, GuiPathName(oldPath));
    }
    GuiContainer::InvalidateRecords(cnr, record, 1, CMA_TEXTCHANGED);
}

}  // namespace

void appResultsBeginEdit() { AppSettings.EditInProgress = 1; }

void appResultsEndEdit(const CNREDITDATA* edit) {
    if (edit && edit->pRecord && edit->id == CID_LEFTDVWND && edit->pFieldInfo &&
        edit->pFieldInfo == appResultColumn(ResultColName)) {
        GuiString newName = edit->ppszText && *edit->ppszText ? GuiString(*edit->ppszText) : GuiString();
        renameRecord(appResultsContainer(), edit->pRecord, newName);
    }
    AppSettings.EditInProgress = 0;
}
