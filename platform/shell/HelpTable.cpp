/*
 * Reads help tables from resource bytes or from an array in memory, and looks up entries by window
 * id and panels by control id. Both loaders build a local list and move it to the output once all
 * of it has proved sound; after an error the output is empty. A zero id ends a list in either
 * form, so zero cannot name a window or a control. Lookups scan in order, so the first of two
 * duplicates wins.
 */
#include "shell/HelpTable.h"

#include "win/resources.h"

namespace pm::help {

namespace {

constexpr USHORT kResourceMarker = 0xFFFF;
constexpr size_t kMainEntryWords = 4;
constexpr USHORT kMinSubitemWords = 2;
// A table built in memory has no size; this bounds a runaway one.
constexpr size_t kMaxMemoryEntries = 0x10000;

// Words are little-endian: bytes 34 12 give 0x1234. The caller keeps index inside the data.
USHORT wordAt(const uint8_t* data, size_t index) {
    return USHORT(data[2 * index] | (data[2 * index + 1] << 8));
}

}  // namespace

USHORT HelpWindowEntry::panelOf(USHORT control) const {
    for (const HelpSubitem& s : subitems)
        if (s.control == control) return s.panel;
    return 0;
}

const HelpWindowEntry* HelpTableData::find(USHORT window) const {
    for (const HelpWindowEntry& w : windows)
        if (w.window == window) return &w;
    return nullptr;
}

bool parseMainTable(const uint8_t* data, size_t size, std::vector<HelpWindowEntry>& out) {
    out.clear();
    if (!data || size % 2) return false;
    size_t words = size / 2, at = 0;
    while (at < words) {
        USHORT window = wordAt(data, at);
        if (window == 0) return true;
        // The words 100, 1, 0xFFFF, 50, 0 give window 100 with subtable 1 and extended panel 50.
        if (words - at < kMainEntryWords) return false;
        if (wordAt(data, at + 2) != kResourceMarker) return false;
        out.push_back(HelpWindowEntry{window, wordAt(data, at + 1), wordAt(data, at + 3), {}});
        at += kMainEntryWords;
    }
    return false;  // no end word
}

bool parseSubtable(const uint8_t* data, size_t size, std::vector<HelpSubitem>& out) {
    out.clear();
    if (!data || size % 2 || size < 2) return false;
    size_t words = size / 2;
    USHORT perEntry = wordAt(data, 0);
    if (perEntry < kMinSubitemWords) return false;
    size_t at = 1;
    while (at < words) {
        USHORT control = wordAt(data, at);
        if (control == 0) return true;
        if (words - at < perEntry) return false;
        out.push_back(HelpSubitem{control, wordAt(data, at + 1)});
        // Words after the second are skipped: with 3 words per entry, 101, 5, 9 gives control 101
        // and panel 5.
        at += perEntry;
    }
    return false;
}

ULONG loadResourceTable(USHORT id, HelpTableData& out) {
    out.windows.clear();
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!pm::res::findResource(pm::res::RT_HELPTABLE, id, data, size)) return HMERR_HELPTABLE_UNDEFINE;
    std::vector<HelpWindowEntry> windows;
    if (!parseMainTable(data, size, windows)) return HMERR_HELPTABLE_UNDEFINE;
    for (HelpWindowEntry& w : windows) {
        // A window without control panels still needs a subtable resource, if only an empty one.
        if (!pm::res::findResource(pm::res::RT_HELPSUBTABLE, w.subtableId, data, size))
            return HMERR_HELPTABLE_UNDEFINE;
        if (!parseSubtable(data, size, w.subitems)) return HMERR_INVALID_HELPSUBITEM_SIZE;
    }
    out.windows = std::move(windows);
    return 0;
}

ULONG copyMemoryTable(const HELPTABLE* table, HelpTableData& out) {
    out.windows.clear();
    if (!table) return HMERR_HELPTABLE_UNDEFINE;
    std::vector<HelpWindowEntry> windows;
    for (size_t i = 0; table[i].idAppWindow != 0; ++i) {
        if (i >= kMaxMemoryEntries) return HMERR_HELPTABLE_UNDEFINE;
        HelpWindowEntry w{table[i].idAppWindow, 0, table[i].idExtPanel, {}};
        // Here a null subtable is allowed; such a window has just its extended panel.
        if (const USHORT* sub = table[i].phstHelpSubTable) {
            USHORT perEntry = sub[0];
            if (perEntry < kMinSubitemWords) return HMERR_INVALID_HELPSUBITEM_SIZE;
            for (const USHORT* e = sub + 1; *e != 0; e += perEntry) {
                if (w.subitems.size() >= kMaxMemoryEntries) return HMERR_INVALID_HELPSUBITEM_SIZE;
                w.subitems.push_back(HelpSubitem{e[0], e[1]});
            }
        }
        windows.push_back(std::move(w));
    }
    out.windows = std::move(windows);
    return 0;
}

}  // namespace pm::help
