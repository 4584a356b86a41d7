// Extended attributes are the user.* xattrs: EA ".LONGNAME" is xattr
// "user..LONGNAME" holding the raw typed OS/2 value. A value that other
// programs wrote without a type is shown wrapped as EAT_ASCII or
// EAT_BINARY (and stays as it is on disk until written through us).
#include "dos/DosInternal.h"

#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace pm::dosfile {

namespace {

// Lists, sizes, writes and copies OS/2 extended attributes kept as host xattrs. The listing
// functions for a path, a folder entry and an open file share one route: listNames fetches the
// host names, then collect filters them, reads and types the values, and sorts. They differ only
// in the lambdas that make the system calls. Writing goes the other way: writeFea2List checks a
// packed list in full before it changes the file, and uses a listing to find names already there
// in another case. DosEnumAttribute numbers the sorted entries, so its positions depend on that
// order.
constexpr size_t kPrefixLength = sizeof(kUserPrefix) - 1;
// An entry's cbName is a single byte, so a longer name could not be described.
constexpr size_t kMaxEaName = 255;
constexpr size_t kMaxEaValue = 0xFFFF;

// Reads low byte first whatever the host's byte order or the alignment of p: bytes 34 12 give
// 0x1234.
uint16_t word(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// These types share one layout: type word, length word, then that many bytes. The multi-value
// types are handled by parseTyped, and other types make a value count as untyped.
bool isLengthPrefixed(uint16_t type)
{
    switch (type) {
    case EAT_BINARY:
    case EAT_ASCII:
    case EAT_BITMAP:
    case EAT_METAFILE:
    case EAT_ICON:
    case EAT_EA:
    case EAT_ASN1: return true;
    default: return false;
    }
}

// One typed value at p (at most size bytes); its length in used.
bool parseTyped(const unsigned char* p, size_t size, size_t& used, int depth)
{
    // Only EAT_MVMT nests, and the depth limit keeps a crafted or damaged value from recursing
    // without end.
    if (size < 4 || depth > 4)
        return false;
    uint16_t type = word(p);
    if (isLengthPrefixed(type)) {
        size_t length = word(p + 2);
        // Length 5 needs 9 bytes in all; with size 8 the value is rejected rather than read past
        // its end.
        if (4 + length > size)
            return false;
        used = 4 + length;
        return true;
    }
    if (type == EAT_MVMT || type == EAT_MVST) {
        if (size < 6)
            return false;
        size_t count = word(p + 4);
        // Type, a word that is not checked, and count take 6 bytes. EAT_MVST adds one element type
        // for the whole list, so its elements start at 8 and carry only a length and data.
        size_t at = 6;
        uint16_t elementType = 0;
        if (type == EAT_MVST) {
            if (size < 8)
                return false;
            elementType = word(p + 6);
            at = 8;
        }
        // The count comes from the data and may be far too large, but each element must fit in
        // what is left, so the loop stops when the bytes run out.
        for (size_t i = 0; i < count; ++i) {
            if (type == EAT_MVST) {
                if (at + 2 > size)
                    return false;
                size_t length = word(p + at);
                if (at + 2 + length > size)
                    return false;
                at += 2 + length;
                (void)elementType;
            } else {
                size_t inner = 0;
                // Here each element is a complete typed value. at never passes size, because inner
                // is at most the remainder handed down, so size - at cannot wrap around.
                if (!parseTyped(p + at, size - at, inner, depth + 1))
                    return false;
                at += inner;
            }
        }
        used = at;
        return true;
    }
    return false;
}

// The parse must use up the value exactly: a valid typed start followed by one stray byte counts
// as raw. Raw bytes that happen to form a typed value are taken as typed. An empty value fails on
// size before data() is read.
bool isTypedValue(const std::vector<unsigned char>& v)
{
    size_t used = 0;
    return parseTyped(v.data(), v.size(), used, 0) && used == v.size();
}

// Bytes from 0x80 up pass, so UTF-8 text counts as text, while a single NUL makes the value
// binary. An empty value passes too and is shown as EAT_ASCII of length 0.
bool looksLikeText(const std::vector<unsigned char>& v)
{
    for (unsigned char c : v)
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
            return false;
    return true;
}

// Puts a 4-byte header, low bytes first, before the raw bytes: "abc" becomes 7 bytes with length
// 03 00. The length field holds 16 bits only, so collect must still drop oversized results.
std::vector<unsigned char> wrapped(const std::vector<unsigned char>& raw)
{
    std::vector<unsigned char> out;
    uint16_t type = looksLikeText(raw) ? EAT_ASCII : EAT_BINARY;
    out.reserve(raw.size() + 4);
    out.push_back(static_cast<unsigned char>(type & 0xFF));
    out.push_back(static_cast<unsigned char>(type >> 8));
    out.push_back(static_cast<unsigned char>(raw.size() & 0xFF));
    out.push_back(static_cast<unsigned char>(raw.size() >> 8));
    out.insert(out.end(), raw.begin(), raw.end());
    return out;
}

// Host xattr names of a path or descriptor.
template <typename Lister>
int listNames(Lister list, std::vector<std::string>& names)
{
    // Most files have no xattrs at all: a small stack buffer first.
    char small[1024];
    std::vector<char> large;
    char* buffer = small;
    size_t size = sizeof small;
    ssize_t n;
    // Names can be added between asking for the size and reading, so the read is repeated until it
    // fits; the 256 spare bytes make a second miss unlikely.
    for (;;) {
        n = list(buffer, size);
        if (n >= 0)
            break;
        if (errno == ENOTSUP)
            return 0;  // no EAs where the file system keeps none
        if (errno != ERANGE)
            return errno;
        ssize_t needed = list(nullptr, 0);
        if (needed < 0)
            return errno;
        large.resize(static_cast<size_t>(needed) + 256);
        buffer = large.data();
        size = large.size();
    }
    // The host returns names one after another, each ended by NUL: "user.a" and "user.b" fill 14
    // bytes, and i goes 0, 7, 14. strnlen keeps the scan inside the n bytes returned.
    for (ssize_t i = 0; i < n;) {
        const char* name = buffer + i;
        size_t length = strnlen(name, static_cast<size_t>(n - i));
        names.emplace_back(name, length);
        i += static_cast<ssize_t>(length) + 1;
    }
    return 0;
}

// Returns 0 or an errno value, with value cut to the bytes read. A value that keeps growing
// between the size query and the read gives ERANGE after four attempts.
template <typename Getter>
int readValue(Getter get, const std::string& xattr, std::vector<unsigned char>& value)
{
    value.resize(1024);
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t n = get(xattr.c_str(), value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<size_t>(n));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
        ssize_t needed = get(xattr.c_str(), nullptr, 0);
        if (needed < 0)
            return errno;
        // The extra byte keeps the size above zero, since a call with size 0 asks for the length
        // instead of reading.
        value.resize(static_cast<size_t>(needed) + 1);
    }
    return ERANGE;
}

// Appends to out without clearing it, then sorts the whole vector. With withValues false the
// values stay empty, so such entries cannot give a true size. A failed read ends the call with out
// partly filled and unsorted.
template <typename Getter>
APIRET collect(const std::vector<std::string>& names, Getter get, std::vector<HostEa>& out, bool withValues,
               bool* hasDosAttrib)
{
    if (hasDosAttrib)
        *hasDosAttrib = false;
    for (const std::string& xattr : names) {
        if (xattr == kDosAttribXattr) {
            if (hasDosAttrib)
                *hasDosAttrib = true;
            continue;
        }
        if (xattr.compare(0, kPrefixLength, kUserPrefix) != 0)
            continue;
        HostEa ea;
        ea.xattr = xattr;
        ea.name = xattr.substr(kPrefixLength);
        // An xattr called just "user." would leave an empty EA name.
        if (ea.name.empty() || ea.name.size() > kMaxEaName)
            continue;
        if (withValues) {
            int err = readValue(get, xattr, ea.value);
            if (err == ENODATA)
                continue;  // removed since it was listed
            if (err != 0)
                return fromErrno(err);
            if (!isTypedValue(ea.value))
                ea.value = wrapped(ea.value);
            // Checked after wrapping, as the header counts: 65531 raw bytes become 65535 and stay,
            // 65532 become 65536 and are left out.
            if (ea.value.size() > kMaxEaValue)
                continue;  // cannot be described by a 16-bit length
        }
        out.push_back(std::move(ea));
    }
    // The host promises no useful order, while DosEnumAttribute addresses entries by position, so
    // successive calls need the same sequence.
    std::sort(out.begin(), out.end(), [](const HostEa& a, const HostEa& b) { return compareNames(a.name, b.name) < 0; });
    return NO_ERROR;
}

// Refuses control characters and, in any case, the name under which the file's attribute bits are
// stored; otherwise an EA write could overwrite those bits.
bool validEaName(const char* name, size_t length)
{
    if (length == 0 || length > kMaxEaName)
        return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20)
            return false;
    }
    // The attribute store is not an EA.
    return !equalNoCase(std::string_view(name, length), kDosAttribXattr + kPrefixLength);
}

} // namespace

// Uses the calls that follow symbolic links, so a link yields the EAs of its target.
APIRET listHostEas(const std::string& host, std::vector<HostEa>& out, bool withValues, bool* hasDosAttrib)
{
    std::vector<std::string> names;
    int err = listNames([&](char* b, size_t n) { return listxattr(host.c_str(), b, n); }, names);
    if (err != 0)
        return fromErrno(err);
    return collect(
        names, [&](const char* x, void* b, size_t n) { return getxattr(host.c_str(), x, b, n); }, out, withValues,
        hasDosAttrib);
}

namespace {

// listxattrat(2), from Linux 6.13: the names of a folder's entry without
// walking the folder's whole path again, which is most of what listing
// them costs in a deep tree. Where the kernel or a sandbox refuses it,
// the path is walked as before.
#if defined(SYS_listxattrat)
constexpr long kListXattrAt = SYS_listxattrat;
#elif defined(__x86_64__) || defined(__aarch64__)
constexpr long kListXattrAt = 465;
#else
constexpr long kListXattrAt = -1;
#endif
// Starts true where no call number is known and is never set back. Relaxed order is enough because
// the flag guards no other data: a thread that sees it late only makes one more refused call.
std::atomic<bool> listXattrAtRefused {kListXattrAt < 0};

ssize_t listNamesAt(int dirFd, const char* name, const std::string& host, char* buffer, size_t size)
{
    if (!listXattrAtRefused.load(std::memory_order_relaxed)) {
        long n = syscall(kListXattrAt, dirFd, name, 0u, buffer, size);
        // Other errors go back unchanged with errno intact; ERANGE in particular must reach
        // listNames, which then enlarges its buffer.
        if (n >= 0 || (errno != ENOSYS && errno != EPERM))
            return n;
        listXattrAtRefused.store(true, std::memory_order_relaxed);
    }
    return listxattr(host.c_str(), buffer, size);
}

} // namespace

// Only the names are read through dirFd. Values still go through host, so dirFd with name and host
// must mean the same file.
APIRET listHostEasAt(int dirFd, const char* name, const std::string& host, std::vector<HostEa>& out,
                     bool withValues, bool* hasDosAttrib)
{
    std::vector<std::string> names;
    int err = listNames([&](char* b, size_t n) { return listNamesAt(dirFd, name, host, b, n); }, names);
    if (err != 0)
        return fromErrno(err);
    return collect(
        names, [&](const char* x, void* b, size_t n) { return getxattr(host.c_str(), x, b, n); }, out, withValues,
        hasDosAttrib);
}

APIRET listFdEas(int fd, std::vector<HostEa>& out, bool withValues)
{
    std::vector<std::string> names;
    int err = listNames([&](char* b, size_t n) { return flistxattr(fd, b, n); }, names);
    if (err != 0)
        return fromErrno(err);
    return collect(names, [&](const char* x, void* b, size_t n) { return fgetxattr(fd, x, b, n); }, out, withValues,
                   nullptr);
}

// Counts 4 bytes for the list length, then a 4-byte header, name, NUL and value for each EA. One
// EA "AB" with a 7-byte value gives 4 + 14 = 18, reported as 36. The entries must have been listed
// with values.
ULONG eaListSizeFor(const std::vector<HostEa>& eas)
{
    if (eas.empty())
        return 4;
    size_t size = 4;
    for (const HostEa& ea : eas)
        size += 4 + ea.name.size() + 1 + ea.value.size();
    return static_cast<ULONG>(2 * size);
}

// Works in two passes. The first checks the whole list and collects the changes, so a malformed
// list alters nothing; the second applies them in order. A host error in the second pass leaves
// the earlier changes in place.
APIRET writeFea2List(const std::string& host, const FEA2LIST* list, ULONG* errorOffset)
{
    if (!list || list->cbList < sizeof(ULONG))
        return ERROR_EA_LIST_INCONSISTENT;
    const auto* base = reinterpret_cast<const unsigned char*>(list);
    const size_t total = list->cbList;
    struct Change {
        std::string name;
        // Points into the caller's list, which must stay unchanged until the second pass is done.
        const unsigned char* value;
        size_t length;
        size_t offset;
    };
    std::vector<Change> changes;
    size_t at = offsetof(FEA2LIST, list);
    if (total == at)
        return NO_ERROR;  // an empty list changes nothing
    for (;;) {
        // The fixed fields must lie inside the list before cbName and cbValue can be read to work
        // out the entry's end.
        if (at + offsetof(FEA2, szName) > total)
            return ERROR_EA_LIST_INCONSISTENT;
        const auto* fea = reinterpret_cast<const FEA2*>(base + at);
        size_t end = at + offsetof(FEA2, szName) + fea->cbName + 1 + fea->cbValue;
        if (end > total) {
            // Offsets are reported from the first entry, not from the start of the list, so a
            // fault in the first entry gives 0.
            if (errorOffset)
                *errorOffset = static_cast<ULONG>(at - offsetof(FEA2LIST, list));
            return ERROR_EA_LIST_INCONSISTENT;
        }
        if (!validEaName(fea->szName, fea->cbName) || fea->szName[fea->cbName] != '\0'
            || std::memchr(fea->szName, 0, fea->cbName)) {
            if (errorOffset)
                *errorOffset = static_cast<ULONG>(at - offsetof(FEA2LIST, list));
            return ERROR_INVALID_EA_NAME;
        }
        changes.push_back({std::string(fea->szName, fea->cbName),
                           reinterpret_cast<const unsigned char*>(fea->szName) + fea->cbName + 1, fea->cbValue, at});
        if (fea->oNextEntryOffset == 0)
            break;
        // A step shorter than the fixed header would land inside it. The minimum also makes at
        // grow each time, so the loop must end.
        if (fea->oNextEntryOffset < offsetof(FEA2, szName))
            return ERROR_EA_LIST_INCONSISTENT;
        at += fea->oNextEntryOffset;
    }
    std::vector<HostEa> existing;
    APIRET rc = listHostEas(host, existing, false);
    if (rc != NO_ERROR)
        return rc;
    for (const Change& change : changes) {
        std::string xattr = std::string(kUserPrefix) + change.name;
        for (const HostEa& ea : existing)
            if (equalNoCase(ea.name, change.name))
                xattr = ea.xattr;  // EA names ignore case: replace, never add a twin
        int result;
        // A zero length means delete, and deleting an EA that is not there succeeds. The condition
        // groups as (removed or ENODATA) ? 0 : errno.
        if (change.length == 0)
            result = removexattr(host.c_str(), xattr.c_str()) == 0 || errno == ENODATA ? 0 : errno;
        else
            result = setxattr(host.c_str(), xattr.c_str(), change.value, change.length, 0) == 0 ? 0 : errno;
        if (result != 0) {
            if (errorOffset)
                *errorOffset = static_cast<ULONG>(change.offset - offsetof(FEA2LIST, list));
            // Linux answers EPERM for user.* xattrs on objects such as devices and pipes, so it is
            // reported like a file system without xattrs.
            if (result == ENOTSUP || result == EPERM)
                return ERROR_EAS_NOT_SUPPORTED;
            return fromErrno(result);
        }
    }
    return NO_ERROR;
}

// Copies the bytes as stored, with no typing or wrapping, and includes user.DOSATTRIB, so the
// attribute bits travel too. Xattrs that only the target has are kept. Without failEas a failed
// one is skipped and the rest are still tried.
APIRET copyHostXattrs(int fromFd, int toFd, bool failEas)
{
    std::vector<std::string> names;
    int err = listNames([&](char* b, size_t n) { return flistxattr(fromFd, b, n); }, names);
    if (err != 0)
        return failEas ? fromErrno(err) : NO_ERROR;
    for (const std::string& xattr : names) {
        if (xattr.compare(0, kPrefixLength, kUserPrefix) != 0)
            continue;
        std::vector<unsigned char> value;
        err = readValue([&](const char* x, void* b, size_t n) { return fgetxattr(fromFd, x, b, n); }, xattr, value);
        if (err == ENODATA)
            continue;
        if (err == 0 && fsetxattr(toFd, xattr.c_str(), value.data(), value.size(), 0) != 0)
            err = errno;
        if (err != 0 && failEas)
            return err == ENOTSUP ? ERROR_EAS_NOT_SUPPORTED : fromErrno(err);
    }
    return NO_ERROR;
}

} // namespace pm::dosfile

using namespace pm::dosfile;

// ulEntry counts from 1, and *pulCount is the most entries wanted on entry and the number written
// on return. Each call lists the EAs afresh, so positions can shift if they change between calls.
// A start past the end gives NO_ERROR with count 0.
APIRET APIENTRY DosEnumAttribute(ULONG ulRefType, PVOID pvFile, ULONG ulEntry, PVOID pvBuf, ULONG cbBuf,
                                 PULONG pulCount, ULONG ulInfoLevel)
{
    if (!pvFile || !pulCount || (!pvBuf && cbBuf))
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != ENUMEA_LEVEL_NO_VALUE)
        return ERROR_INVALID_LEVEL;
    if (ulEntry == 0)
        return ERROR_INVALID_PARAMETER;
    std::vector<HostEa> eas;
    APIRET rc;
    if (ulRefType == ENUMEA_REFTYPE_PATH) {
        HostPath where;
        rc = locate(static_cast<PCSZ>(pvFile), where, nullptr, false);
        // The values are read although only names and sizes are returned, because cbValue must
        // include the header that wrapping adds.
        if (rc == NO_ERROR)
            rc = listHostEas(where.host, eas, true);
    } else if (ulRefType == ENUMEA_REFTYPE_FHANDLE) {
        HFILE handle = *static_cast<HFILE*>(pvFile);
        // The handle is used as the host descriptor itself; a larger number would turn negative in
        // the cast to int.
        rc = handle > 0x7FFFFFFF ? ERROR_INVALID_HANDLE : listFdEas(static_cast<int>(handle), eas, true);
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    if (rc != NO_ERROR)
        return rc;
    ULONG wanted = *pulCount;
    ULONG written = 0;
    size_t at = 0;
    DENA2* previous = nullptr;
    auto* buffer = static_cast<unsigned char*>(pvBuf);
    for (size_t index = ulEntry - 1; index < eas.size() && written < wanted; ++index) {
        const HostEa& ea = eas[index];
        size_t size = offsetof(DENA2, szName) + ea.name.size() + 1;
        // Rounds up to a multiple of 4 so that each DENA2 is aligned relative to the buffer: 21
        // becomes 24.
        size_t start = (at + 3) & ~static_cast<size_t>(3);
        if (start + size > cbBuf) {
            // Too small a buffer is an error only when not even one entry fits; otherwise the call
            // returns what it has. This also covers a null buffer with size 0, before anything is
            // written.
            if (written == 0)
                return ERROR_BUFFER_OVERFLOW;
            break;
        }
        // The link is set only once the next entry is known to fit, so the last one written keeps
        // offset 0 as the end mark.
        if (previous)
            previous->oNextEntryOffset = static_cast<ULONG>(start - (reinterpret_cast<unsigned char*>(previous) - buffer));
        auto* dena = reinterpret_cast<DENA2*>(buffer + start);
        dena->oNextEntryOffset = 0;
        dena->fEA = 0;
        // Both narrowing casts keep the full number because collect has already left out names
        // over 255 and values over 65535 bytes.
        dena->cbName = static_cast<BYTE>(ea.name.size());
        dena->cbValue = static_cast<USHORT>(ea.value.size());
        std::memcpy(dena->szName, ea.name.c_str(), ea.name.size() + 1);
        previous = dena;
        at = start + size;
        ++written;
    }
    *pulCount = written;
    return NO_ERROR;
}
