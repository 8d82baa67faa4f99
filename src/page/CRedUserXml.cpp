#include "page/CRedUser.h"

#include "element/CRedElement.h"
#include "xml/CR360Writer.h"
#include "xml/NativeMarkupDocument.h"

void CRedUser::WriteXml(CRedIO* stream) {
    PurgeDeletedNew();
    WriteNativeUserTime(stream, m_TimeStamp);
    // Deleted elements are counted although they have no record.
    WriteNativeEntitiesStart(stream, m_ElementCount);
    for (const auto& element : m_ppElements)
        element->SaveXML(stream);
    WriteNativeEntitiesEnd(stream);
}

void CRedUser::WriteSelectedXml(CRedIO* stream) {
    int selected = 0;
    for (const auto& element : m_ppElements)
        selected += element->Selected ? 1 : 0;
    WriteNativeUserTime(stream, m_TimeStamp);
    WriteNativeEntitiesStart(stream, selected);
    for (const auto& element : m_ppElements) {
        if (element->Selected)
            element->SaveXML(stream);
    }
    WriteNativeEntitiesEnd(stream);
}

void CRedUser::Write360Xml(CR360Writer& writer) {
    PurgeDeletedNew();
    for (const auto& element : m_ppElements)
        writer.WriteElement(*element, m_Name);
}
