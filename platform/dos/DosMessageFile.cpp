// The message file: compiling the MKMSGF source form, and reading the
// binary form (layout in DosProcInternal.h) with every offset checked.
#include "dos/DosProcInternal.h"

#include <cstring>

namespace pm::proc {
namespace {

// Shared by the parser and by findMessage, so a class accepted in the source is also recognised in
// the binary form. A new class has to be added here for both.
bool isClass(char c)
{
    return c == 'E' || c == 'W' || c == 'I' || c == 'P' || c == 'H' || c == '?';
}

bool isComponentChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string lineError(size_t line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

// Stores the low byte first whatever the host's byte order. The vector must already reach at + 4,
// as nothing here makes it grow.
void putU32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
    out[at + 2] = static_cast<uint8_t>(v >> 16);
    out[at + 3] = static_cast<uint8_t>(v >> 24);
}

uint32_t getU32(const uint8_t* p)
{
    // Each byte is widened to uint32_t before the shift; a plain int would overflow when a top
    // byte of 0x80 or more moves up by 24.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Ends a message: trailing blank lines go, lines join with CR LF, and the
// text ends with a line end unless it is a prompt or ends in %0.
std::string finishText(std::vector<std::string>& lines, char msgClass)
{
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += "\r\n";
        text += lines[i];
    }
    bool lineEnd = msgClass != 'P';
    // The marker counts only at the very end of the joined text, after blank lines are gone.
    // "Name: %0" becomes "Name: " with no line end, while a %0 further up stays as text.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "%0") == 0) {
        text.resize(text.size() - 2);
        lineEnd = false;
    }
    // A message with nothing but blank lines has no lines left here and stays empty instead of
    // turning into a lone CR LF.
    if (lineEnd && !lines.empty())
        text += "\r\n";
    return text;
}

} // namespace

bool parseMessageSource(std::string_view source, MessageSource& out, std::string& error)
{
    // Starts from an empty result. On failure, out may hold the entries read so far, so callers
    // should use it only after a true return.
    out = MessageSource();
    std::vector<std::string> pending;
    bool haveEntry = false;
    size_t lineNo = 0;
    size_t pos = 0;
    // Text lines gather in pending until the next id or the end of the source shows that the
    // message is complete; flush then stores them in the last entry.
    auto flush = [&] {
        if (haveEntry)
            out.entries.back().text = finishText(pending, out.entries.back().msgClass);
        pending.clear();
    };
    while (pos < source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string_view::npos)
            end = source.size();
        std::string line(source.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find('\0') != std::string::npos) {
            error = lineError(lineNo, "NUL byte in the text");
            return false;
        }
        // Comment lines are dropped even in the middle of a message, and the text around them
        // joins up. They have been counted already, so reported line numbers match the source.
        if (line.starts_with(';'))
            continue;
        if (out.component.empty()) {
            std::string trimmed = line;
            while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
                trimmed.pop_back();
            if (trimmed.empty())
                continue;
            if (trimmed.size() != 3 || !isComponentChar(trimmed[0]) || !isComponentChar(trimmed[1]) ||
                !isComponentChar(trimmed[2])) {
                error = lineError(lineNo, "expected the three-letter component (e.g. QLN), found \"" + trimmed + "\"");
                return false;
            }
            out.component = trimmed;
            continue;
        }
        // A line that starts with the component and a digit must be an entry.
        bool entryLike = line.size() > 3 && line.compare(0, 3, out.component) == 0 && line[3] >= '0' && line[3] <= '9';
        if (entryLike) {
            // The shortest entry, such as "QLN0001E:", has 9 characters: component, four digits,
            // class and colon. A shorter line leaves digits false, which also keeps line[8] from
            // being read.
            bool digits = line.size() >= 9;
            for (size_t i = 3; digits && i < 7; ++i)
                digits = line[i] >= '0' && line[i] <= '9';
            if (!digits || line[8] != ':') {
                error = lineError(lineNo, "malformed message id, expected " + out.component + "nnnnC: text");
                return false;
            }
            if (!isClass(line[7])) {
                error = lineError(lineNo, std::string("unknown message class '") + line[7] + "' (use E, W, I, P, H or ?)");
                return false;
            }
            // The loop above has proved four digits, so stoul cannot throw and the number is at
            // most 9999.
            ULONG number = static_cast<ULONG>(std::stoul(line.substr(3, 4)));
            // Numbers must rise strictly, though gaps are allowed. buildMessageFile depends on
            // this when it takes the first and last entries as the bounds of its table.
            if (haveEntry && number <= out.entries.back().number) {
                error = lineError(lineNo, "message " + line.substr(3, 4) +
                                              (number == out.entries.back().number ? " is defined twice"
                                                                                   : " is out of order"));
                return false;
            }
            // Must run before the new entry is added, because flush writes to the last entry and
            // would give it the previous message's text.
            flush();
            haveEntry = true;
            MessageSourceEntry entry;
            entry.number = number;
            entry.msgClass = line[7];
            out.entries.push_back(entry);
            std::string first = line.substr(9);
            // Only the one space after the colon is a separator; further spaces belong to the
            // text.
            if (first.starts_with(' '))
                first.erase(0, 1);
            pending.push_back(first);
            continue;
        }
        if (!haveEntry) {
            std::string trimmed = line;
            if (trimmed.find_first_not_of(" \t") == std::string::npos)
                continue;
            error = lineError(lineNo, "text before the first message");
            return false;
        }
        // Blank lines are kept too, as they may separate paragraphs; finishText removes those left
        // at the end.
        pending.push_back(line);
    }
    flush();
    if (out.component.empty()) {
        error = lineError(lineNo == 0 ? 1 : lineNo, "missing the three-letter component line");
        return false;
    }
    return true;
}

std::vector<uint8_t> buildMessageFile(const MessageSource& source)
{
    uint32_t first = source.entries.empty() ? 0 : source.entries.front().number;
    // The table has a slot for every number in the span, used or not. Entries 5 and 7 give first
    // 5, count 3 and a table of 24 bytes.
    uint32_t count = source.entries.empty() ? 0 : source.entries.back().number - first + 1;
    size_t tableSize = static_cast<size_t>(count) * 8;
    // The zero fill matters: a number without an entry keeps offset 0 in its slot, which
    // findMessage reads as not found.
    std::vector<uint8_t> out(kMessageHeaderSize + tableSize, 0);
    memcpy(out.data(), kMessageSignature, sizeof kMessageSignature);
    for (size_t i = 0; i < 3 && i < source.component.size(); ++i)
        out[8 + i] = static_cast<uint8_t>(source.component[i]);
    putU32(out, 12, first);
    putU32(out, 16, count);
    putU32(out, 20, static_cast<uint32_t>(kMessageHeaderSize));
    for (const MessageSourceEntry& e : source.entries) {
        size_t slot = kMessageHeaderSize + static_cast<size_t>(e.number - first) * 8;
        // The current end of the file is where the class byte goes next, so the slot must be
        // filled before the push. The length is one more than the text to cover that byte.
        putU32(out, slot, static_cast<uint32_t>(out.size()));
        putU32(out, slot + 4, static_cast<uint32_t>(e.text.size() + 1));
        out.push_back(static_cast<uint8_t>(e.msgClass));
        out.insert(out.end(), e.text.begin(), e.text.end());
    }
    return out;
}

APIRET findMessage(const uint8_t* data, size_t size, ULONG number, MessageText& out)
{
    // The size check comes before the signature and header reads, which would otherwise run past a
    // short buffer.
    if (!data || size < kMessageHeaderSize || memcmp(data, kMessageSignature, sizeof kMessageSignature) != 0)
        return ERROR_MR_INV_MSGF_FORMAT;
    uint64_t first = getU32(data + 12);
    uint64_t count = getU32(data + 16);
    uint64_t table = getU32(data + 20);
    // Dividing the space left, rather than multiplying count, keeps a huge count from overflowing.
    // The test on table > size must come first so that the subtraction cannot wrap.
    if (table < kMessageHeaderSize || table > size || count > (size - table) / 8)
        return ERROR_MR_INV_MSGF_FORMAT;
    if (number < first || number - first >= count)
        return ERROR_MR_MID_NOT_FOUND;
    // Each slot is 8 bytes, offset then length. With first 5, message 7 lies 16 bytes into the
    // table.
    const uint8_t* slot = data + table + (number - first) * 8;
    uint64_t offset = getU32(slot);
    uint64_t length = getU32(slot + 4);
    if (offset == 0)
        return ERROR_MR_MID_NOT_FOUND;
    // A length of 0 would leave no room for the class byte. Testing offset first keeps size -
    // offset from wrapping.
    if (length == 0 || offset > size || length > size - offset)
        return ERROR_MR_INV_MSGF_FORMAT;
    char msgClass = static_cast<char>(data[offset]);
    if (!isClass(msgClass))
        return ERROR_MR_INV_MSGF_FORMAT;
    // A '?' entry is well formed but counts as absent, so it gives the same result as a gap in the
    // numbering.
    if (msgClass == '?')
        return ERROR_MR_MID_NOT_FOUND;
    // buildMessageFile leaves zeros after a component shorter than three characters, so the name
    // ends at the first NUL.
    out.component.assign(reinterpret_cast<const char*>(data + 8), 3);
    if (size_t nul = out.component.find('\0'); nul != std::string::npos)
        out.component.resize(nul);
    out.msgClass = msgClass;
    // This is a view into data, not a copy, and is valid only as long as the caller keeps that
    // buffer.
    out.text = std::string_view(reinterpret_cast<const char*>(data + offset + 1), static_cast<size_t>(length - 1));
    return NO_ERROR;
}

// Makes a single pass and does not scan inserted strings again, so a "%2" inside an insert stays
// as it is. A null table entry inserts nothing, and an index beyond count leaves the marker in
// place: with two inserts, "%3" is copied unchanged. "%12" means insert 1 followed by the
// character 2.
std::string insertMessageArgs(std::string_view text, PCHAR* table, ULONG count)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            ULONG index = static_cast<ULONG>(text[i + 1] - '1');
            if (table && index < count) {
                if (table[index])
                    out += table[index];
                // Steps over the digit; the loop's own increment steps past the percent sign's
                // place.
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace pm::proc
