// GUINOTEBOOK: applies the tab and page-button sizes of its control data,
// deletes every page (the top one last) before it goes, and answers the
// page count and top page properties.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "gui/controls/GuiControlClass.h"
#include "gui/controls/GuiNotebook.h"
#include "gui/core/GuiApplication.h"
#include "gui/core/GuiErrors.h"
#include "win/WinInternal.h"

namespace {

// Two layers meet here: a window procedure that extends the platform notebook, and GuiNotebook
// functions that send BKM_ messages to a notebook's window. Those messages arrive at notebookProc,
// which hands what it does not answer itself to guiGenericHandler together with the platform
// procedure. The shared record below holds that platform procedure, so it has to be learned at
// WM_CREATE before other work. The two layers also meet at WM_DESTROY, where the procedure calls
// DeletePage so that tab bitmap references are given back while the window still answers messages.
GuiControlClass notebookClass{"GUINOTEBOOK", WC_NOTEBOOK, 0, nullptr, 0};

// Control data: 16-bit little-endian numbers.
constexpr size_t ControlDataBytes = 16;
// Either half of a pair holding this value leaves the platform's own size for that pair in force.
constexpr USHORT UnsetWidth = 0xFFFF;
constexpr USHORT UnsetHeight = 0xFFFF;

// Built byte by byte, so the data needs no alignment: bytes 2C 01 give 0x012C, which is 300. The
// caller must make sure that offset + 1 lies inside the data.
USHORT wordAt(const uint8_t* data, size_t offset) { return (USHORT)(data[offset] | (data[offset + 1] << 8)); }

// A 32-bit error answer (-1) or an all-ones pointer-sized one.
bool isErrorAnswer(MRESULT answer) {
    uintptr_t v = (uintptr_t)answer;
    // Where pointers are 64 bits wide, a 32-bit -1 may arrive without sign extension as
    // 0x00000000FFFFFFFF, which differs from an all-ones pointer. Hence both comparisons.
    return v == (uintptr_t)-1 || v == 0xFFFFFFFFu;
}

// Folds the error answer into 0, which callers treat as "no page" or "nothing". A caller therefore
// cannot tell a failure from a genuine zero.
ULONG zeroForError(MRESULT answer) { return isErrorAnswer(answer) ? 0 : LONGFROMMR(answer); }

void applySizes(HWND hwnd, PFNWP platform, const uint8_t* data) {
    // The first word is the data's own length. A shorter block is ignored whole, because the last
    // pair reads up to byte 15.
    if (wordAt(data, 0) < ControlDataBytes) return;
    const struct {
        size_t offset;
        USHORT which;
    } pairs[] = {{4, BKA_MAJORTAB}, {8, BKA_MINORTAB}, {12, BKA_PAGEBUTTON}};
    // A pair is a width followed two bytes later by its height: the major tab's are at offsets 4
    // and 6. A width of 80 with a height of 0xFFFF sends nothing for that pair.
    for (const auto& pair : pairs) {
        USHORT width = wordAt(data, pair.offset), height = wordAt(data, pair.offset + 2);
        if (width == UnsetWidth || height == UnsetHeight) continue;
        platform(hwnd, BKM_SETDIMENSIONS, MPFROM2SHORT(width, height), MPFROMSHORT(pair.which));
    }
}

// Takes the control data from mp1, or from the CREATESTRUCT when mp1 is null, and hides it from
// the platform class by clearing pCtlData and passing a null mp1 on. A nonzero result means that
// creation was refused, and it is returned unchanged.
MRESULT create(HWND hwnd, PFNWP platform, MPARAM mp1, MPARAM mp2) {
    auto* cs = static_cast<PCREATESTRUCT>(PVOIDFROMMP(mp2));
    const void* given = PVOIDFROMMP(mp1);
    if (!given && cs) given = cs->pCtlData;
    if (cs) cs->pCtlData = nullptr;
    // The control data is copied first: it need not outlive the creation.
    uint8_t data[ControlDataBytes] = {};
    bool haveData = false;
    if (given) {
        // Only the two length bytes are read at first. The full 16 are copied once that length
        // shows they exist, so a short block is not read past its end.
        memcpy(data, given, 2);
        if (wordAt(data, 0) >= ControlDataBytes) {
            memcpy(data, given, ControlDataBytes);
            haveData = true;
        }
    }
    MRESULT result = guiGenericHandler(platform, hwnd, WM_CREATE, nullptr, mp2);
    // The sizes have to wait until the platform has handled WM_CREATE, since BKM_SETDIMENSIONS
    // needs a working notebook.
    if (!result && haveData) applySizes(hwnd, platform, data);
    return result;
}

// A temporary wrapper around a bare handle, so that the window procedure can use the GuiNotebook
// functions, which take a GuiWindow.
GuiWindow asBook(HWND hwnd) {
    GuiWindow book;
    book.hwnd = book.hwndClient = hwnd;
    return book;
}

// Every page but the top one, from the first on, then the top page.
void deleteAllPages(HWND hwnd, PFNWP platform) {
    GuiWindow book = asBook(hwnd);
    ULONG top = zeroForError(platform(hwnd, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, 0)));
    ULONG page = zeroForError(platform(hwnd, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_FIRST, 0)));
    while (page) {
        // The successor is fetched before the deletion, because a deleted id can no longer serve
        // as the starting point for BKA_NEXT. With pages A, B, C and B on top, A and C go in the
        // loop and B after it.
        ULONG next = zeroForError(platform(hwnd, BKM_QUERYPAGEID, MPFROMLONG(page), MPFROM2SHORT(BKA_NEXT, 0)));
        if (page != top) GuiNotebook::DeletePage(book, page, BKA_SINGLE);
        page = next;
    }
    if (top) GuiNotebook::DeletePage(book, top, BKA_SINGLE);
}

// Clears handled for other properties, which sends the message on to the generic handler.
MRESULT getProperty(HWND hwnd, PFNWP platform, ULONG property, bool& handled) {
    handled = true;
    switch (property) {
        case NotebookPropPageCount:
            return MRFROMLONG(zeroForError(platform(hwnd, BKM_QUERYPAGECOUNT, 0, MPFROMSHORT(BKA_END))));
        case NotebookPropTopPage:
            return MRFROMLONG(zeroForError(platform(hwnd, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, 0))));
        default: handled = false; return 0;
    }
}

// True means the message is finished and is answered with 0. A write to the page count is accepted
// but changes nothing.
bool setProperty(HWND hwnd, PFNWP platform, ULONG property, MPARAM mp2) {
    switch (property) {
        case NotebookPropPageCount: return true;  // follows the pages
        case NotebookPropTopPage: platform(hwnd, BKM_TURNTOPAGE, MPFROMLONG(LONGFROMMP(mp2)), 0); return true;
        default: return false;
    }
}

MRESULT EXPENTRY notebookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) guiLearnPlatformClass(notebookClass);
    PFNWP platform = guiPlatformProcedure(notebookClass);
    MRESULT result = 0;
    if (guiAnswerControlCommon(notebookClass, "Notebook", notebookProc, hwnd, msg, mp2, result)) return result;
    switch (msg) {
        case WM_CREATE: return create(hwnd, platform, mp1, mp2);
        // Breaks rather than returns: the platform must still receive WM_DESTROY, but only after
        // the pages are gone.
        case WM_DESTROY: deleteAllPages(hwnd, platform); break;
        case WM_GUIGETPROPERTY: {
            bool handled = false;
            result = getProperty(hwnd, platform, guiPropertyOf(mp1), handled);
            if (handled) return result;
            break;
        }
        case WM_GUISETPROPERTY:
            if (setProperty(hwnd, platform, guiPropertyOf(mp1), mp2)) return 0;
            break;
        default: break;
    }
    return guiGenericHandler(platform, hwnd, msg, mp1, mp2);
}

// Guards the operations against a window object that has no handle yet. It reports the error, and
// the caller then returns its own empty value.
bool requireBound(const GuiWindow& book) {
    if (book.hwnd) return true;
    runtimeError(GuiErrWindowNotCreated, 0, nullptr);
    return false;
}

MRESULT send(const GuiWindow& book, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinSendMsg(book.hwnd, msg, mp1, mp2); }

bool setSize(const GuiWindow& book, USHORT width, USHORT height, USHORT which) {
    return requireBound(book) && send(book, BKM_SETDIMENSIONS, MPFROM2SHORT(width, height), MPFROMSHORT(which)) != 0;
}

// Two calls: the length, then the text into a buffer one longer.
GuiString queryText(const GuiWindow& book, ULONG msg, ULONG pageId) {
    if (!requireBound(book)) return GuiString();
    BOOKTEXT probe{nullptr, 0};
    ULONG length = LONGFROMMR(send(book, msg, MPFROMLONG(pageId), MPFROMP(&probe)));
    // Both 16-bit and 32-bit all-ones answers count as errors here. Without this test they would
    // be taken for a length and a huge buffer would be allocated.
    if (length == 0 || length == 0xFFFF || length == 0xFFFFFFFFu) return GuiString();
    std::vector<char> text((size_t)length + 1, '\0');
    // For a text of 5 characters the buffer and the stated size are 6, leaving room for the
    // terminator.
    BOOKTEXT fill{text.data(), length + 1};
    send(book, msg, MPFROMLONG(pageId), MPFROMP(&fill));
    text[length] = '\0';
    return GuiString(text.data());
}

LHANDLE tabBitmapOf(const GuiWindow& book, ULONG pageId) {
    MRESULT answer = send(book, BKM_QUERYTABBITMAP, MPFROMLONG(pageId), 0);
    return isErrorAnswer(answer) ? 0 : (LHANDLE)(uintptr_t)answer;
}

}  // namespace

bool guiRegisterNotebookClass(HAB hab) {
    // Status-line texts pass through to the platform: they may travel from
    // other threads as they do to it.
    pm::win::shareSendKinds(notebookClass.name, WC_NOTEBOOK);
    return guiRegisterControlClass(hab, notebookClass, notebookProc);
}

namespace GuiNotebook {

bool SetMajorTabSize(const GuiWindow& book, USHORT width, USHORT height) {
    return setSize(book, width, height, BKA_MAJORTAB);
}

bool SetMinorTabSize(const GuiWindow& book, USHORT width, USHORT height) {
    return setSize(book, width, height, BKA_MINORTAB);
}

bool SetPageButtonSize(const GuiWindow& book, USHORT width, USHORT height) {
    return setSize(book, width, height, BKA_PAGEBUTTON);
}

ULONG InsertPage(const GuiWindow& book, ULONG relativeTo, GuiWindow* page, USHORT style, USHORT order) {
    if (!requireBound(book)) return 0;
    ULONG id = zeroForError(send(book, BKM_INSERTPAGE, MPFROMLONG(relativeTo), MPFROM2SHORT(style, order)));
    if (!id) return 0;
    if (page) {
        send(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(page->hwnd));
        // The notebook stores the pointer itself, and QueryPageData later dereferences it. The
        // page object must therefore live as long as the page refers to it.
        send(book, BKM_SETPAGEDATA, MPFROMLONG(id), MPFROMP(page));
    }
    return id;
}

GuiWindow& QueryPageData(const GuiWindow& book, ULONG pageId) {
    if (!requireBound(book)) return GuiApplication::nullWindow();
    MRESULT answer = send(book, BKM_QUERYPAGEDATA, MPFROMLONG(pageId), 0);
    if (!answer || isErrorAnswer(answer)) return GuiApplication::nullWindow();
    return *static_cast<GuiWindow*>(PVOIDFROMMP(answer));
}

bool SetPageWindow(const GuiWindow& book, ULONG pageId, GuiWindow* page) {
    if (!requireBound(book) || !pageId) return false;
    // A null page clears both the window and the data. If the notebook refuses the window, the old
    // data stays, so the two are not split.
    if (!send(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(pageId), MPFROMHWND(page ? page->hwnd : 0))) return false;
    send(book, BKM_SETPAGEDATA, MPFROMLONG(pageId), MPFROMP(page));
    return true;
}

GuiString QueryTabText(const GuiWindow& book, ULONG pageId) { return queryText(book, BKM_QUERYTABTEXT, pageId); }

GuiString QueryStatusText(const GuiWindow& book, ULONG pageId) {
    return queryText(book, BKM_QUERYSTATUSLINETEXT, pageId);
}

bool SetTabText(const GuiWindow& book, ULONG pageId, const GuiString& text) {
    return requireBound(book) && send(book, BKM_SETTABTEXT, MPFROMLONG(pageId), MPFROMP(text.text())) != 0;
}

bool SetStatusText(const GuiWindow& book, ULONG pageId, const GuiString& text) {
    return SetStatusText(book, pageId, text.text());
}

bool SetStatusText(const GuiWindow& book, ULONG pageId, const char* text) {
    return requireBound(book) && send(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(pageId), MPFROMP(text)) != 0;
}

GuiImage QueryTabBitmap(const GuiWindow& book, ULONG pageId) {
    if (!requireBound(book)) return GuiImage();
    LHANDLE bitmap = tabBitmapOf(book, pageId);
    return bitmap ? GuiImage::fromHandle(GuiImage::KindBitmap, bitmap) : GuiImage();
}

bool SetTabBitmap(const GuiWindow& book, ULONG pageId, const GuiImage& bitmap) {
    if (!requireBound(book)) return false;
    // The old handle must be read before the new one is set, as the notebook no longer reports it
    // afterwards.
    LHANDLE old = tabBitmapOf(book, pageId);
    LHANDLE next = bitmap.handle();
    if (!send(book, BKM_SETTABBITMAP, MPFROMLONG(pageId), MPFROMP((void*)(uintptr_t)next))) return false;
    // The new reference is taken before the old one is released. If both are the same bitmap, its
    // count goes up and then down and never touches zero in between. A refused bitmap changes no
    // count.
    if (next) GuiImage::addRefByHandle(next);
    if (old) GuiImage::releaseByHandle(old);
    return true;
}

ULONG QueryPageId(const GuiWindow& book, ULONG pageId, USHORT order, USHORT style) {
    if (!requireBound(book)) return 0;
    return zeroForError(send(book, BKM_QUERYPAGEID, MPFROMLONG(pageId), MPFROM2SHORT(order, style)));
}

USHORT QueryPageStyle(const GuiWindow& book, ULONG pageId) {
    if (!requireBound(book)) return 0;
    return (USHORT)zeroForError(send(book, BKM_QUERYPAGESTYLE, MPFROMLONG(pageId), 0));
}

ULONG QueryPageCount(const GuiWindow& book, ULONG pageId, USHORT range) {
    if (!requireBound(book)) return 0;
    return zeroForError(send(book, BKM_QUERYPAGECOUNT, MPFROMLONG(pageId), MPFROMSHORT(range)));
}

bool QueryPageRect(const GuiWindow& book, LONG& x, LONG& y, LONG& cx, LONG& cy) {
    // Cleared first, so a failed call leaves zeros and not the caller's old values.
    x = y = cx = cy = 0;
    if (!requireBound(book)) return false;
    RECTL r{};
    WinQueryWindowRect(book.hwnd, &r);
    // The rectangle is converted in place: the window rectangle goes in, the page rectangle comes
    // out. Edges 10 and 210 then give a width of 200.
    if (!send(book, BKM_CALCPAGERECT, MPFROMP(&r), MPFROMLONG(TRUE))) return false;
    x = r.xLeft;
    y = r.yBottom;
    cx = r.xRight - r.xLeft;
    cy = r.yTop - r.yBottom;
    return true;
}

bool DeletePage(const GuiWindow& book, ULONG pageId, USHORT how) {
    if (!requireBound(book)) return false;
    // Remembered before the tab is cleared, since this handle is needed to give back the reference
    // that SetTabBitmap took.
    LHANDLE bitmap = tabBitmapOf(book, pageId);
    send(book, BKM_SETTABTEXT, MPFROMLONG(pageId), 0);
    send(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(pageId), 0);
    send(book, BKM_SETTABBITMAP, MPFROMLONG(pageId), 0);
    // Released only after the tab has let go of it, so the notebook does not keep a handle whose
    // reference is gone.
    if (bitmap) GuiImage::releaseByHandle(bitmap);
    send(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(pageId), 0);
    return send(book, BKM_DELETEPAGE, MPFROMLONG(pageId), MPFROMSHORT(how)) != 0;
}

}  // namespace GuiNotebook
