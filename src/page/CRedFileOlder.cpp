// Older binary markup files of a page: the 344-byte older header that files below the 136-byte
// header carry, and the comments file, an older file kind of one author with its own records.
#include "page/CRedFile.h"

#include "io/CRedIO.h"
#include "page/BinaryMarkup.h"
#include "page/CRedUser.h"
#include "page/OlderMarkupFormats.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A page size in file units, as the comments file keeps it: a whole number in 16 bits.
uint16_t FileUnits(double value) {
    if (!(value > 0.0))
        return 0;
    return static_cast<uint16_t>(std::min(std::trunc(value), 65535.0));
}

void ClearReadError(CRedIO* stream) {
    if (stream->m_pOwner != nullptr)
        stream->m_pOwner->m_LastError = 0;
}

} // namespace

bool CRedFile::ReadOlderHeader(LPCWSTR path, CRedIO* stream, int& result) {
    result = 0;
    uint8_t bytes[kLegacyMarkupHeaderSize] = {};
    stream->Seek(0, 0);
    if (!ReadBytes(stream, bytes, sizeof bytes)) {
        // A comments file is shorter than the older header.
        if (!IsCommentsText(bytes))
            return false;
        ClearReadError(stream);
        result = LoadCommentsFile(path, stream);
        return false;
    }
    LegacyMarkupHeader header;
    ReadLegacyMarkupHeader(bytes, header);
    switch (ClassifyOlderFile(bytes, header.Version)) {
    case OlderFileKind::Comments:
        result = LoadCommentsFile(path, stream);
        return false;
    case OlderFileKind::Refused:
        // Nothing of this header is taken: the load goes on as for a file without author blocks.
        m_Header = MarkupHeaderInfo{};
        m_Header.Version = header.Version;
        return true;
    case OlderFileKind::Markup:
        break;
    }
    TakeLegacyMarkupHeader(header, m_DirectionX, m_DirectionY, m_Header);
    if (m_Header.Version < kOlderRecord224Version && FilterIs(u"KvFilterCadkey") &&
        m_Header.Scale != 0.0 && std::isfinite(m_Header.Scale)) {
        m_Header.OrigoX /= m_Header.Scale;
        m_Header.OrigoY /= m_Header.Scale;
    }
    return true;
}

int CRedFile::LoadCommentsFile(LPCWSTR path, CRedIO* stream) {
    if (stream == nullptr)
        return 0;
    stream->Seek(0, 0);
    uint8_t text[22];
    uint16_t version = 0;
    if (!ReadBytes(stream, text, sizeof text) || !ReadU16(stream, version))
        return 0;
    uint16_t width = 16000;
    uint16_t height = 12000;
    if (version >= kOlderCommentsSizeVersion &&
        (!ReadU16(stream, width) || !ReadU16(stream, height)))
        return 0;
    double scale = 0.0;
    double origoX = 0.0;
    double origoY = 0.0;
    uint8_t authorBytes[kCommentsAuthorRecordSize];
    uint32_t words = 0;
    if (!ReadF64(stream, scale) || !ReadF64(stream, origoX) || !ReadF64(stream, origoY) ||
        !ReadBytes(stream, authorBytes, sizeof authorBytes) || !ReadU32(stream, words))
        return 0;
    if (scale == 0.0)
        scale = 1.0;
    const double mediaWidth = m_MediaMaxX - m_MediaMinX;
    const double mediaHeight = m_MediaMaxY - m_MediaMinY;
    if (mediaWidth != 0.0 && mediaHeight != 0.0) {
        width = FileUnits(mediaWidth * scale);
        height = FileUnits(mediaHeight * scale);
    }
    CopyFixedText(m_FilterName, u"KvFilterHPGL");

    m_Header = MarkupHeaderInfo{};
    std::memcpy(m_Header.FormatText, text, 21);
    m_Header.Version = version;
    m_Header.AuthorCount = 1;
    m_Header.DirectionX = m_DirectionX;
    m_Header.DirectionY = m_DirectionY;
    m_Header.Scale = scale;
    m_Header.OrigoX = origoX;
    m_Header.OrigoY = origoY;
    m_Header.Width = width;
    m_Header.Height = height;

    CommentsAuthorRecord author;
    ReadCommentsAuthorRecord(authorBytes, author);
    if (!AddUser(author.Name))
        return 0;
    CRedUser* user = GetCurrentUser();
    CopyFixedText(user->m_SourcePath, path != nullptr ? path : u"");
    user->ReadCommentsElements(stream, m_Header, m_OriginalScaling, m_OriginalTranslationX,
                               m_OriginalTranslationY, m_OriginalTranslationZ, author.Stamp, author,
                               words);
    UpdateChosenSet();
    return 1;
}
