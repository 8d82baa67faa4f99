// The reader of one "R360" entity: the keys of the dialect (compared without regard to letter
// case), the mapping of the dialect's kind numbers back to the element's, the scaling of
// coordinates, widths and font heights by the document's Format, the page's DocType and the
// dialect version, and the pictures (PNG, SVG, stamps) and comments an entity carries.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "vellmark/HResult.h"
#include "vellmark/WinTypes.h"

class CRedElement;
class XmlNode;

// The Format codes of the header.
enum R360Format : int32_t {
    R360_FORMAT_NONE = 0,
    R360_FORMAT_PDFJS = 1,
    R360_FORMAT_VECTOR = 2,
    R360_FORMAT_IMAGE = 3,
};

// From this dialect version on, documents of the image format carry page coordinates as they are.
constexpr uint32_t kR360ImageRuleVersion = 0x370;
// Pages of this DocType take no scaling or offsets from the entities.
constexpr INT kR360FixedDocType = 3;

struct R360ReadContext {
    int32_t FormatCode = R360_FORMAT_NONE;
    uint32_t Version = 0x360;
    INT DocType = 0;
    // The handles taken on the page; a kept handle is added. Null: each test walks the page.
    std::unordered_set<uint32_t>* Taken = nullptr;
};

class CR360Reader {
public:
    explicit CR360Reader(const R360ReadContext& context) : m_Context(context) {}

    // Fills a freshly made element from an entity node. S_OK when the whole entity was taken
    // (texts longer than their fields are cut to them); S_FALSE when a picture could not be
    // read (bad base64, bytes that are no PNG): that picture alone is left out, everything else
    // is read, mapped and scaled; E_OUTOFMEMORY when memory ran out.
    HRESULT ReadEntity(CRedElement& element, const XmlNode& entity) const;

private:
    R360ReadContext m_Context;
};
