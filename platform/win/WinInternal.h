// Window-manager internals shared by platform/win, the frame class and the
// other standard controls. Not part of the OS/2 API.
#ifndef QUILLON_WIN_INTERNAL_H
#define QUILLON_WIN_INTERNAL_H

#include <functional>
#include <string>
#include <vector>

#include "os2def.h"
#include "pmwin.h"

// Public control classes register themselves at WinInitialize. The
// platform is a static library, so a class's object file is linked only
// when something names it: each control file in platform/controls
// defines one registration function with C linkage, named
//     extern "C" void pm_register_<name>_class(void);
// after its file (Button.cpp: pm_register_button_class, Static.cpp:
// pm_register_static_class, EntryField.cpp: pm_register_entryfield_class,
// ListBox.cpp, ComboBox.cpp, SpinButton.cpp, Notebook.cpp, Container.cpp
// likewise, all lower case). It calls WinRegisterClass with CS_PUBLIC
// and its WC_* name. WinClasses.cpp calls the ones whose file exists.
OS2_BEGIN_DECLS
void pm_register_frame_class(void);
OS2_END_DECLS

namespace pm::win {

// What pm::input::drop does with files dropped from the host until the
// drag and drop module takes over: target is the window under the drop.
using DropHandler = std::function<void(HWND target, const std::vector<std::string>& hostPaths)>;
void setDropHandler(DropHandler handler);

// The frame's layout, for WinCalcFrameRect and the input sink: the
// border and title heights of a frame with these styles and creation
// flags (top-level frames get their title bar from the host).
struct FrameMetrics {
    LONG border = 0;   // on each side
    LONG title = 0;    // title bar height inside the border
};
FrameMetrics frameMetrics(HWND frame);

// True for windows of class WC_FRAME (dialogs included).
bool isFrame(HWND hwnd);

// The user-interface thread: the first thread that made a queue.
bool onUiThread();

// Sets the calling thread's last error (PMERR_*); the API functions
// return their failure value after it.
void setError(ERRORID id);

}  // namespace pm::win

#endif
