// A parsed document: the root element with the instructions and comments around it.
#pragma once

#include "xml/XmlNode.h"

class XmlDocument : public XmlNode {
public:
    XmlDocument() : XmlNode(DocumentTag{}) {}

    XmlParseOptions m_ParseOptions; // used when LoadDocument is given no options
};
