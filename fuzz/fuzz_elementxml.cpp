// Reads an element record from arbitrary text: the text (UTF-8) is parsed, the first element is
// read into a new element of a small page that already holds elements (so the handle test walks
// real lists), and what was read is written back and read again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "element/CRedElement.h"
#include "element/ElementPage.h"
#include "io/CStringWrite.h"
#include "platform/atl/Utf.h"
#include "shared/EngineState.h"
#include "xml/XmlNode.h"

namespace {

class FuzzPage : public ElementPage {
public:
    const char16_t* GetPageName() const override { return u"Page"; }
    const char16_t* GetLayoutName() const override { return u"Layout"; }
    COLORREF GetBackColor() const override { return 0xFFFFFF; }
    bool HasDepth() const override { return m_Depth; }
    INT GetDirectionX() const override { return 1; }
    INT GetDirectionY() const override { return -1; }
    double GetPageHeight() const override { return 1000.0; }
    bool IsLegacyComments() const override { return false; }
    void FileToDevice(Point3D& p) override { p.x *= 2.0, p.y *= 2.0; }
    void DeviceToFile(Point3D& p) override { p.x /= 2.0, p.y /= 2.0; }
    double LengthToDevice(double length) override { return length * 2.0; }
    double LengthToFile(double length) override { return length / 2.0; }
    uint32_t& ElementHandleCounter() override { return m_Counter; }
    int GetAuthorCount() const override { return 1; }
    int GetAuthorElementCount(int) const override { return static_cast<int>(m_Elements.size()); }
    const CRedElement* GetAuthorElement(int, int index) const override {
        return m_Elements[static_cast<size_t>(index)].get();
    }
    bool IsAuthorEnabled(const CRedUser*) const override { return true; }
    int IsRotated() override { return 0; }
    void FlipY(Point3D& p) const override { p.y = 1000.0 - p.y; }
    double GetExtentX() const override { return 1000.0; }
    double GetExtentY() const override { return 1000.0; }
    bool GetCullView(Point3D&, Point3D&) const override { return false; }

    bool m_Depth = false;
    uint32_t m_Counter = kFirstElementHandle;
    std::vector<std::unique_ptr<CRedElement>> m_Elements;
};

void ReadRecord(EngineState& state, FuzzPage& page, const std::u16string& text) {
    XmlParseOptions options;
    XmlNode node;
    if (node.Load(text.c_str(), text.size(), options) == nullptr)
        return;
    page.m_Elements.push_back(std::make_unique<CRedElement>(nullptr, &state, &page));
    page.m_Elements.back()->LoadXML(&node);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    EngineState state;
    FuzzPage page;
    page.m_Depth = (data[0] & 1) != 0;
    for (int i = 0; i < 2; ++i) {
        page.m_Elements.push_back(std::make_unique<CRedElement>(nullptr, &state, &page));
        page.m_Elements.back()->Handle = kFirstElementHandle + 0x10 + static_cast<uint32_t>(i);
    }
    const std::u16string text =
        Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    ReadRecord(state, page, text);
    if (page.m_Elements.size() < 3)
        return 0;
    CStringWrite out(&state);
    page.m_Elements.back()->SaveXML(&out);
    ReadRecord(state, page, out.m_Text.str());
    return 0;
}
