// Author blocks of older binary markup files and the elements of the comments file.
#include "page/CRedUser.h"

#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "page/BinaryMarkup.h"
#include "page/OlderMarkupFormats.h"
#include "platform/sys/CodePage.h"
#include "shared/FixedText.h"
#include "shared/MarkupHeaderInfo.h"

#include <cstring>

namespace {

constexpr size_t kOlderNameBytes = 100;
constexpr size_t kOlderRecordNameOffset = 264;
constexpr size_t kOlderRecordStampOffset = 364;
constexpr size_t kOlderRecordCountOffset = 384;

SYSTEMTIME StampAt(const uint8_t* bytes) {
    uint16_t f[8];
    std::memcpy(f, bytes, sizeof f);
    return SYSTEMTIME{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
}

} // namespace

bool CRedUser::ReadOlderBlockHead(CRedIO* stream, uint16_t version, uint16_t& count) {
    if (version < kOlderRecord224Version) {
        uint8_t record[kOlderAuthorRecordSize];
        if (!ReadBytes(stream, record, sizeof record))
            return false;
        CopyFixedText(m_Name,
                      AnsiToWide(record + kOlderRecordNameOffset, kOlderNameBytes, CP_THREAD_ACP));
        m_TimeStamp = StampAt(record + kOlderRecordStampOffset);
        std::memcpy(&count, record + kOlderRecordCountOffset, sizeof count);
        return true;
    }
    if (version < kOlderRecord176Version) {
        uint8_t name[kOlderNameBytes];
        if (!ReadBytes(stream, name, sizeof name))
            return false;
        if (version >= kOlderMaskedVersion)
            MaskText8(name, sizeof name);
        CopyFixedText(m_Name, AnsiToWide(name, sizeof name, CP_ACP));
    } else if (!ReadMaskedAnsiString(stream, m_Name)) {
        return false;
    }
    return ReadSystemTime(stream, m_TimeStamp) && ReadU16(stream, count);
}

void CRedUser::ReadCommentsElements(CRedIO* stream, MarkupHeaderInfo& header, double scale,
                                    double translationX, double translationY, double translationZ,
                                    const SYSTEMTIME& stamp, const CommentsAuthorRecord& author,
                                    uint32_t words) {
    if (stream == nullptr)
        return;
    m_OwnFile = 1;
    m_TimeStamp = stamp;
    // Every record uses at least the words of its head, so the area runs out.
    int64_t remaining = words;
    while (remaining >= 1 && StreamError(stream) == 0) {
        CRedElement* element = nullptr;
        if (!NewElement(&element) || element == nullptr) {
            // The record cannot be taken: the rest of the area is out of reach.
            RefuseRecord(stream);
            break;
        }
        remaining -= element->ReadLegacy(stream, header, scale, translationX, translationY,
                                         translationZ, author);
        if (StreamError(stream) != 0) {
            RemoveElement(m_ElementCount - 1, FALSE);
            break;
        }
    }
    m_pUndoNew = nullptr;
}
