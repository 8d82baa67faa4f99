// Helpers of the binary markup file tests: pages with a fake transform, writing through a
// CRedIO into memory, loading bytes back, and a builder of hand-made files.
#pragma once

#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "page/BinaryMarkup.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "page/MaskedString.h"
#include "shared/EngineState.h"
#include "support/FakePageTransform.h"
#include "support/ScratchFile.h"
#include "support/TestStream.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace binarytest {

// Runs the writer on a CRedIO open on a memory stream; the bytes written.
inline std::string WriteBytesWith(EngineState& state, const std::function<void(CRedIO&)>& write) {
    TestStream* target = TestStream::Create();
    std::string bytes;
    {
        CRedIO io(&state);
        io.OpenStreamWrite(target);
        write(io);
        io.Close();
    }
    bytes = target->m_Data;
    target->Release();
    return bytes;
}

// Runs the reader on a CRedIO open on the bytes; the last-error word it left.
inline INT ReadBytesWith(EngineState& state, const std::string& bytes,
                         const std::function<void(CRedIO&)>& read) {
    TestStream* source = TestStream::Create(bytes);
    INT error = 0;
    {
        CRedIO io(&state);
        io.OpenStreamRead(source);
        read(io);
        error = state.m_LastError;
        io.Close();
    }
    source->Release();
    return error;
}

// The same on a local file holding the bytes, read through the file's own read buffer (where
// readers take fields in place).
inline INT ReadFileWith(EngineState& state, const std::string& bytes,
                        const std::function<void(CRedIO&)>& read) {
    const ScratchFile file("vm-binary-test", "record.bin");
    if (!file.Write(bytes.data(), bytes.size()))
        return -1;
    INT error = -1;
    CRedIO io(&state);
    if (io.OpenRead(file.WidePath().c_str())) {
        read(io);
        error = state.m_LastError;
        io.Close();
    }
    return error;
}

struct LoadResult {
    int taken = 0;
    INT error = 0;
};

inline LoadResult LoadInto(CRedFile& page, const std::string& bytes, BOOL xmlFallback = FALSE,
                           const char16_t* path = u"page.rdl") {
    LoadResult result;
    result.error = ReadBytesWith(*page.m_pOwner, bytes, [&](CRedIO& io) {
        result.taken = page.LoadMarkupFile(path, &io, xmlFallback);
    });
    return result;
}

// A whole file of the page as a save writes it: header, every author's block, trailer.
inline std::string SavePage(CRedFile& page, bool withTrailer = true) {
    return WriteBytesWith(*page.m_pOwner, [&](CRedIO& io) {
        page.WriteMarkupHeader(&io, FALSE, page.m_UserCount);
        for (int i = 0; i < page.m_UserCount; ++i)
            page.GetUser(i)->WriteUserBlock(&io);
        if (withTrailer)
            page.WriteMarkupTrailer(&io);
    });
}

// Little-endian items appended one after the other, for files made by hand.
class FileBuilder {
public:
    FileBuilder& U16(uint16_t v) { return Raw(&v, 2); }
    FileBuilder& U32(uint32_t v) { return Raw(&v, 4); }
    FileBuilder& I32(int32_t v) { return Raw(&v, 4); }
    FileBuilder& F64(double v) { return Raw(&v, 8); }
    FileBuilder& Zeros(size_t n) {
        m_Bytes.append(n, '\0');
        return *this;
    }
    FileBuilder& Raw(const void* p, size_t n) {
        m_Bytes.append(static_cast<const char*>(p), n);
        return *this;
    }
    FileBuilder& Masked(std::u16string_view text) {
        U32(static_cast<uint32_t>(text.size() + 1));
        for (char16_t c : text)
            U16(static_cast<uint16_t>(c ^ kMarkupStringMask));
        return U16(kMarkupStringMask);
    }
    // The 136-byte header of a file of the version with the author count.
    FileBuilder& Header(uint16_t version, int32_t authors, double scale = 1.0) {
        Raw(kMarkupFormatText, sizeof kMarkupFormatText);
        U16(version).Zeros(6).U32(0).I32(authors).U32(1).I32(1).I32(1).Zeros(4);
        F64(scale).F64(0).F64(0);
        for (int i = 0; i < 6; ++i)
            F64(0);
        return *this;
    }
    FileBuilder& Author(std::u16string_view name, int16_t count) {
        Masked(name).Zeros(16);
        return U16(static_cast<uint16_t>(count));
    }
    // A record with no optional item, no text, points or data, of the given record version;
    // Flags2 only in files of 0xB500.
    FileBuilder& MinimalRecord(uint16_t fileVersion, uint32_t handle, int16_t type = 2) {
        const size_t start = m_Bytes.size();
        Zeros(200);
        std::memcpy(&m_Bytes[start], &fileVersion, 2);
        std::memcpy(&m_Bytes[start + 2], &type, 2);
        // An unmasked empty face name is masked on disk.
        for (size_t i = 0; i < 32; ++i) {
            const uint16_t unit = kMarkupStringMask;
            std::memcpy(&m_Bytes[start + 68 + 2 * i], &unit, 2);
        }
        Masked(u"Layout").Masked(u"View").U32(handle).U32(0).U32(0);
        if (fileVersion >= 0xB500)
            U32(0);
        Zeros(16 * 3); // three stamps, year 0: no names
        return U32(1); // Revision
    }
    const std::string& Bytes() const { return m_Bytes; }

private:
    std::string m_Bytes;
};

} // namespace binarytest
