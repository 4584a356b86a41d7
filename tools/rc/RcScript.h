// The statements of a resource script, compiled to the bytes of each
// resource: DLGTEMPLATE/DIALOG/CONTROL and the short control forms,
// STRINGTABLE, MESSAGETABLE, POINTER, ICON, BITMAP, RESOURCE, HELPTABLE
// and HELPSUBTABLE.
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
