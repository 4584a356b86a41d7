// quillon_mkmsgf SOURCE OUTPUT: compiles a message source into the binary
// message file that DosGetMessage reads.
#include "dos/DosProcInternal.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: quillon_mkmsgf SOURCE OUTPUT\n");
        return 2;
    }
    const char* sourceName = argv[1];
    const char* outputName = argv[2];
    std::ifstream in(sourceName, std::ios::binary);
    if (!in) {
        fprintf(stderr, "%s: cannot be read\n", sourceName);
        return 1;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    pm::proc::MessageSource parsed;
    std::string error;
    if (!pm::proc::parseMessageSource(source, parsed, error)) {
        fprintf(stderr, "%s: %s\n", sourceName, error.c_str());
        return 1;
    }
    std::vector<uint8_t> image = pm::proc::buildMessageFile(parsed);
    // Written aside and renamed, so a failed run never leaves half a file
    // for the build to take as up to date.
    std::string temp = std::string(outputName) + ".tmp";
    FILE* out = fopen(temp.c_str(), "wb");
    if (!out) {
        fprintf(stderr, "%s: cannot be written\n", temp.c_str());
        return 1;
    }
    bool ok = fwrite(image.data(), 1, image.size(), out) == image.size();
    ok = fclose(out) == 0 && ok;
    if (!ok || rename(temp.c_str(), outputName) != 0) {
        remove(temp.c_str());
        fprintf(stderr, "%s: cannot be written\n", outputName);
        return 1;
    }
    return 0;
}
