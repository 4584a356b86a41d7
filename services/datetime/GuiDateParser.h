// The date and time text parser: reads what a user types ("10/4/95",
// "April 10, 1995", "1:30 pm", "Today", "Noon") into a GuiDateTime. The
// text is cut into tokens, each token gets the fields it could stand for,
// and the readings are tried in a fixed order until one makes a real date
// and time. Missing fields come from the clock at the start of the parse.
#ifndef QUILLON_SERVICES_DATETIME_GUIDATEPARSER_H
#define QUILLON_SERVICES_DATETIME_GUIDATEPARSER_H

#include "services/datetime/GuiDateTime.h"

#include <string>
#include <vector>

inline constexpr LONG A2D_OK = 0;
inline constexpr LONG A2D_NO_MEMORY = 0x801;
// Read only by leaving a token unused or using a field twice.
inline constexpr LONG A2D_PARTIAL = 0x817;

// Token classes; 1-12 are the months.
inline constexpr LONG A2D_UNKNOWN = -1;
inline constexpr LONG A2D_AM = 21;
inline constexpr LONG A2D_PM = 22;
inline constexpr LONG A2D_BC = 31;
inline constexpr LONG A2D_AD = 32;
inline constexpr LONG A2D_SUFFIX = 41;
inline constexpr LONG A2D_DATE_SEPARATOR = 51;
inline constexpr LONG A2D_TIME_SEPARATOR = 52;
inline constexpr LONG A2D_NOON = 61;
inline constexpr LONG A2D_MIDNIGHT = 62;
inline constexpr LONG A2D_NOW = 71;
inline constexpr LONG A2D_TODAY = 72;
inline constexpr LONG A2D_NUMBER = 81;
inline constexpr LONG A2D_BLANK = 83;

// The fields a token may stand for, as bits; a reading picks one per token.
inline constexpr LONG A2D_ROLE_PACKED_TIME = 1;  // hhmmss
inline constexpr LONG A2D_ROLE_PACKED_DATE = 2;  // ddmmyy
inline constexpr LONG A2D_ROLE_SECOND = 4;
inline constexpr LONG A2D_ROLE_MINUTE = 8;
inline constexpr LONG A2D_ROLE_HOUR = 16;
inline constexpr LONG A2D_ROLE_YEAR = 32;
inline constexpr LONG A2D_ROLE_MONTH = 64;
inline constexpr LONG A2D_ROLE_DAY = 128;

enum A2dField { A2D_YEAR, A2D_MONTH, A2D_DAY, A2D_HOUR, A2D_MINUTE, A2D_SECOND, A2D_FIELD_COUNT };

struct A2dWord {
    std::string text;
    LONG code;
};

struct A2dToken {
    LONG tokenClass;
    LONG value;
    LONG roles;
    LONG chosen;
};

struct A2dContext {
    LONG field[A2D_FIELD_COUNT];
    bool given[A2D_FIELD_COUNT];
    LONG current[A2D_FIELD_COUNT];  // the clock when the context was built
    GuiDateTime now;
    LONG era;      // A2D_BC, A2D_AD or 0
    LONG halfDay;  // A2D_AM, A2D_PM or 0
    LONG keyword;  // A2D_NOW, A2D_TODAY or 0
    std::vector<A2dWord> words;
    std::vector<std::string> texts;
    std::vector<A2dToken> tokens;
    std::string dateSeparator;
    int dateSeparators;
    std::string timeSeparator;
    int timeSeparators;
    int timeSeparatorIndex;
    int firstTokenWraps;  // for A2dNextAssignment
};

// Reads text (null counts as "") into value; "now" is the clock for the
// missing fields. message, when given with a length above 0, is cleared.
LONG A2dParse(const char* text, GuiDateTime* value, char* message, LONG messageLength);
LONG A2dParse(const char* text, GuiDateTime* value, char* message, LONG messageLength, GuiDateTime now);

LONG A2dBuildContext(A2dContext** context);
LONG A2dBuildContext(A2dContext** context, GuiDateTime now);
LONG A2dChop(A2dContext* context, const char* text);
LONG A2dClassify(A2dContext* context);
LONG A2dSolve(A2dContext* context, const char* text, GuiDateTime* value);
LONG A2dFreeContext(A2dContext* context);

// The readings one by one, last token turning fastest; false at the end.
// Start from cleared chosen roles (A2dClearAssignment).
void A2dClearAssignment(A2dContext* context);
bool A2dNextAssignment(A2dContext* context);
// Sets the fields from the chosen roles; false when a field came twice.
bool A2dAssign(A2dContext* context);
// Builds the value of the assigned fields; true when it is a real date and time.
bool A2dBuildValue(A2dContext* context, GuiDateTime* value);

#endif
