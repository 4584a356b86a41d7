// Arbitrary bytes as a resource script, compiled without touching files.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "RcPreprocessor.h"
#include "RcScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // Includes and data files are file-system work, not the compiler's logic.
    if (text.find("include") != std::string::npos || text.find("INCLUDE") != std::string::npos) return 0;
    try {
        rc::Preprocessor pp({});
        auto tokens = pp.runText("fuzz.rc", text);
        rc::compileScript(tokens, [](const std::string&, const rc::SourcePos& from) -> std::vector<uint8_t> {
            throw rc::RcError(from, "no files here");
        });
    } catch (const rc::RcError&) {
    }
    return 0;
}
