// One input is cut into four pieces: a path/pattern, a raw xattr value, a
// stored attribute value and an FEA2LIST. Each goes through the calls that
// read it; nothing may crash or read outside its buffer.
#include "dos/DosInternal.h"
#include "os2.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the Dos calls against a scratch directory mapped as drive X:, which is made once and
// reused by later inputs. Three length-prefixed strings come off the front of the input, and what
// is left becomes the FEA2LIST. The path goes through matching, queries and searches; the two
// values are then set as xattrs on one file and read through the EA calls before the list is
// applied. Most return codes are ignored, since a refusal is an acceptable answer. An empty root
// means that setUp has not run yet.
std::string root;

void setUp()
{
    if (!root.empty())
        return;
    char pattern[] = "/tmp/dosfilefuzzXXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    root = pattern;
    setenv("OS2_DRIVES", ("C:=/,X:=" + root).c_str(), 1);
    // The reset follows the setenv, so that later calls work from the new drive map.
    pm::dosfile::resetFileSystemState();
    int fd = open((root + "/f").c_str(), O_CREAT | O_WRONLY, 0644);
    close(fd);
    mkdir((root + "/d").c_str(), 0755);
}

std::string piece(const uint8_t*& data, size_t& size)
{
    // Nothing is consumed here, so a lone last byte still reaches the list.
    if (size < 2)
        return {};
    // The length is little-endian and kept below 1024: bytes 05 04 read as 1029 and give 5.
    size_t length = (data[0] | (data[1] << 8)) % 1024;
    data += 2;
    size -= 2;
    if (length > size)
        length = size;
    std::string out(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUp();
    std::string path = piece(data, size);
    std::string value = piece(data, size);
    std::string stored = piece(data, size);
    std::string list(reinterpret_cast<const char*>(data), size);
    const std::string file = root + "/f";

    // Paths and patterns, with and without the drive.
    path.erase(std::remove(path.begin(), path.end(), '\0'), path.end());
    for (const std::string& candidate : {path, "X:\\" + path, "X:\\D\\" + path}) {
        pm::dosfile::matchWildcard(candidate, "name.ext");
        // As a name too: names of any length, around the matcher's stack buffers.
        pm::dosfile::matchWildcard("*.*", candidate);
        pm::dosfile::matchWildcard("?*.T?T", candidate);
        pm::dosfile::matchWildcard(candidate, candidate + candidate);
        char full[CCHMAXPATH];
        DosQueryPathInfo(candidate.c_str(), FIL_QUERYFULLNAME, full, sizeof full);
        FILESTATUS3 status;
        DosQueryPathInfo(candidate.c_str(), FIL_STANDARD, &status, sizeof status);
        alignas(4) unsigned char buffer[512];
        HDIR dir = HDIR_CREATE;
        ULONG count = 4;
        if (DosFindFirst(candidate.c_str(), &dir, 0x37, buffer, sizeof buffer, &count, FIL_STANDARD) == NO_ERROR)
            DosFindClose(dir);
    }

    // A foreign xattr value and stored attribute bits, then everything that reads them.
    setxattr(file.c_str(), "user.fuzz", value.data(), value.size(), 0);
    setxattr(file.c_str(), "user.DOSATTRIB", stored.data(), stored.size(), 0);
    FILESTATUS4 withEas;
    DosQueryPathInfo("X:\\F", FIL_QUERYEASIZE, &withEas, sizeof withEas);
    alignas(4) unsigned char dena[sizeof(DENA2) + 300];
    for (ULONG entry = 1; entry < 4; ++entry) {
        ULONG count = 2;
        DosEnumAttribute(ENUMEA_REFTYPE_PATH, const_cast<char*>("X:\\F"), entry, dena, sizeof dena, &count,
                         ENUMEA_LEVEL_NO_VALUE);
    }
    alignas(4) unsigned char request[64];
    auto* gea = reinterpret_cast<GEA2LIST*>(request);
    gea->cbList = offsetof(GEA2LIST, list) + offsetof(GEA2, szName) + 5;
    gea->list[0].oNextEntryOffset = 0;
    gea->list[0].cbName = 4;
    std::memcpy(gea->list[0].szName, "FUZZ", 5);
    alignas(4) unsigned char answer[2048];
    auto* fea = reinterpret_cast<FEA2LIST*>(answer);
    fea->cbList = sizeof answer;
    EAOP2 eaop {};
    eaop.fpGEA2List = gea;
    eaop.fpFEA2List = fea;
    DosQueryPathInfo("X:\\F", FIL_QUERYEASFROMLIST, &eaop, sizeof eaop);

    // A caller's FEA2LIST, its cbList clamped to what is really there.
    if (list.size() >= sizeof(ULONG)) {
        std::vector<unsigned char> bytes(list.begin(), list.end());
        ULONG claimed;
        std::memcpy(&claimed, bytes.data(), sizeof claimed);
        claimed = static_cast<ULONG>(claimed % (bytes.size() + 1));
        if (claimed < sizeof(ULONG))
            claimed = static_cast<ULONG>(bytes.size());
        std::memcpy(bytes.data(), &claimed, sizeof claimed);
        EAOP2 set {};
        set.fpFEA2List = reinterpret_cast<FEA2LIST*>(bytes.data());
        DosSetPathInfo("X:\\F", FIL_QUERYEASIZE, &set, sizeof set, 0);
    }
    // Start each input from a clean file.
    std::vector<pm::dosfile::HostEa> eas;
    pm::dosfile::listHostEas(file, eas, false);
    for (const auto& ea : eas)
        removexattr(file.c_str(), ea.xattr.c_str());
    return 0;
}
