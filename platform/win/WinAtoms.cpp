// The system atom table: names that every part of the program turns into
// the same small number, such as clipboard formats. Names are compared
// without regard to case and kept as first added; each add is a use.
#include <strings.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "win/WinInternal.h"

namespace {

// Numbers from here up name strings, as on PM; below are integer atoms.
constexpr ATOM FirstStringAtom = 0xC000;
constexpr HATOMTBL SystemTable = 1;

struct Entry {
    std::string name;
    ULONG uses = 0;  // 0: the slot is free
};

std::mutex gLock;
std::vector<Entry> gEntries;  // atom FirstStringAtom + i

// The error a table and name call for, or PMERR_OK.
ERRORID checkName(HATOMTBL table, PCSZ name)
{
    if (table != SystemTable)
        return PMERR_INVALID_HATOMTBL;
    return name && *name ? PMERR_OK : PMERR_INVALID_ATOM_NAME;
}

long find(PCSZ name)
{
    for (size_t i = 0; i < gEntries.size(); ++i)
        if (gEntries[i].uses && strcasecmp(gEntries[i].name.c_str(), name) == 0)
            return long(i);
    return -1;
}

Entry* entryOf(ATOM atom)
{
    if (atom < FirstStringAtom || atom - FirstStringAtom >= gEntries.size())
        return nullptr;
    Entry& e = gEntries[atom - FirstStringAtom];
    return e.uses ? &e : nullptr;
}

}  // namespace

using pm::win::fail;

extern "C" {

HATOMTBL APIENTRY WinQuerySystemAtomTable(VOID)
{
    return SystemTable;
}

ATOM APIENTRY WinAddAtom(HATOMTBL table, PCSZ name)
{
    if (ERRORID error = checkName(table, name))
        return fail(error, ATOM(0));
    std::lock_guard g(gLock);
    long at = find(name);
    if (at < 0) {
        at = 0;
        while (size_t(at) < gEntries.size() && gEntries[at].uses)
            ++at;
        if (size_t(at) == gEntries.size()) {
            if (gEntries.size() >= 0xFFFF - FirstStringAtom)
                return fail(PMERR_NO_MEMORY, ATOM(0));
            gEntries.emplace_back();
        }
        gEntries[at].name = name;
    }
    ++gEntries[at].uses;
    return FirstStringAtom + ATOM(at);
}

ATOM APIENTRY WinFindAtom(HATOMTBL table, PCSZ name)
{
    if (ERRORID error = checkName(table, name))
        return fail(error, ATOM(0));
    std::lock_guard g(gLock);
    long at = find(name);
    return at < 0 ? ATOM(0) : FirstStringAtom + ATOM(at);
}

ATOM APIENTRY WinDeleteAtom(HATOMTBL table, ATOM atom)
{
    if (table != SystemTable)
        return fail(PMERR_INVALID_HATOMTBL, atom);
    std::lock_guard g(gLock);
    Entry* e = entryOf(atom);
    if (!e)
        return fail(PMERR_INVALID_ATOM, atom);
    if (--e->uses)
        return atom;
    e->name.clear();
    return 0;
}

ULONG APIENTRY WinQueryAtomName(HATOMTBL table, ATOM atom, PSZ buffer, ULONG size)
{
    if (table != SystemTable)
        return fail(PMERR_INVALID_HATOMTBL, ULONG(0));
    std::lock_guard g(gLock);
    Entry* e = entryOf(atom);
    if (!e)
        return fail(PMERR_INVALID_ATOM, ULONG(0));
    if (buffer && size) {
        size_t n = std::min<size_t>(e->name.size(), size - 1);
        memcpy(buffer, e->name.data(), n);
        buffer[n] = 0;
    }
    return ULONG(e->name.size());
}

}  // extern "C"
