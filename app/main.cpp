// The program's entry point: brings the framework up, runs the main frame
// as a dialog until the user closes it, stores the settings and takes
// everything down again in reverse order.
#include <stdio.h>

#include "app/AppSettings.h"
#include "app/MainWindow.h"
#include "app/StoredSettings.h"
#include "gui/core/GuiApplication.h"
#include "os2.h"

namespace {

constexpr const char* ApplicationName = "QLN131";
constexpr const char* ApplicationTitle = "Quillon";

// Returns 0 when no help can be set up; the program then runs on without it.
HWND createHelpInstance(GuiApplication& app) {
    HELPINIT init{};
    init.cb = sizeof init;
    init.ulReturnCode = 0;
    init.pszTutorialName = nullptr;
    init.phtHelpTable = HM_HELPTABLE_RESOURCE(4000);
    init.hmodHelpTableModule = 0;
    init.hmodAccelActionBarModule = 0;
    init.idAccelTable = 0;
    init.idActionBar = 0;
    init.pszHelpWindowTitle = const_cast<PSZ>(app.title());
    init.fShowPanelId = CMIC_HIDE_PANEL_ID;
    init.pszHelpLibraryName = const_cast<PSZ>(app.defaultHelpFile());
    HWND help = WinCreateHelpInstance(app.anchorBlock(), &init);
    // The call can return a handle and still report an error in ulReturnCode. Such an instance is
    // destroyed here, since the caller sees only the 0.
    if (!help || init.ulReturnCode != 0) {
        if (help) WinDestroyHelpInstance(help);
        return 0;
    }
    return help;
}

void addWindowListEntry(GuiApplication& app, HWND frame) {
    SWCNTRL entry{};
    entry.hwnd = frame;
    entry.hwndIcon = 0;
    entry.hprog = 0;
    entry.idProcess = app.processId();
    entry.idSession = 0;
    entry.uchVisibility = SWL_VISIBLE;
    entry.fbJump = SWL_JUMPABLE;
    // The window list keeps at most MAXNAMEL characters of a title.
    snprintf(entry.szSwtitle, MAXNAMEL + 1, "%.*s", int(MAXNAMEL), app.title());
    WinAddSwitchEntry(&entry);
}

}  // namespace

int main(int argc, char** argv) {
    GuiApplication& app = GuiApplication::instance();
    app.initNames(ApplicationName, ApplicationTitle);
    app.setArguments(argc, argv);
    app.connect();

    appSettingsAtStart();
    appRegisterWindowClasses(app.anchorBlock());
    app.setHelpInstance(createHelpInstance(app));
    appLoadSettings();

    GuiWindow& frame = AppSettings.MainFrame;
    frame.define(MainFrameTemplate, "Frame", MainWindowProc, 0);
    if (frame.load(GuiApplication::desktop())) {
        addWindowListEntry(app, frame.hwnd);
        app.setMainWindow(frame.hwnd);
        frame.process();
        // The window positions stored as the windows close join the
        // settings in one change.
        appBeginSavingSettings();
        frame.destroy();
    }

    appSaveSettings();
    if (app.helpInstance()) {
        WinDestroyHelpInstance(app.helpInstance());
        app.setHelpInstance(0);
    }
    app.disconnect();
    return app.exitCode();
}
