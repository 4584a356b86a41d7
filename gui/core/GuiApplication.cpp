/*
 * Keeps the single application object and ties the main thread to the window system. initNames
 * derives the file names and resets the main window and help instance; connect then opens the
 * anchor block and queue and installs the hook, and disconnect undoes this in reverse. While
 * messages flow, the hook brings help up to date and lets the main window veto a quit. Handlers
 * are counted in and out to stop runaway nesting.
 */
#include "gui/core/GuiApplication.h"

#include <stdio.h>
#include <string.h>

#include "gui/core/GuiErrors.h"
#include "gui/core/GuiMessages.h"

namespace {

constexpr ULONG MainQueueSize = 32;
constexpr ULONG ModuleNameRoom = 261;
constexpr LONG MaxHandlerDepth = 5;
constexpr ULONG QueueHookType = HK_MSGFILTER;

// The target must have GuiFileNameRoom bytes. A null source gives an empty name and a long one is
// cut to 255 characters, whereas the public setters ignore names that don't fit.
void copyName(char* target, const char* source) {
    snprintf(target, GuiFileNameRoom, "%s", source ? source : "");
}

// The predefined objects are made at start-up so that they register
// before any other window object.
struct PredefinedWindows {
    GuiWindow desktop;
    GuiWindow object;
    GuiWindow null;
    PredefinedWindows() {
        guiSetKind(desktop, "Desktop");
        guiSetKind(object, "Object");
    }
};

// A function-local static is built on first use, so code running during start-up in another source
// file still finds the objects constructed.
PredefinedWindows& predefined() {
    static PredefinedWindows windows;
    return windows;
}

[[maybe_unused]] PredefinedWindows& predefinedAtStart = predefined();

}  // namespace

// Each thread has its own value; connect sets it for the calling thread only.
thread_local HMQ guiCurrentQueue = 0;

GuiApplication& GuiApplication::instance() {
    static GuiApplication app;
    return app;
}

GuiWindow& GuiApplication::desktop() { return predefined().desktop; }
GuiWindow& GuiApplication::objectWindow() { return predefined().object; }
GuiWindow& GuiApplication::nullWindow() { return predefined().null; }

void GuiApplication::initNames(const char* applicationName, const char* title) {
    PPIB pib = nullptr;
    if (DosGetInfoBlocks(nullptr, &pib) == NO_ERROR && pib) processId_ = pib->pib_ulpid;

    char module[ModuleNameRoom] = "";
    DosQueryModuleName(pib ? pib->pib_hmte : 0, sizeof module, module);
    // Cutting at the last backslash leaves the program's folder: C:\APP\RUN.EXE becomes C:\APP,
    // and the message file is sought there.
    char* lastSeparator = strrchr(module, '\\');
    if (lastSeparator) *lastSeparator = '\0';

    int length = snprintf(defaultMessageFile_, sizeof defaultMessageFile_, "%s\\%s.msg", module, applicationName);
    // A folder too deep for the name: the file is looked for by its name alone.
    if (length < 0 || size_t(length) >= sizeof defaultMessageFile_) {
        snprintf(defaultMessageFile_, sizeof defaultMessageFile_, "%s.msg", applicationName);
    }
    copyName(currentMessageFile_, defaultMessageFile_);
    snprintf(defaultHelpFile_, sizeof defaultHelpFile_, "%s.hlp", applicationName);
    copyName(loadedHelpFile_, defaultHelpFile_);
    copyName(requestedHelpFile_, defaultHelpFile_);
    requestedHelpModule_ = 0;
    copyName(title_, title);
    helpInstance_ = 0;
    mainWindow_ = 0;
    exitCode_ = 0;
}

void GuiApplication::setArguments(int count, char** vector) {
    argumentCount_ = count;
    argumentVector_ = vector;
}

bool GuiApplication::connect() {
    anchorBlock_ = WinInitialize(0);
    messageQueue_ = WinCreateMsgQueue(anchorBlock_, MainQueueSize);

    GuiWindow& desk = desktop();
    guiSetKind(desk, "Desktop");
    // The desktop and object windows get their handles only here; before connect they exist
    // without one. The null window is never given one here.
    desk.hwnd = desk.hwndClient = HWND_DESKTOP;
    GuiWindow& obj = objectWindow();
    guiSetKind(obj, "Object");
    obj.hwnd = obj.hwndClient = HWND_OBJECT;

    guiCurrentQueue = messageQueue_;
    handlerDepth_ = 0;
    startFocusWindow_ = WinQueryFocus(HWND_DESKTOP);
    WinSetHook(anchorBlock_, messageQueue_, QueueHookType, guiQueueHookAsPfn(), 0);
    return anchorBlock_ != 0 && messageQueue_ != 0;
}

void GuiApplication::disconnect() {
    // Focus goes back to the window that had it at connect, if it still exists. This has to happen
    // while the anchor block is valid.
    if (startFocusWindow_ && WinIsWindow(anchorBlock_, startFocusWindow_))
        WinSetFocus(HWND_DESKTOP, startFocusWindow_);
    if (messageQueue_) {
        // The hook is released before its queue is destroyed, and the anchor block that both
        // depend on ends last.
        WinReleaseHook(anchorBlock_, messageQueue_, QueueHookType, guiQueueHookAsPfn(), 0);
        WinDestroyMsgQueue(messageQueue_);
    }
    if (anchorBlock_) WinTerminate(anchorBlock_);
    messageQueue_ = 0;
    anchorBlock_ = 0;
}

// Code 0 acts as leaveHandler. Five nested handlers are accepted; a sixth raises the depth to 6,
// is reported and refused, and the depth returns to 5. A refused caller must therefore not call
// leaveHandler.
bool GuiApplication::enterHandler(ULONG code) {
    if (code == 0) {
        leaveHandler();
        return true;
    }
    ++handlerDepth_;
    if (handlerDepth_ > MaxHandlerDepth) {
        runtimeError(GuiErrRecursiveEventLoop, code, nullptr);
        --handlerDepth_;
        return false;
    }
    return true;
}

void GuiApplication::leaveHandler() { --handlerDepth_; }

void GuiApplication::setCurrentMessageFile(const char* name) {
    if (name && strlen(name) < GuiFileNameRoom) copyName(currentMessageFile_, name);
}

void GuiApplication::setRequestedHelp(const char* name, HMODULE module) {
    if (!name || strlen(name) >= GuiFileNameRoom) return;
    copyName(requestedHelpFile_, name);
    requestedHelpModule_ = module;
}

void GuiApplication::setLoadedHelpFile(const char* name) {
    if (name && strlen(name) < GuiFileNameRoom) copyName(loadedHelpFile_, name);
}

// Returning FALSE lets the message continue, TRUE swallows it. Only a WM_QUIT with a zero mp1 is
// put to the main window; without a main window it passes. A refusal also cancels the system
// shutdown for this thread's queue.
BOOL EXPENTRY guiQueueHook(HAB hab, PQMSG qmsg, ULONG flags) {
    if (!qmsg) return FALSE;
    if (qmsg->msg == WM_HELP) {
        updateHelp();
        return FALSE;
    }
    if (qmsg->msg == WM_QUIT && qmsg->mp1 == 0) {
        HWND main = GuiApplication::instance().mainWindow();
        MRESULT allowed = main ? WinSendMsg(main, WM_GUIQUERYQUIT, 0, 0) : MRFROMLONG(1);
        if (allowed) return FALSE;
        WinCancelShutdown(guiCurrentQueue, FALSE);
        return TRUE;
    }
    return FALSE;
}
