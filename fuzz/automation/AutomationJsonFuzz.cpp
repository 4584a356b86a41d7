// Any bytes: the reader either fails with a reason or gives a value whose
// written form reads back to the same text; quoting any bytes gives a
// string literal the reader accepts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "display/AutomationJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    pm::json::Value value;
    std::string error;
    if (pm::json::parse(text, value, error)) {
        std::string written = value.dump();
        pm::json::Value again;
        if (!pm::json::parse(written, again, error) || again.dump() != written)
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    std::string quoted = pm::json::quote(text);
    pm::json::Value back;
    if (!pm::json::parse(quoted, back, error) || !back.isString())
        std::abort();
    return 0;
}
