#include "app/SearchMatch.h"

#include <string.h>

namespace {

bool compareStrict(GuiDateTime file, GuiDateTime wanted, AppOperator op) {
    switch (op) {
        case '=': return file == wanted;
        case '<': return file < wanted;
        case '>': return file > wanted;
        default: return true;
    }
}

bool triStatePasses(AppTriState wanted, SHORT actual) { return wanted == 2 || wanted == actual; }

}  // namespace

bool appMatchFile(const SearchCriteria& c, const FileFacts& f) {
    // A file without a date of the calendar has nothing to compare: it is
    // not taken for the neighbouring day that its fields would carry to.
    if (c.DateCheck &&
        (!GuiIsDate(f.year, f.month, f.day) ||
         !compareStrict(GuiMakeDate(f.year, f.month, f.day), GuiMakeDate(c.DateYear, c.DateMonth, c.DateDay), c.DateOp)))
        return false;
    if (c.TimeCheck &&
        !compareStrict(GuiMakeTime(f.hour, f.minute, 0, 0), GuiMakeTime(c.TimeHour, c.TimeMinute, 0, 0), c.TimeOp))
        return false;
    if (c.AttrCheck) {
        if (!triStatePasses(c.AttrReadOnly, f.readOnly) || !triStatePasses(c.AttrSystem, f.system) ||
            !triStatePasses(c.AttrHidden, f.hidden) || !triStatePasses(c.AttrArchive, f.archive) ||
            !triStatePasses(c.AttrEA, f.hasEas))
            return false;
    }
    if (c.SizeCheck) {
        int64_t wanted = c.SizeBytes;
        switch (c.SizeOp) {
            case '=': if (f.size != wanted) return false; break;
            case '<': if (f.size > wanted) return false; break;
            case '>': if (f.size < wanted) return false; break;
            default: break;
        }
    }
    return true;
}

std::vector<GuiString> appSplitPatterns(const GuiString& pattern, const GuiString& separator) {
    std::vector<GuiString> patterns;
    int step = separator.length();
    // An empty separator gives no step to move start by, so the text is returned whole.
    if (step == 0) {
        patterns.push_back(pattern);
        return patterns;
    }
    // Empty pieces are kept: a;;b split at ; gives a, an empty entry and b.
    int start = 0;
    for (int at; (at = pattern.find(separator, start)) >= 0; start = at + step)
        patterns.push_back(pattern.mid(start, at - start));
    patterns.push_back(pattern.mid(start, pattern.length() - start));
    return patterns;
}

// ---- Folder name patterns ---------------------------------------------------

namespace {

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

bool fitsFrom(const char* p, const char* n) {
    for (;; ++p) {
        switch (*p) {
            case '\0': return *n == '\0';
            case '*':
                // Runs of stars are one star; then try every rest of the name.
                while (p[1] == '*') ++p;
                for (const char* rest = n;; ++rest) {
                    if (fitsFrom(p + 1, rest)) return true;
                    if (*rest == '\0') return false;
                }
            case '?':
                if (*n == '\0' || *n == '.') {
                    if (fitsFrom(p + 1, n)) return true;  // stands for nothing here
                    if (*n == '\0') return false;
                }
                ++n;
                break;
            case '.':
                if (*n == '\0') break;  // a dot fits the end of a name
                if (*n != '.') return false;
                ++n;
                break;
            default:
                if (upperAscii(*p) != upperAscii(*n)) return false;
                ++n;
                break;
        }
    }
}

}  // namespace

bool appNameFits(const char* pattern, const char* name) {
    if (!pattern || !name) return false;
    return fitsFrom(pattern, name);
}

std::vector<GuiString> appFolderPatterns(const GuiString& list, const GuiString& separator) {
    std::vector<GuiString> patterns;
    if (list.length() == 0) return patterns;
    for (const GuiString& piece : appSplitPatterns(list, separator)) {
        GuiString trimmed = piece.trimmed();
        if (trimmed.length() > 0) patterns.push_back(trimmed);
    }
    return patterns;
}

// ---- Contents -----------------------------------------------------------------

uint32_t appFoldCodePoint(uint32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;  // Latin-1 capitals, not the times sign
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs a capital with the small letter after it;
        // the runs 0139-0148 and 0179-017E start on an odd code point.
        bool oddRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;  // no same-length pair
        if (c == 0x178) return 0xFF;
        bool capital = oddRun ? (c & 1) == 1 : (c & 1) == 0;
        return capital ? c + 1 : c;
    }
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c == 0x3C2) return 0x3C3;  // final sigma
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    return c;
}

namespace {

// Small letters of the bytes that fold alone (ASCII); lead bytes of
// two-byte sequences are left to the pair folding.
struct AsciiFold {
    unsigned char to[256];
    AsciiFold() {
        for (int b = 0; b < 256; ++b) to[b] = (unsigned char)(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
    }
};
const AsciiFold asciiFold;

// How common a byte is in text, roughly: the one least common in the
// needle is looked for first.
int commonness(unsigned char b) {
    static const char common[] = " etaoinsrhldcumfpgwybvkxjqz";
    if (b >= 'A' && b <= 'Z') b = (unsigned char)(b + 0x20);
    for (int i = 0; common[i]; ++i)
        if (common[i] == (char)b) return 100 - i;
    if (b >= 0x80 && b < 0xC0) return 60;  // continuation bytes come with every non-ASCII letter
    if (b == '\n' || b == '.' || b == ',') return 80;
    return 10;
}

}  // namespace

ContentPattern::ContentPattern(const GuiString& text, bool matchCase) : matchCase_(matchCase) {
    if (text.text()) needle_.assign(text.text(), (size_t)text.length());
    if (!matchCase_ && !needle_.empty()) fold(&needle_[0], needle_.size());
    int best = 1000;
    for (size_t i = 0; i < needle_.size(); ++i) {
        int score = commonness((unsigned char)needle_[i]);
        if (score < best) {
            best = score;
            rareAt_ = i;
        }
    }
}

size_t ContentPattern::fold(char* data, size_t count) const {
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    size_t i = 0;
    while (i < count) {
        unsigned char b = bytes[i];
        if (b < 0xC2 || b > 0xDF) {
            bytes[i++] = asciiFold.to[b];
            continue;
        }
        if (i + 1 == count) return i;  // its second byte comes with the next read
        unsigned char next = bytes[i + 1];
        if ((next & 0xC0) != 0x80) {
            ++i;
            continue;
        }
        uint32_t code = ((uint32_t)(b & 0x1F) << 6) | (next & 0x3F);
        uint32_t small = appFoldCodePoint(code);
        if (small != code) {
            bytes[i] = (unsigned char)(0xC0 | (small >> 6));
            bytes[i + 1] = (unsigned char)(0x80 | (small & 0x3F));
        }
        i += 2;
    }
    return count;
}

bool ContentPattern::foundIn(const char* data, size_t count) const {
    const size_t n = needle_.size();
    if (n == 0) return true;
    if (count < n) return false;
    const char* needle = needle_.data();
    const char rare = needle[rareAt_];
    // Every place the rare byte can stand with the whole needle inside data.
    const char* from = data + rareAt_;
    const char* last = data + (count - n) + rareAt_;
    while (from <= last) {
        const char* hit = static_cast<const char*>(memchr(from, rare, (size_t)(last - from) + 1));
        if (!hit) return false;
        if (memcmp(hit - rareAt_, needle, n) == 0) return true;
        from = hit + 1;
    }
    return false;
}
