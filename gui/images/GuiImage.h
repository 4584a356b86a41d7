// GuiImage: a handle to an icon, a mouse pointer or a bitmap kept in one
// process-wide, reference-counted image registry, so one platform image
// can sit in several controls, records and window pointers at once.
#ifndef QUILLON_GUI_IMAGES_GUIIMAGE_H
#define QUILLON_GUI_IMAGES_GUIIMAGE_H

#include "gui/text/GuiString.h"
#include "os2.h"

class GuiImage {
public:
    // Image kinds, as templates and control data number them.
    enum : ULONG {
        KindNone = 0,
        KindIcon = 1,
        KindPointer = 2,
        KindBitmap = 3,
        KindSystemIcon = 4,
        KindSystemPointer = 5,
        KindSystemBitmap = 6,
    };

    GuiImage() noexcept = default;
    GuiImage(const GuiImage& other) noexcept;
    GuiImage& operator=(const GuiImage& other) noexcept;
    ~GuiImage();

    static GuiImage empty() noexcept { return GuiImage(); }
    // A new registered image loaded from the resources of `module` (0 =
    // the executable) or the system. A failed load still gives a handle,
    // whose platform handle is 0.
    static GuiImage fromResource(ULONG kind, ULONG id, HMODULE module = 0) noexcept;
    // The registered image of that kind and platform handle, or a new
    // record wrapping it. Wrapped handles are never destroyed by dropping
    // their GuiImages, since the registry keeps its own reference.
    static GuiImage fromHandle(ULONG kind, LHANDLE handle) noexcept;
    // A new image read from an OS/2 bitmap, icon or pointer file; a null
    // name gives the empty handle.
    static GuiImage fromFile(const char* fileName) noexcept;
    static GuiImage fromFile(const GuiString& fileName) noexcept;

    LHANDLE handle() const noexcept;
    ULONG kind() const noexcept;
    bool isEmpty() const noexcept { return record_ == nullptr; }

    // For code that keeps only platform handles (container records): one
    // reference more or less on the newest registered image with that
    // handle. False when there is none.
    static bool addRefByHandle(LHANDLE handle) noexcept;
    static bool releaseByHandle(LHANDLE handle) noexcept;

    // Creates the registry's mutex; program start-up calls it before any
    // image is made (first use creates it too). False if it failed, in
    // which case no image is ever registered.
    static bool initRegistry() noexcept;

    struct Record;

private:
    explicit GuiImage(Record* record) noexcept : record_(record) {}
    Record* record_ = nullptr;
};

#endif
