// Arbitrary text as a help source: the compiler must answer a document or
// an error with a line inside the text, and its output must read back.
#include <cstdlib>
#include <string>

#include "IpfCompiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string source(reinterpret_cast<const char*>(data), size);
    pm::help::HelpDocument doc;
    ipfc::Diagnostic error;
    if (!ipfc::compile(source, doc, error)) {
        if (error.message.empty() || error.line < 1) std::abort();
        return 0;
    }
    std::vector<uint8_t> bytes = pm::help::encodeHelpFile(doc);
    pm::help::HelpDocument back;
    std::string message;
    if (!pm::help::decodeHelpFile(bytes.data(), bytes.size(), back, message)) std::abort();
    return 0;
}
