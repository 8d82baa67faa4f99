// One attribute of an XML element or processing instruction.
#pragma once

#include <cstddef>
#include <string>

#include "xml/XmlNodePool.h"

class XmlNode;
class XmlWriteOptions;

class XmlAttribute {
public:
    XmlAttribute() = default;
    XmlAttribute(const XmlAttribute&) = delete;
    XmlAttribute& operator=(const XmlAttribute&) = delete;

    static void* operator new(size_t size) { return XmlPoolAllocate(size); }
    static void operator delete(void* p) noexcept { XmlPoolRelease(p); }

    // The attribute as XML: name="value" followed by one blank.
    std::u16string GetXML(const XmlWriteOptions& options) const;

    std::u16string m_Name;
    std::u16string m_Value;
    XmlNode* m_pParent = nullptr; // the owning node, set when attached
};

static_assert(alignof(XmlAttribute) <= XML_POOL_ALIGN);
