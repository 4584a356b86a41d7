// Arbitrary bytes as a message file: every look-up must stay inside the
// image and return a text or an error.
#include "dos/DosProcInternal.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Read the numbers the header claims, and a few it does not.
    ULONG first = 0;
    if (size >= 16)
        memcpy(&first, data + 12, 4);
    PCHAR inserts[] = {const_cast<PCHAR>("one"), const_cast<PCHAR>("two"), nullptr};
    for (ULONG number : {first, first + 1, first + 2, first + 100, 0u, 1u, 3u, 0xFFFFFFFFu}) {
        pm::proc::MessageText msg;
        if (pm::proc::findMessage(data, size, number, msg) == NO_ERROR) {
            std::string text = pm::proc::insertMessageArgs(msg.text, inserts, 3);
            volatile size_t sink = text.size();
            (void)sink;
        }
    }
    return 0;
}
