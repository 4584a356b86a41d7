// Arbitrary bytes as a dialog template: parsing either fails or gives a
// tree whose parts all came from inside the buffer.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <vector>

#include "win/resources.h"

namespace {

size_t walk(const pm::res::DialogItem& item) {
    size_t bytes = item.className.size() + item.text.size() + item.presParams.size() + item.ctlData.size();
    for (const auto& c : item.children) bytes += walk(c);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input, so any read past it is caught.
    std::vector<uint8_t> copy(data, data + size);
    pm::res::DialogTemplate t;
    if (pm::res::parseDialogTemplate(copy.data(), copy.size(), t)) {
        // Class names of public classes ("#N") are made, not read.
        if (walk(t.root) > size * 64 + 64) std::abort();
    }
    return 0;
}
