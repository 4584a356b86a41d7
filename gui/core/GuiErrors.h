// What the framework says to the user: the runtime error box, message
// boxes with texts from the message file, string-table texts, and the
// help file that follows the active window.
#ifndef QUILLON_GUI_ERRORS_H
#define QUILLON_GUI_ERRORS_H

#include "gui/text/GuiString.h"
#include "os2.h"

class GuiWindow;

enum GuiErrorCode : ULONG {
    GuiErrNone = 0,
    GuiErrOutOfMemory = 1,
    GuiErrDivideByZero = 2,
    GuiErrWindowLoadFailed = 3,
    GuiErrWindowNotCreated = 4,
    GuiErrRecursiveEventLoop = 5,
    GuiErrThreadAlreadyStarted = 6,
    GuiErrThreadNotStarted = 7,
};

struct GuiMessageDef {
    ULONG number;  // message number, also the box's window id
    ULONG style;   // MB_* bits
};

constexpr ULONG GuiHelpTableId = 4000;

const char* runtimeErrorCause(LONG code);
// The text of the runtime error box, without showing it.
GuiString runtimeErrorText(ULONG code, ULONG subCode, const char* extra);
LONG runtimeError(ULONG code, ULONG subCode, const char* extra);

GuiString messageText(const GuiMessageDef& message);
SHORT messageBox(const GuiWindow& owner, const GuiMessageDef& message);
SHORT messageBoxText(const GuiWindow& owner, const GuiMessageDef& message, const GuiString& caption,
                     const GuiString& text);
// The caption a box without one gets from its style.
const char* messageBoxCaption(ULONG style);
void setMessageFile(const char* fileName);
GuiString loadString(ULONG id, HMODULE module);
void selectHelp(const char* helpFile, HMODULE module);
void updateHelp();

// Where runtime error texts go instead of a box (tests); null restores the box.
using GuiErrorSink = void (*)(const GuiString& text);
void setRuntimeErrorSink(GuiErrorSink sink);

#endif
