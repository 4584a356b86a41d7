// Help tables: which panel belongs to which window and control. Read from
// the resources (RT_HELPTABLE with its RT_HELPSUBTABLE subtables) or from
// a table the application builds in memory.
#ifndef QUILLON_HELPTABLE_H
#define QUILLON_HELPTABLE_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "os2def.h"
#include "pmhelp.h"

namespace pm::help {

struct HelpSubitem {
    USHORT control;
    USHORT panel;
};

struct HelpWindowEntry {
    USHORT window;
    USHORT subtableId;  // 0 for tables built in memory
    USHORT extendedPanel;
    std::vector<HelpSubitem> subitems;

    // 0 when the control has no panel of its own.
    USHORT panelOf(USHORT control) const;
};

struct HelpTableData {
    std::vector<HelpWindowEntry> windows;

    const HelpWindowEntry* find(USHORT window) const;
};

// The main table's raw entries; false for a malformed table (odd size,
// no end word, an entry cut short, a bad marker word).
bool parseMainTable(const uint8_t* data, size_t size, std::vector<HelpWindowEntry>& out);
// A subtable: words per entry (2 or more), entries, a 0 word.
bool parseSubtable(const uint8_t* data, size_t size, std::vector<HelpSubitem>& out);

// Loads table `id` and its subtables from the resources; answers 0 or an
// HMERR_* code.
ULONG loadResourceTable(USHORT id, HelpTableData& out);
// Copies a table the application holds in memory; answers 0 or HMERR_*.
ULONG copyMemoryTable(const HELPTABLE* table, HelpTableData& out);

}  // namespace pm::help

#endif
