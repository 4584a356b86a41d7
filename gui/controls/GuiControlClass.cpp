/*
 * Extends platform window classes with the framework's protocol by registering a private class
 * over each of them. Registration reads the platform class's procedure and window word count into
 * a GuiControlClass; control procedures later use these to pass messages on and to locate the
 * framework's words. Those words lie behind the platform's and the class's own, so both counts
 * must be known before WM_GUIDATAINDEX is answered. The other helpers supply a default background,
 * list properties and the registration of the standard set.
 */
#include "gui/controls/GuiControlClass.h"

#include <string.h>

#include "display/automation.h"

#include "gui/controls/GuiContainer.h"
#include "gui/controls/GuiNotebook.h"
#include "gui/controls/GuiPicButton.h"
#include "gui/controls/GuiSpinButton.h"

bool guiRegisterControlClass(HAB hab, GuiControlClass& cls, PFNWP procedure) {
    CLASSINFO info{};
    if (!WinQueryClassInfo(hab, cls.platformClass, &info)) return false;
    cls.platformProcedure = info.pfnWindowProc;
    cls.platformWords = info.cbWindowData;
    pm::automation::aliasClass(cls.name, cls.platformClass);
    // CS_PUBLIC is dropped because the new class is private to the process. With 8 platform bytes
    // and 4 own bytes, the framework's words start at offset 12, the same sum WM_GUIDATAINDEX is
    // answered with.
    return WinRegisterClass(hab, cls.name, procedure, info.flClassStyle & ~CS_PUBLIC,
                            info.cbWindowData + cls.ownBytes + GuiFrameworkWordBytes);
}

void guiLearnPlatformClass(GuiControlClass& cls) {
    CLASSINFO info{};
    if (!WinQueryClassInfo(0, cls.platformClass, &info)) return;
    cls.platformProcedure = info.pfnWindowProc;
    cls.platformWords = info.cbWindowData;
}

PFNWP guiPlatformProcedure(const GuiControlClass& cls) {
    return cls.platformProcedure ? cls.platformProcedure : WinDefWindowProc;
}

bool guiAnswerControlCommon(const GuiControlClass& cls, const char* kind, PFNWP classProcedure, HWND hwnd, ULONG msg,
                            MPARAM mp2, MRESULT& result) {
    if (msg == WM_GUIDATAINDEX) {
        result = MRFROMLONG(GuiDataIndexFramework + cls.platformWords + cls.ownBytes);
        return true;
    }
    if (msg == WM_GUIGETWINDOW) {
        auto* object = static_cast<GuiWindow*>(PVOIDFROMMP(mp2));
        if (object) {
            if (kind) guiSetKind(*object, kind);
            object->id = WinQueryWindowUShort(hwnd, QWS_ID);
            object->hwnd = object->hwndClient = hwnd;
            object->hwndParent = WinQueryWindow(hwnd, QW_PARENT);
            object->procedure = classProcedure;
        }
        result = 0;
        return true;
    }
    return false;
}

void guiDefaultBackground(HWND hwnd) {
    ULONG found = 0;
    LONG colour = 0;
    HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    bool parentHas = parent && WinQueryPresParam(parent, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &found,
                                                 sizeof colour, &colour, 0) != 0;
    bool ownHas = WinQueryPresParam(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &found, sizeof colour,
                                    &colour, 0) != 0;
    if (parentHas || ownHas) return;
    LONG index = SYSCLR_DIALOGBACKGROUND;
    // Stored as a system colour index, not as RGB, so the control follows changes of the dialog
    // colour.
    WinSetPresParam(hwnd, PP_BACKGROUNDCOLORINDEX, sizeof index, &index);
}

bool guiRegisterStandardControlClasses(HAB hab) {
    bool ok = guiRegisterButtonClass(hab);
    // The call stands before `&& ok`, so one failed class does not keep the later ones from being
    // registered.
    ok = guiRegisterStaticClass(hab) && ok;
    ok = guiRegisterEntryFieldClass(hab) && ok;
    ok = guiRegisterListBoxClass(hab) && ok;
    ok = guiRegisterComboBoxClass(hab) && ok;
    ok = guiRegisterSpinButtonClass(hab) && ok;
    ok = guiRegisterNotebookClass(hab) && ok;
    ok = guiRegisterPicButtonClass(hab) && ok;
    ok = guiRegisterContainerClass(hab) && ok;
    return ok;
}

MRESULT guiListProperty(HWND hwnd, ULONG property, PFNWP platform, bool& handled) {
    handled = true;
    switch (property) {
        case GuiPropFirstKind:
            return platform(hwnd, LM_QUERYITEMCOUNT, 0, 0);
        case GuiPropFirstKind + 1:
            // LIT_FIRST asks for the first selected item; LIT_NONE (-1) comes back when nothing is
            // selected.
            return platform(hwnd, LM_QUERYSELECTION, MPFROMSHORT((USHORT)LIT_FIRST), 0);
        case GuiPropFirstKind + 2:
            return platform(hwnd, LM_QUERYTOPINDEX, 0, 0);
        default:
            handled = false;
            return 0;
    }
}
