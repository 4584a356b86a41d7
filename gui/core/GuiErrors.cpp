/*
 * Builds and shows the texts the user sees, and keeps the help library in step with the one
 * requested. Runtime errors are formatted from a code and go to the sink or a box; ordinary
 * messages are fetched from the current message file by number and shown with a caption chosen
 * from their style. File names and the help instance live in GuiApplication, so its initNames must
 * run before messages or help are used.
 */
#include "gui/core/GuiErrors.h"

#include <stdio.h>
#include <string.h>

#include "gui/core/GuiApplication.h"
#include "gui/core/GuiWindow.h"

namespace {

constexpr ULONG ErrorBoxStyle = MB_OK | MB_ERROR | MB_MOVEABLE;
constexpr ULONG MessageRoom = 1023;
constexpr ULONG StringRoom = 258;
constexpr ULONG IconBits = 0x70;
constexpr ULONG WarningIcon = 0x20;
constexpr ULONG ErrorIcon = 0x40;

GuiErrorSink errorSink = nullptr;

// Indexed directly by GuiErrorCode, so the order must match the enum and a new code needs its text
// at the same position.
const char* const causes[] = {
    "No Error",           "Out of memory",          "Divide by zero",      "Window load failed",
    "Window not created", "Recursive event loop",   "Thread already started", "Thread not started",
};

}  // namespace

const char* runtimeErrorCause(LONG code) {
    if (code >= 0 && code < (LONG)(sizeof causes / sizeof causes[0])) return causes[code];
    return "Unknown error";
}

// Code 4 gives "ErrCode: 00000004" and the cause "Window not created". The extra text appears in
// parentheses only when it isn't empty, and overlong text is cut to fit the buffers.
GuiString runtimeErrorText(ULONG code, ULONG subCode, const char* extra) {
    char extraPart[300] = "";
    if (extra && *extra) snprintf(extraPart, sizeof extraPart, "(%s)", extra);
    char text[512];
    snprintf(text, sizeof text, "ErrCode: %08lX\nSubCode: %08lX %s\nCause: %s.", (unsigned long)code,
             (unsigned long)subCode, extraPart, runtimeErrorCause((LONG)code));
    return GuiString(text);
}

void setRuntimeErrorSink(GuiErrorSink sink) { errorSink = sink; }

LONG runtimeError(ULONG code, ULONG subCode, const char* extra) {
    GuiString text = runtimeErrorText(code, subCode, extra);
    // With a sink set no box appears, so the call doesn't wait for the user. The result is 0
    // either way.
    if (errorSink) {
        errorSink(text);
        return 0;
    }
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.text(), "Runtime Error", 0, ErrorBoxStyle);
    return 0;
}

GuiString messageText(const GuiMessageDef& message) {
    char buffer[MessageRoom + 1];
    ULONG length = 0;
    // One byte less than the buffer holds is offered, which leaves room for the NUL written after
    // the line ends are trimmed.
    APIRET rc = DosTrueGetMessage(nullptr, nullptr, 0, buffer, MessageRoom, message.number,
                                  GuiApplication::instance().currentMessageFile(), &length);
    if (rc != NO_ERROR) return GuiString();
    if (length > MessageRoom) length = MessageRoom;
    while (length > 0 && (buffer[length - 1] == '\r' || buffer[length - 1] == '\n')) --length;
    buffer[length] = '\0';
    return GuiString(buffer);
}

// Only the icon bits count: a style with 0x20 there gives "Warning", 0x40 gives "Error", and other
// icons or none give the application title.
const char* messageBoxCaption(ULONG style) {
    switch (style & IconBits) {
        case WarningIcon: return "Warning";
        case ErrorIcon: return "Error";
        default: return GuiApplication::instance().title();
    }
}

SHORT messageBoxText(const GuiWindow& owner, const GuiMessageDef& message, const GuiString& caption,
                     const GuiString& text) {
    // An empty caption means the style chooses the title; messageBox relies on this by passing an
    // empty string.
    const char* title = caption.length() == 0 ? messageBoxCaption(message.style) : caption.text();
    ULONG answer = WinMessageBox(HWND_DESKTOP, owner.hwndClient, text.text() ? text.text() : "", title,
                                 message.number, message.style);
    return (SHORT)answer;
}

SHORT messageBox(const GuiWindow& owner, const GuiMessageDef& message) {
    return messageBoxText(owner, message, GuiString(""), messageText(message));
}

void setMessageFile(const char* fileName) {
    GuiApplication& app = GuiApplication::instance();
    app.setCurrentMessageFile(fileName ? fileName : app.defaultMessageFile());
}

GuiString loadString(ULONG id, HMODULE module) {
    char buffer[StringRoom] = "";
    LONG length = WinLoadString(GuiApplication::instance().anchorBlock(), module, id, StringRoom, buffer);
    // A missing string and an empty one look the same to the caller.
    if (length <= 0) return GuiString("");
    return GuiString(buffer);
}

// Only records the request; the library is switched when updateHelp next runs, which the queue
// hook does on WM_HELP. A null file goes back to the default help file and module 0.
void selectHelp(const char* helpFile, HMODULE module) {
    GuiApplication& app = GuiApplication::instance();
    if (helpFile)
        app.setRequestedHelp(helpFile, module);
    else
        app.setRequestedHelp(app.defaultHelpFile(), 0);
}

void updateHelp() {
    GuiApplication& app = GuiApplication::instance();
    HWND help = app.helpInstance();
    if (!help) return;
    if (strcmp(app.requestedHelpFile(), app.loadedHelpFile()) != 0) {
        WinSendMsg(help, HM_SET_HELP_LIBRARY_NAME, MPFROMP(app.requestedHelpFile()), 0);
        WinSendMsg(help, HM_LOAD_HELP_TABLE, MPFROM2SHORT(GuiHelpTableId, 0xFFFF),
                   MPFROMLONG(app.requestedHelpModule()));
        // Recording the name keeps the next call from loading the same library again. The
        // association below is renewed on every call, as the main window may have changed.
        app.setLoadedHelpFile(app.requestedHelpFile());
    }
    WinAssociateHelpInstance(help, app.mainWindow());
}
