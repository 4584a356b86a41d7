// Feeds typed text to the date parser, raw values to the formats, and TZ
// strings to the zone operations.
#include "services/datetime/GuiDateParser.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The first input byte, modulo three, picks one target; the bytes after it become typed text, the
// bits of a double or a TZ string. A failed Check aborts, which is how the fuzzer learns of a
// broken rule. The parser gets this fixed moment as its present, so readings relative to now do
// not depend on the clock.
const GuiDateTime kNow = GuiMakeDateTime(1995, 6, 15, 14, 20, 5, 0);

void Check(bool condition)
{
    if (!condition) std::abort();
}

void ParseText(const std::string& text)
{
    GuiDateTime value = -1;
    // Starts non-empty, so the check on message[0] proves that A2dParse cleared it.
    char message[4] = "abc";
    LONG status = A2dParse(text.c_str(), &value, message, sizeof message, kNow);
    Check(status == A2D_OK || status == A2D_PARTIAL);
    Check(message[0] == '\0');
    Check(std::isfinite(value));
    // Whatever the reading, the value prints.
    Check(!GuiMediumDateTime(value).isNull());
}

void FormatValue(const uint8_t* data, size_t size)
{
    double value = 0;
    // Short input leaves the remaining bytes zero; eight bytes can form any double, NaN and
    // infinities included.
    std::memcpy(&value, data, size < sizeof value ? size : sizeof value);
    using Formatter = GuiString (*)(GuiDateTime);
    const Formatter formats[] = {GuiDate, GuiTime, GuiLongTime, GuiMediumTime, GuiMediumDateTime, GuiLongDate,
                                 GuiMediumDate, GuiTimeStamp, GuiHoursMinutes, GuiMinutesSeconds, GuiSecondsText};
    for (Formatter f : formats) Check(!f(value).isNull());
    (void)GuiDayOfYear(value);
    (void)GuiWeekOfYear(value, static_cast<SHORT>(size % 7));
    (void)GuiWeekOfMonth(value, static_cast<SHORT>(size % 7));
}

void UseZone(const std::string& tz, GuiDateTime value)
{
    setenv("TZ", tz.c_str(), 1);
    tzset();
    (void)GuiZoneName(value);
    Check(std::isfinite(GuiDaylightShift(value)));
    Check(std::isfinite(GuiLocalToUtc(value)));
    Check(std::isfinite(GuiUtcOffset()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Cuts at the first NUL, where a reader of c_str() would stop anyway.
    rest = rest.substr(0, std::strlen(rest.c_str()));
    switch (data[0] % 3) {
    case 0: ParseText(rest); break;
    case 1: FormatValue(data + 1, size - 1); break;
    // The month stays within 1 to 12: size 14 gives 14 % 12 + 1 = 3.
    case 2: UseZone(rest, GuiMakeDateTime(2024, static_cast<SHORT>(size % 12 + 1), 15, 12, 0, 0, 0)); break;
    }
    return 0;
}
