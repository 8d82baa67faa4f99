// The writer of the "R360" XML dialect: an export of one page's markup in which every element
// carries the dialect's own kind numbers, its colours as rgba texts, its font as a face name and
// a height, its geometry as a rectangle and a point list in page units times a format factor,
// and pictures as PNG in base64. The page drives it: the document start, one User per author
// with elements, the Entities of every author, the document end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vellmark/HResult.h"
#include "vellmark/WinTypes.h"

class CRedElement;
class CRedIO;

// The FileVersion text the writer puts out: the letter R and the hexadecimal dialect version.
constexpr const char16_t* kR360FileVersion = u"R360";
// The page filter whose pages are written for a PDF viewer, at 0.12 of their units.
constexpr const char16_t* kR360PdfFilter = u"KvFilterDynaPDF";
constexpr double kR360PdfFactor = 0.12;

// What the document takes of the page.
struct R360PageValues {
    double Scale = 0.0;
    double OrigoX = 0.0;
    double OrigoY = 0.0;
    INT DirectionX = 0;
    INT DirectionY = 0;
    double MediaMinX = 0.0;
    double MediaMinY = 0.0;
    bool HasDepth = false;
    bool Pdf = false;        // the page's filter is kR360PdfFilter
    std::u16string FileName; // the file-name part of the drawing's path
};

// The dialect's kind numbers of an element.
struct R360Kind {
    int32_t Type = 0;
    int32_t Subtype = 0;
    int32_t Alternative = 0;
};

class CR360Writer {
public:
    CR360Writer(CRedIO* stream, const R360PageValues& page);

    // 0.12 for pages of the PDF filter, else 1.0: it multiplies coordinates, widths and font
    // heights.
    double Factor() const { return m_Factor; }

    // Declaration, root, Header and the Users start tag.
    void WriteDocumentStart();
    // One User with ID and Name.
    void WriteUser(const char16_t* name);
    // The Users end tag and the Entities start tag.
    void WriteEntitiesStart();
    // The Entities end tag and the end of the root.
    void WriteDocumentEnd();

    // One Entity record, always closed. 1 when written, or for a deleted element (nothing
    // written); 0 without a stream; E_OUTOFMEMORY or E_FAIL when the picture could not be
    // made: the record is then written without its Image and the stream's owner is left the
    // write error, so that the save does not pass for whole.
    HRESULT WriteElement(const CRedElement& element, const char16_t* signature);

    static R360Kind KindOf(const CRedElement& element);

private:
    void WriteImage(const std::vector<uint8_t>& png);
    void WriteRect(const CRedElement& element, const R360Kind& kind, double textShift);
    void WritePoints(const CRedElement& element);

    CRedIO* m_Stream;
    R360PageValues m_Page;
    double m_Factor;
};
