// DosQueryPathInfo / DosSetPathInfo / DosQueryFileInfo.
#include "dos/DosInternal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace pm::dosfile {

namespace {

// Answers and changes file status, times, attributes and extended attributes, by path or by open
// handle. A path query first asks quickCachedStatus and goes through locate when that has no
// answer; a handle query works from fstat. Setting runs the other way: DosSetPathInfo locates the
// file, setStandard changes what differs from the current state, and the directory's listing is
// invalidated afterwards. Times are compared here in packed form, so two host times that pack to
// the same stamp count as equal.
bool samePacked(const struct timespec& now, FDATE date, FTIME time)
{
    FDATE d {};
    FTIME t {};
    packStamp(now, d, t);
    return std::memcmp(&d, &date, sizeof d) == 0 && std::memcmp(&t, &time, sizeof t) == 0;
}

// Walks the caller's list of names and writes one FEA2 per name, in the same order. On entry
// cbList of the output list is the size of the buffer. On an overflow, oError is the offset of the
// name that no longer fitted.
APIRET queryEasFromList(const HostPath& where, EAOP2& eaop)
{
    const GEA2LIST* names = eaop.fpGEA2List;
    FEA2LIST* values = eaop.fpFEA2List;
    if (!names || !values || names->cbList < sizeof(ULONG) || values->cbList < sizeof(ULONG))
        return ERROR_INVALID_PARAMETER;
    std::vector<HostEa> eas;
    APIRET rc = listHostEas(where.host, eas, true);
    if (rc != NO_ERROR)
        return rc;
    const auto* in = reinterpret_cast<const unsigned char*>(names);
    auto* out = reinterpret_cast<unsigned char*>(values);
    const size_t inSize = names->cbList;
    const size_t outSize = values->cbList;
    size_t inAt = offsetof(GEA2LIST, list);
    size_t outAt = offsetof(FEA2LIST, list);
    FEA2* previous = nullptr;
    while (inAt < inSize) {
        if (inAt + offsetof(GEA2, szName) > inSize)
            return ERROR_EA_LIST_INCONSISTENT;
        const auto* gea = reinterpret_cast<const GEA2*>(in + inAt);
        // The name length comes from the caller, so it is checked against the list's end before
        // the name is read.
        if (inAt + offsetof(GEA2, szName) + gea->cbName > inSize) {
            eaop.oError = static_cast<ULONG>(inAt);
            return ERROR_EA_LIST_INCONSISTENT;
        }
        std::string_view name(gea->szName, gea->cbName);
        const HostEa* found = nullptr;
        for (const HostEa& ea : eas)
            if (equalNoCase(ea.name, name)) {
                found = &ea;
                break;
            }
        // A name the file does not have is no error: it is answered with an empty value.
        size_t valueSize = found ? found->value.size() : 0;
        // Entries after the first start on a multiple of 4. A 2-character name with a 3-byte value
        // takes 8 + 2 + 1 + 3 = 14 bytes; begun at 4 it ends at 18, so the next starts at 20 and
        // the link becomes 16.
        size_t start = (outAt + 3) & ~static_cast<size_t>(3);
        if (!previous)
            start = outAt;
        size_t size = offsetof(FEA2, szName) + name.size() + 1 + valueSize;
        if (start + size > outSize) {
            eaop.oError = static_cast<ULONG>(inAt);
            return ERROR_BUFFER_OVERFLOW;
        }
        if (previous)
            previous->oNextEntryOffset = static_cast<ULONG>(start - (reinterpret_cast<unsigned char*>(previous) - out));
        auto* fea = reinterpret_cast<FEA2*>(out + start);
        // Zero marks the last entry. It is replaced once a following entry is known to fit.
        fea->oNextEntryOffset = 0;
        fea->fEA = 0;
        fea->cbName = static_cast<BYTE>(name.size());
        fea->cbValue = static_cast<USHORT>(valueSize);
        // The name as asked for, as OS/2 answers it.
        std::memcpy(fea->szName, name.data(), name.size());
        fea->szName[name.size()] = '\0';
        if (valueSize)
            std::memcpy(fea->szName + name.size() + 1, found->value.data(), valueSize);
        previous = fea;
        outAt = start + size;
        if (gea->oNextEntryOffset == 0)
            break;
        inAt += gea->oNextEntryOffset;
    }
    // From here cbList means bytes used, so a caller that reuses the buffer must set its size
    // again.
    values->cbList = static_cast<ULONG>(outAt);
    return NO_ERROR;
}

APIRET setStandard(const HostPath& where, const EntryInfo& info, const FILESTATUS3& wanted)
{
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    // A zero stamp means "leave it"; so does the stamp the file already
    // has, so that writing back what was read keeps sub-2-second precision.
    if (!stampIsZero(wanted.fdateLastAccess, wanted.ftimeLastAccess)
        && !samePacked(info.atime, wanted.fdateLastAccess, wanted.ftimeLastAccess)
        && !unpackStamp(wanted.fdateLastAccess, wanted.ftimeLastAccess, times[0]))
        return ERROR_INVALID_PARAMETER;
    // Both stamps are converted before utimensat runs, so an invalid one leaves both times as they
    // were.
    if (!stampIsZero(wanted.fdateLastWrite, wanted.ftimeLastWrite)
        && !samePacked(info.mtime, wanted.fdateLastWrite, wanted.ftimeLastWrite)
        && !unpackStamp(wanted.fdateLastWrite, wanted.ftimeLastWrite, times[1]))
        return ERROR_INVALID_PARAMETER;
    if ((times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT)
        && utimensat(AT_FDCWD, where.host.c_str(), times, 0) != 0)
        return fromErrno(errno);
    // Bits outside this mask do not count as a change. A directory passed back without its
    // directory bit compares equal and nothing is applied.
    constexpr ULONG kSettable = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;
    if ((wanted.attrFile & kSettable) != (info.attributes & kSettable))
        return applyAttributes(where.host, info, wanted.attrFile);
    return NO_ERROR;
}

} // namespace

} // namespace pm::dosfile

using namespace pm::dosfile;

APIRET APIENTRY DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf)
{
    if (!pszPathName || !pInfoBuf)
        return ERROR_INVALID_PARAMETER;
    switch (ulInfoLevel) {
    case FIL_STANDARD:
    case FIL_QUERYEASIZE: {
        bool withEas = ulInfoLevel == FIL_QUERYEASIZE;
        if (cbInfoBuf < (withEas ? sizeof(FILESTATUS4) : sizeof(FILESTATUS3)))
            return ERROR_BUFFER_OVERFLOW;
        FILESTATUS3 status;
        ULONG eaListSize = 4;
        // False only means that no quick answer exists; locate then finds the entry or the proper
        // error code.
        if (!quickCachedStatus(pszPathName, withEas, status, eaListSize)) {
            EntryInfo info;
            HostPath where;
            APIRET rc = locate(pszPathName, where, &info, withEas);
            if (rc != NO_ERROR)
                return rc;
            fillStatus3(info, status);
            eaListSize = info.eaListSize;
        }
        if (withEas) {
            auto* out = static_cast<FILESTATUS4*>(pInfoBuf);
            // FILESTATUS4 begins with the fields of FILESTATUS3, so this copy fills everything but
            // cbList.
            std::memcpy(out, &status, sizeof status);
            out->cbList = eaListSize;
        } else {
            std::memcpy(pInfoBuf, &status, sizeof status);
        }
        return NO_ERROR;
    }
    // The buffer is both input and output: it holds the pointers to the two lists and receives
    // oError.
    case FIL_QUERYEASFROMLIST: {
        if (cbInfoBuf < sizeof(EAOP2))
            return ERROR_BUFFER_OVERFLOW;
        HostPath where;
        APIRET rc = locate(pszPathName, where, nullptr, false);
        if (rc != NO_ERROR)
            return rc;
        return queryEasFromList(where, *static_cast<EAOP2*>(pInfoBuf));
    }
    // Works on the text alone, so the file need not exist. With \A\B current on C:, "..\X" gives
    // "C:\A\X", 6 characters that need a 7-byte buffer for the closing zero.
    case FIL_QUERYFULLNAME: {
        Os2Path path;
        APIRET rc = parseOs2Path(pszPathName, path);
        if (rc != NO_ERROR)
            return rc;
        std::string full = path.text();
        if (full.size() + 1 > cbInfoBuf)
            return ERROR_BUFFER_OVERFLOW;
        std::memcpy(pInfoBuf, full.c_str(), full.size() + 1);
        return NO_ERROR;
    }
    default: return ERROR_INVALID_LEVEL;
    }
}

APIRET APIENTRY DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf, ULONG flOptions)
{
    if (!pszPathName || !pInfoBuf || (flOptions & ~static_cast<ULONG>(DSPI_WRTTHRU)))
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD && ulInfoLevel != FIL_QUERYEASIZE)
        return ERROR_INVALID_LEVEL;
    // When setting, the second level takes an EAOP2 with the attributes to write, not a
    // FILESTATUS4.
    if (cbInfoBuf < (ulInfoLevel == FIL_STANDARD ? sizeof(FILESTATUS3) : sizeof(EAOP2)))
        return ERROR_BUFFER_OVERFLOW;
    HostPath where;
    EntryInfo info;
    APIRET rc = locate(pszPathName, where, &info, false);
    if (rc != NO_ERROR)
        return rc;
    if (ulInfoLevel == FIL_STANDARD) {
        rc = setStandard(where, info, *static_cast<const FILESTATUS3*>(pInfoBuf));
    } else {
        auto* eaop = static_cast<EAOP2*>(pInfoBuf);
        rc = writeFea2List(where.host, eaop->fpFEA2List, &eaop->oError);
    }
    // Done after a failure too: the times may already be changed when applying the attributes
    // fails.
    invalidateListing(where.dir);
    return rc;
}

APIRET APIENTRY DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf)
{
    if (!pInfoBuf)
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD && ulInfoLevel != FIL_QUERYEASIZE)
        return ERROR_INVALID_LEVEL;
    bool withEas = ulInfoLevel == FIL_QUERYEASIZE;
    if (cbInfoBuf < (withEas ? sizeof(FILESTATUS4) : sizeof(FILESTATUS3)))
        return ERROR_BUFFER_OVERFLOW;
    // Checked before the cast, which could otherwise turn a large handle into a negative
    // descriptor. fstat then shows whether it is open.
    if (hf > 0x7FFFFFFF)
        return ERROR_INVALID_HANDLE;
    int fd = static_cast<int>(hf);
    struct stat st;
    if (fstat(fd, &st) != 0)
        return ERROR_INVALID_HANDLE;
    EntryInfo info;
    info.mode = st.st_mode;
    info.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    // st_blocks counts units of 512 bytes whatever the file system's own block size: 8 blocks are
    // 4096 bytes.
    info.allocated = static_cast<uint64_t>(st.st_blocks) * 512;
    info.mtime = st.st_mtim;
    info.atime = st.st_atim;
    info.attributes = attributesFor("", st.st_mode, false, false, 0);
    FILESTATUS3 status;
    fillStatus3(info, status);
    std::memcpy(pInfoBuf, &status, sizeof status);
    // The status part is already in the buffer here, so after an error the caller must go by the
    // return code.
    if (withEas) {
        std::vector<HostEa> eas;
        APIRET rc = listFdEas(fd, eas, true);
        if (rc != NO_ERROR)
            return rc;
        static_cast<FILESTATUS4*>(pInfoBuf)->cbList = eaListSizeFor(eas);
    }
    return NO_ERROR;
}
