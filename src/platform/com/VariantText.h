// Text forms of Automation values, shared by the VARIANT conversions: numbers and dates to text
// and back, always with "." as the decimal point and the same date layout in every locale.
#pragma once

#include "vellmark/ComTypes.h"

#include <string>

// The DATE range Automation accepts: 100-01-01 to 9999-12-31 (the last day's whole span).
constexpr double kMinDate = -657434.0;
constexpr double kMaxDate = 2958465.0;

struct ParsedNumber {
    bool isInteger = false; // digits only: i (negative) or u hold the exact value
    bool negative = false;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
};

// Blanks around the number, a sign, digits with one optional ".", an optional exponent.
bool ParseNumberText(const char16_t* text, size_t len, ParsedNumber* out);
// 1 for "True"/"#TRUE#", 0 for "False"/"#FALSE#" (any case, blanks around), -1 otherwise.
int ParseBoolName(const char16_t* text, size_t len);
// "YYYY-MM-DD", "M/D/YYYY", either followed by a time "h:mm[:ss]" with an optional "AM"/"PM"
// (or "T" before the time in the first form); a time alone gives day 0.
bool ParseDateText(const char16_t* text, size_t len, DATE* out);

std::u16string IntegerText(int64_t value);
std::u16string UnsignedText(uint64_t value);
// Up to `digits` significant digits, exponent form ("1E+20") as printf's %G chooses it.
std::u16string RealText(double value, int digits);
// "M/D/YYYY h:mm:ss AM": the date alone at midnight, the time alone on day 0.
bool DateText(DATE value, std::u16string* out);
