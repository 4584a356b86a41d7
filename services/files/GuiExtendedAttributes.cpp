/*
 * Lists, reads and writes the extended attributes of a file by name. Reads go through
 * ReadRawValue, which enumerates the file's entries to learn the stored spelling and value length,
 * then fetches the bytes into a buffer of that size. The typed queries pass those bytes to the
 * GuiEa decoders. Writing runs the other way: GuiEaEncodeValues makes the bytes first, and a
 * one-entry list carries them to the platform. Lists are built in byte vectors because name and
 * value follow the fixed header with variable lengths.
 */
#include "services/files/GuiEaValue.h"
#include "services/files/GuiFileInternal.h"
#include "services/files/GuiFileInfo.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dosfile.h"

using gui_files::PathText;

namespace {

constexpr char kPrivatePrefix[] = ".rez%";
constexpr size_t kPrivatePrefixLength = sizeof(kPrivatePrefix) - 1;
// A name's length is stored in one byte, which the casts to BYTE below depend on.
constexpr size_t kMaxEaName = 255;

struct EaEntry {
    std::string name;
    size_t valueLength = 0;
};

// One entry of the file's EA list, counting from 1. Returns false at the
// end of the list or on failure, with the platform's code in rc.
bool EnumerateEntry(const char* path, ULONG index, EaEntry& entry, APIRET& rc)
{
    // Holds one entry with the longest name and its terminator. The value is not delivered at this
    // level, only its length, so no room is needed for it.
    alignas(DENA2) unsigned char buffer[sizeof(DENA2) + kMaxEaName + 1] = {};
    ULONG count = 1;
    rc = DosEnumAttribute(ENUMEA_REFTYPE_PATH, const_cast<char*>(path), index, buffer, sizeof(buffer), &count,
                          ENUMEA_LEVEL_NO_VALUE);
    if (rc != NO_ERROR || count == 0)
        return false;
    const auto* dena = reinterpret_cast<const DENA2*>(buffer);
    size_t room = sizeof(buffer) - offsetof(DENA2, szName);
    // The reported length is held to the space behind szName, so the copy cannot leave the buffer.
    size_t nameLength = dena->cbName < room ? dena->cbName : room;
    entry.name.assign(dena->szName, nameLength);
    entry.valueLength = dena->cbValue;
    return true;
}

// Comparing the lengths first keeps a name from matching one that it merely begins.
bool SameEaName(const std::string& a, const char* b)
{
    size_t length = std::strlen(b);
    return a.size() == length && gui_files::EqualsNoCase(a.c_str(), b, length);
}

bool IsPrivateName(const std::string& name)
{
    return name.size() >= kPrivatePrefixLength
           && gui_files::EqualsNoCase(name.c_str(), kPrivatePrefix, kPrivatePrefixLength);
}

// The raw value bytes of the named EA.
GuiFileResult ReadRawValue(const GuiString& path, const GuiString& name, std::vector<unsigned char>& value)
{
    const char* wanted = name.text();
    if (!wanted || !*wanted)
        return GFR_EA_NOT_FOUND;
    const char* file = PathText(path);
    EaEntry entry;
    APIRET rc = NO_ERROR;
    bool found = false;
    // The loop also ends when enumeration fails, and the caller then gets the same
    // GFR_EA_NOT_FOUND as for a missing name.
    for (ULONG index = 1; EnumerateEntry(file, index, entry, rc); ++index) {
        if (SameEaName(entry.name, wanted)) {
            found = true;
            break;
        }
    }
    if (!found)
        return GFR_EA_NOT_FOUND;

    try {
        // offsetof counts up to the name, because the structures declare just a placeholder for
        // it; the final 1 is the terminator.
        std::vector<unsigned char> request(offsetof(GEA2LIST, list) + offsetof(GEA2, szName) + entry.name.size() + 1);
        auto* geaList = reinterpret_cast<GEA2LIST*>(request.data());
        geaList->cbList = static_cast<ULONG>(request.size());
        geaList->list[0].oNextEntryOffset = 0;
        geaList->list[0].cbName = static_cast<BYTE>(entry.name.size());
        // The stored spelling from the enumeration is used here, not the caller's, which may
        // differ in case.
        std::memcpy(geaList->list[0].szName, entry.name.c_str(), entry.name.size() + 1);

        // With 4 bytes before the list and 8 before the name, a name of 5 and a value of 10 need 4
        // + 8 + 5 + 1 + 10 = 28 bytes.
        size_t answerSize = offsetof(FEA2LIST, list) + offsetof(FEA2, szName) + entry.name.size() + 1
                            + entry.valueLength;
        std::vector<unsigned char> answer(answerSize + 1);
        auto* feaList = reinterpret_cast<FEA2LIST*>(answer.data());
        feaList->cbList = static_cast<ULONG>(answer.size());

        EAOP2 eaop = {};
        eaop.fpGEA2List = geaList;
        eaop.fpFEA2List = feaList;
        if (DosQueryPathInfo(file, FIL_QUERYEASFROMLIST, &eaop, sizeof(eaop)) != NO_ERROR)
            return GFR_EA_NOT_FOUND;

        const FEA2& fea = feaList->list[0];
        // The value starts behind the name's terminator, counted from the name length the platform
        // returned.
        size_t valueOffset = offsetof(FEA2LIST, list) + offsetof(FEA2, szName) + fea.cbName + 1;
        // The first test keeps the subtraction in the second from wrapping below zero.
        if (valueOffset > answer.size() || fea.cbValue > answer.size() - valueOffset)
            return GFR_EA_NOT_FOUND;
        value.assign(answer.begin() + static_cast<ptrdiff_t>(valueOffset),
                     answer.begin() + static_cast<ptrdiff_t>(valueOffset + fea.cbValue));
    } catch (const std::bad_alloc&) {
        return GFR_NO_MEMORY;
    }
    return GFR_OK;
}

}  // namespace

// Joins the names with tabs, leaving out those that begin with the private prefix in any case. If
// none remain the answer is GFR_EA_NOT_FOUND and names is left alone.
GuiFileResult GuiListEaNames(const GuiString& path, GuiString& names)
{
    const char* file = PathText(path);
    std::string joined;
    EaEntry entry;
    APIRET rc = NO_ERROR;
    try {
        for (ULONG index = 1; EnumerateEntry(file, index, entry, rc); ++index) {
            if (IsPrivateName(entry.name))
                continue;
            if (!joined.empty())
                joined += '\t';
            joined += entry.name;
        }
    } catch (const std::bad_alloc&) {
        return GFR_NO_MEMORY;
    }
    if (joined.empty())
        return GFR_EA_NOT_FOUND;
    names = gui_files::MakeString(joined);
    // At a normal end of the list rc is NO_ERROR. If enumeration broke off after some names, the
    // caller gets those names together with the error.
    return GuiFileResultFromPlatform(rc);
}

GuiFileResult GuiReadEa(const GuiString& path, const GuiString& name, unsigned char*& value, size_t& length)
{
    std::vector<unsigned char> raw;
    GuiFileResult rc = ReadRawValue(path, name, raw);
    if (rc != GFR_OK)
        return rc;
    // The caller owns this block and must release it with free. An empty value still gets one
    // byte, so success gives a non-null pointer.
    auto* copy = static_cast<unsigned char*>(std::malloc(raw.empty() ? 1 : raw.size()));
    if (!copy)
        return GFR_NO_MEMORY;
    if (!raw.empty())
        std::memcpy(copy, raw.data(), raw.size());
    value = copy;
    length = raw.size();
    return GFR_OK;
}

GuiFileResult GuiQueryEaKind(const GuiString& path, const GuiString& name, GuiEaKind& kind)
{
    std::vector<unsigned char> raw;
    GuiFileResult rc = ReadRawValue(path, name, raw);
    if (rc != GFR_OK)
        return rc;
    GuiEaLayout layout;
    // An EA with fewer than two bytes was read successfully but has no type word, so it ends here
    // as GFR_EA_NOT_FOUND.
    rc = GuiEaParseLayout(raw.data(), raw.size(), layout);
    if (rc != GFR_OK)
        return rc;
    kind = layout.kind;
    return GFR_OK;
}

GuiFileResult GuiQueryEaCount(const GuiString& path, const GuiString& name, uint16_t& count)
{
    std::vector<unsigned char> raw;
    GuiFileResult rc = ReadRawValue(path, name, raw);
    if (rc != GFR_OK)
        return rc;
    return GuiEaDecodeCount(raw.data(), raw.size(), count);
}

GuiFileResult GuiReadEaValues(const GuiString& path, const GuiString& name, void* values, GuiEaKind kind,
                              uint16_t count)
{
    std::vector<unsigned char> raw;
    GuiFileResult rc = ReadRawValue(path, name, raw);
    if (rc != GFR_OK)
        return rc;
    // On a wrong type, too few values or a broken element the caller's array is unchanged, because
    // the decoder checks before it copies.
    return GuiEaDecodeValues(raw.data(), raw.size(), values, kind, count);
}

GuiFileResult GuiWriteEaValues(const GuiString& path, const GuiString& name, const void* values, GuiEaKind kind,
                               uint16_t count)
{
    const char* eaName = name.text();
    size_t nameLength = eaName ? std::strlen(eaName) : 0;
    // The upper bound keeps the cast to BYTE for cbName exact.
    if (nameLength == 0 || nameLength > kMaxEaName)
        return GFR_EA_NOT_FOUND;
    std::vector<unsigned char> value;
    // Encoding comes first, so values that cannot be stored are refused before the file is
    // touched.
    GuiFileResult rc = GuiEaEncodeValues(values, kind, count, value);
    if (rc != GFR_OK)
        return rc;
    try {
        // A name of 4 and one long, encoded in 8 bytes, give 4 + 8 + 4 + 1 + 8 = 25 bytes.
        std::vector<unsigned char> list(offsetof(FEA2LIST, list) + offsetof(FEA2, szName) + nameLength + 1
                                        + value.size());
        auto* feaList = reinterpret_cast<FEA2LIST*>(list.data());
        feaList->cbList = static_cast<ULONG>(list.size());
        FEA2& fea = feaList->list[0];
        fea.oNextEntryOffset = 0;
        // Zero leaves FEA_NEEDEA unset, so programs that do not know this EA may still open the
        // file.
        fea.fEA = 0;
        fea.cbName = static_cast<BYTE>(nameLength);
        // Nothing is lost in the cast, since the encoder refuses totals above 0xFFFF.
        fea.cbValue = static_cast<USHORT>(value.size());
        std::memcpy(fea.szName, eaName, nameLength + 1);
        std::memcpy(fea.szName + nameLength + 1, value.data(), value.size());

        EAOP2 eaop = {};
        eaop.fpFEA2List = feaList;
        // DosSetPathInfo takes an EA list at level 2, which is the value of FIL_QUERYEASIZE; no
        // sizes are queried here.
        return GuiFileResultFromPlatform(
            DosSetPathInfo(PathText(path), FIL_QUERYEASIZE, &eaop, sizeof(eaop), 0));
    } catch (const std::bad_alloc&) {
        return GFR_NO_MEMORY;
    }
}
