// The author block of the binary markup file: the author's name, the set's time stamp, a 16-bit
// count and that many element records.
#include "page/CRedUser.h"

#include "element/CRedElement.h"
#include "engine/EngineState.h"
#include "page/BinaryMarkup.h"
#include "page/CRedIO.h"
#include "page/MarkupHeaderInfo.h"
#include "page/MaskedString.h"

#include <vector>

void CRedUser::WriteUserBlock(CRedIO* stream) {
    PurgeDeletedNew();
    WriteElementsBlock(stream, false);
}

void CRedUser::WriteElementsBlock(CRedIO* stream, bool selectedOnly) {
    if (stream == nullptr)
        return;
    std::vector<CRedElement*> elements;
    for (int i = 0; i < m_ElementCount; ++i) {
        CRedElement* element = m_ppElements[size_t(i)].get();
        if (selectedOnly && element->Selected == 0)
            continue;
        // The stored count is 16-bit signed: a block never announces more than it can hold.
        if (elements.size() >= size_t(kMaxElements))
            break;
        elements.push_back(element);
    }
    WriteMaskedString(stream, m_Name);
    WriteSystemTime(stream, m_TimeStamp);
    WriteU16(stream, static_cast<uint16_t>(elements.size()));
    for (CRedElement* element : elements)
        element->Write(stream);
}

void CRedUser::ReadUserBlock(CRedIO* stream, MarkupHeaderInfo& header, double scale,
                             double translationX, double translationY, double translationZ) {
    if (stream == nullptr)
        return;
    m_OwnFile = header.SingleAuthor != 0 ? 1 : 0;
    uint16_t stored = 0;
    if (!ReadMaskedString(stream, m_Name) || !ReadSystemTime(stream, m_TimeStamp) ||
        !ReadU16(stream, stored))
        return;
    const auto count = static_cast<int16_t>(stored);
    if (count < 0) {
        RefuseRecord(stream);
        return;
    }
    for (int i = 0; i < count && StreamError(stream) == 0; ++i) {
        CRedElement* element = nullptr;
        if (!NewElement(&element) || element == nullptr) {
            // The record cannot be taken, so the rest of the file is out of step.
            RefuseRecord(stream);
            break;
        }
        element->Read(stream, header, scale, translationX, translationY, translationZ);
        if (StreamError(stream) != 0) {
            RemoveElement(m_ElementCount - 1, FALSE);
            break;
        }
    }
    // Elements read from a file are not the author's own new ones: undo must not take them.
    m_pUndoNew = nullptr;
}
