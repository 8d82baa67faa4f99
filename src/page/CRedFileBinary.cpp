// The binary markup file of a page: reading a whole file (header, author blocks, trailer) into
// the page, and writing the header and the trailer around the author blocks of a save.
#include "page/CRedFile.h"

#include "io/CRedIO.h"
#include "page/BinaryMarkup.h"
#include "page/CRedUser.h"
#include "page/OlderMarkupFormats.h"
#include "platform/atl/WideCase.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <tuple>

namespace {

// The older binary formats begin with one of these texts: two ended by NUL, two by the byte 0x1A.
bool IsOlderMarkupFormatText(const uint8_t* bytes) {
    static constexpr std::string_view kTexts[] = {{"Vantrell Redlines", 18},
                                                  {"KvHighlight Redlines", 21},
                                                  {"KvHighlight Comments\x1A", 21},
                                                  {"KvHighlight Links\x1A", 18}};
    for (const std::string_view text : kTexts)
        if (std::memcmp(bytes, text.data(), text.size()) == 0)
            return true;
    return false;
}

uint16_t ReadLeadVersion(const uint8_t* bytes) {
    uint16_t version = 0;
    std::memcpy(&version, bytes + 32, sizeof version);
    return version;
}

// The XML reading of a markup file found where binary markup was looked for, by its path (an
// address is not read again).
int LoadXmlFallback(CRedFile& page, LPCWSTR path, CRedIO* stream) {
    if (path == nullptr || path[0] == 0 || stream->m_UrlMode)
        return 0;
    const int before = page.m_UserCount;
    switch (page.LoadXmlMarkupFile(path, CRedFile::XmlAddAuthors)) {
    case CRedFile::XmlFileTaken:
        // The sets read live in that file, as those of a binary file do.
        for (int i = before; i < page.m_UserCount; ++i)
            if (CRedUser* user = page.GetUser(i))
                CopyFixedText(user->m_SourcePath, path);
        return 1;
    case CRedFile::XmlFileUnreadable:
    case CRedFile::XmlFileNotMarkup:
        return 0;
    case CRedFile::XmlFileBroken:
        break;
    }
    // Markup text that cannot be read whole: the caller must not take the file for empty.
    RefuseRecord(stream);
    return 0;
}

// Year to second; day of week and milliseconds do not count.
auto StampKey(const SYSTEMTIME& t) {
    return std::make_tuple(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

void ReadViews(CRedFile& page, CRedIO* stream, int32_t count) {
    int stored = 0;
    // Records past the page's table are read and dropped.
    for (int32_t i = 0; i < count; ++i) {
        uint8_t record[kSavedViewSize];
        if (!ReadBytes(stream, record, sizeof record))
            break;
        if (i < CRedFile::kMaxViews) {
            ReadSavedView(record, page.m_Views[i]);
            stored = i + 1;
        }
    }
    page.m_ViewCount = stored;
}

void ReadSettings(CRedFile& page, CRedIO* stream) {
    uint32_t length = 0;
    if (!ReadU32(stream, length))
        return;
    // A shorter block leaves the rest of the settings as they were.
    const size_t take = static_cast<int32_t>(length) < 0
                            ? kMarkupSettingsSize
                            : std::min<size_t>(length, kMarkupSettingsSize);
    uint8_t block[kMarkupSettingsSize];
    WriteMarkupSettings(page.m_Settings, block);
    if (!ReadBytes(stream, block, take))
        return;
    ReadMarkupSettings(block, page.m_Settings);
}

void ReadLayers(CRedFile& page, CRedIO* stream) {
    int32_t count = 0;
    if (!ReadI32(stream, count))
        return;
    // A count below 1 holds no layer record; above the page's table the surplus is not read.
    count = std::clamp(count, 0, CRedFile::kMaxLayers);
    int stored = 0;
    for (; stored < count; ++stored) {
        uint8_t record[kMarkupLayerSize];
        if (!ReadBytes(stream, record, sizeof record))
            break;
        ReadMarkupLayer(record, page.m_Layers[stored]);
    }
    page.m_LayerCount = stored;
}

void ReadTrailer(CRedFile& page, CRedIO* stream, uint16_t version) {
    // After an incomplete record nothing more is read: the file is out of step.
    if (StreamError(stream) != 0 || version < kMarkupViewsVersion)
        return;
    // A file that ends where the trailer begins (a selection export) is complete.
    uint8_t count[4];
    if (!stream->Read(count, 1)) {
        if (stream->m_pOwner != nullptr && stream->m_pOwner->m_LastError == CRedIO::kErrRead)
            stream->m_pOwner->m_LastError = 0;
        return;
    }
    if (!stream->Read(count + 1, 3))
        return;
    int32_t views = 0;
    std::memcpy(&views, count, sizeof views);
    ReadViews(page, stream, views);
    if (StreamError(stream) != 0 || version < kMarkupSettingsVersion)
        return;
    ReadSettings(page, stream);
    if (StreamError(stream) == 0 && page.m_Settings.LayerOverride())
        ReadLayers(page, stream);
}

} // namespace

// The current user's earliest set is chosen; of equal stamps the one read last.
void CRedFile::UpdateChosenSet() {
    CRedUser* user = GetCurrentUser();
    if (m_pOwner == nullptr || user == nullptr || !m_pOwner->m_EditOldRedlines)
        return;
    if (CompareNoCaseW(FixedTextView(user->m_Name), FixedTextView(m_pOwner->m_Signature)) != 0)
        return;
    const CRedUser* chosen = m_ChosenSet >= 0 ? GetUser(m_ChosenSet) : nullptr;
    if (chosen == nullptr || StampKey(user->m_TimeStamp) <= StampKey(chosen->m_TimeStamp))
        m_ChosenSet = m_CurrentUser;
}

int CRedFile::LoadMarkupFile(LPCWSTR path, CRedIO* stream, BOOL xmlFallback) {
    if (stream == nullptr)
        return 0;
    uint8_t bytes[kMarkupFileHeaderSize] = {};
    // A file of no bytes holds no markup yet, as one that does not exist: nothing is taken and
    // it is no error. One that ends inside the header was cut short (the last-error word 5).
    if (!stream->Read(bytes, 1)) {
        if (stream->m_Position == 0 && StreamError(stream) == static_cast<INT>(CRedIO::kErrRead))
            stream->m_pOwner->m_LastError = 0;
        return 0;
    }
    if (!ReadBytes(stream, bytes + 1, kMarkupHeaderLeadSize - 1))
        return 0;
    // Not this format nor an older binary one: XML text is the XML reader's.
    const bool native = IsMarkupFormatText(bytes);
    if (!native && !IsOlderMarkupFormatText(bytes))
        return xmlFallback ? LoadXmlFallback(*this, path, stream) : 0;
    // The comments file keeps its version elsewhere than the markup formats do.
    const bool comments = IsCommentsText(bytes);
    const uint16_t version = ReadLeadVersion(bytes);
    if (!comments && version > kMarkupFormatVersion)
        return 0;
    if (comments || version < kMarkupHeader136Version) {
        int result = 0;
        if (!ReadOlderHeader(path, stream, result))
            return result;
    } else {
        if (!native || !ReadBytes(stream, bytes + kMarkupHeaderLeadSize,
                                  kMarkupFileHeaderSize - kMarkupHeaderLeadSize))
            return 0;
        MarkupFileHeader header;
        ReadMarkupFileHeader(bytes, header);
        TakeMarkupFileHeader(header, m_Header);
    }

    if (m_Header.AuthorCount < 1)
        return xmlFallback ? LoadXmlFallback(*this, path, stream) : 0;
    for (INT i = 0; i < m_Header.AuthorCount; ++i) {
        // Once a record came short the rest of the file is out of step: no further (empty)
        // authors are made of it.
        if (StreamError(stream) != 0)
            break;
        if (!AddUser(u"")) {
            RefuseRecord(stream); // the page holds 1000 authors: the file is not wholly taken
            break;
        }
        CRedUser* user = GetCurrentUser();
        CopyFixedText(user->m_SourcePath, path != nullptr ? path : u"");
        user->ReadUserBlock(stream, m_Header, m_OriginalScaling, m_OriginalTranslationX,
                            m_OriginalTranslationY, m_OriginalTranslationZ);
        if (StreamError(stream) != 0 && user->GetElementCount() == 0 && user->m_Name[0] == 0) {
            // A block whose name did not arrive whole holds nothing that was read.
            DeleteUser(static_cast<uint16_t>(m_CurrentUser));
            break;
        }
        UpdateChosenSet();
    }
    ReadTrailer(*this, stream, m_Header.Version);
    return 1;
}

void CRedFile::WriteMarkupHeader(CRedIO* stream, BOOL singleAuthor, INT authorCount,
                                 uint32_t keepWord) {
    if (stream == nullptr)
        return;
    MarkupFileHeader h;
    std::memcpy(h.FormatText, kMarkupFormatText, sizeof kMarkupFormatText);
    h.Version = kMarkupFormatVersion;
    h.SingleAuthor = singleAuthor ? 1 : 0;
    h.AuthorCount = authorCount;
    h.KeepWord = keepWord;
    h.DirectionX = m_DirectionX;
    h.DirectionY = m_DirectionY;
    h.Scale = m_OriginalScaling;
    h.OrigoX = m_OriginalTranslationX;
    h.OrigoY = m_OriginalTranslationY;
    h.MediaMinX = m_MediaMinX;
    h.MediaMinY = m_MediaMinY;
    h.MediaMinZ = m_MediaMinZ;
    h.MediaMaxX = m_MediaMaxX;
    h.MediaMaxY = m_MediaMaxY;
    h.MediaMaxZ = m_MediaMaxZ;
    uint8_t bytes[kMarkupFileHeaderSize];
    WriteMarkupFileHeader(h, bytes);
    WriteBytes(stream, bytes, sizeof bytes);
}

void CRedFile::WriteMarkupTrailer(CRedIO* stream) {
    if (stream == nullptr)
        return;
    const INT views = std::clamp(m_ViewCount, 0, kMaxViews);
    WriteU32(stream, static_cast<uint32_t>(views));
    for (INT i = 0; i < views; ++i) {
        uint8_t record[kSavedViewSize];
        WriteSavedView(m_Views[i], record);
        WriteBytes(stream, record, sizeof record);
    }
    uint8_t settings[kMarkupSettingsSize];
    WriteMarkupSettings(m_Settings, settings);
    WriteU32(stream, static_cast<uint32_t>(kMarkupSettingsSize));
    WriteBytes(stream, settings, sizeof settings);
    if (!m_Settings.LayerOverride())
        return;
    const INT layers = std::clamp(m_LayerCount, 0, kMaxLayers);
    WriteU32(stream, static_cast<uint32_t>(layers));
    for (INT i = 0; i < layers; ++i) {
        uint8_t record[kMarkupLayerSize];
        WriteMarkupLayer(m_Layers[i], record);
        WriteBytes(stream, record, sizeof record);
    }
}
