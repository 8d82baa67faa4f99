// Settings of writing an XML tree back as text.
#pragma once

#include <cstdint>

class XmlEntityTable;

class XmlWriteOptions {
public:
    XmlWriteOptions();

    bool m_Newline = true;                       // each node on its own line, indented by tabs
    bool m_EncodeEntities = true;                // encode attribute and element values
    char m_ValueQuote = '"';                     // written around attribute values
    const XmlEntityTable* m_pEntities = nullptr; // null turns encoding off
    int32_t m_TabBase = 0;                       // indentation of the node being written
};

extern XmlWriteOptions XmlDefaultWriteOptions;
