// The one application instance: the main thread's connection to the
// window system, the message and help file names, the help instance and
// the main window, and the guard against runaway notification nesting.
#ifndef QUILLON_GUI_APPLICATION_H
#define QUILLON_GUI_APPLICATION_H

#include "gui/core/GuiWindow.h"
#include "os2.h"

constexpr size_t GuiFileNameRoom = 256;  // 255 characters and the NUL

class GuiApplication {
public:
    static GuiApplication& instance();

    void initNames(const char* applicationName, const char* title);
    void setArguments(int count, char** vector);
    bool connect();
    void disconnect();

    static GuiWindow& desktop();
    static GuiWindow& objectWindow();
    static GuiWindow& nullWindow();

    // The nesting guard: enterHandler(code) with a nonzero code, then
    // leaveHandler() when the handler is done, unless enter refused.
    bool enterHandler(ULONG code);
    void leaveHandler();
    LONG handlerDepth() const { return handlerDepth_; }

    HAB anchorBlock() const { return anchorBlock_; }
    HMQ messageQueue() const { return messageQueue_; }
    ULONG processId() const { return processId_; }
    int argumentCount() const { return argumentCount_; }
    char** argumentVector() const { return argumentVector_; }

    HWND helpInstance() const { return helpInstance_; }
    void setHelpInstance(HWND hwnd) { helpInstance_ = hwnd; }
    HWND mainWindow() const { return mainWindow_; }
    void setMainWindow(HWND hwnd) { mainWindow_ = hwnd; }
    HWND startFocusWindow() const { return startFocusWindow_; }

    const char* title() const { return title_; }
    const char* defaultMessageFile() const { return defaultMessageFile_; }
    const char* currentMessageFile() const { return currentMessageFile_; }
    const char* defaultHelpFile() const { return defaultHelpFile_; }
    const char* loadedHelpFile() const { return loadedHelpFile_; }
    const char* requestedHelpFile() const { return requestedHelpFile_; }
    HMODULE requestedHelpModule() const { return requestedHelpModule_; }

    USHORT exitCode() const { return exitCode_; }
    void setExitCode(USHORT code) { exitCode_ = code; }

    // For the error and help functions.
    void setCurrentMessageFile(const char* name);
    void setRequestedHelp(const char* name, HMODULE module);
    void setLoadedHelpFile(const char* name);

private:
    HAB anchorBlock_ = 0;
    HMQ messageQueue_ = 0;
    ULONG processId_ = 0;
    int argumentCount_ = 0;
    char** argumentVector_ = nullptr;
    HWND helpInstance_ = 0;
    HWND mainWindow_ = 0;
    HWND startFocusWindow_ = 0;
    char title_[GuiFileNameRoom] = {};
    char defaultMessageFile_[GuiFileNameRoom] = {};
    char currentMessageFile_[GuiFileNameRoom] = {};
    char defaultHelpFile_[GuiFileNameRoom] = {};
    char loadedHelpFile_[GuiFileNameRoom] = {};
    char requestedHelpFile_[GuiFileNameRoom] = {};
    HMODULE requestedHelpModule_ = 0;
    USHORT exitCode_ = 0;
    LONG handlerDepth_ = 0;
};

// The framework queue of the calling thread.
extern thread_local HMQ guiCurrentQueue;

// The queue hook installed on every framework queue.
BOOL EXPENTRY guiQueueHook(HAB hab, PQMSG qmsg, ULONG flags);
// The hook in the generic form WinSetHook takes.
inline PFN guiQueueHookAsPfn() { return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(guiQueueHook)); }

#endif
