// GUINOTEBOOK and the GuiNotebook operations: the platform notebook with
// the framework's protocol. Each page inserted through the framework
// carries its window object as page data and that object's window as
// page window.
#ifndef QUILLON_GUI_NOTEBOOK_H
#define QUILLON_GUI_NOTEBOOK_H

#include "gui/core/GuiWindow.h"
#include "gui/images/GuiImage.h"
#include "gui/text/GuiString.h"

enum GuiNotebookProperty : ULONG {
    NotebookPropPageCount = 21,
    NotebookPropTopPage = 22,
};

bool guiRegisterNotebookClass(HAB hab);

namespace GuiNotebook {
bool SetMajorTabSize(const GuiWindow& book, USHORT width, USHORT height);
bool SetMinorTabSize(const GuiWindow& book, USHORT width, USHORT height);
bool SetPageButtonSize(const GuiWindow& book, USHORT width, USHORT height);

// The new page id, 0 on failure. `relativeTo` 0 for none; `page` may be
// null for a page without a window.
ULONG InsertPage(const GuiWindow& book, ULONG relativeTo, GuiWindow* page, USHORT style, USHORT order);
// The page's window object, or the framework's null window object.
GuiWindow& QueryPageData(const GuiWindow& book, ULONG pageId);
bool SetPageWindow(const GuiWindow& book, ULONG pageId, GuiWindow* page);

GuiString QueryTabText(const GuiWindow& book, ULONG pageId);
GuiString QueryStatusText(const GuiWindow& book, ULONG pageId);
bool SetTabText(const GuiWindow& book, ULONG pageId, const GuiString& text);
bool SetStatusText(const GuiWindow& book, ULONG pageId, const GuiString& text);
bool SetStatusText(const GuiWindow& book, ULONG pageId, const char* text);
GuiImage QueryTabBitmap(const GuiWindow& book, ULONG pageId);
// The notebook holds a reference on its tab bitmaps.
bool SetTabBitmap(const GuiWindow& book, ULONG pageId, const GuiImage& bitmap);

// 0 for none (and for the platform's error answer).
ULONG QueryPageId(const GuiWindow& book, ULONG pageId, USHORT order, USHORT style);
USHORT QueryPageStyle(const GuiWindow& book, ULONG pageId);
ULONG QueryPageCount(const GuiWindow& book, ULONG pageId, USHORT range);
// The page rectangle of the notebook's present window rectangle.
bool QueryPageRect(const GuiWindow& book, LONG& x, LONG& y, LONG& cx, LONG& cy);
// how: BKA_SINGLE, BKA_TAB or BKA_ALL.
bool DeletePage(const GuiWindow& book, ULONG pageId, USHORT how);
}  // namespace GuiNotebook

#endif
