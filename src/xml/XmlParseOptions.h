// Settings of one XML parse and the report of the first error it met.
#pragma once

#include <cstdint>
#include <string>

class XmlEntityTable;

enum XmlParseError : int32_t {
    XML_ERROR_NONE = 0,
    XML_ERROR_NOT_CLOSED = 1,
    XML_ERROR_END_MISSING = 2,
    XML_ERROR_MISMATCH = 3,
    XML_ERROR_ATTRIBUTE = 4,
    XML_ERROR_TOO_DEEP = 5, // elements nested deeper than XML_MAX_DEPTH
};

class XmlParseOptions {
public:
    XmlParseOptions();

    // R1: keeps the first error only; later ones leave the report as it is.
    void RecordError(XmlParseError code, const char16_t* position, std::u16string message);
    void ClearError();

    // Settings the parser reads.
    bool m_TrimValue = false;
    bool m_DecodeEntities = true;
    const XmlEntityTable* m_pEntities = nullptr; // null turns decoding off
    char16_t m_EscapeChar = u'\\';               // 0 turns escape removal off
    bool m_ForceParse = false;

    // The error report the parser writes.
    bool m_ErrorOccurred = false;
    const char16_t* m_pErrorPos = nullptr;
    XmlParseError m_ErrorCode = XML_ERROR_NONE;
    std::u16string m_ErrorMessage;
};

// The options every XML reader of the engine passes; holds the first error met since load.
extern XmlParseOptions XmlDefaultParseOptions;
