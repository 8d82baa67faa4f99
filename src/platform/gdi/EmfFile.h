// The object behind a metafile handle, and the little-endian reading and writing of records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/Emf.h"
#include "platform/gdi/GdiObject.h"

struct GdiEnhMetaFile : GdiObject {
    static constexpr GdiKind kKind = GdiKind::EnhMetaFile;
    GdiEnhMetaFile() : GdiObject(kKind) {}

    std::vector<uint8_t> m_Bits; // a whole file, checked by CheckEmfBytes
};

GdiEnhMetaFile* FindEnhMetaFile(HENHMETAFILE hmf);

constexpr uint32_t kEmfMinHeaderSize = 88; // the header before its extensions
constexpr uint32_t kEmfRecordHeader = 8;   // iType and nSize
constexpr uint32_t kEmfMaxBytes = 0x7FFFFFF0u;

// The length of the file at p: the header's nBytes, when the header is an EMF header and every
// record up to EMR_EOF (or the end) has a size that is a multiple of 4 and fits. 0 otherwise.
size_t CheckEmfBytes(const uint8_t* p, size_t n);

// Fields of a record, read by offset from the record's start; reading past the record's size
// gives 0 and marks the reader as failed.
class EmfRecordReader {
public:
    EmfRecordReader(const ENHMETARECORD* record, size_t size)
        : m_Bytes(reinterpret_cast<const uint8_t*>(record)), m_Size(size) {}

    size_t Size() const { return m_Size; }
    bool Has(uint64_t offset, uint64_t bytes) const { return offset + bytes <= m_Size; }
    uint32_t Dword(size_t offset) {
        uint32_t v = 0;
        Copy(offset, &v, 4);
        return v;
    }
    int32_t Long(size_t offset) { return static_cast<int32_t>(Dword(offset)); }
    int16_t Short(size_t offset) {
        int16_t v = 0;
        Copy(offset, &v, 2);
        return v;
    }
    float Float(size_t offset) {
        float v = 0;
        Copy(offset, &v, 4);
        return v;
    }
    POINT Point(size_t offset) { return POINT{Long(offset), Long(offset + 4)}; }
    RECT Rect(size_t offset) {
        return RECT{Long(offset), Long(offset + 4), Long(offset + 8), Long(offset + 12)};
    }
    XFORM Xform(size_t offset) {
        return XFORM{Float(offset),      Float(offset + 4),  Float(offset + 8),
                     Float(offset + 12), Float(offset + 16), Float(offset + 20)};
    }
    // A view of `bytes` bytes at offset, or null when they are not all inside the record.
    const uint8_t* Bytes(uint64_t offset, uint64_t bytes) {
        if (!Has(offset, bytes)) {
            m_Failed = true;
            return nullptr;
        }
        return m_Bytes + offset;
    }
    bool Failed() const { return m_Failed; }

private:
    void Copy(size_t offset, void* out, size_t bytes) {
        if (!Has(offset, bytes)) {
            m_Failed = true;
            return;
        }
        std::memcpy(out, m_Bytes + offset, bytes);
    }
    const uint8_t* m_Bytes;
    size_t m_Size;
    bool m_Failed = false;
};

// Appends records to a byte vector; End pads the record to 4 bytes and writes its size.
class EmfWriter {
public:
    size_t Begin(uint32_t type) {
        const size_t at = m_Bytes.size();
        Dword(type);
        Dword(0);
        return at;
    }
    void End(size_t at) {
        while (m_Bytes.size() % 4 != 0) {
            m_Bytes.push_back(0);
        }
        const uint32_t size = static_cast<uint32_t>(m_Bytes.size() - at);
        std::memcpy(m_Bytes.data() + at + 4, &size, 4);
        ++m_Records;
    }
    void Dword(uint32_t v) { Raw(&v, 4); }
    void Long(int32_t v) { Raw(&v, 4); }
    void Float(float v) { Raw(&v, 4); }
    void Point(const POINT& p) {
        Long(p.x);
        Long(p.y);
    }
    void Rect(const RECT& r) {
        Long(r.left);
        Long(r.top);
        Long(r.right);
        Long(r.bottom);
    }
    void Xform(const XFORM& x) {
        for (float f : {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}) {
            Float(f);
        }
    }
    void Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_Bytes.insert(m_Bytes.end(), b, b + n);
    }
    size_t Size() const { return m_Bytes.size(); }
    uint32_t Records() const { return m_Records; }
    std::vector<uint8_t>& Bytes() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    uint32_t m_Records = 0;
};
