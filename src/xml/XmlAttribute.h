// One attribute of an XML element or processing instruction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "xml/XmlString.h"

class XmlArena;
class XmlNode;
class XmlWriteOptions;

class XmlAttribute {
public:
    XmlAttribute() : m_Name(&m_pHome), m_Value(&m_pHome) {}
    // A record carved from home, holding its texts there.
    explicit XmlAttribute(XmlArena* home) : m_Name(&m_pHome), m_Value(&m_pHome), m_pHome(home) {}
    // As above, an attribute of parent made by a parse.
    XmlAttribute(XmlArena* home, XmlNode* parent)
        : m_Name(&m_pHome), m_Value(&m_pHome), m_pParent(parent), m_pHome(home) {}
    // As above, with its name and value, which already lie in home, NUL-terminated.
    XmlAttribute(XmlArena* home, XmlNode* parent, const char16_t* name, uint32_t nameLength,
                 const char16_t* value, uint32_t valueLength)
        : m_Name(&m_pHome, name, nameLength), m_Value(&m_pHome, value, valueLength),
          m_pParent(parent), m_pHome(home) {}
    ~XmlAttribute();
    XmlAttribute(const XmlAttribute&) = delete;
    XmlAttribute& operator=(const XmlAttribute&) = delete;

    // A record of an arena is only destroyed here, never freed: its storage goes with the arena.
    static void operator delete(XmlAttribute* p, std::destroying_delete_t);
    // The heap's own, kept out of line so that the compiler pairs it with the deletes here.
    [[gnu::noinline]] static void* operator new(size_t size);
    static void operator delete(void* p); // when construction fails

    // The attribute as XML: name="value" followed by one blank.
    std::u16string GetXML(const XmlWriteOptions& options) const;

    // The names and values are read most; the record's flag lies in the free end of its name.
    [[no_unique_address]] XmlString m_Name;

private:
    bool m_Independent = false; // an arena record held through a pointer, outside its tree

public:
    XmlString m_Value;
    XmlNode* m_pParent = nullptr; // the owning node, set when attached

private:
    friend class XmlNode;
    XmlArena* m_pHome = nullptr; // the arena holding this record, null for a heap record
};

static_assert(sizeof(XmlAttribute) <= 6 * sizeof(void*), "the attribute's flag is in its name");
