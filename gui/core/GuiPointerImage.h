// The image type behind framework mouse pointers.
#ifndef QUILLON_GUI_POINTER_IMAGE_H
#define QUILLON_GUI_POINTER_IMAGE_H

#if __has_include("gui/images/GuiImage.h")
#include "gui/images/GuiImage.h"
#else
// Until the image registry lands, a pointer is its platform handle.
#include "os2.h"
class GuiImage {
public:
    explicit GuiImage(LHANDLE handle = 0) : handle_(handle) {}
    LHANDLE handle() const { return handle_; }

private:
    LHANDLE handle_;
};
#endif

#endif
