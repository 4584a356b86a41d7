// Resources linked into the executable: dialog templates, strings,
// pointers, icons, bitmaps and help tables, registered by the code that
// the resource compiler generates. Implemented in platform/win/Resources.cpp and
// DialogTemplate.cpp.
#ifndef QUILLON_RESOURCES_H
#define QUILLON_RESOURCES_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "os2def.h"

namespace pm::res {

// Resource types, numbered as the resource-script form numbers them.
enum : ULONG {
    RT_POINTER = 1,
    RT_BITMAP = 2,
    RT_MENU = 3,
    RT_DIALOG = 4,
    RT_STRING = 5,
    RT_ACCELTABLE = 8,
    RT_MESSAGE = 10,
    RT_HELPTABLE = 18,
    RT_HELPSUBTABLE = 19,
    RT_ICON = 1000,  // our own: ICON statements, kept apart from POINTER
};

struct ResourceEntry {
    ULONG type;
    ULONG id;
    const uint8_t* data;
    size_t size;
};

// Called from generated code (static initialisers); later tables win on
// a clash of type and id.
void registerResources(const ResourceEntry* entries, size_t count);
// The module handle 0 stands for the executable's own resources.
bool findResource(ULONG type, ULONG id, const uint8_t*& data, size_t& size);

// A dialog template, parsed from the binary form the resource compiler
// writes (the platform's DLGTEMPLATE layout). Coordinates in dialog units.
struct DialogItem {
    std::string className;  // a registered class name, or "#N" for a public class
    std::string text;
    ULONG style = 0;
    LONG x = 0, y = 0, cx = 0, cy = 0;
    USHORT id = 0;
    std::vector<uint8_t> presParams;  // raw PRESPARAMS bytes, empty if none
    std::vector<uint8_t> ctlData;     // raw control data, empty if none
    std::vector<DialogItem> children;
};

struct DialogTemplate {
    DialogItem root;
    USHORT focusItem = 0;  // index of the item to get the focus, 0 = none
};

// False for a malformed template; never reads outside [data, data+size).
bool parseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate& out);

}  // namespace pm::res

#endif
