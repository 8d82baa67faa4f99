#include "xml/XmlTagWriters.h"

#include <limits>
#include <memory>
#include <new>

#include "page/CRedIO.h"
#include "platform/atl/FormatW.h"
#include "platform/sys/CodePage.h"

namespace {

void LeaveWriteError(CRedIO* stream) {
    if (stream->m_pOwner != nullptr && stream->m_pOwner->m_LastError == 0)
        stream->m_pOwner->m_LastError = static_cast<INT>(CRedIO::kErrWrite);
}

// Replacement of one character of element text, or null when it stands as it is.
const char16_t* EscapeOf(char16_t c) {
    switch (c) {
    case u'&':
        return u"&amp;";
    case u'<':
        return u"&lt;";
    case u'>':
        return u"&gt;";
    case u'"':
        return u"&quot;";
    case u'\'':
        return u"&apos;";
    case u'\\':
        return u"\\\\";
    default:
        return nullptr;
    }
}

} // namespace

bool WriteUtf8(CRedIO* stream, std::u16string_view text) {
    if (stream == nullptr)
        return false;
    if (text.empty())
        return true;
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        LeaveWriteError(stream);
        return false;
    }
    const int units = static_cast<int>(text.size());
    try {
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
        if (length <= 0) {
            LeaveWriteError(stream);
            return false;
        }
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
        if (!buffer) {
            LeaveWriteError(stream);
            return false;
        }
        const int done = WideCharToMultiByte(CP_UTF8, 0, text.data(), units, buffer.get(), length,
                                             nullptr, nullptr);
        if (done != length) {
            LeaveWriteError(stream);
            return false;
        }
        buffer[static_cast<size_t>(length)] = 0;
        // A failed write is the stream's to report: it leaves its code in the owner's word.
        stream->Write(buffer.get(), static_cast<DWORD>(length));
    } catch (const std::bad_alloc&) {
        LeaveWriteError(stream);
        return false;
    }
    return true;
}

bool WriteUtf8Failed(CRedIO* stream) {
    if (stream != nullptr)
        LeaveWriteError(stream);
    return false;
}

void EscapeXml(std::u16string& text) {
    size_t extra = 0;
    for (char16_t c : text) {
        if (const char16_t* entity = EscapeOf(c))
            extra += std::char_traits<char16_t>::length(entity) - 1;
    }
    if (extra == 0)
        return;
    std::u16string out;
    out.reserve(text.size() + extra);
    for (char16_t c : text) {
        if (const char16_t* entity = EscapeOf(c))
            out += entity;
        else
            out.push_back(c);
    }
    text.swap(out);
}

void WriteXmlText(CRedIO* stream, const char16_t* tag, const char16_t* value) {
    WriteXmlText(stream, tag, value ? std::u16string_view(value) : std::u16string_view());
}

void WriteXmlText(CRedIO* stream, const char16_t* tag, std::u16string_view value) {
    if (stream == nullptr)
        return;
    try {
        std::u16string text(value);
        EscapeXml(text);
        WriteUtf8(stream, FormatW(u"<%s>%s</%s>\r\n", tag, text.c_str(), tag));
    } catch (const std::bad_alloc&) {
        LeaveWriteError(stream);
    }
}

void WriteXmlInt(CRedIO* stream, const char16_t* tag, int32_t value) {
    if (stream != nullptr)
        WriteUtf8Format(stream, u"<%s>%d</%s>\r\n", tag, value, tag);
}

void WriteXmlDouble(CRedIO* stream, const char16_t* tag, double value) {
    if (stream != nullptr)
        WriteUtf8Format(stream, u"<%s>%4.4f</%s>\r\n", tag, value, tag);
}

void WriteXmlColor(CRedIO* stream, const char16_t* tag, COLORREF color) {
    if (stream != nullptr)
        WriteUtf8Format(stream, u"<%s>#%02X%02X%02X</%s>\r\n", tag, color & 0xFFu,
                        (color >> 8) & 0xFFu, (color >> 16) & 0xFFu, tag);
}

void WriteXmlHex(CRedIO* stream, const char16_t* tag, uint32_t value) {
    if (stream != nullptr)
        WriteUtf8Format(stream, u"<%s>0x%X</%s>\r\n", tag, value, tag);
}

void WriteXmlBool(CRedIO* stream, const char16_t* tag, int32_t value) {
    if (stream != nullptr)
        WriteUtf8Format(stream, u"<%s>%s</%s>\r\n", tag, value ? u"true" : u"false", tag);
}
