// How the markup readers take values from the texts of a parsed document. All of them are
// locale-free and read only the leading part of a text that has the form asked for; a text
// without such a part gives 0. A null text reads as the empty text.
#pragma once

#include <cstdint>

#include "vellmark/WinTypes.h"

class XmlNode;

// Leading decimal whole number: blanks, an optional sign, digits. Beyond the 32-bit range the
// value saturates.
int32_t XmlTextToInt(const char16_t* text);
// Leading unsigned hexadecimal number, with an optional "0x"; saturates at 0xFFFFFFFF.
uint32_t XmlTextToHex(const char16_t* text);
// Leading decimal real number (sign, digits, "." and an exponent); "." is always the decimal
// point. Words such as "inf" or "nan" are not numbers here.
double XmlTextToReal(const char16_t* text);

// 1 or 0: a text that starts with a digit is true when its whole number is not 0; any other
// text is true exactly when it is "true" in any letter case.
int ParseXmlBool(const char16_t* text);
// Reads the attributes year, month, dayofweek, day, hour, minute and second (0 when missing);
// wMilliseconds is left as it is.
void ReadXmlTime(const XmlNode* node, SYSTEMTIME* time);

// A named attribute of the node as a number; a missing attribute reads as the empty text.
int32_t XmlAttrInt(const XmlNode* node, const char16_t* name);
double XmlAttrReal(const XmlNode* node, const char16_t* name);
