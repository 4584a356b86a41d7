// Window classes: registration, queries and subclassing. Classes are
// process-wide; public ones (CS_PUBLIC) are the standard controls.
#include <map>

#include "win/WinInternal.h"

namespace pm::win {

namespace {

// Records are kept by exact, case-sensitive name, one table for all threads, and lock must be held
// around any access to classes. Each record is shared, so replacing a map entry leaves the old one
// alive for whoever still holds it.
struct ClassTable {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<WindowClass>> classes;
};

ClassTable& classTable()
{
    // Created on first use and never deleted, so a registration may come from another unit's
    // static initialiser, and no static destructor takes the table away at exit.
    static ClassTable* t = new ClassTable;
    return *t;
}

}  // namespace

// The name must not be null, because the lookup builds a std::string key from it. The returned
// reference keeps the record alive after the lock is released; an unknown name gives an empty
// pointer.
std::shared_ptr<WindowClass> findClass(const char* name)
{
    ClassTable& t = classTable();
    std::lock_guard g(t.lock);
    auto it = t.classes.find(name);
    return it == t.classes.end() ? nullptr : it->second;
}

}  // namespace pm::win

// The standard controls that exist in this build register here; see
// WinInternal.h for the naming rule.
#if __has_include("controls/Button.cpp")
extern "C" void pm_register_button_class(void);
#endif
#if __has_include("controls/Static.cpp")
extern "C" void pm_register_static_class(void);
#endif
#if __has_include("controls/EntryField.cpp")
extern "C" void pm_register_entryfield_class(void);
#endif
#if __has_include("controls/ListBox.cpp")
extern "C" void pm_register_listbox_class(void);
#endif
#if __has_include("controls/ComboBox.cpp")
extern "C" void pm_register_combobox_class(void);
#endif
#if __has_include("controls/SpinButton.cpp")
extern "C" void pm_register_spinbutton_class(void);
#endif
#if __has_include("controls/Notebook.cpp")
extern "C" void pm_register_notebook_class(void);
#endif
#if __has_include("controls/Container.cpp")
extern "C" void pm_register_container_class(void);
#endif
#if __has_include("controls/Menu.cpp")
extern "C" void pm_register_menu_class(void);
#endif

namespace pm::win {

void registerPublicClasses()
{
    static std::once_flag once;
    // Later calls do nothing, and threads that arrive during the first call wait until it has
    // finished, so the classes are in the table when any caller returns. A registration function
    // called here must not call registerPublicClasses itself, as it would wait on its own caller.
    // Each guard has to match the one around the declaration above.
    std::call_once(once, [] {
        pm_register_frame_class();
#if __has_include("controls/Button.cpp")
        pm_register_button_class();
#endif
#if __has_include("controls/Static.cpp")
        pm_register_static_class();
#endif
#if __has_include("controls/EntryField.cpp")
        pm_register_entryfield_class();
#endif
#if __has_include("controls/ListBox.cpp")
        pm_register_listbox_class();
#endif
#if __has_include("controls/ComboBox.cpp")
        pm_register_combobox_class();
#endif
#if __has_include("controls/SpinButton.cpp")
        pm_register_spinbutton_class();
#endif
#if __has_include("controls/Notebook.cpp")
        pm_register_notebook_class();
#endif
#if __has_include("controls/Container.cpp")
        pm_register_container_class();
#endif
#if __has_include("controls/Menu.cpp")
        pm_register_menu_class();
#endif
    });
}

}  // namespace pm::win

using namespace pm::win;

extern "C" {

BOOL APIENTRY WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData)
{
    if (!pszClassName || !*pszClassName)
        return fail(PMERR_INVALID_CLASS_NAME, BOOL(FALSE));
    if (!pfnWndProc)
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    // 0x10000 bytes are still accepted; 0x10001 are refused.
    if (cbWindowData > 0x10000)
        return fail(PMERR_PARAMETER_OUT_OF_RANGE, BOOL(FALSE));
    // The record is filled in before the lock is taken and the pointer stored, so no other thread
    // can find a half-built class.
    auto cls = std::make_shared<WindowClass>();
    cls->name = pszClassName;
    cls->proc = pfnWndProc;
    cls->style = flStyle;
    cls->cbWindowData = cbWindowData;
    ClassTable& t = classTable();
    std::lock_guard g(t.lock);
    auto it = t.classes.find(cls->name);
    // A public class stays what the system made it; a private class may be
    // registered again (windows made before keep the old record).
    if (it != t.classes.end() && (it->second->style & CS_PUBLIC) && !(flStyle & CS_PUBLIC))
        return fail(PMERR_INVALID_CLASS_NAME, BOOL(FALSE));
    // Inserts a new name or swaps the record of a known one. Private over private, public over
    // private and public over public all get here; only private over public was turned away above.
    t.classes[cls->name] = cls;
    return TRUE;
}

BOOL APIENTRY WinQueryClassInfo(HAB, PCSZ pszClassName, PCLASSINFO pClassInfo)
{
    if (!pszClassName || !pClassInfo)
        return fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    auto cls = findClass(pszClassName);
    if (!cls)
        return fail(PMERR_CLASS_NOT_FOUND, BOOL(FALSE));
    pClassInfo->flClassStyle = cls->style;
    pClassInfo->pfnWindowProc = cls->proc;
    pClassInfo->cbWindowData = cls->cbWindowData;
    return TRUE;
}

// Returns the number of bytes copied, not the full length of the name: "Button" with cchMax 4
// gives "But" and 3. With cchMax 1 the result is an empty string and 0, the same number that an
// error returns.
LONG APIENTRY WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch)
{
    WindowPtr w = findWindow(hwnd);
    if (!w)
        return fail(PMERR_INVALID_HWND, LONG(0));
    if (!pch || cchMax <= 0)
        return fail(PMERR_INVALID_PARAMETER, LONG(0));
    const std::string& name = w->cls->name;
    size_t n = std::min(name.size(), size_t(cchMax - 1));
    name.copy(pch, n);
    pch[n] = '\0';
    return LONG(n);
}

PFNWP APIENTRY WinSubclassWindow(HWND hwnd, PFNWP pfnwp)
{
    if (!pfnwp)
        return fail(PMERR_INVALID_PARAMETER, PFNWP(nullptr));
    // Held from the lookup to the swap, so that two threads subclassing one window each get back
    // the procedure they really replaced and no link of the chain is lost.
    TableGuard g(tableLock());
    WindowPtr w = findWindow(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT)
        return fail(PMERR_INVALID_HWND, PFNWP(nullptr));
    PFNWP old = w->proc;
    // Only this window changes. The class record keeps its own procedure, which WinDefDlgProc
    // relies on to reach the class's handling from a subclassed dialog.
    w->proc = pfnwp;
    return old;
}

}  // extern "C"
