// The mouse pointer: its shape over our windows, its position, showing.
#include "display/display_driver.h"
#include "gpi/gpi_internal.h"
#include "pmgpi.h"
#include "win/WinInternal.h"

namespace pm::win {

namespace {

// Remembers which pointer is set and where the mouse is, under one mutex, and hands shape changes
// to the display driver on the UI thread. WinSetPointer records the handle, then applyPointer
// finds the shape. WinQueryPointerPos answers from what notePointerPosition stored, and the UI
// thread asks the driver if nothing was stored yet.
std::mutex gLock;
HPOINTER gPointer = NULLHANDLE;
LONG gShowCount = 1;
POINTL gPosition{0, 0};
bool gPositionKnown = false;

// FALSE asks for the system handle itself, not a copy, so handles can be compared. 0 means no
// match, and applyPointer then looks for an image.
LONG systemIdOf(HPOINTER hptr)
{
    for (LONG id = SPTR_ARROW; id <= SPTR_PROGRAM; ++id)
        if (WinQuerySysPointer(HWND_DESKTOP, id, FALSE) == hptr)
            return id;
    return 0;
}

}  // namespace

void applyPointer(HPOINTER hptr)
{
    LONG id = systemIdOf(hptr);
    auto show = [=] {
        if (id) {
            pm::displayDriver().setPointerShape(id, nullptr, 0, 0);
            return;
        }
        LONG hx = 0, hy = 0;
        cairo_surface_t* image = pm::gpi::surfaceOfPointer(hptr, hx, hy);
        if (cairo_surface_t* twice = image ? pm::gpi::doubleSizeImageOfPointer(hptr) : nullptr) {
            // The 2x artwork, told as such: the host picks what its scale wants.
            cairo_surface_t* view = cairo_image_surface_create_for_data(
                cairo_image_surface_get_data(twice), CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(twice),
                cairo_image_surface_get_height(twice), cairo_image_surface_get_stride(twice));
            // At scale 2 an image 64 pixels wide measures 32 units, so the single-size hot spot
            // still fits.
            cairo_surface_set_device_scale(view, 2, 2);
            pm::displayDriver().setPointerShape(0, view, hx, hy);
            // The view only borrowed its pixels, so the double-size surface keeps them.
            cairo_surface_destroy(view);
        } else if (image)
            pm::displayDriver().setPointerShape(0, image, hx, hy);
        else
            pm::displayDriver().setPointerShape(SPTR_ARROW, nullptr, 0, 0);
    };
    if (onUiThread())
        show();
    else
        pm::ui::runOnUiThread(show);
}

// The input sink keeps the position current.
void notePointerPosition(POINTL p)
{
    std::lock_guard g(gLock);
    gPosition = p;
    gPositionKnown = true;
}

}  // namespace pm::win

using namespace pm::win;

extern "C" {

BOOL APIENTRY WinSetPointer(HWND, HPOINTER hptrNew)
{
    {
        // Released before applyPointer, which may wait for the UI thread while that thread wants
        // gLock in notePointerPosition.
        std::lock_guard g(gLock);
        if (gPointer == hptrNew)
            return TRUE;
        gPointer = hptrNew;
    }
    if (hptrNew)
        applyPointer(hptrNew);
    return TRUE;
}

HPOINTER APIENTRY WinQueryPointer(HWND)
{
    std::lock_guard g(gLock);
    return gPointer;
}

BOOL APIENTRY WinQueryPointerPos(HWND, PPOINTL pptl)
{
    if (!pptl)
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    {
        std::lock_guard g(gLock);
        // Other threads never ask the driver: before the first report they get the initial 0, 0.
        if (gPositionKnown || !onUiThread()) {
            *pptl = gPosition;
            return TRUE;
        }
    }
    // gLock must be free by now, because notePointerPosition takes it and it is not recursive.
    POINTL p = pm::displayDriver().pointerPosition();
    notePointerPosition(p);
    *pptl = p;
    return TRUE;
}

BOOL APIENTRY WinShowPointer(HWND, BOOL fShow)
{
    std::lock_guard g(gLock);
    gShowCount += fShow ? 1 : -1;
    return TRUE;
}

}  // extern "C"
