// Any bytes as a file's contents and any text to look for: the chunked
// reading, with texts cut across chunks and letters folded as they come,
// finds exactly what one look at the whole file finds.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/ContentSearch.h"

namespace {

// The readers' chunk: the text is placed to straddle its end.
constexpr size_t kChunkBytes = 256 * 1024;

std::string filePath()
{
    static std::string path = [] {
        char tmpl[] = "/tmp/quillon-fuzz-content-XXXXXX";
        return std::string(mkdtemp(tmpl)) + "/file";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    bool matchCase = data[0] & 1;
    size_t before = kChunkBytes - data[1];  // where the input's text starts
    size_t needleLength = 1 + data[2] % 32;
    if (size < 3 + needleLength)
        return 0;
    std::string needle(reinterpret_cast<const char*>(data + 3), needleLength);
    if (needle.find('\0') != std::string::npos)
        return 0;  // a text typed in a field holds no NUL
    std::string contents(before, 'x');
    contents.append(reinterpret_cast<const char*>(data + 3 + needleLength), size - 3 - needleLength);
    std::ofstream(filePath(), std::ios::binary | std::ios::trunc)
        .write(contents.data(), static_cast<std::streamsize>(contents.size()));

    ContentPattern pattern(GuiString(needle.c_str()), matchCase);
    std::vector<char> buffer;
    bool chunked = appSearchFileContent(filePath().c_str(), pattern, buffer, nullptr) == ContentAnswer::Contains;

    std::string whole = contents;
    size_t ready = matchCase ? whole.size() : pattern.fold(&whole[0], whole.size());
    (void)ready;  // a letter cut by the end of the file stays as it is, as the reader leaves it
    bool atOnce = pattern.foundIn(whole.data(), whole.size());
    if (matchCase && atOnce != (contents.find(needle) != std::string::npos))
        abort();
    if (chunked != atOnce)
        abort();
    return 0;
}
