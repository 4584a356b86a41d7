// Builds binary dialog templates in memory, item by item in preorder, for
// the dialog tests.
#ifndef QUILLON_TESTS_WIN_TEMPLATE_BUILDER_H
#define QUILLON_TESTS_WIN_TEMPLATE_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

namespace wintest {

// A tree of items is turned into one byte buffer: a 14-byte header, a 30-byte record per item,
// then the class names and texts. Records follow preorder and carry the number of direct children,
// which is enough to rebuild the tree. Offsets are 16-bit and count from the start of the buffer,
// so a template must stay below 64 KB.
struct TemplateItem {
    std::string className;  // "#N" for a public class
    std::string text;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    std::vector<TemplateItem> children;
};

class TemplateBuilder {
public:
    static std::vector<uint8_t> build(const TemplateItem& root, uint16_t focusItem = 0xFFFF)
    {
        // The list points into the caller's tree, which must outlive the call.
        std::vector<const TemplateItem*> flat;
        flatten(root, flat);
        const size_t header = 14, itemSize = 30;
        std::vector<uint8_t> out(header + itemSize * flat.size(), 0);
        // It writes by index, not through a pointer, because append may move the buffer.
        auto put16 = [&](size_t at, uint16_t v) {
            out[at] = uint8_t(v);
            out[at + 1] = uint8_t(v >> 8);
        };
        auto append = [&](const std::string& s) {
            uint16_t at = uint16_t(out.size());
            out.insert(out.end(), s.begin(), s.end());
            out.push_back(0);
            return at;
        };
        put16(4, 1208);
        put16(6, uint16_t(header));
        put16(10, focusItem);
        for (size_t i = 0; i < flat.size(); ++i) {
            const TemplateItem& it = *flat[i];
            size_t at = header + i * itemSize;
            put16(at + 2, uint16_t(it.children.size()));
            // For "#5" the length is 0 and the offset field holds the number 5 itself.
            if (!it.className.empty() && it.className[0] == '#') {
                put16(at + 4, 0);
                put16(at + 6, uint16_t(std::stoi(it.className.substr(1))));
            } else {
                put16(at + 4, uint16_t(it.className.size()));
                put16(at + 6, append(it.className));
            }
            put16(at + 8, uint16_t(it.text.size()));
            put16(at + 10, it.text.empty() ? 0 : append(it.text));
            put16(at + 12, uint16_t(it.style));
            put16(at + 14, uint16_t(it.style >> 16));
            put16(at + 16, uint16_t(it.x));
            put16(at + 18, uint16_t(it.y));
            put16(at + 20, uint16_t(it.cx));
            put16(at + 22, uint16_t(it.cy));
            put16(at + 24, it.id);
            // 0xFFFF in these two offsets means no presentation parameters and no control data.
            put16(at + 26, 0xFFFF);
            put16(at + 28, 0xFFFF);
        }
        // The total size is known only after the last string has been appended.
        put16(0, uint16_t(out.size()));
        return out;
    }

private:
    static void flatten(const TemplateItem& item, std::vector<const TemplateItem*>& out)
    {
        out.push_back(&item);
        for (const TemplateItem& c : item.children)
            flatten(c, out);
    }
};

}  // namespace wintest

#endif
