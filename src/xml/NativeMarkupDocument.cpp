#include "xml/NativeMarkupDocument.h"

#include <new>
#include <string_view>
#include <utility>

#include "io/CRedIO.h"
#include "platform/atl/Utf.h"
#include "platform/sys/Files.h"
#include "xml/XmlNode.h"
#include "xml/XmlTagWriters.h"
#include "xml/XmlValueReaders.h"

namespace {

bool NameIs(std::u16string_view name, std::u16string_view key) {
    if (name.size() != key.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char16_t a = name[i];
        char16_t b = key[i];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<char16_t>(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z')
            b = static_cast<char16_t>(b - u'A' + u'a');
        if (a != b)
            return false;
    }
    return true;
}

struct RealKey {
    const char16_t* key;
    double MarkupHeaderInfo::*field;
};

const RealKey kRealKeys[] = {
    {u"Scale", &MarkupHeaderInfo::Scale},         {u"OrigoX", &MarkupHeaderInfo::OrigoX},
    {u"OrigoY", &MarkupHeaderInfo::OrigoY},       {u"MediaMinX", &MarkupHeaderInfo::MediaMinX},
    {u"MediaMinY", &MarkupHeaderInfo::MediaMinY}, {u"MediaMinZ", &MarkupHeaderInfo::MediaMinZ},
    {u"MediaMaxX", &MarkupHeaderInfo::MediaMaxX}, {u"MediaMaxY", &MarkupHeaderInfo::MediaMaxY},
    {u"MediaMaxZ", &MarkupHeaderInfo::MediaMaxZ},
};

struct FormatName {
    const char16_t* name;
    int code;
};

const FormatName kFormats[] = {{u"pdfjs", 1}, {u"vector", 2}, {u"image", 3}};

void ReadHeaderChild(const XmlNode& child, MarkupHeaderInfo& info, NativeHeaderDialect& dialect) {
    const std::u16string_view name = child.m_Name;
    const char16_t* text = child.m_Value.c_str();
    if (NameIs(name, u"FileVersion")) {
        // The other dialect writes its letter and a hexadecimal version here ("R360"); the
        // letter is no hexadecimal digit, so no native version reads as it. Other header texts
        // are the user's ("Rev B") and tell nothing of the dialect.
        if (text[0] == kR360VersionLetter) {
            dialect.IsR360 = true;
            info.Version = static_cast<uint16_t>(kNativeXmlFileVersion);
            dialect.R360Version = XmlTextToHex(text + 1);
        } else {
            info.Version = static_cast<uint16_t>(XmlTextToHex(text));
        }
        return;
    }
    for (const RealKey& key : kRealKeys) {
        if (NameIs(name, key.key)) {
            info.*key.field = XmlTextToReal(text);
            return;
        }
    }
    if (NameIs(name, u"DirectionX")) {
        info.DirectionX = XmlTextToInt(text);
    } else if (NameIs(name, u"DirectionY")) {
        info.DirectionY = XmlTextToInt(text);
    } else if (NameIs(name, u"Format")) {
        dialect.FormatCode = 0;
        for (const FormatName& format : kFormats) {
            if (NameIs(child.m_Value, format.name))
                dialect.FormatCode = format.code;
        }
    }
}

// Whole file into memory, in pieces; false when it cannot be opened or read.
bool ReadFileBytes(LPCWSTR path, std::string& bytes) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool good = true;
    try {
        char piece[64 * 1024];
        for (;;) {
            DWORD done = 0;
            if (!ReadFile(file, piece, sizeof(piece), &done, nullptr)) {
                good = false;
                break;
            }
            if (done == 0)
                break;
            bytes.append(piece, done);
        }
    } catch (const std::bad_alloc&) {
        good = false;
    }
    CloseHandle(file);
    return good;
}

std::u16string DecodeText(const std::string& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        std::u16string text;
        text.reserve(bytes.size() / 2);
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(b[i] | (b[i + 1] << 8)));
        return text;
    }
    const size_t skip = bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
    return Utf8ToUtf16(std::string_view(bytes).substr(skip));
}

} // namespace

void WriteNativeDocumentStart(CRedIO* stream, const NativeHeaderValues& header, int userCount) {
    WriteUtf8(stream, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    WriteUtf8(stream, u"<VantrellMarkup>\r\n");
    WriteUtf8(stream, u"<Header>\r\n");
    WriteXmlHex(stream, u"FileVersion", kNativeXmlFileVersion);
    WriteXmlDouble(stream, u"Scale", header.Scale);
    WriteXmlDouble(stream, u"OrigoX", header.OrigoX);
    WriteXmlDouble(stream, u"OrigoY", header.OrigoY);
    WriteXmlDouble(stream, u"MediaMinX", header.MediaMinX);
    WriteXmlDouble(stream, u"MediaMaxX", header.MediaMaxX);
    WriteXmlDouble(stream, u"MediaMinY", header.MediaMinY);
    WriteXmlDouble(stream, u"MediaMaxY", header.MediaMaxY);
    WriteXmlDouble(stream, u"MediaMinZ", header.MediaMinZ);
    WriteXmlDouble(stream, u"MediaMaxZ", header.MediaMaxZ);
    // The y direction comes first; each element carries the direction of its own name.
    WriteXmlInt(stream, u"DirectionY", header.DirectionY);
    WriteXmlInt(stream, u"DirectionX", header.DirectionX);
    WriteUtf8(stream, u"</Header>\r\n");
    WriteUtf8Format(stream, u"<Users count='%d'>\r\n", userCount);
}

void WriteNativeUserStart(CRedIO* stream, const char16_t* name) {
    std::u16string escaped;
    try {
        escaped = name ? name : u"";
        EscapeXml(escaped);
    } catch (const std::bad_alloc&) {
        WriteUtf8Failed(stream);
        return;
    }
    WriteUtf8Format(stream, u"<User name='%s'>\r\n", escaped.c_str());
}

void WriteNativeUserTime(CRedIO* stream, const SYSTEMTIME& t) {
    WriteUtf8Format(stream,
                    u"<Time year='%d' month='%d' dayofweek='%d' day='%d' hour='%d' minute='%d' "
                    u"second='%d'/>",
                    t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

void WriteNativeEntitiesStart(CRedIO* stream, int count) {
    WriteUtf8Format(stream, u"<Entities count='%d'>\r\n", count);
}

void WriteNativeEntitiesEnd(CRedIO* stream) {
    WriteUtf8(stream, u"</Entities>\r\n");
}

void WriteNativeUserEnd(CRedIO* stream) {
    WriteUtf8(stream, u"</User>\r\n");
}

void WriteNativeDocumentEnd(CRedIO* stream) {
    WriteUtf8(stream, u"</Users>\r\n");
    WriteUtf8(stream, u"</VantrellMarkup>\r\n");
}

void ReadNativeHeader(const XmlNode& header, MarkupHeaderInfo& info, NativeHeaderDialect& dialect) {
    info = MarkupHeaderInfo();
    dialect = NativeHeaderDialect();
    const int32_t count = header.GetChildCount();
    for (int32_t i = 0; i < count; ++i) {
        const XmlNode* child = header.GetChildAt(i);
        if (child != nullptr && child->m_Type == XML_NODE_ELEMENT)
            ReadHeaderChild(*child, info, dialect);
    }
}

XmlFileText ReadXmlFileText(LPCWSTR path, std::u16string& text) {
    text.clear();
    std::string bytes;
    if (path == nullptr || !ReadFileBytes(path, bytes))
        return XML_FILE_UNREADABLE;
    try {
        std::u16string decoded = DecodeText(bytes);
        // One pass in place: the text only shrinks, so the kept units move down over it.
        char16_t* units = decoded.data();
        const size_t size = decoded.size();
        size_t kept = 0;
        for (size_t i = 0; i < size; ++i) {
            const char16_t c = units[i];
            if (c < 32) { // mostly not: one test per unit
                if (c != u'\t' && c != u'\n' && c != u'\r')
                    return XML_FILE_NOT_TEXT;
                if (c == u'\r' && i + 1 < size && units[i + 1] == u'\n')
                    continue; // read in text mode: CR LF arrives as LF
            }
            units[kept++] = c;
        }
        decoded.resize(kept);
        text = std::move(decoded);
    } catch (const std::bad_alloc&) {
        text.clear();
        return XML_FILE_UNREADABLE;
    }
    return XML_FILE_TEXT;
}
