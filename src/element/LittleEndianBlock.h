// Reads and writes little-endian numbers, texts and time stamps at a moving offset of a fixed
// block, field by field, whatever the host's byte order and structure packing. The fixed
// records that files and callers see (the element attribute block, saved views, settings,
// layers) go through these two.
#pragma once

#include "vellmark/WinTypes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

// A little-endian host takes and puts the bytes as they lie; another one assembles them.
constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;

// One little-endian number at a byte offset of a fixed record.
template <class T> T LittleEndianAt(const uint8_t* in, size_t offset) {
    static_assert(std::is_arithmetic_v<T>);
    using Bits = std::conditional_t<
        sizeof(T) == 1, uint8_t,
        std::conditional_t<sizeof(T) == 2, uint16_t,
                           std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    Bits bits = 0;
    if constexpr (kHostIsLittleEndian) {
        std::memcpy(&bits, in + offset, sizeof bits);
    } else {
        for (size_t i = 0; i < sizeof(T); ++i)
            bits = static_cast<Bits>(bits | static_cast<Bits>(Bits{in[offset + i]} << (8 * i)));
    }
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(uint8_t* out) : m_Out(out) {}
    void U8(uint8_t v) { m_Out[m_Pos++] = v; }
    void U16(uint16_t v) {
        if constexpr (kHostIsLittleEndian) {
            Put(v);
        } else {
            U8(static_cast<uint8_t>(v));
            U8(static_cast<uint8_t>(v >> 8));
        }
    }
    void U32(uint32_t v) {
        if constexpr (kHostIsLittleEndian) {
            Put(v);
        } else {
            U16(static_cast<uint16_t>(v));
            U16(static_cast<uint16_t>(v >> 16));
        }
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(static_cast<uint32_t>(bits));
        U32(static_cast<uint32_t>(bits >> 32));
    }
    void Bytes(const uint8_t* p, size_t n) {
        if (n != 0)
            std::memcpy(m_Out + m_Pos, p, n);
        m_Pos += n;
    }
    void Text(const char16_t* text, size_t n) {
        if constexpr (kHostIsLittleEndian) {
            Bytes(reinterpret_cast<const uint8_t*>(text), n * 2);
        } else {
            for (size_t i = 0; i < n; ++i)
                U16(text[i]);
        }
    }
    void Time(const SYSTEMTIME& t) {
        for (WORD part : {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond,
                          t.wMilliseconds})
            U16(part);
    }
    size_t Position() const { return m_Pos; }

private:
    template <class T> void Put(T v) {
        std::memcpy(m_Out + m_Pos, &v, sizeof v);
        m_Pos += sizeof v;
    }

    uint8_t* m_Out;
    size_t m_Pos = 0;
};

class LittleEndianReader {
public:
    explicit LittleEndianReader(const uint8_t* in) : m_In(in) {}
    uint8_t U8() { return m_In[m_Pos++]; }
    uint16_t U16() { return Take<uint16_t>(); }
    uint32_t U32() { return Take<uint32_t>(); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    double F64() {
        const uint64_t bits = Take<uint64_t>();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    void Bytes(uint8_t* p, size_t n) {
        if (n != 0)
            std::memcpy(p, m_In + m_Pos, n);
        m_Pos += n;
    }
    // A stored text need not end with NUL; the field always does (n >= 1).
    void Text(char16_t* text, size_t n) {
        if constexpr (kHostIsLittleEndian) {
            Bytes(reinterpret_cast<uint8_t*>(text), n * 2);
        } else {
            for (size_t i = 0; i < n; ++i)
                text[i] = static_cast<char16_t>(U16());
        }
        text[n - 1] = 0;
    }
    void Time(SYSTEMTIME& t) {
        for (WORD* part : {&t.wYear, &t.wMonth, &t.wDayOfWeek, &t.wDay, &t.wHour, &t.wMinute,
                           &t.wSecond, &t.wMilliseconds})
            *part = U16();
    }
    size_t Position() const { return m_Pos; }

private:
    template <class T> T Take() {
        const T v = LittleEndianAt<T>(m_In, m_Pos);
        m_Pos += sizeof v;
        return v;
    }

    const uint8_t* m_In;
    size_t m_Pos = 0;
};
