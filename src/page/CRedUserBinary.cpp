// The author block of the binary markup file: the author's name, the set's time stamp, a 16-bit
// count and that many element records.
#include "page/CRedUser.h"

#include "element/CRedElement.h"
#include "element/ElementRun.h"
#include "io/CRedIO.h"
#include "page/BinaryMarkup.h"
#include "page/MaskedString.h"
#include "shared/EngineState.h"
#include "shared/MarkupHeaderInfo.h"

#include <algorithm>

void CRedUser::WriteUserBlock(CRedIO* stream) {
    PurgeDeletedNew();
    WriteElementsBlock(stream, false);
}

void CRedUser::WriteElementsBlock(CRedIO* stream, bool selectedOnly) {
    if (stream == nullptr)
        return;
    auto taken = [selectedOnly](const CRedElement& element) {
        return !selectedOnly || element.Selected != 0;
    };
    // The stored count is 16-bit signed: a block never announces more than it can hold, and
    // holds exactly what it announces.
    int count = 0;
    for (int i = 0; i < m_ElementCount && count < kMaxElements; ++i)
        count += taken(*m_ppElements[size_t(i)]) ? 1 : 0;
    WriteMaskedString(stream, m_Name);
    WriteSystemTime(stream, m_TimeStamp);
    WriteU16(stream, static_cast<uint16_t>(count));
    // The elements ahead are fetched in two steps while one is written: see PrefetchForWrite.
    const auto ahead = [this](int i) -> const CRedElement* {
        return i < m_ElementCount ? m_ppElements[size_t(i)].get() : nullptr;
    };
    for (int i = 0, written = 0; i < m_ElementCount && written < count; ++i) {
        if (const CRedElement* next = ahead(i + 1))
            next->PrefetchOwnedForWrite();
        if (const CRedElement* later = ahead(i + 2))
            later->PrefetchForWrite();
        CRedElement& element = *m_ppElements[size_t(i)];
        if (!taken(element))
            continue;
        element.Write(stream);
        ++written;
    }
}

void CRedUser::ReadUserBlock(CRedIO* stream, MarkupHeaderInfo& header, double scale,
                             double translationX, double translationY, double translationZ) {
    if (stream == nullptr)
        return;
    m_OwnFile = header.SingleAuthor != 0 ? 1 : 0;
    uint16_t stored = 0;
    const bool head = header.Version < kMarkupOldestUtf16
                          ? ReadOlderBlockHead(stream, header.Version, stored)
                          : ReadMaskedString(stream, m_Name) &&
                                ReadSystemTime(stream, m_TimeStamp) && ReadU16(stream, stored);
    if (!head)
        return;
    const auto count = static_cast<int16_t>(stored);
    if (count < 0) {
        RefuseRecord(stream);
        return;
    }
    // The count is at most 32767: room for all of it is never a large allocation.
    ReserveElements(count);
    const bool forRecord = header.Version >= kMarkupOldestUtf16;
    ElementRun::Held run;
    for (int i = 0; i < count && StreamError(stream) == 0; ++i) {
        // The records are made in runs of slots; a run is never larger than the records left.
        if (forRecord && (run == nullptr || run->Full()))
            run = ElementRun::Make(uint32_t(std::min<int>(count - i, ElementRun::kMostSlots)));
        CRedElement* element = nullptr;
        if (!(forRecord ? NewRecordElement(&element, run.get()) : NewElement(&element)) ||
            element == nullptr) {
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
