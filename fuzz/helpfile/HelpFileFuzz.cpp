// Arbitrary bytes as a help file: the reader must refuse or accept them
// without reading outside the buffer, and what it accepts must survive a
// write and a second read unchanged.
#include <cstdlib>

#include "shell/HelpFile.h"

namespace {

bool same(const pm::help::HelpDocument& a, const pm::help::HelpDocument& b) {
    if (a.title != b.title || a.panels.size() != b.panels.size()) return false;
    for (size_t i = 0; i < a.panels.size(); ++i) {
        const auto &p = a.panels[i], &q = b.panels[i];
        if (p.res != q.res || p.name != q.name || p.heading != q.heading || p.blocks.size() != q.blocks.size())
            return false;
        for (size_t j = 0; j < p.blocks.size(); ++j) {
            if (p.blocks[j].kind != q.blocks[j].kind || p.blocks[j].spans.size() != q.blocks[j].spans.size())
                return false;
            for (size_t k = 0; k < p.blocks[j].spans.size(); ++k)
                if (p.blocks[j].spans[k].text != q.blocks[j].spans[k].text ||
                    p.blocks[j].spans[k].highlighted != q.blocks[j].spans[k].highlighted)
                    return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pm::help::HelpDocument doc;
    std::string error;
    if (!pm::help::decodeHelpFile(data, size, doc, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (const auto& p : doc.panels) {
        (void)doc.find(p.res);
        (void)doc.findByName(p.name);
    }
    std::vector<uint8_t> again = pm::help::encodeHelpFile(doc);
    pm::help::HelpDocument back;
    if (!pm::help::decodeHelpFile(again.data(), again.size(), back, error) || !same(doc, back)) std::abort();
    return 0;
}
