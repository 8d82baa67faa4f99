// The engine's settings and working state: drawing defaults for new elements, modes, markup file
// naming and location settings, measurement settings, the current user name, layer visibility,
// the last-error word, the status text, the mouse results and the drawing resources. Part of the
// engine object; every page, author, element and I/O object keeps a pointer to it (its owner).
//
// The constructor sets every default that needs no platform object. The engine object fills in
// the rest after it is built (system colours, screen size, the five bitmaps, the screen DIB, the
// memory device context and the clipboard format); until then those fields stay null or 0.
#pragma once

#include "shared/BoundedPoints.h"
#include "shared/FileBufferSet.h"
#include "shared/Point3D.h"
#include "vellmark/WinTypes.h"

#include <memory>

class CKvRed;
class EngineEvents;
class CRedFile;
class CRedDib;
struct ID2D1Factory;
struct ID2D1RenderTarget;
struct ID2D1DCRenderTarget;
struct ID2D1StrokeStyle;
struct IDWriteFactory;

// The scratch lists of the element drawer and its outline builders: 5000 points each, and no
// write past that is taken.
using ScratchPointList = BoundedPoints<Point3D, 5000>;
using ScratchDevPointList = BoundedPoints<POINT, 5000>;

// The open pages are owned by the engine state; whoever makes a page hands its deleter over with
// it (`AdoptPage`), so this layer needs no more than the page's name and calls nothing above it.
struct CRedFileDelete {
    void (*destroy)(CRedFile*) noexcept = nullptr;
    void operator()(CRedFile* page) const noexcept {
        if (destroy != nullptr)
            destroy(page);
    }
};
using OwnedPage = std::unique_ptr<CRedFile, CRedFileDelete>;

struct EngineState {
    static constexpr int kMaxFiles = 200;
    static constexpr int kLayerCount = 1000;
    static constexpr int kBitmapCount = 5;
    static constexpr int kStrokeStyleCount = 5;
    static constexpr size_t kScratchCapacity = ScratchPointList::capacity();

    static constexpr size_t kSignatureSize = 100;
    // The author's name until the host signs in, and of blocks whose author is not known.
    static constexpr char16_t kUnknownSignature[] = u"Unknown";
    static constexpr size_t kFileExtensionSize = 260;
    static constexpr size_t kFolderPathSize = 260;
    static constexpr size_t kRedTextSize = 8000;
    static constexpr size_t kHyperlinkSize = 4000;
    static constexpr size_t kStatusTextSize = 2048;
    static constexpr size_t kUnitNameSize = 25;

    // Positions in m_Bitmaps, in the table's order of resources 235, 234, 233, 212, 201.
    static constexpr int kBitmapGrip1 = 0; // resource 235, 9 by 11
    static constexpr int kBitmapGrip2 = 1; // resource 234, 9 by 11
    static constexpr int kBitmapGrip3 = 2; // resource 233, 9 by 11
    static constexpr int kBitmapNote = 3;  // resource 212, 16 by 16
    static constexpr int kBitmapText = 4;  // resource 201, 32 by 32

    EngineState();
    EngineState(const EngineState&) = delete;
    EngineState& operator=(const EngineState&) = delete;

    CKvRed* m_pControl = nullptr;      // the engine object sets it to itself
    EngineEvents* m_pEvents = nullptr; // its events, while it has them; null without it
    COLORREF m_SysColorFace = 0;
    COLORREF m_SysColorMenuText = 0;
    COLORREF m_SysColorHighlight = 0;
    COLORREF m_SysColorDarkShadow = 0;
    INT m_ScreenWidth = 0;
    INT m_ScreenHeight = 0;
    INT m_LastError = 0;
    BOOL m_DibIsUpdated = 0;
    INT m_FileLeft = 0;
    INT m_FileTop = 0;
    INT m_BackBufferX = 0;
    INT m_BackBufferY = 0;
    OwnedPage m_Files[kMaxFiles];
    INT m_ActiveFile = 0;
    INT m_FileCount = 0;
    BOOL m_CreatingElement = 0;
    BOOL m_ElementSelected = 0;
    BOOL m_MouseDisabled = 0;
    BOOL m_EditOldRedlines = 0;
    SHORT m_DrawType = 0;
    SHORT m_DrawSubType = 0;
    SHORT m_DrawAlternative = 0;
    SHORT m_Rotation = 0;
    SHORT m_Layer = 1;
    BOOL m_Monochrome = 0;
    COLORREF m_MonoColor = 0;
    char16_t m_Signature[kSignatureSize] = {};
    char16_t m_FileExtension[kFileExtensionSize] = {};
    char16_t m_FolderPath[kFolderPathSize] = {};
    INT m_FileType = 0;
    INT m_FolderType = 0;
    COLORREF m_Color = 255;
    COLORREF m_FillColor = 255;
    INT m_LineSize = 1;
    INT m_RubberSize = 8;
    INT m_LineStyle = 0;
    INT m_HatchStyle = 3;
    INT m_Marker = 0;
    BOOL m_ScreenRelative = 1;
    LOGFONTW m_LogFont = {};
    char16_t m_RedText[kRedTextSize] = {};
    char16_t m_Hyperlink[kHyperlinkSize] = {};
    char16_t m_StatusText[kStatusTextSize] = {};
    double m_DimensionScale = 1.0;
    char16_t m_DimensionName[kUnitNameSize] = {};
    char16_t m_AreaName[kUnitNameSize] = {};
    char16_t m_VolumeName[kUnitNameSize] = {};
    SHORT m_DimensionPrecision = 2;
    HBITMAP m_Bitmaps[kBitmapCount] = {};
    INT m_LayerEnable[kLayerCount] = {};
    INT m_MouseRefresh = 0;
    INT m_MouseStatus = 0;
    INT m_MouseAction = 0;
    CRedDib* m_pScreenDib = nullptr;
    ScratchPointList m_ScratchPoints;
    ScratchDevPointList m_ScratchDevPoints;
    HDC m_hMemDC = nullptr;
    HBITMAP m_hOrgBitmap = nullptr;
    BOOL m_AllowRotatedText = 1;
    BOOL m_ExportTextEntities = 0;
    BOOL m_AdministratorMode = 0;
    BOOL m_HideMeasureText = 0;
    INT m_RevCloudStyle = 1;
    BOOL m_DefLabelLayout2 = 0;
    INT m_DefLabelAngle = 0;
    BOOL m_DefNoLabelBox = 0;
    BOOL m_DefIncludePerimeter = 0;
    BOOL m_DefIncludeVolume = 0;
    BOOL m_SharedSurface = 0;
    HBITMAP m_hSharedDib = nullptr;
    UINT m_ClipboardFormat = 0;
    double m_ShapeSize = 5.0;
    BOOL m_OrthoMode = 0;
    INT m_EditRectAsPolygon = 0;
    BOOL m_ForceGdi = 1;
    BOOL m_EnableDirect2D = 0;
    ID2D1Factory* m_pD2DFactory = nullptr;
    HMODULE m_hD2D1 = nullptr;
    ID2D1RenderTarget* m_pRenderTarget = nullptr;
    ID2D1DCRenderTarget* m_pMemDCTarget = nullptr;
    ID2D1DCRenderTarget* m_pHostDCTarget = nullptr;
    // What the memory-context target was last bound to: a new page bitmap or a new size needs
    // a new binding, or the target would draw into a rectangle of the bitmap that was replaced.
    HBITMAP m_MemDCTargetBitmap = nullptr;
    INT m_MemDCTargetWidth = 0;
    INT m_MemDCTargetHeight = 0;
    IDWriteFactory* m_pDWriteFactory = nullptr;
    BOOL m_Enable360Mode = 0;
    double m_HighlightLineOpacity = 0.7;
    double m_HighlightFillOpacity = 0.7;
    double m_HatchSpacing = 8.0;
    ID2D1StrokeStyle* m_pStrokeStyles[kStrokeStyleCount] = {};
    // The file buffers a stream gave back when it ended, for the next one.
    std::unique_ptr<FileBufferSet> m_pSpareFileBuffers;

    // Layer visibility; a layer outside 0..999 is never on.
    bool IsLayerEnabled(int layer) const {
        return layer >= 0 && layer < kLayerCount && m_LayerEnable[layer] != 0;
    }
};

// The font new text elements get: 16-pixel Arial, normal weight.
LOGFONTW DefaultLogFont();
