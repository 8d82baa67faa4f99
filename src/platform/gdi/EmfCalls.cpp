// Making, checking, copying and deleting metafiles.
#include <algorithm>
#include <memory>
#include <new>

#include "platform/gdi/EmfFile.h"
#include "platform/gdi/EmfRecorder.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDc.h"
#include "platform/gdi/GdiHandleTable.h"

namespace {

constexpr size_t kMaxDescription = 4096;

std::u16string ReadDescription(LPCWSTR desc) {
    std::u16string text;
    if (desc == nullptr) {
        return text;
    }
    // Two parts, each ended by NUL, and a closing NUL.
    for (size_t i = 0; i < kMaxDescription; ++i) {
        text.push_back(desc[i]);
        if (desc[i] == 0 && i > 0 && desc[i - 1] == 0) {
            return text;
        }
    }
    text.push_back(0);
    return text;
}

HENHMETAFILE AddMetafile(std::vector<uint8_t> bits) {
    auto object = std::make_unique<GdiEnhMetaFile>();
    object->m_Bits = std::move(bits);
    return GdiHandle<HENHMETAFILE>(GdiHandleTable::Get().Add(std::move(object)));
}

} // namespace

GdiEnhMetaFile* FindEnhMetaFile(HENHMETAFILE hmf) {
    return GdiHandleTable::Get().FindAs<GdiEnhMetaFile>(GdiValue(hmf));
}

size_t CheckEmfBytes(const uint8_t* p, size_t n) {
    if (p == nullptr || n < kEmfMinHeaderSize || n > kEmfMaxBytes) {
        return 0;
    }
    ENHMETAHEADER h{};
    std::memcpy(&h, p, kEmfMinHeaderSize);
    if (h.iType != EMR_HEADER || h.dSignature != ENHMETA_SIGNATURE || h.nSize < kEmfMinHeaderSize ||
        h.nSize % 4 != 0 || h.nSize > n || h.nBytes < h.nSize || h.nBytes > n ||
        h.nBytes % 4 != 0) {
        return 0;
    }
    size_t at = h.nSize;
    while (at < h.nBytes) {
        if (h.nBytes - at < kEmfRecordHeader) {
            return 0;
        }
        uint32_t type = 0;
        uint32_t size = 0;
        std::memcpy(&type, p + at, 4);
        std::memcpy(&size, p + at + 4, 4);
        if (size < kEmfRecordHeader || size % 4 != 0 || size > h.nBytes - at ||
            type == EMR_HEADER) {
            return 0;
        }
        at += size;
        if (type == EMR_EOF) {
            return at;
        }
    }
    return at;
}

HDC CreateEnhMetaFileW(HDC hdcRef, LPCWSTR lpFilename, const RECT* lprc, LPCWSTR lpDesc) {
    if (lpFilename != nullptr) {
        return nullptr; // only memory metafiles are made
    }
    HDC reference = hdcRef;
    HDC screen = nullptr;
    if (reference == nullptr) {
        screen = GetDC(nullptr);
        reference = screen;
    }
    if (FindGdiDc(reference) == nullptr) {
        return nullptr;
    }
    const SIZE device{GetDeviceCaps(reference, HORZRES), GetDeviceCaps(reference, VERTRES)};
    const SIZE millimeters{GetDeviceCaps(reference, HORZSIZE), GetDeviceCaps(reference, VERTSIZE)};
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    std::unique_ptr<EmfRecorder> recorder;
    try {
        recorder =
            std::make_unique<EmfRecorder>(device, millimeters, lprc, ReadDescription(lpDesc));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return GdiHandle<HDC>(CreateGdiDc(DcType::Metafile, std::move(recorder)));
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
    GdiDc* dc = FindGdiDc(hdc);
    EmfRecorder* recorder = dc != nullptr ? FindEmfRecorder(*dc) : nullptr;
    if (recorder == nullptr) {
        return nullptr;
    }
    std::vector<uint8_t> bits;
    try {
        bits = recorder->Finish();
    } catch (const std::bad_alloc&) {
        bits.clear();
    }
    DeleteDC(hdc);
    if (bits.empty()) {
        return nullptr;
    }
    return AddMetafile(std::move(bits));
}

HENHMETAFILE SetEnhMetaFileBits(UINT nSize, const BYTE* pb) {
    const size_t length = CheckEmfBytes(pb, nSize);
    if (length == 0) {
        return nullptr;
    }
    try {
        return AddMetafile(std::vector<uint8_t>(pb, pb + length));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

UINT GetEnhMetaFileBits(HENHMETAFILE hEMF, UINT nSize, LPBYTE lpData) {
    const GdiEnhMetaFile* emf = FindEnhMetaFile(hEMF);
    if (emf == nullptr) {
        return 0;
    }
    const UINT size = static_cast<UINT>(emf->m_Bits.size());
    if (lpData == nullptr) {
        return size;
    }
    if (nSize < size) {
        return 0;
    }
    std::memcpy(lpData, emf->m_Bits.data(), size);
    return size;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, LPENHMETAHEADER lpEnhMetaHeader) {
    const GdiEnhMetaFile* emf = FindEnhMetaFile(hemf);
    if (emf == nullptr) {
        return 0;
    }
    ENHMETAHEADER h{};
    uint32_t stored = 0;
    std::memcpy(&stored, emf->m_Bits.data() + 4, 4);
    const UINT size = std::min<UINT>(stored, sizeof(ENHMETAHEADER));
    std::memcpy(&h, emf->m_Bits.data(), size);
    if (lpEnhMetaHeader == nullptr) {
        return size;
    }
    const UINT copied = std::min(nSize, size);
    std::memcpy(lpEnhMetaHeader, &h, copied);
    return copied;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE hmf) {
    if (FindEnhMetaFile(hmf) == nullptr) {
        return FALSE;
    }
    return GdiHandleTable::Get().Remove(GdiValue(hmf)) ? TRUE : FALSE;
}
