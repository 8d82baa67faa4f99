// A parsed document: the root element with the instructions and comments around it.
#pragma once

#include "xml/XmlNode.h"

class XmlDocument : public XmlNode {
public:
    XmlDocument() { m_Type = XML_NODE_DOCUMENT; }

    XmlParseOptions m_ParseOptions; // used when LoadDocument is given no options
};
