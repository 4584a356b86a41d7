// The statements of a resource script, compiled to the bytes of each
// resource. Keywords ignore case; BEGIN/END and { } are the same; load
// options (LOADONCALL MOVEABLE DISCARDABLE PRELOAD FIXED...) are skipped.
//
//   POINTER id file          ICON id file          BITMAP id file
//   RESOURCE type, id file   (file: "quoted" or the rest of the line,
//                             found beside the script, then along -I)
//   STRINGTABLE BEGIN id[,] "text" ... END        (MESSAGETABLE likewise)
//   HELPTABLE id BEGIN HELPITEM window, subtable, extended-panel ... END
//   HELPSUBTABLE id [SUBITEMSIZE n] BEGIN HELPSUBITEM id, panel ... END
//   DLGTEMPLATE id BEGIN <one window> END
//   MENU id BEGIN MENUITEM "text", id [, style [, attributes]]
//                 MENUITEM SEPARATOR ... END
//       (compiled: item count, then per item style, attributes and id as
//        16-bit words and the text with its NUL)
//
// Windows, each followed by any PRESPARAMS lines, at most one CTLDATA
// line and an optional BEGIN ... END of children:
//   DIALOG|FRAME text, id, x, y, cx, cy [, style [, frame-creation-flags]]
//       (class WC_FRAME; its control data is the 4-byte creation flags)
//   WINDOW|CONTROL text, id, x, y, cx, cy, class [, style]
//       (class "NAME", "#N" or a WC_* name; exactly the style given)
//   PUSHBUTTON DEFPUSHBUTTON CHECKBOX AUTOCHECKBOX RADIOBUTTON
//   AUTORADIOBUTTON LTEXT CTEXT RTEXT GROUPBOX ENTRYFIELD MLE COMBOBOX
//       text, id, x, y, cx, cy [, style]
//   ICON image-id, id, x, y, cx, cy [, style]
//   LISTBOX SPINBUTTON CONTAINER NOTEBOOK VALUESET SLIDER
//       id, x, y, cx, cy [, style]
// The short forms start from their usual class and styles (a push button
// is WC_BUTTON, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE); the given style
// is added, and NOT NAME takes bits away. A text given as a number names
// an image: 0xFF and the id, low byte first.
//   PRESPARAMS attribute, value [, value...]   strings with their NUL,
//                                              numbers as 4 bytes
//   CTLDATA value, ...   numbers as 2-byte words (4 bytes with an L
//                        suffix), strings with their NUL
#ifndef QUILLON_RC_SCRIPT_H
#define QUILLON_RC_SCRIPT_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "RcToken.h"

namespace rc {

// Resource types as the resource-script form numbers them (the same
// numbers as platform/win/resources.h).
enum ResourceType : uint32_t {
    kRtPointer = 1,
    kRtBitmap = 2,
    kRtMenu = 3,
    kRtDialog = 4,
    kRtString = 5,
    kRtMessage = 10,
    kRtHelpTable = 18,
    kRtHelpSubTable = 19,
    kRtIcon = 1000,
};

struct CompiledResource {
    uint32_t type = 0;
    uint32_t id = 0;
    std::vector<uint8_t> data;
    SourcePos pos;
};

// One window of a dialog template, before it is laid out in bytes.
struct DialogItemDef {
    std::string className;     // a class name, or empty for a public class
    uint16_t classNumber = 0;  // the public class (WC_FRAME is 1)
    std::vector<uint8_t> text;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    std::vector<uint8_t> presParams;  // the whole block with its length, empty for none
    bool hasCtlData = false;
    std::vector<uint8_t> ctlData;
    std::vector<DialogItemDef> children;
};

// Lays a dialog out in the binary template form that
// platform/win/DialogTemplate.cpp reads (the layout is described there).
std::vector<uint8_t> writeDialogTemplate(const DialogItemDef& root, const SourcePos& pos);

// Reads a data file named by a statement; returns its bytes.
using FileReader = std::function<std::vector<uint8_t>(const std::string& name, const SourcePos& from)>;

// Compiles the preprocessed tokens of a script.
std::vector<CompiledResource> compileScript(const std::vector<Token>& tokens, const FileReader& readFile);

}  // namespace rc

#endif
