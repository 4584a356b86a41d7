// Arbitrary bytes as a message source: what compiles must read back, text
// for text, through the binary reader.
#include "dos/DosProcInternal.h"

#include <cstdlib>

// Parses the input as message source, builds the binary image in memory and looks up each entry by
// its number. A difference in text or class aborts. A refused source must come with an error that
// begins with "line ".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pm::proc::MessageSource source;
    std::string error;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!pm::proc::parseMessageSource(text, source, error)) {
        if (error.rfind("line ", 0) != 0)
            abort();
        return 0;
    }
    std::vector<uint8_t> image = pm::proc::buildMessageFile(source);
    for (const pm::proc::MessageSourceEntry& entry : source.entries) {
        pm::proc::MessageText msg;
        APIRET rc = pm::proc::findMessage(image.data(), image.size(), entry.number, msg);
        // Entries of class '?' must be answered as not found rather than with a text.
        if (entry.msgClass == '?') {
            if (rc != ERROR_MR_MID_NOT_FOUND)
                abort();
            continue;
        }
        if (rc != NO_ERROR || msg.text != entry.text || msg.msgClass != entry.msgClass)
            abort();
    }
    return 0;
}
