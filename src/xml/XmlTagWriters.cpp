#include "xml/XmlTagWriters.h"

#include <limits>
#include <memory>
#include <new>

#include "io/CRedIO.h"
#include "platform/atl/FormatW.h"
#include "platform/sys/CodePage.h"
#include "xml/XmlTextScan.h"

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

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A unit that XML cannot hold, or a surrogate that is not half of a pair (it has no UTF-8 form),
// goes out in the coded form the reader decodes.
bool NeedsCoding(std::u16string_view text, size_t i) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c))
        return i + 1 >= text.size() || !IsLowSurrogate(text[i + 1]);
    if (IsLowSurrogate(c))
        return i == 0 || !IsHighSurrogate(text[i - 1]);
    return XmlCannotCarry(c);
}

void AppendCoded(std::u16string& out, char16_t c) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    out += u"\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kHex[(c >> shift) & 0xF]);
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
    for (size_t i = 0; i < text.size(); ++i) {
        if (const char16_t* entity = EscapeOf(text[i]))
            extra += std::char_traits<char16_t>::length(entity) - 1;
        else if (NeedsCoding(text, i))
            extra += kXmlCodedUnitLength - 1;
    }
    if (extra == 0)
        return;
    std::u16string out;
    out.reserve(text.size() + extra);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (const char16_t* entity = EscapeOf(c))
            out += entity;
        else if (NeedsCoding(text, i))
            AppendCoded(out, c);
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
