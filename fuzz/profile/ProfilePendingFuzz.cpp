// Arbitrary bytes as the pending-writes file beside a profile: opening the
// profile takes the kept changes up or sets a damaged file aside; what the
// profile then holds must list and read back, and it must still take a
// write.
#include "prf.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string workDir()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/quillon-fuzz-pending-XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    return dir;
}

std::vector<std::string> names(HINI hini, const char* app)
{
    ULONG size = 0;
    if (!PrfQueryProfileSize(hini, app, nullptr, &size) || size == 0)
        return {};
    std::vector<char> buf(size + 1, 0);
    ULONG len = size;
    if (!PrfQueryProfileData(hini, app, nullptr, buf.data(), &len))
        return {};
    std::vector<std::string> out;
    for (size_t i = 0; i < len && buf[i];) {
        out.emplace_back(&buf[i]);
        i += out.back().size() + 1;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    std::string dir = workDir();
    for (const auto& entry : fs::directory_iterator(dir))
        fs::remove_all(entry.path());
    std::string path = dir + "/os2user.ini";
    std::ofstream(path + "-pending", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    HINI hini = PrfOpenProfile(0, path.c_str());
    if (!hini)
        return 0;
    int apps = 0;
    for (const std::string& app : names(hini, nullptr)) {
        if (++apps > 16)
            break;
        int keys = 0;
        for (const std::string& key : names(hini, app.c_str())) {
            if (++keys > 16)
                break;
            char buf[64];
            ULONG len = sizeof buf;
            PrfQueryProfileData(hini, app.c_str(), key.c_str(), buf, &len);
        }
    }
    PrfWriteProfileString(hini, "Fuzz", "Key", "value");
    char buf[16];
    if (PrfQueryProfileString(hini, "Fuzz", "Key", nullptr, buf, sizeof buf) == 0)
        abort();
    PrfCloseProfile(hini);
    return 0;
}
