// SVG pictures turned into PNG files, fitted into a square. The drawing is done by librsvg behind
// a small document and bitmap adapter; a document is always loaded from its text with no base
// address or file, so that an SVG cannot make the renderer load other files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _cairo_surface;
struct _RsvgHandle;

namespace svg {

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    ~Bitmap();

    bool isNull() const { return m_Surface == nullptr; }
    int width() const;
    int height() const;
    bool writeToPng(const std::string& path) const;
    bool writeToPng(std::vector<uint8_t>* png) const;

private:
    friend class Document;
    ::_cairo_surface* m_Surface = nullptr;
};

class Document {
public:
    ~Document();
    // Null for text that is not an SVG document.
    static std::unique_ptr<Document> loadFromData(const std::string& text);
    // The file's bytes are read here and loaded as text: references stay unresolved.
    static std::unique_ptr<Document> loadFromFile(const std::string& path);

    // The intrinsic size in pixels, 0 when the document gives none.
    float width() const { return m_Width; }
    float height() const { return m_Height; }
    // A bitmap of the whole document fitted into width × height over a background colour
    // (0xAARRGGBB; 0 is fully transparent); null when it cannot be drawn.
    Bitmap renderToBitmap(int width, int height, uint32_t background) const;

private:
    Document() = default;
    ::_RsvgHandle* m_Handle = nullptr;
    float m_Width = 0;
    float m_Height = 0;
};

} // namespace svg

// Writes the SVG text as a PNG fitted into size × size; 1 when the file was written, else 0.
int32_t ConvertSvgToPng(const char* svgText, const char* pngPath, int32_t size);
// The same for an SVG file.
int32_t ConvertSvgFileToPng(const char* svgPath, const char* pngPath, int32_t size);
// The same into memory, for steps that need no file.
int32_t ConvertSvgToPngBytes(const char* svgText, int32_t size, std::vector<uint8_t>* png);
