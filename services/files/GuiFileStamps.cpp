/*
 * Reads and sets a file's access, creation and last-write dates and times, one stamp of three
 * numbers per call. A stamp can live in two places: the packed 16-bit words of the platform's
 * status record and, for access and creation stamps, a comma-separated text stored as an EA
 * string. Queries prefer the text and fall back to the record. Setting tries the record first,
 * reads it back, and writes the text when the record could not hold or did not keep the value, or
 * when a text is already there. The named functions at the end only choose the kind.
 */
#include "services/files/GuiFileInternal.h"
#include "services/files/GuiFileInfo.h"

#include <cstdio>
#include <cstring>

#include "dosfile.h"

using gui_files::PathText;

namespace {

// ReadField and WriteField copy exactly one uint16_t, so a wider or narrower stamp type would be
// cut short or spill into its neighbour in the record.
static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2, "stamps are packed 16-bit words");

// Indexed by the kind itself, so the order must follow the values of the stamp kinds. Last-write
// stamps have no entry here; check HasPrivateStore before indexing.
constexpr const char* kPrivateNames[] = {".rez%AccessDate", ".rez%AccessTime", ".rez%CreateDate",
                                         ".rez%CreateTime"};

// Relies on date kinds having even values and time kinds odd ones. It does not check the range.
bool IsDateKind(GuiStampKind kind) { return kind % 2 == 0; }
bool HasPrivateStore(GuiStampKind kind) { return kind >= GST_ACCESS_DATE && kind <= GST_CREATE_TIME; }
bool IsKnownKind(GuiStampKind kind) { return kind >= GST_ACCESS_DATE && kind <= GST_WRITE_TIME; }

// The packed word of the kind inside the standard status record.
void* StampField(FILESTATUS3& status, GuiStampKind kind)
{
    // The default branch also catches unknown kinds, so callers test IsKnownKind before they get
    // here.
    switch (kind) {
    case GST_ACCESS_DATE: return &status.fdateLastAccess;
    case GST_ACCESS_TIME: return &status.ftimeLastAccess;
    case GST_CREATE_DATE: return &status.fdateCreation;
    case GST_CREATE_TIME: return &status.ftimeCreation;
    case GST_WRITE_DATE: return &status.fdateLastWrite;
    default: return &status.ftimeLastWrite;
    }
}

uint16_t ReadField(FILESTATUS3& status, GuiStampKind kind)
{
    uint16_t word = 0;
    // The stamps are structures of their own type; copying the bytes avoids reading them through a
    // pointer to an unrelated type.
    std::memcpy(&word, StampField(status, kind), sizeof(word));
    return word;
}

void WriteField(FILESTATUS3& status, GuiStampKind kind, uint16_t word)
{
    std::memcpy(StampField(status, kind), &word, sizeof(word));
}

// False when the values do not fit the packed form (a year before 1980 or
// after 2107, a month 13...).
bool Pack(GuiStampKind kind, int first, int second, int third, uint16_t& word)
{
    if (IsDateKind(kind)) {
        // Seven bits hold the years since 1980, which gives the upper limit of 1980 + 127. The day
        // is compared with 31 whatever the month.
        if (first < 1980 || first > 1980 + 127 || second < 1 || second > 12 || third < 1 || third > 31)
            return false;
        // Year in the top 7 bits, month in the next 4, day in the low 5: 2024, 3, 15 becomes 44 <<
        // 9 | 3 << 5 | 15 = 0x586F.
        word = static_cast<uint16_t>(((first - 1980) << 9) | (second << 5) | third);
    } else {
        if (first < 0 || first > 23 || second < 0 || second > 59 || third < 0 || third > 59)
            return false;
        // Five bits are left for the seconds, so they are stored in steps of two: 13:45:31 becomes
        // 13 << 11 | 45 << 5 | 15 = 0x6DAF, which Unpack turns back into 13:45:30.
        word = static_cast<uint16_t>((first << 11) | (second << 5) | (third / 2));
    }
    return true;
}

void Unpack(GuiStampKind kind, uint16_t word, int16_t& first, int16_t& second, int16_t& third)
{
    if (IsDateKind(kind)) {
        // Only an all-zero word is no date; a year field of 0 is 1980.
        first = static_cast<int16_t>(word == 0 ? 0 : (word >> 9) + 1980);
        second = static_cast<int16_t>((word >> 5) & 0x0F);
        third = static_cast<int16_t>(word & 0x1F);
    } else {
        first = static_cast<int16_t>(word >> 11);
        second = static_cast<int16_t>((word >> 5) & 0x3F);
        third = static_cast<int16_t>((word & 0x1F) * 2);
    }
}

// Leading blanks and a sign allowed; no digits reads as 0. Advances past
// the field's comma.
int16_t ParseField(const char*& at)
{
    while (*at == ' ' || *at == '\t')
        ++at;
    bool negative = false;
    if (*at == '+' || *at == '-')
        negative = *at++ == '-';
    long value = 0;
    while (*at >= '0' && *at <= '9') {
        // Stops adding digits once the value has reached 100000, so a long run of digits cannot
        // overflow. The value is by then far enough out of range for the clamp below, and the
        // remaining digits are still skipped.
        if (value < 100000)
            value = value * 10 + (*at - '0');
        ++at;
    }
    // Anything between the number and the comma is dropped: "12ab,5" reads as 12, then 5. At the
    // end of the text the pointer stays on the NUL, so missing fields read as 0 and "2024,3" gives
    // 2024, 3, 0.
    while (*at && *at != ',')
        ++at;
    if (*at == ',')
        ++at;
    if (negative)
        value = -value;
    // Clamp before narrowing, since the cast to int16_t would otherwise change the number.
    if (value > 32767)
        value = 32767;
    if (value < -32768)
        value = -32768;
    return static_cast<int16_t>(value);
}

GuiFileResult WritePrivateStamp(const GuiString& path, GuiStampKind kind, int16_t first, int16_t second,
                                int16_t third)
{
    // The longest text, three times -32768 with two commas, takes 20 characters and a NUL.
    char text[24];
    std::snprintf(text, sizeof(text), "%d,%d,%d", first, second, third);
    return GuiWriteEaString(path, GuiString(kPrivateNames[kind]), GuiString(text));
}

}  // namespace

GuiFileResult GuiQueryFileStamp(const GuiString& path, GuiStampKind kind, int16_t& first, int16_t& second,
                                int16_t& third)
{
    // The private text wins over the record because it can hold values the packed form cannot. Its
    // numbers are returned as parsed, without a range check and without querying the file's
    // status.
    if (HasPrivateStore(kind)) {
        GuiString stored = GuiReadEaString(path, GuiString(kPrivateNames[kind]));
        if (stored.length() > 0) {
            const char* at = stored.text();
            first = ParseField(at);
            second = ParseField(at);
            third = ParseField(at);
            return GFR_OK;
        }
    }
    FILESTATUS3 status = {};
    APIRET rc = DosQueryPathInfo(PathText(path), FIL_STANDARD, &status, sizeof(status));
    if (rc != NO_ERROR)
        return GuiFileResultFromPlatform(rc);
    if (IsKnownKind(kind))
        Unpack(kind, ReadField(status, kind), first, second, third);
    return GFR_OK;
}

GuiFileResult GuiSetFileStamp(const GuiString& path, GuiStampKind kind, int16_t first, int16_t second,
                              int16_t third)
{
    // DosSetPathInfo below takes the whole record, so it is read first and the file's other stamps
    // go back as they were. This also makes a path that cannot be queried fail before the kind or
    // the values are looked at.
    FILESTATUS3 status = {};
    APIRET rc = DosQueryPathInfo(PathText(path), FIL_STANDARD, &status, sizeof(status));
    if (rc != NO_ERROR)
        return GuiFileResultFromPlatform(rc);
    if (!IsKnownKind(kind))
        return GFR_FAILED;

    uint16_t word = 0;
    if (!Pack(kind, first, second, third, word)) {
        // Out of the packed range: only the private store can hold it.
        return HasPrivateStore(kind) ? WritePrivateStamp(path, kind, first, second, third) : GFR_FAILED;
    }
    WriteField(status, kind, word);
    rc = DosSetPathInfo(PathText(path), FIL_STANDARD, &status, sizeof(status), 0);
    if (rc != NO_ERROR)
        return GuiFileResultFromPlatform(rc);

    // A successful set does not prove that the file system stores this stamp, so the word is read
    // back and compared with the one written.
    FILESTATUS3 again = {};
    bool kept = DosQueryPathInfo(PathText(path), FIL_STANDARD, &again, sizeof(again)) == NO_ERROR
                && ReadField(again, kind) == word;
    // Last-write stamps have no second place to go, so a value that was not kept is a failure.
    if (!HasPrivateStore(kind))
        return kept ? GFR_OK : GFR_FAILED;
    // A private stamp read first would hide the new value: keep it in step.
    if (kept && GuiReadEaString(path, GuiString(kPrivateNames[kind])).length() == 0)
        return GFR_OK;
    // Reached when the record did not keep the value or a private text already exists. The text
    // gets the caller's numbers unrounded, so an odd second survives here.
    return WritePrivateStamp(path, kind, first, second, third);
}

// Dates travel as year, month, day and times as hour, minute, second, the order in which Pack and
// Unpack handle them.
GuiFileResult GuiQueryAccessDate(const GuiString& p, int16_t& y, int16_t& m, int16_t& d)
{
    return GuiQueryFileStamp(p, GST_ACCESS_DATE, y, m, d);
}
GuiFileResult GuiQueryAccessTime(const GuiString& p, int16_t& h, int16_t& m, int16_t& s)
{
    return GuiQueryFileStamp(p, GST_ACCESS_TIME, h, m, s);
}
GuiFileResult GuiQueryCreateDate(const GuiString& p, int16_t& y, int16_t& m, int16_t& d)
{
    return GuiQueryFileStamp(p, GST_CREATE_DATE, y, m, d);
}
GuiFileResult GuiQueryCreateTime(const GuiString& p, int16_t& h, int16_t& m, int16_t& s)
{
    return GuiQueryFileStamp(p, GST_CREATE_TIME, h, m, s);
}
GuiFileResult GuiQueryWriteDate(const GuiString& p, int16_t& y, int16_t& m, int16_t& d)
{
    return GuiQueryFileStamp(p, GST_WRITE_DATE, y, m, d);
}
GuiFileResult GuiQueryWriteTime(const GuiString& p, int16_t& h, int16_t& m, int16_t& s)
{
    return GuiQueryFileStamp(p, GST_WRITE_TIME, h, m, s);
}
// Each setter changes only the date or only the time, so setting a full moment takes two calls,
// either of which can fail alone.
GuiFileResult GuiSetAccessDate(const GuiString& p, int16_t y, int16_t m, int16_t d)
{
    return GuiSetFileStamp(p, GST_ACCESS_DATE, y, m, d);
}
GuiFileResult GuiSetAccessTime(const GuiString& p, int16_t h, int16_t m, int16_t s)
{
    return GuiSetFileStamp(p, GST_ACCESS_TIME, h, m, s);
}
GuiFileResult GuiSetCreateDate(const GuiString& p, int16_t y, int16_t m, int16_t d)
{
    return GuiSetFileStamp(p, GST_CREATE_DATE, y, m, d);
}
GuiFileResult GuiSetCreateTime(const GuiString& p, int16_t h, int16_t m, int16_t s)
{
    return GuiSetFileStamp(p, GST_CREATE_TIME, h, m, s);
}
GuiFileResult GuiSetWriteDate(const GuiString& p, int16_t y, int16_t m, int16_t d)
{
    return GuiSetFileStamp(p, GST_WRITE_DATE, y, m, d);
}
GuiFileResult GuiSetWriteTime(const GuiString& p, int16_t h, int16_t m, int16_t s)
{
    return GuiSetFileStamp(p, GST_WRITE_TIME, h, m, s);
}
