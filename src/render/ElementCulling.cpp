#include "render/ElementCulling.h"

#include "element/CRedElement.h"
#include "element/ElementPage.h"
#include "shared/EngineState.h"

#include <cstdint>
#include <limits>
#include <string_view>

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

char16_t LowerAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
            return false;
    return true;
}

// The integer value of the text from its character `from` on; a text that ends before it
// reads as 0.
int32_t IntegerFrom(std::u16string_view text, size_t from) {
    if (from >= text.size())
        return 0;
    return LeadingInteger(text.substr(from));
}

// The first match rule, for records older than version 0x5100.
bool MatchesOldRecord(std::u16string_view layout, std::u16string_view view,
                      std::u16string_view pageLayout) {
    return (layout == ElementPage::kDefaultName || layout == u"Model") &&
           (view == ElementPage::kDefaultName || view == pageLayout);
}

bool LayoutFits(std::u16string_view layout, std::u16string_view pageLayout,
                std::u16string_view pageName) {
    return pageLayout.starts_with(layout) ||
           (pageLayout == ElementPage::kDefaultName && layout == pageName);
}

bool MatchesByName(std::u16string_view layout, std::u16string_view view,
                   std::u16string_view pageLayout, std::u16string_view pageName) {
    if (!LayoutFits(layout, pageLayout, pageName))
        return false;
    if (view == pageName)
        return true;
    return view == u"Contents" &&
           (pageName == ElementPage::kDefaultName || pageName.starts_with(layout));
}

// An element page number against the number in the page's name, from its first digit on.
bool MatchesByNumber(std::u16string_view view, std::u16string_view pageName) {
    const int32_t n = LeadingInteger(view);
    if (n <= 0)
        return false;
    for (size_t i = 0; i < pageName.size(); ++i)
        if (IsDigit(pageName[i]))
            return IntegerFrom(pageName, i) == n;
    return false;
}

// "Page" and "Sheet" names: the number is read from the sixth character in both cases, so
// "Page 3" and "Sheet3" name page 3 and "Page3" names none.
bool MatchesByPrefix(std::u16string_view view, std::u16string_view pageName) {
    if (!StartsWithNoCase(view, u"Page") && !StartsWithNoCase(view, u"Sheet"))
        return false;
    return IntegerFrom(view, 5) == LeadingInteger(pageName);
}

} // namespace

bool IsOutsideView(const Point3D extents[2], const Point3D& viewMin, const Point3D& viewMax) {
    return extents[0].x > viewMax.x || viewMin.x > extents[1].x || extents[0].y > viewMax.y ||
           viewMin.y > extents[1].y;
}

int32_t LeadingInteger(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        if (value < kLimit)
            value = value * 10 + (text[i] - u'0');
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool MatchesPage(uint16_t version, std::u16string_view layout, std::u16string_view view,
                 std::u16string_view pageLayout, std::u16string_view pageName) {
    if (version < 0x5100 && MatchesOldRecord(layout, view, pageLayout))
        return true;
    return MatchesByName(layout, view, pageLayout, pageName) || MatchesByNumber(view, pageName) ||
           MatchesByPrefix(view, pageName);
}

bool IsDrawLayerOn(const EngineState& engine, int layer) {
    if (layer < 0 || layer >= EngineState::kLayerCount)
        return true;
    return engine.m_LayerEnable[layer] != 0;
}

bool IsElementVisible(const CRedElement& element, const EngineState& engine, bool authorEnabled) {
    if (!engine.m_MouseDisabled && IsDrawLayerOn(engine, element.Layer) && authorEnabled)
        return true;
    const bool note = element.Type == ELEMENT_NOTE ||
                      (element.Type == ELEMENT_TEXT && element.SubType == TEXT_NOTE);
    return !note && (element.Flags & ELEMENT_FLAG_ALWAYS_VISIBLE) != 0;
}
