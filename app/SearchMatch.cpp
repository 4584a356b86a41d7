#include "app/SearchMatch.h"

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
    if (step == 0) {
        patterns.push_back(pattern);
        return patterns;
    }
    int start = 0;
    for (int at; (at = pattern.find(separator, start)) >= 0; start = at + step)
        patterns.push_back(pattern.mid(start, at - start));
    patterns.push_back(pattern.mid(start, pattern.length() - start));
    return patterns;
}
