#include "xml/XmlAttribute.h"

#include "xml/XmlArena.h"

XmlAttribute::~XmlAttribute() = default;

void* XmlAttribute::operator new(size_t size) {
    return ::operator new(size);
}

void XmlAttribute::operator delete(void* p) {
    ::operator delete(p);
}

void XmlAttribute::operator delete(XmlAttribute* p, std::destroying_delete_t) {
    XmlArena* home = p->m_pHome;
    const bool independent = p->m_Independent;
    p->~XmlAttribute();
    if (!home)
        ::operator delete(p);
    else if (independent)
        XmlArena::Release(home); // after the record is gone: its storage may go with the arena
}
