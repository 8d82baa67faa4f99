// Feeds arbitrary bytes to the readers of older markup files through a page, as a file opened on
// a COM stream: the older header, the author blocks and element records of every older layout,
// and the comments file. The seeds are older files of each layout; what was taken is written in
// the current format and read back into a second page, which must take it whole.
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

namespace {

int Load(EngineState& state, CRedFile& page, const void* data, size_t size) {
    IStream* stream = nullptr;
    if (FAILED(CreateMemoryStream(data, size, &stream)))
        return 0;
    CRedIO io(&state);
    io.OpenStreamRead(stream);
    const int taken = page.LoadMarkupFile(u"fuzz-older.rdl", &io, FALSE);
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
            if (e->Points.size() != size_t(e->GetPointCount()) || e->Data.size() != e->DataSize ||
                (e->TextLength != 0 && e->Text.size() != size_t(e->TextLength) + 1))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
