// The round trip the binary markup targets share: a page reads arbitrary bytes as a file opened
// on a COM stream, and what it took is written again and read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/com/MemoryStream.h"
#include "shared/EngineState.h"

namespace {

int Load(EngineState& state, CRedFile& page, const void* data, size_t size) {
    IStream* stream = nullptr;
    if (FAILED(CreateMemoryStream(data, size, &stream)))
        return 0;
    CRedIO io(&state);
    io.OpenStreamRead(stream);
    const int taken = page.LoadMarkupFile(u"fuzz-markup.rdl", &io, FALSE);
    io.Close();
    stream->Release();
    return taken;
}

std::vector<BYTE> Save(EngineState& state, CRedFile& page) {
    std::vector<BYTE> bytes;
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
        return bytes;
    CRedIO io(&state);
    io.OpenStreamWrite(stream);
    page.WriteMarkupHeader(&io, FALSE, page.m_UserCount);
    for (int i = 0; i < page.m_UserCount; ++i)
        page.GetUser(i)->WriteUserBlock(&io);
    page.WriteMarkupTrailer(&io);
    io.Close();
    GetStreamBytes(stream, &bytes);
    stream->Release();
    return bytes;
}

void CheckConsistent(const CRedFile& page) {
    for (int u = 0; u < page.m_UserCount; ++u) {
        const CRedUser* user = page.GetUser(u);
        for (int i = 0; i < user->GetElementCount(); ++i) {
            const CRedElement* e = user->GetElement(i);
            if (e->Points.size() != size_t(e->GetPointCount()) ||
                e->Attached().Data.size() != e->DataSize ||
                (e->TextLength != 0 && e->Text.size() != size_t(e->TextLength) + 1))
                std::abort();
        }
    }
}

} // namespace

// Loads the bytes into a page, writes what was taken in the current format and reads that back
// into a second page, which must take it whole.
inline int FuzzMarkupRoundTrip(const uint8_t* data, size_t size) {
    EngineState state;
    auto page = std::make_unique<CRedFile>(&state);
    page->m_DirectionX = 1;
    page->m_DirectionY = 1;
    if (!Load(state, *page, data, size))
        return 0;
    CheckConsistent(*page);
    state.m_LastError = 0;
    const std::vector<BYTE> again = Save(state, *page);
    if (state.m_LastError != 0 || page->m_UserCount == 0)
        return 0;
    auto second = std::make_unique<CRedFile>(&state);
    second->m_DirectionX = 1;
    second->m_DirectionY = 1;
    // The writer's own output is always read whole.
    if (!Load(state, *second, again.data(), again.size()) || state.m_LastError != 0 ||
        second->m_UserCount != page->m_UserCount)
        std::abort();
    CheckConsistent(*second);
    return 0;
}
