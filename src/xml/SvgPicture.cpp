/*
 * Parses SVG text with librsvg, paints it onto a cairo image surface and encodes that surface as
 * PNG, to a file or into memory. The free functions at the end chain the steps: load a document,
 * work out the output size from its intrinsic size, render, then write. Failure travels as an
 * empty value, a null document or a bitmap without a surface, and becomes 0 at the end of the
 * chain. Document owns the librsvg handle and Bitmap owns the cairo surface, so early returns
 * release both.
 */
#include "xml/SvgPicture.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// SVG text beyond this is not drawn: no picture of a markup needs it.
constexpr size_t kMaxSvgBytes = size_t{64} << 20;
// Limit for each side in renderToBitmap. At four bytes a pixel, a full 16384 × 16384 surface
// already takes 1 GiB.
constexpr int kMaxSide = 16384;

// Called by cairo with successive pieces of the PNG; closure is the vector given to writeToPng. An
// exception must not pass through cairo's C code, so a failed allocation is returned as a status,
// which ends the writing.
cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}

struct OutputSize {
    int width;
    int height;
};

// The drawing fitted into size × size, keeping its proportions.
OutputSize FitSize(const svg::Document& document, int32_t size) {
    OutputSize out{size, size};
    const float w = document.width();
    const float h = document.height();
    // Without an intrinsic size the full square stays, which also avoids dividing by zero.
    if (w != 0.0f && h != 0.0f) {
        const double byWidth = static_cast<double>(size) / w;
        const double byHeight = static_cast<double>(size) / h;
        // The smaller factor keeps both sides inside the square: 400 × 200 into 1000 gives factors
        // 2.5 and 5, so 2.5 is taken and the result is 1000 × 500.
        const double scale = byWidth <= byHeight ? byWidth : byHeight;
        out.width = static_cast<int>(w * scale);
        out.height = static_cast<int>(h * scale);
    }
    return out;
}

svg::Bitmap Render(const char* svgText, int32_t size) {
    if (svgText == nullptr || size <= 0) {
        return {};
    }
    // The conversion to std::string needs a non-null pointer, hence the check above, and ends the
    // text at its first NUL.
    std::unique_ptr<svg::Document> document = svg::Document::loadFromData(svgText);
    if (!document) {
        return {};
    }
    const OutputSize out = FitSize(*document, size);
    return document->renderToBitmap(out.width, out.height, 0);
}

} // namespace

namespace svg {

Bitmap::Bitmap(Bitmap&& other) noexcept : m_Surface(other.m_Surface) {
    // The source gives up the surface, so that only one destructor destroys it.
    other.m_Surface = nullptr;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    // Without this test a self-move would destroy the surface and leave the bitmap empty.
    if (this != &other) {
        if (m_Surface != nullptr) {
            cairo_surface_destroy(m_Surface);
        }
        m_Surface = other.m_Surface;
        other.m_Surface = nullptr;
    }
    return *this;
}

Bitmap::~Bitmap() {
    if (m_Surface != nullptr) {
        cairo_surface_destroy(m_Surface);
    }
}

int Bitmap::width() const {
    return m_Surface != nullptr ? cairo_image_surface_get_width(m_Surface) : 0;
}

int Bitmap::height() const {
    return m_Surface != nullptr ? cairo_image_surface_get_height(m_Surface) : 0;
}

bool Bitmap::writeToPng(const std::string& path) const {
    return m_Surface != nullptr &&
           cairo_surface_write_to_png(m_Surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool Bitmap::writeToPng(std::vector<uint8_t>* png) const {
    if (m_Surface == nullptr || png == nullptr) {
        return false;
    }
    // AppendPng only appends, so earlier contents have to go first. A failure during encoding can
    // leave part of a PNG in the vector.
    png->clear();
    return cairo_surface_write_to_png_stream(m_Surface, AppendPng, png) == CAIRO_STATUS_SUCCESS;
}

Document::~Document() {
    if (m_Handle != nullptr) {
        g_object_unref(m_Handle);
    }
}

std::unique_ptr<Document> Document::loadFromData(const std::string& text) {
    if (text.empty() || text.size() > kMaxSvgBytes) {
        return nullptr;
    }
    GError* error = nullptr;
    // No base file: librsvg resolves no reference to another file or address.
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()),
                                                   text.size(), &error);
    if (error != nullptr) {
        g_error_free(error);
    }
    if (handle == nullptr) {
        return nullptr;
    }
    std::unique_ptr<Document> document(new Document());
    document->m_Handle = handle;
    gdouble w = 0;
    gdouble h = 0;
    // Both sides are stored or neither: a document sized in percentages, for example, keeps 0 × 0,
    // and FitSize then uses the whole square.
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) && w > 0 && h > 0) {
        document->m_Width = static_cast<float>(w);
        document->m_Height = static_cast<float>(h);
    }
    return document;
}

std::unique_ptr<Document> Document::loadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    std::string text;
    char chunk[65536];
    // The last, short read sets the stream's fail state but still delivers bytes, which gcount
    // reports: a file of 70000 bytes comes as 65536 and then 4464.
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        // Checked after each chunk, so an oversized file is given up at most one chunk past the
        // limit instead of being read whole.
        if (text.size() > kMaxSvgBytes) {
            return nullptr;
        }
    }
    return loadFromData(text);
}

Bitmap Document::renderToBitmap(int width, int height, uint32_t background) const {
    Bitmap bitmap;
    if (m_Handle == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return bitmap;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // cairo reports failure through the surface's status, not a null pointer, and the error
    // surface is released like any other.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return bitmap;
    }
    cairo_t* cr = cairo_create(surface);
    // A new ARGB32 surface starts fully transparent, so a background of 0 needs no painting.
    // Otherwise 0x80FF0000 becomes red 1.0 with alpha 128/255, about one half.
    if (background != 0) {
        cairo_set_source_rgba(cr, ((background >> 16) & 0xFF) / 255.0,
                              ((background >> 8) & 0xFF) / 255.0, (background & 0xFF) / 255.0,
                              ((background >> 24) & 0xFF) / 255.0);
        cairo_paint(cr);
    }
    // librsvg scales the document to this rectangle, keeping its proportions and centring it when
    // they differ.
    const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    GError* error = nullptr;
    const gboolean drawn = rsvg_handle_render_document(m_Handle, cr, &viewport, &error);
    if (error != nullptr) {
        g_error_free(error);
    }
    cairo_destroy(cr);
    if (!drawn) {
        cairo_surface_destroy(surface);
        return bitmap;
    }
    // Pending drawing must reach the pixels before they are read for the PNG; from the next line
    // on the bitmap owns the surface.
    cairo_surface_flush(surface);
    bitmap.m_Surface = surface;
    return bitmap;
}

} // namespace svg

int32_t ConvertSvgToPng(const char* svgText, const char* pngPath, int32_t size) {
    if (pngPath == nullptr) {
        return 0;
    }
    const svg::Bitmap bitmap = Render(svgText, size);
    if (bitmap.isNull()) {
        return 0;
    }
    return bitmap.writeToPng(std::string(pngPath)) ? 1 : 0;
}

int32_t ConvertSvgFileToPng(const char* svgPath, const char* pngPath, int32_t size) {
    // The paths are tested before they become std::string, which must not be built from a null
    // pointer.
    if (svgPath == nullptr || pngPath == nullptr || size <= 0) {
        return 0;
    }
    std::unique_ptr<svg::Document> document = svg::Document::loadFromFile(svgPath);
    if (!document) {
        return 0;
    }
    const OutputSize out = FitSize(*document, size);
    const svg::Bitmap bitmap = document->renderToBitmap(out.width, out.height, 0);
    return !bitmap.isNull() && bitmap.writeToPng(std::string(pngPath)) ? 1 : 0;
}

int32_t ConvertSvgToPngBytes(const char* svgText, int32_t size, std::vector<uint8_t>* png) {
    if (png == nullptr) {
        return 0;
    }
    const svg::Bitmap bitmap = Render(svgText, size);
    return !bitmap.isNull() && bitmap.writeToPng(png) ? 1 : 0;
}
