// The application's handle on one window or control. Objects are cheap
// and short-lived: made on the stack, bound to a control by id or loaded
// from a dialog template, used through their numbered properties, dropped.
#ifndef QUILLON_GUI_WINDOW_H
#define QUILLON_GUI_WINDOW_H

#include "gui/text/GuiString.h"
#include "os2.h"

constexpr size_t GuiKindNameRoom = 21;  // 20 characters and the NUL

class GuiWindow {
public:
    GuiWindow();
    GuiWindow(const GuiWindow& other);
    GuiWindow& operator=(const GuiWindow& other);
    ~GuiWindow();

    // Top-level windows.
    void define(ULONG templateId, const char* kind, PFNWP procedure, HMODULE module);
    bool load(const GuiWindow& owner);
    SHORT process();
    SHORT runModal(const GuiWindow& owner);
    bool dismiss(USHORT result);
    bool destroy();
    bool activate();
    bool setFocus();
    bool clientArea(LONG& x, LONG& y, LONG& cx, LONG& cy);

    // Controls.
    bool bindChild(const GuiWindow& parent, ULONG id, const char* kind);

    // Numbered properties.
    LONG getInt(ULONG property) const;
    SHORT getShort(ULONG property) const;
    GuiString getText(ULONG property) const;
    LONG setInt(ULONG property, LONG value) const;
    LONG setShort(ULONG property, USHORT value) const;
    LONG setText(ULONG property, const GuiString& value) const;
    LONG setObject(ULONG property, const void* object) const;

    // List box and combo box items.
    SHORT insertItem(SHORT index, const GuiString& text) const;
    bool deleteItem(SHORT index) const;
    bool selectItem(SHORT index, bool select) const;
    GuiString itemText(SHORT index) const;

    // Sends a framework message, answering for the Desktop and Object
    // objects without the platform.
    MRESULT sendGui(ULONG msg, MPARAM mp1, MPARAM mp2) const;

    bool isBound() const { return hwnd != 0; }

    char kind[GuiKindNameRoom];
    ULONG id;
    HWND hwnd;
    HWND hwndClient;
    HWND hwndParent;
    PFNWP procedure;
    HMODULE module;

private:
    bool requireWindow() const;
    void copyFields(const GuiWindow& other);
};

void guiSetKind(GuiWindow& window, const char* kind);

// Window functions.
MRESULT frameProc(PFNWP defaultProc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
bool dialogKeys(HWND hwnd, USHORT flags, MPARAM mp2);
void paintBackground(HWND hwnd, HPS hps);
LONG presColour(HWND hwnd, ULONG rgbAttribute, ULONG indexAttribute, LONG defaultColour);
void setPointerIfInside(HWND hwnd, HPOINTER pointer);
void applyPresParams(HWND hwnd, const void* block);
void broadcast(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The handling every framework window shares (ids, positions, sizes,
// text, visibility, pointers); class procedures pass what they do not
// handle to it with their platform procedure.
MRESULT guiGenericHandler(PFNWP defaultProc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Fills a window object from a handle as the parent and owner properties do.
void guiFillFromHandle(GuiWindow& object, HWND hwnd);

#endif
