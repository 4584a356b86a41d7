// What every framework control class shares: registration as a private
// subclass of a platform class, learning the platform procedure and word
// count at the first creation, and the common WM_GUI answers.
#ifndef QUILLON_GUI_CONTROL_CLASS_H
#define QUILLON_GUI_CONTROL_CLASS_H

#include "gui/core/GuiMessages.h"
#include "gui/core/GuiWindow.h"
#include "os2.h"

struct GuiControlClass {
    const char* name;           // the framework class, e.g. "GUIBUTTON"
    const char* platformClass;  // the platform class it extends, e.g. WC_BUTTON
    ULONG ownBytes;             // window words the class adds before the framework's 16
    PFNWP platformProcedure;    // learned when the first window is created
    ULONG platformWords;
};

bool guiRegisterControlClass(HAB hab, GuiControlClass& cls, PFNWP procedure);
// Asks the platform class again (done at every WM_CREATE; cheap).
void guiLearnPlatformClass(GuiControlClass& cls);
// The platform procedure, or WinDefWindowProc before it is known.
PFNWP guiPlatformProcedure(const GuiControlClass& cls);

// WM_GUIDATAINDEX and WM_GUIGETWINDOW for a control of `cls` with the
// given kind name (null keeps the object's kind). Answers true when handled.
bool guiAnswerControlCommon(const GuiControlClass& cls, const char* kind, PFNWP classProcedure, HWND hwnd, ULONG msg,
                            MPARAM mp2, MRESULT& result);

// Statics and buttons on pages without a background colour of their own
// take the dialog background (run on the self-posted WM_GUITHREADENDED).
void guiDefaultBackground(HWND hwnd);

// Registers GUIBUTTON, GUISTATIC, GUIENTRYFIELD, GUILISTBOX, GUICOMBOBOX
// and GUIPICBUTTON.
bool guiRegisterButtonClass(HAB hab);
bool guiRegisterStaticClass(HAB hab);
bool guiRegisterEntryFieldClass(HAB hab);
bool guiRegisterListBoxClass(HAB hab);
bool guiRegisterComboBoxClass(HAB hab);
bool guiRegisterStandardControlClasses(HAB hab);

// Property helpers shared by the list box and combo box.
MRESULT guiListProperty(HWND hwnd, ULONG property, PFNWP platform, bool& handled);

#endif
