#include "xml/XmlParseOptions.h"

#include "xml/XmlEntities.h"

XmlParseOptions XmlDefaultParseOptions;

XmlParseOptions::XmlParseOptions() : m_pEntities(&XmlDefaultEntities) {}

void XmlParseOptions::RecordError(XmlParseError code, const char16_t* position,
                                  std::u16string message) {
    if (m_ErrorOccurred)
        return;
    m_ErrorOccurred = true;
    m_pErrorPos = position;
    m_ErrorCode = code;
    m_ErrorMessage = std::move(message);
}

void XmlParseOptions::ClearError() {
    m_ErrorOccurred = false;
    m_pErrorPos = nullptr;
    m_ErrorCode = XML_ERROR_NONE;
    m_ErrorMessage.clear();
}
