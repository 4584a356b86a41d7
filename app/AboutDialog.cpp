// The About dialog (template 3040), opened from the Search page. Its
// button on the Search page stays disabled while the dialog is open, so
// it cannot be opened twice.
#include "app/AppSettings.h"
#include "app/MainWindow.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"

namespace {

constexpr ULONG AboutButtonId = 3037;
constexpr ULONG ProductNameId = 3041;
constexpr ULONG FeaturesId = 3042;
constexpr ULONG StrMainTitle = 1000;
constexpr ULONG StrAboutTitle = 1033;
constexpr ULONG StrOk = 1045;
constexpr ULONG StrFeatures = 1153;

// Leaves the button alone when the Search page has no window or the button cannot be bound, so it
// may be called after that page is gone.
void enableAboutButton(bool enable) {
    GuiWindow button;
    if (!AppSettings.SearchPage.hwnd) return;
    if (button.bindChild(AppSettings.SearchPage, AboutButtonId, "Push Button")) button.setInt(GuiPropEnabled, enable);
}

void setChildText(ULONG id, const char* kind, ULONG stringId) {
    GuiWindow child;
    if (child.bindChild(AppSettings.AboutBox, id, kind)) child.setText(GuiPropText, loadString(stringId, 0));
}

}  // namespace

// The button is disabled before the modal loop starts, and AboutDialogProc enables it again on
// WM_DESTROY. The fresh GuiWindow drops whatever an earlier showing left in the shared object.
void appShowAbout() {
    enableAboutButton(false);
    AppSettings.AboutBox = GuiWindow();
    AppSettings.AboutBox.define(AboutTemplate, "Dialog", AboutDialogProc, 0);
    if (AppSettings.AboutBox.runModal(GuiApplication::nullWindow()) == -1)
        enableAboutButton(true);  // never loaded, so no WM_DESTROY gives it back
}

// Cases that return have answered the message themselves; those that break go on to frameProc,
// with WinDefDlgProc as the default.
MRESULT EXPENTRY AboutDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    GuiWindow& about = AppSettings.AboutBox;
    switch (msg) {
        case WM_GUIGETWINDOW: {
            auto* object = static_cast<GuiWindow*>(PVOIDFROMMP(mp2));
            // The caller supplies the storage to copy into; with a null pointer nothing is copied
            // and the answer is still 0.
            if (object) *object = about;
            return 0;
        }
        case WM_GUIWINDOWLOADED:
            about.setText(GuiPropText, loadString(StrAboutTitle, 0));
            setChildText(DID_OK, "Push Button", StrOk);
            setChildText(ProductNameId, "Static Text", StrMainTitle);
            setChildText(FeaturesId, "Static Text", StrFeatures);
            enableAboutButton(false);
            // Not owned by the main window, so nothing else lifts it above it.
            WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
            return 0;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == DID_OK) {
                WinDismissDlg(hwnd, 0);
                return 0;
            }
            break;
        case WM_WINDOWPOSCHANGED: {
            auto* swp = static_cast<PSWP>(PVOIDFROMMP(mp1));
            // Only a size change concerns the children. The call made at load passes SWP_ZORDER
            // alone, so it causes no broadcast.
            if (swp && (swp->fl & SWP_SIZE)) broadcast(hwnd, WM_GUIPARENTRESIZED, 0, 0);
            break;
        }
        // Breaks rather than returns, so the default processing of the destruction still runs.
        case WM_DESTROY:
            enableAboutButton(true);
            break;
        case WM_GUIQUERYHELPLIB:
            selectHelp(nullptr, 0);
            return MRFROMLONG(1);
        default:
            break;
    }
    return frameProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}
