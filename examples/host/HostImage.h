// A picture the host lets the engine draw into: a memory device context holding a 32-bit
// top-down bitmap section, painted white at first, which the host writes out as a PNG file.
#pragma once

#include "vellmark/HostDc.h"

#include <cstdint>
#include <string>

class HostImage {
public:
    HostImage(LONG width, LONG height);
    ~HostImage();
    HostImage(const HostImage&) = delete;
    HostImage& operator=(const HostImage&) = delete;

    bool IsValid() const { return m_Bits != nullptr; }
    // The device context as OnDraw takes it.
    LONG DcValue() const;
    // Writes the picture as an 8-bit RGB PNG file; false when it cannot be written.
    bool WritePng(const std::string& path) const;

private:
    LONG m_Width;
    LONG m_Height;
    HDC m_Dc = nullptr;
    HBITMAP m_Bitmap = nullptr;
    HGDIOBJ m_Old = nullptr;
    uint32_t* m_Bits = nullptr;
};
