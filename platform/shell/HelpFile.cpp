// The help file, little-endian throughout:
//
//   header (16 bytes)
//     0  4  magic "QHLP"
//     4  2  format version, 1
//     6  2  number of panels N
//     8  4  offset of the library title (a string)
//    12  4  size of the whole file
//   panel directory at 16: N entries of 12 bytes
//     0  2  resource number of the panel (non-zero, each once)
//     2  2  0
//     4  4  offset of the panel body
//     8  4  size of the panel body
//   string: 2-byte length, then that many bytes of UTF-8
//   panel body
//     string name, string heading, 2-byte block count, blocks
//     block: 1-byte kind (1 paragraph, 2 list item), 1 byte 0,
//            2-byte span count, spans
//     span: 1-byte flags (1 = highlighted), string text
//
// Every offset and length is checked against the file before use; a
// body must be used up exactly.
#include "shell/HelpFile.h"

#include <cstring>
#include <fstream>
#include <set>

namespace pm::help {

namespace {

// Four characters without a terminating zero; compare it with an explicit length.
constexpr char kMagic[4] = {'Q', 'H', 'L', 'P'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kDirEntrySize = 12;
constexpr uint8_t kSpanHighlighted = 0x01;

// Low byte first, so 0x1234 is stored as 34 12. Bits above the low 16 are not written.
void put16(std::vector<uint8_t>& out, size_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, size_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
// Overwrites four bytes already in the buffer; encodeHelpFile uses it to fill in offsets that are
// known only later.
void set32(std::vector<uint8_t>& out, size_t at, size_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}
void putString(std::vector<uint8_t>& out, const std::string& s) {
    // A longer string is cut to what the 2-byte length can state, so the length always agrees with
    // the bytes that follow.
    size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
    put16(out, n);
    out.insert(out.end(), s.begin(), s.begin() + n);
}

// Reads from [at, end) and refuses to step past end.
class Reader {
public:
    // The caller must ensure begin <= end and that end lies within data. at_ never passes end_, so
    // the unsigned difference end_ - at_ in the checks cannot wrap. The bytes are not owned and
    // must outlive the reader.
    Reader(const uint8_t* data, size_t begin, size_t end) : data_(data), at_(begin), end_(end) {}
    bool u8(uint8_t& v) {
        if (end_ - at_ < 1) return false;
        v = data_[at_++];
        return true;
    }
    bool u16(uint16_t& v) {
        if (end_ - at_ < 2) return false;
        v = uint16_t(data_[at_] | (data_[at_ + 1] << 8));
        at_ += 2;
        return true;
    }
    bool u32(uint32_t& v) {
        if (end_ - at_ < 4) return false;
        // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would
        // shift into the sign bit.
        v = uint32_t(data_[at_]) | uint32_t(data_[at_ + 1]) << 8 | uint32_t(data_[at_ + 2]) << 16 |
            uint32_t(data_[at_ + 3]) << 24;
        at_ += 4;
        return true;
    }
    bool string(std::string& s) {
        uint16_t n = 0;
        // The order matters: u16 moves at_ past the length first, and the remaining bytes are
        // counted from there.
        if (!u16(n) || end_ - at_ < n) return false;
        s.assign(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return true;
    }
    bool done() const { return at_ == end_; }

private:
    const uint8_t* data_;
    size_t at_, end_;
};

// Returns false so that a check can set the message and leave in one statement.
bool fail(std::string& error, const std::string& what) {
    error = what;
    return false;
}

// Succeeds only if the body is well formed and ends exactly where the directory said. On failure
// the panel may be partly filled, and the caller drops it.
bool decodePanel(Reader& r, HelpPanel& panel) {
    uint16_t blocks = 0;
    if (!r.string(panel.name) || !r.string(panel.heading) || !r.u16(blocks)) return false;
    // The counts are not trusted for reserving memory. Too large a count simply runs into a
    // failing read at the end of the body.
    for (uint16_t b = 0; b < blocks; ++b) {
        uint8_t kind = 0, pad = 0;
        uint16_t spans = 0;
        if (!r.u8(kind) || !r.u8(pad) || !r.u16(spans)) return false;
        // Checked before the cast, so a block never holds a kind outside the enum.
        if (kind != uint8_t(HelpBlockKind::Paragraph) && kind != uint8_t(HelpBlockKind::ListItem)) return false;
        HelpBlock block;
        block.kind = HelpBlockKind(kind);
        for (uint16_t s = 0; s < spans; ++s) {
            uint8_t flags = 0;
            HelpSpan span;
            if (!r.u8(flags) || !r.string(span.text)) return false;
            // Only this bit is looked at; other flag bits are ignored.
            span.highlighted = flags & kSpanHighlighted;
            block.spans.push_back(std::move(span));
        }
        panel.blocks.push_back(std::move(block));
    }
    return r.done();
}

}  // namespace

// The pointer refers into panels and holds only until that vector changes or is destroyed.
const HelpPanel* HelpDocument::find(uint16_t res) const {
    for (const HelpPanel& p : panels)
        if (p.res == res) return &p;
    return nullptr;
}

const HelpPanel* HelpDocument::findByName(const std::string& name) const {
    // A panel may have an empty name, and a search for "" must not find it.
    if (name.empty()) return nullptr;
    for (const HelpPanel& p : panels)
        if (p.name == name) return &p;
    return nullptr;
}

// Writes the file front to back with gaps for values not yet known, then patches them: the title
// offset after the directory is sized, each entry after its body, the file size last.
std::vector<uint8_t> encodeHelpFile(const HelpDocument& doc) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    put16(out, kVersion);
    put16(out, doc.panels.size());
    put32(out, 0);  // title offset, set below
    put32(out, 0);  // file size, set below
    size_t dir = out.size();
    // Reserves the directory, zero-filled. With two panels it spans 16 to 40, so the title starts
    // at 40.
    out.resize(dir + kDirEntrySize * doc.panels.size());
    set32(out, 8, out.size());
    putString(out, doc.title);
    for (size_t i = 0; i < doc.panels.size(); ++i) {
        const HelpPanel& p = doc.panels[i];
        size_t body = out.size();
        putString(out, p.name);
        putString(out, p.heading);
        put16(out, p.blocks.size());
        for (const HelpBlock& b : p.blocks) {
            out.push_back(uint8_t(b.kind));
            out.push_back(0);
            put16(out, b.spans.size());
            for (const HelpSpan& s : b.spans) {
                out.push_back(s.highlighted ? kSpanHighlighted : 0);
                putString(out, s.text);
            }
        }
        // An index and not a pointer, since the buffer may move as it grows. Bytes 2 and 3 of the
        // entry keep the zeros from resize.
        size_t e = dir + i * kDirEntrySize;
        out[e] = uint8_t(p.res);
        out[e + 1] = uint8_t(p.res >> 8);
        set32(out, e + 4, body);
        set32(out, e + 8, out.size() - body);
    }
    set32(out, 12, out.size());
    return out;
}

bool decodeHelpFile(const uint8_t* data, size_t size, HelpDocument& out, std::string& error) {
    // Cleared first and assigned only at the very end, so a failed decode leaves an empty document
    // and not half of one.
    out = HelpDocument{};
    if (!data || size < kHeaderSize || std::memcmp(data, kMagic, 4) != 0) return fail(error, "not a help file");
    Reader header(data, 4, kHeaderSize);
    uint16_t version = 0, count = 0;
    uint32_t titleAt = 0, total = 0;
    // These results need no check: the four fields take exactly the 12 bytes from 4 to 16, and the
    // size was tested above.
    header.u16(version);
    header.u16(count);
    header.u32(titleAt);
    header.u32(total);
    if (version != kVersion) return fail(error, "unsupported help file version " + std::to_string(version));
    if (total != size) return fail(error, "help file is truncated or has extra bytes");
    // Dividing the space avoids a multiplication: a file of 40 bytes has room for (40 - 16) / 12 =
    // 2 entries. The entry readers below depend on this check.
    if ((size - kHeaderSize) / kDirEntrySize < count) return fail(error, "panel directory runs past the end");
    if (titleAt >= size) return fail(error, "title lies outside the file");
    Reader title(data, titleAt, size);
    HelpDocument doc;
    if (!title.string(doc.title)) return fail(error, "title runs past the end");
    std::set<uint16_t> seen;
    for (uint16_t i = 0; i < count; ++i) {
        Reader entry(data, kHeaderSize + size_t(i) * kDirEntrySize, kHeaderSize + size_t(i + 1) * kDirEntrySize);
        uint16_t res = 0, pad = 0;
        uint32_t at = 0, length = 0;
        entry.u16(res);
        entry.u16(pad);
        entry.u32(at);
        entry.u32(length);
        std::string which = "panel " + std::to_string(res);
        // insert reports false for a number already seen, which keeps find unambiguous.
        if (res == 0 || !seen.insert(res).second) return fail(error, "bad or repeated panel number " + std::to_string(res));
        // Subtracting instead of adding at + length rules out an overflow. A body of length 0 at
        // the very end passes here but fails in decodePanel, which needs at least a name.
        if (at > size || length > size - at) return fail(error, which + " lies outside the file");
        HelpPanel panel;
        panel.res = res;
        Reader body(data, at, size_t(at) + length);
        if (!decodePanel(body, panel)) return fail(error, which + " is corrupt");
        doc.panels.push_back(std::move(panel));
    }
    out = std::move(doc);
    return true;
}

// Reads the whole file into memory and decodes it there. out is first touched when decoding
// starts; errors raised earlier leave it as it was.
bool readHelpFile(const std::string& hostPath, HelpDocument& out, std::string& error) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return fail(error, "cannot open " + hostPath);
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    if (length < 0) return fail(error, "cannot read " + hostPath);
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (size_t(length) > kMaxHelpFileSize) return fail(error, hostPath + " is too large for a help file");
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    // An empty file skips the read and is then refused by decodeHelpFile as too short.
    if (length > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), length)) return fail(error, "cannot read " + hostPath);
    if (!decodeHelpFile(bytes.data(), bytes.size(), out, error)) {
        error = hostPath + ": " + error;
        return false;
    }
    return true;
}

}  // namespace pm::help
