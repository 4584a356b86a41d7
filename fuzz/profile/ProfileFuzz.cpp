// Arbitrary bytes as a profile file: opening sets a damaged file aside or
// reads it; listing and querying what it holds must never misbehave.
#include "prf.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes the input to a profile in a scratch directory, opens it and walks its applications and
// keys, reading each value in three ways. The directory is made on the first call and kept for the
// whole run. A final write and read must work whatever the file held before.
std::string workDir()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/quillon-fuzz-prf-XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    return dir;
}

std::vector<std::string> splitNames(const std::vector<char>& list, ULONG size)
{
    std::vector<std::string> out;
    size_t i = 0;
    // Names end with a NUL and an empty name ends the list: "A\0BC\0\0" gives A at 0 and BC at 2,
    // then stops at 5.
    while (i < size && list[i]) {
        std::string name(&list[i]);
        out.push_back(name);
        i += name.size() + 1;
    }
    return out;
}

std::vector<std::string> listNames(HINI hini, const char* app)
{
    ULONG size = 0;
    if (!PrfQueryProfileSize(hini, app, nullptr, &size) || size == 0)
        return {};
    // The extra zero byte keeps the last name terminated even if the data fills the buffer.
    std::vector<char> buf(size + 1, 0);
    ULONG len = size;
    if (!PrfQueryProfileData(hini, app, nullptr, buf.data(), &len))
        return {};
    return splitNames(buf, len);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    std::string dir = workDir();
    std::string path = dir + "/fuzz.ini";
    for (const auto& entry : fs::directory_iterator(dir))
        fs::remove(entry.path());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is opened as a profile.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    HINI hini = PrfOpenProfile(0, path.c_str());
    if (!hini)
        return 0;
    int apps = 0;
    for (const std::string& app : listNames(hini, nullptr)) {
        if (++apps > 16)
            break;
        int keys = 0;
        for (const std::string& key : listNames(hini, app.c_str())) {
            if (++keys > 16)
                break;
            // Deliberately small, so longer values meet the limit of the buffer.
            char buf[64];
            ULONG len = sizeof buf;
            PrfQueryProfileData(hini, app.c_str(), key.c_str(), buf, &len);
            PrfQueryProfileString(hini, app.c_str(), key.c_str(), "d", buf, sizeof buf);
            PrfQueryProfileInt(hini, app.c_str(), key.c_str(), 1);
        }
    }
    PrfWriteProfileString(hini, "Fuzz", "Key", "value");
    char buf[16];
    // With no default text, 0 means that the key just written was not found.
    if (PrfQueryProfileString(hini, "Fuzz", "Key", nullptr, buf, sizeof buf) == 0)
        abort();
    PrfCloseProfile(hini);
    return 0;
}
