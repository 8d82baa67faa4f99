// Command lines from arbitrary host text through GenericCmd and GenericCmdString, one per line of
// the input, on a page with an area, a text, a deleted polyline and a second author's element.
// The first byte may put the area under the mouse as a host's creation would: it must then
// survive every line. Each element's data record must keep the length its counts give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzHost.h"

namespace {

CRedElement* AddElement(CRedUser& user, int16_t type, int16_t subType,
                        const std::vector<Point3D>& path) {
    CRedElement* e = nullptr;
    if (!user.NewElement(&e) || e == nullptr || !e->SetPoints(path))
        std::abort();
    e->Type = type;
    e->SubType = subType;
    e->Box[0] = e->Extents[0] = path.front();
    e->Box[1] = e->Extents[1] = path.back();
    return e;
}

void CheckRecord(CKvRed& engine, const CRedElement& e) {
    VARIANT v;
    VariantInit(&v);
    if (engine.GetElementData(static_cast<LONG>(e.Handle), &v) != S_OK)
        std::abort();
    const size_t expected = 492 + 2 * (size_t{e.TextLength} + 1) + 4 * (size_t{e.StrokeCount} + 1) +
                            24 * size_t{e.PointCount};
    if (v.vt != (VT_ARRAY | VT_UI1) || v.parray->rgsabound[0].cElements != expected)
        std::abort();
    VariantClear(&v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const bool mouseBusy = (data[0] & 1) != 0;
    const std::u16string text = FuzzHostText(data + 1, size - 1);
    FuzzPage page(FUZZ_PAGE_MAIN);
    page.AddAuthor(u"First", false);
    CRedUser& first = *page.Page().GetCurrentUser();
    CRedElement* area = AddElement(first, ELEMENT_POLYLINE, POLYLINE_AREA,
                                   {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}});
    CRedElement* note = AddElement(first, ELEMENT_TEXT, TEXT_BOX, {{200, 200, 0}, {260, 220, 0}});
    note->SetText(u"Note", true);
    CRedElement* gone =
        AddElement(first, ELEMENT_POLYLINE, POLYLINE_LENGTH, {{5, 5, 0}, {9, 9, 0}});
    gone->MarkDeleted(u"Fuzz");
    page.AddAuthor(u"Second", false);
    AddElement(*page.Page().GetCurrentUser(), ELEMENT_SHAPE, 0, {{300, 300, 0}, {400, 350, 0}});
    page.Page().m_CurrentUser = 0;

    CKvRed& engine = FuzzEngine();
    EngineState& state = engine.State();
    const uint32_t areaHandle = area->Handle;
    if (mouseBusy) {
        first.m_Current = static_cast<SHORT>(first.FindElementIndex(areaHandle));
        first.m_MouseState = 1;
        state.m_CreatingElement = 1;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        const CComBSTR line(std::u16string_view(text).substr(start, end - start));
        LONG result = 0;
        engine.GenericCmd(line, &result);
        BSTR answer = nullptr;
        if (engine.GenericCmdString(line, &answer) == S_OK && answer == nullptr)
            std::abort();
        if (answer != nullptr && SysStringLen(answer) > 255)
            std::abort();
        SysFreeString(answer);
        start = end + 1;
    }
    if (mouseBusy && first.FindElement(areaHandle) != first.GetCurrentElement())
        std::abort(); // the element under the mouse was removed or replaced
    for (int u = 0; u < page.Page().m_UserCount; ++u)
        for (int i = 0; i < page.Page().GetUser(u)->GetElementCount(); ++i)
            CheckRecord(engine, *page.Page().GetUser(u)->GetElement(i));

    first.m_MouseState = 0;
    state.m_CreatingElement = 0;
    state.m_SharedSurface = 0;
    return 0;
}
