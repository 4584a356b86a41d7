// String handles: names that drag items carry between windows.
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "os2.h"
#include "win/WinInternal.h"

namespace {

// Keeps a process-wide map from numeric handles to copies of strings, with one mutex guarding both
// the map and the counter. Adding a string yields a handle that the two queries accept until it is
// deleted. An unknown or deleted handle fails with PMERR_INVALID_PARAMETER, and so does a null
// string or an empty buffer.
struct StringTable {
    std::mutex lock;
    std::unordered_map<HSTR, std::string> strings;
    HSTR next = 1;
};

// Threads may still use handles while the process exits.
StringTable& table()
{
    static StringTable& t = *new StringTable;
    return t;
}

}  // namespace

HSTR APIENTRY DrgAddStrHandle(PCSZ psz)
{
    if (!psz)
        return pm::win::fail(PMERR_INVALID_PARAMETER, HSTR(0));
    StringTable& t = table();
    std::lock_guard g(t.lock);
    HSTR h = t.next++;
    if (t.next == 0)
        t.next = 1;  // 0 is no handle
    t.strings.emplace(h, psz);
    return h;
}

BOOL APIENTRY DrgDeleteStrHandle(HSTR hstr)
{
    StringTable& t = table();
    std::lock_guard g(t.lock);
    if (!t.strings.erase(hstr))
        return pm::win::fail(PMERR_INVALID_PARAMETER, BOOL(FALSE));
    return TRUE;
}

ULONG APIENTRY DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer)
{
    if (!pBuffer || cbBuffer == 0)
        return pm::win::fail(PMERR_INVALID_PARAMETER, ULONG(0));
    StringTable& t = table();
    std::lock_guard g(t.lock);
    auto it = t.strings.find(hstr);
    if (it == t.strings.end()) {
        pBuffer[0] = '\0';
        return pm::win::fail(PMERR_INVALID_PARAMETER, ULONG(0));
    }
    // One byte is kept back for the terminator, so a longer name is cut: "REPORT" into a 4-byte
    // buffer gives "REP" and returns 3. DrgQueryStrNameLen gives the uncut length.
    ULONG n = ULONG(std::min<size_t>(it->second.size(), cbBuffer - 1));
    std::memcpy(pBuffer, it->second.data(), n);
    pBuffer[n] = '\0';
    return n;
}

ULONG APIENTRY DrgQueryStrNameLen(HSTR hstr)
{
    StringTable& t = table();
    std::lock_guard g(t.lock);
    auto it = t.strings.find(hstr);
    if (it == t.strings.end())
        return pm::win::fail(PMERR_INVALID_PARAMETER, ULONG(0));
    return ULONG(it->second.size());
}
