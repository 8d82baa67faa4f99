// Feeds arbitrary bytes to the room description import as the file beside a drawing, opened on a
// COM stream; no copy is written. Every element made must hold the points it counts, and the new
// author must be written as a block whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/com/MemoryStream.h"
#include "shared/EngineState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EngineState state;
    auto page = std::make_unique<CRedFile>(&state);
    page->m_MediaMaxX = 1000;
    page->m_MediaMaxY = 800;
    page->m_LpiX = size > 0 && (data[0] & 1) ? 300 : 0;
    IStream* stream = nullptr;
    if (FAILED(CreateMemoryStream(data, size, &stream)))
        return 0;
    {
        CRedIO io(&state);
        io.OpenStreamRead(stream);
        if (page->ImportRoomIni(nullptr, &io) != 1)
            std::abort();
        io.Close();
    }
    stream->Release();
    const CRedUser* user = page->GetCurrentUser();
    if (user == nullptr)
        std::abort();
    for (int i = 0; i < user->GetElementCount(); ++i) {
        const CRedElement* e = user->GetElement(i);
        if (e->Points.size() != size_t(e->GetPointCount()) || e->Box[0].x > e->Box[1].x ||
            e->Box[0].y > e->Box[1].y)
            std::abort();
    }
    IStream* out = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &out)))
        return 0;
    state.m_LastError = 0;
    CRedIO io(&state);
    io.OpenStreamWrite(out);
    page->GetCurrentUser()->WriteUserBlock(&io);
    io.Close();
    out->Release();
    if (state.m_LastError != 0)
        std::abort();
    return 0;
}
