/*
 * Checks that extended attributes set and read through the Dos calls are the host's "user."
 * xattrs, with the type and length in front of the value. The helpers pack and unpack the
 * variable-length lists the calls use, so the tests deal in plain names and byte vectors. Several
 * tests write on one side and read on the other, which catches an error that a write and read
 * through the same calls would hide. The xattrs need a host file system that supports them.
 */
#include "dosfile_fixture.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One FEA2LIST entry holding name = value.
std::vector<unsigned char> feaList(const std::string& name, const std::vector<unsigned char>& value)
{
    // The size is counted from the field offsets, so padding at the end of the structures adds
    // nothing. For ".LONGNAME" and a value of 13 bytes it is 4 + 8 + 9 + 1 + 13 = 35.
    std::vector<unsigned char> list(offsetof(FEA2LIST, list) + offsetof(FEA2, szName) + name.size() + 1 + value.size());
    auto* fea2 = reinterpret_cast<FEA2LIST*>(list.data());
    fea2->cbList = static_cast<ULONG>(list.size());
    // Offset 0 marks the last entry, here the only one.
    fea2->list[0].oNextEntryOffset = 0;
    fea2->list[0].fEA = 0;
    // The two lengths are narrowed without a check: a name must fit in 255 bytes and a value in
    // 65535.
    fea2->list[0].cbName = static_cast<BYTE>(name.size());
    fea2->list[0].cbValue = static_cast<USHORT>(value.size());
    // The NUL is copied with the name but not counted in cbName; the value starts right after it.
    std::memcpy(fea2->list[0].szName, name.c_str(), name.size() + 1);
    // An empty vector may have a null data pointer, which memcpy must not be given. The entry then
    // has cbValue 0, which asks for the attribute to be deleted.
    if (!value.empty())
        std::memcpy(fea2->list[0].szName + name.size() + 1, value.data(), value.size());
    return list;
}

// Sets one attribute. For setting, this level takes an EAOP2 with the list, although the constant
// is named after the size query. The list must live until the call returns, as the EAOP2 only
// points to it.
APIRET writeEa(const char* path, const std::string& name, const std::vector<unsigned char>& value)
{
    auto list = feaList(name, value);
    EAOP2 eaop {};
    eaop.fpFEA2List = reinterpret_cast<FEA2LIST*>(list.data());
    return DosSetPathInfo(path, FIL_QUERYEASIZE, &eaop, sizeof eaop, 0);
}

// Asks for one attribute by name through a GEA2LIST with a single entry. The value comes back with
// its type and length in front, and is left as it was when the call fails.
APIRET readEa(const char* path, const std::string& name, std::vector<unsigned char>& value)
{
    std::vector<unsigned char> request(offsetof(GEA2LIST, list) + offsetof(GEA2, szName) + name.size() + 1);
    auto* gea = reinterpret_cast<GEA2LIST*>(request.data());
    gea->cbList = static_cast<ULONG>(request.size());
    gea->list[0].oNextEntryOffset = 0;
    gea->list[0].cbName = static_cast<BYTE>(name.size());
    std::memcpy(gea->list[0].szName, name.c_str(), name.size() + 1);
    alignas(4) unsigned char answer[1024];
    auto* fea = reinterpret_cast<FEA2LIST*>(answer);
    // On input cbList tells the call how much room the answer has.
    fea->cbList = sizeof answer;
    EAOP2 eaop {};
    eaop.fpGEA2List = gea;
    eaop.fpFEA2List = fea;
    APIRET rc = DosQueryPathInfo(path, FIL_QUERYEASFROMLIST, &eaop, sizeof eaop);
    if (rc == NO_ERROR) {
        const FEA2& entry = fea->list[0];
        // The value lies after the name and its NUL, so for a name of nine characters it starts 10
        // bytes into szName.
        auto* bytes = reinterpret_cast<const unsigned char*>(entry.szName) + entry.cbName + 1;
        value.assign(bytes, bytes + entry.cbValue);
    }
    return rc;
}

// Lists the names one per call, with indexes that start at 1. An error ends the list just as the
// last name does, so a path that cannot be read looks like one without attributes.
std::vector<std::string> eaNames(const char* path)
{
    std::vector<std::string> names;
    for (ULONG index = 1;; ++index) {
        alignas(4) unsigned char buffer[sizeof(DENA2) + 256];
        ULONG count = 1;
        APIRET rc = DosEnumAttribute(ENUMEA_REFTYPE_PATH, const_cast<char*>(path), index, buffer, sizeof buffer,
                                     &count, ENUMEA_LEVEL_NO_VALUE);
        if (rc != NO_ERROR || count == 0)
            break;
        auto* dena = reinterpret_cast<DENA2*>(buffer);
        // The stated length bounds the name, so no NUL is relied on.
        names.emplace_back(dena->szName, dena->cbName);
    }
    return names;
}

// A file without attributes gives 4, the size of the list's own length field. Any other size is
// twice the list's length.
ULONG eaSize(const char* path)
{
    FILESTATUS4 status {};
    EXPECT_EQ(DosQueryPathInfo(path, FIL_QUERYEASIZE, &status, sizeof status), NO_ERROR);
    return status.cbList;
}

// Type 0xFFFD (EAT_ASCII), low byte first, then the length 9, then the nine characters of "My
// Letter": 13 bytes in all.
const std::vector<unsigned char> kLongName = {0xFD, 0xFF, 0x09, 0x00, 'M', 'y', ' ', 'L', 'e', 't', 't', 'e', 'r'};

} // namespace

TEST_F(DosFileTest, EasAreUserXattrsWithTypedValues)
{
    makeFile("letter.txt");
    EXPECT_EQ(eaSize("X:\\LETTER.TXT"), 4u);
    ASSERT_EQ(writeEa("X:\\LETTER.TXT", ".LONGNAME", kLongName), NO_ERROR);
    char raw[64];
    // The two dots are right: one ends the "user." prefix, the other begins the attribute's own
    // name.
    ssize_t n = getxattr(host("letter.txt").c_str(), "user..LONGNAME", raw, sizeof raw);
    ASSERT_EQ(n, static_cast<ssize_t>(kLongName.size()));
    EXPECT_EQ(std::memcmp(raw, kLongName.data(), kLongName.size()), 0);

    std::vector<unsigned char> value;
    ASSERT_EQ(readEa("X:\\LETTER.TXT", ".longname", value), NO_ERROR);
    EXPECT_EQ(value, kLongName);
    // FEALIST: 4 + (4 + name + NUL + value), reported doubled.
    EXPECT_EQ(eaSize("X:\\LETTER.TXT"), 2u * (4 + 4 + 9 + 1 + 13));

    // Names ignore case: a write in other case replaces, never adds a twin.
    ASSERT_EQ(writeEa("X:\\LETTER.TXT", ".longname", kLongName), NO_ERROR);
    // The second write used lower case, yet the one name listed is still the first spelling.
    EXPECT_EQ(eaNames("X:\\LETTER.TXT"), (std::vector<std::string> {".LONGNAME"}));
    // An empty value deletes.
    ASSERT_EQ(writeEa("X:\\LETTER.TXT", ".LONGNAME", {}), NO_ERROR);
    EXPECT_EQ(eaNames("X:\\LETTER.TXT").size(), 0u);
    EXPECT_EQ(eaSize("X:\\LETTER.TXT"), 4u);
}

TEST_F(DosFileTest, AttributeStoreAndForeignXattrs)
{
    makeFile("f");
    setxattr(host("f").c_str(), "user.DOSATTRIB", "0x22", 4, 0);
    EXPECT_EQ(eaNames("X:\\F").size(), 0u) << "DOSATTRIB is no EA";
    EXPECT_EQ(eaSize("X:\\F"), 4u);
    // The name is refused in lower case too, so a program cannot change the stored file attributes
    // by way of an attribute write.
    EXPECT_EQ(writeEa("X:\\F", "dosattrib", {0xFE, 0xFF, 1, 0, 7}), ERROR_INVALID_EA_NAME);

    // A value written by another program without a type reads as EAT_ASCII.
    setxattr(host("f").c_str(), "user.xdg.origin.url", "http://x", 8, 0);
    std::vector<unsigned char> value;
    ASSERT_EQ(readEa("X:\\F", "xdg.origin.url", value), NO_ERROR);
    std::vector<unsigned char> expected = {0xFD, 0xFF, 8, 0, 'h', 't', 't', 'p', ':', '/', '/', 'x'};
    EXPECT_EQ(value, expected);
    setxattr(host("f").c_str(), "user.bin", "\x01\x02", 2, 0);
    ASSERT_EQ(readEa("X:\\F", "bin", value), NO_ERROR);
    // Bytes that are not text get the binary type 0xFFFE and their length, 2, in front.
    EXPECT_EQ(value, (std::vector<unsigned char> {0xFE, 0xFF, 2, 0, 1, 2}));
    // "bin" was written last but is listed first, and DOSATTRIB is still left out.
    EXPECT_EQ(eaNames("X:\\F"), (std::vector<std::string> {"bin", "xdg.origin.url"}));
}

// A folder's entries list their EAs through the open folder as they do by
// their whole path, whichever way the kernel lets us.
TEST_F(DosFileTest, EasOfAnEntryOfAnOpenFolderAreThoseOfItsPath)
{
    makeDir("d");
    makeFile("d/plain");
    makeFile("d/two");
    setxattr(host("d/two").c_str(), "user.one", "1", 1, 0);
    setxattr(host("d/two").c_str(), "user.second", "22", 2, 0);
    makeFile("d/stored");
    setxattr(host("d/stored").c_str(), "user.DOSATTRIB", "0x21", 4, 0);
    makeFile("d/many");
    // The names take 40 characters, one or two digits and a NUL each, so the name list is 10 * 42
    // + 50 * 43 = 2570 bytes long.
    for (int i = 0; i < 60; ++i)
        setxattr(host("d/many").c_str(), ("user.long.name.to.fill.the.first.buffer." + std::to_string(i)).c_str(),
                 "v", 1, 0);
    ASSERT_EQ(symlink("two", host("d/link").c_str()), 0);
    int dir = open(host("d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    // "gone" was never made, so both ways must fail with the same code. "link" checks that both
    // treat a symbolic link alike.
    for (const char* name : {"plain", "two", "stored", "many", "link", "gone"}) {
        SCOPED_TRACE(name);
        std::vector<pm::dosfile::HostEa> byPath, atFolder;
        bool storedByPath = false, storedAtFolder = false;
        APIRET rcPath = pm::dosfile::listHostEas(host("d/") + name, byPath, true, &storedByPath);
        APIRET rcAt = pm::dosfile::listHostEasAt(dir, name, host("d/") + name, atFolder, true, &storedAtFolder);
        EXPECT_EQ(rcAt, rcPath);
        EXPECT_EQ(storedAtFolder, storedByPath);
        // The sizes must agree before the loop below uses one index for both lists.
        ASSERT_EQ(atFolder.size(), byPath.size());
        for (size_t i = 0; i < byPath.size(); ++i) {
            EXPECT_EQ(atFolder[i].xattr, byPath[i].xattr);
            EXPECT_EQ(atFolder[i].value, byPath[i].value);
        }
    }
    close(dir);
}

TEST_F(DosFileTest, EaErrors)
{
    makeFile("f");
    std::vector<unsigned char> value;
    EXPECT_EQ(readEa("X:\\NONE", "A", value), ERROR_FILE_NOT_FOUND);
    // A missing EA is answered with an empty value, as OS/2 does.
    ASSERT_EQ(readEa("X:\\F", "MISSING", value), NO_ERROR);
    EXPECT_TRUE(value.empty());

    auto list = feaList("NAME", kLongName);
    auto* fea2 = reinterpret_cast<FEA2LIST*>(list.data());
    // The entry needs 4 + 8 + 4 + 1 + 13 = 30 bytes, and the list now claims 27.
    fea2->cbList -= 3;  // value runs past the list
    EAOP2 eaop {};
    eaop.fpFEA2List = fea2;
    EXPECT_EQ(DosSetPathInfo("X:\\F", FIL_QUERYEASIZE, &eaop, sizeof eaop, 0), ERROR_EA_LIST_INCONSISTENT);
    EXPECT_EQ(eaNames("X:\\F").size(), 0u) << "nothing written from a damaged list";

    alignas(4) unsigned char tiny[4];
    ULONG count = 1;
    // The attribute has to exist first: without one there would be nothing to overflow the four
    // bytes.
    writeEa("X:\\F", "NAME", kLongName);
    EXPECT_EQ(DosEnumAttribute(ENUMEA_REFTYPE_PATH, const_cast<char*>("X:\\F"), 1, tiny, sizeof tiny, &count,
                               ENUMEA_LEVEL_NO_VALUE),
              ERROR_BUFFER_OVERFLOW);
}
