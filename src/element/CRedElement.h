// One markup element of one author on one page, with its kind, attributes, geometry, text,
// picture data, handle, stamps and flags.
//
// The attribute block (Version to DataSize) is the base ElementAttributes, so it is read, written
// and copied as one record while its fields read as the element's own. Owned buffers are
// containers whose sizes always agree with the counts of the block:
//   Points.size()  == GetPointCount()  (main path, then every cut-out ring)
//   Text.size()    == TextLength + 1   (or empty when TextLength is 0); always ends with NUL
//   Attached().Data.size() == DataSize
//   Attached().CutoutCounts.size() == CutoutCount, Attached().StrokeCounts.size() == StrokeCount,
//   Attached().Replies.size() == ReplyCount
// Use the Set... members to change a buffer with its count.
//
// Bit ELEMENT_FLAG_DELETED of Flags is only the stored form of IsDeleted. The run-time mark that
// other elements are attached to this one (captions) is HasAttached, which is never stored.
#pragma once

#include "element/BoundedText.h"
#include "element/ElementAttributes.h"
#include "element/ElementFlags.h"
#include "element/ElementReply.h"
#include "element/ElementType.h"
#include "element/HeapOptional.h"
#include "element/OnDemandArray.h"
#include "element/OnDemandVector.h"
#include "element/RunAllocator.h"
#include "shared/BoundedPoints.h"
#include "shared/Point3D.h"
#include "vellmark/ComTypes.h"
#include "vellmark/WinTypes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

struct EngineState;
struct ElementDrawState;
class CRedIO;
class CRedUser;
class ElementRun;
class XmlNode;
struct MarkupHeaderInfo;
struct CommentsAuthorRecord;
class ElementPage;
struct IVBlock;
struct IVBlockD;

constexpr uint32_t kFirstElementHandle = 0x10000000;
constexpr uint32_t kElementTextBackNone = 0xFFFFFFFF;
constexpr int kHighlightRopMask = 9;   // R2_MASKPEN
constexpr int kHighlightRopMerge = 15; // R2_MERGEPEN

// The header values of an old record that its point conversion needs.
struct OldPointHeader {
    uint16_t Version = 0;
    double Scale = 1.0;
    double OrigoX = 0.0;
    double OrigoY = 0.0;
    INT Height = 0; // page height of legacy headers
};

class CRedElement : public ElementAttributes {
public:
    static constexpr size_t kHyperlinkSize = 4000;
    static constexpr size_t kViewSize = 256;
    static constexpr size_t kNameSize = 100;
    static constexpr size_t kSymbolSize = 200;
    static constexpr size_t kSymbolTextSize = 260;
    static constexpr size_t kStampTextSize = 1024;

    // Builds an element with the engine's current drawing defaults. The page gives the layout
    // and page names and the handle; either pointer may be null for an element that belongs to
    // no page yet (it then gets handle 0 and empty names).
    CRedElement(CRedUser* parent, EngineState* owner, ElementPage* page);
    // The same for an element that a binary record of 0xB000 or later is read into next: the
    // layout and page names, the creation stamp and its author are left empty, as the record
    // brings them (Read gives the author's default back when the record's stamp is empty).
    // An element made in a slot of a run names it here: its buffers are then carved from the run.
    struct ForRecord {
        ElementRun* run = nullptr;
    };
    CRedElement(CRedUser* parent, EngineState* owner, ElementPage* page, ForRecord record);
    virtual ~CRedElement();
    CRedElement(const CRedElement&) = delete;
    CRedElement& operator=(const CRedElement&) = delete;
    // An element for a record made in a slot of run (made on its own when run is null or full);
    // null when memory runs out. It holds the run while it lives.
    static std::unique_ptr<CRedElement> MakeForRecord(ElementRun* run, CRedUser* parent,
                                                      EngineState* owner, ElementPage* page);
    // An element of a run gives its slot back to the run; any other frees its own memory.
    static void operator delete(CRedElement* p, std::destroying_delete_t);

    // Ownership and copy.
    void FreeGeometry();
    CRedElement& CopyFrom(const CRedElement& source);

    // Stamps and soft deletion.
    void MarkDeleted(const char16_t* name);
    void Undelete();
    void MarkModified(const char16_t* name);
    // For the binary writer, as it writes the element: a pending modification of an element
    // read from a file raises Revision by 1 and is no longer pending.
    void ApplyPendingRevision();

    int GetHighlightRop() const;
    HRESULT SetCustomData(const char16_t* text);
    HRESULT SetMetaData(const char16_t* text);
    void UpdateHighlightOpacity();
    // Hands the element to a host vector object as one entity; false, with nothing sent, when
    // the host answers neither vector block interface (CRedElementDraw.cpp).
    bool ExportTo(IUnknown* host);
    void ConvertOldPoint(const OldPointHeader& header, double scale, double originX, double originY,
                         Point3D& point) const;

    // Picture, symbol, stamp and text elements placed on the page
    // (render/CRedElementPlacement.cpp). Each fills the type, picture bytes and box of a freshly
    // made element and answers 1, or 0 when nothing could be read or copied (the author then
    // removes the element). Handles are not taken over: the caller keeps and frees them.
    int PasteFromClipboard();
    // Device point (x, y); the metafile fitted into a square of maxSize keeping its proportions.
    int SetSymbol(INT x, INT y, INT maxSize, HENHMETAFILE metafile);
    int SetStamp(INT x, INT y, INT maxSize, HENHMETAFILE metafile);
    // Stored corners in any order; the box is not fitted to the metafile.
    int SetStampRect(double x1, double y1, double x2, double y2, HENHMETAFILE metafile);
    // Device corners; kind 1 a packed DIB in a global block, 2 an enhanced metafile.
    static constexpr INT kPictureKindDib = 1;
    static constexpr INT kPictureKindMetafile = 2;
    int SetPicture(double x1, double y1, double x2, double y2, HANDLE handle, INT kind);
    // A text box at the stored point, height in stored units; style bit 31 centres the box on
    // the point, its low 16 bits are the Alternative; a colour other than 0xFFFFFFFF is the text
    // colour (lines and fills take Color).
    int SetTextAt(double x, double y, double height, const char16_t* text, COLORREF color,
                  INT style);
    // 1 when the page is shown turned so that x and y change places.
    int AxesSwapped();

    // Buffers with their counts. Each returns false (and leaves the element unchanged) when the
    // memory cannot be had or the counts do not fit the points given.
    bool SetPoints(const Point3D* points, uint32_t mainCount, const uint32_t* cutoutCounts,
                   uint32_t cutoutCount);
    bool SetPoints(const std::vector<Point3D>& mainPath);
    // countNul: the text length counts the terminating NUL (texts made by the engine do).
    bool SetText(std::u16string_view text, bool countNul);
    bool SetData(const uint8_t* bytes, uint32_t size);
    bool SetStrokes(const std::vector<uint32_t>& strokeCounts);
    bool SetReplies(std::vector<ElementReply> replies);
    const char16_t* GetText() const { return Text.empty() ? nullptr : Text.data(); }

    // Measurement (CRedElementMeasure.cpp). UpdateMeasureText rebuilds the label of a
    // dimension line, area polygon or length polyline (not one whose text the host has set);
    // AddCutout appends a ring, closed with its first point when it is open (E_FAIL below 3
    // points, E_OUTOFMEMORY); RemoveCutout removes ring index (E_INVALIDARG out of range). Both
    // rebuild the label.
    void UpdateMeasureText();
    HRESULT AddCutout(uint32_t count, const Point3D* points);
    HRESULT RemoveCutout(uint32_t index);
    // Creation by mouse (page/CRedElementCreate.cpp). One event of a creation, with the
    // pointer in device units; the handlers answer 1 (in progress), 0 (finished) or -1 (refused:
    // the author removes the element again).
    SHORT OnMouseCreate(HDC hdc, SHORT state, SHORT lBut, SHORT rBut, Point3D device);
    int CreateFreehand(HDC hdc, SHORT lBut, SHORT rBut, SHORT state);
    int CreatePolyline(HDC hdc, SHORT lBut, SHORT rBut, SHORT state);
    int CreateShape(HDC hdc, SHORT lBut, SHORT rBut, SHORT state);
    int CreateLine(HDC hdc, SHORT lBut, SHORT rBut, SHORT state);
    int CreateText(HDC hdc, SHORT lBut, SHORT rBut, SHORT state);
    int CreateNote(HDC hdc, SHORT lBut, SHORT state);
    int CreateSelectionFrame(HDC hdc, SHORT lBut, SHORT state);
    int CreateMarker(HDC hdc, SHORT lBut, SHORT state);
    int CreateCheckMark(HDC hdc, SHORT lBut, SHORT state);
    void SaveBackground(HDC hdc);
    // Box corner 2 and the last path point follow MousePoint (constrained with Shift or the
    // engine's orthogonal mode).
    void TrackLastPoint();
    // Moves point onto the horizontal, the vertical or the 45-degree diagonal through anchor.
    static void ConstrainOrtho(Point3D anchor, Point3D& point);
    int RemoveLastPoint(HDC hdc);
    static BOOL IsShiftDown();
    static BOOL IsAltDown();
    static BOOL IsCtrlDown();

    // Editing by mouse (page/CRedElementEdit.cpp). MoveBy applies one drag step (to may change:
    // the Shift rule of resizing, the turn of vertex editing); locked elements stay as they are.
    // InsertPolylinePoint answers 1, or -1 when the point array cannot grow (nothing changed).
    void MoveBy(BOOL editPoints, INT part, INT pressAngle, Point3D from, Point3D& to);
    // The plain move of MoveBy by (dx, dy) stored units: both box corners (a text box or callout
    // keeps its leader end) and every point, cut-out rings included; z stays. Locked elements
    // and selection frames stay where they are.
    void ShiftBy(double dx, double dy);
    int InsertPolylinePoint(HDC hdc, INT position, Point3D point);

    // Geometry (CRedElementGeometry.cpp).
    int GetPointCount() const;
    void GrowExtents(const Point3D box[2]);
    void UpdateExtents(int count, const Point3D* points, double width);
    void BoxToDevice(Point3D box[2]) const;
    void BoxToFile(Point3D box[2]) const;
    int IsPointInPolygon(int count, const Point3D* ring, Point3D point) const;
    void GetRotatedExtents(Point3D box[2]) const;
    void GetExtentsOutline(Point3D outline[5]) const;
    void GetDeviceExtents(Point3D box[2]) const;
    static void RotatePoint(int angle, Point3D center, Point3D& point);
    static int16_t GetDragAngle(Point3D from, Point3D to);
    static void RotatePointRad(double angle, Point3D center, Point3D& point);

    // Native XML record (CRedElementXml.cpp). SaveXML writes nothing for a deleted element.
    // LoadXML fills a freshly made element from an "Entity" node: 1 when the whole record was
    // taken, 0 when a part that could not be trusted (picture data, a points list that does not
    // match its count, a text longer than its field) was left out or cut; the rest is read.
    // A reader of many records may keep the page's taken handles in takenHandles: the test of a
    // stored handle then looks there instead of walking every author, and the element's handle
    // is added to it.
    void SaveXML(CRedIO* stream);
    int LoadXML(const XmlNode* node, std::unordered_set<uint32_t>* takenHandles = nullptr);

    // Binary markup record (CRedElementBinary.cpp). Write brings the stored presence bits up to
    // date and may raise Revision. Read fills a freshly made element from one record of a file of
    // the header's version and places it on the page (scale and translation x, y, z of the
    // page); a short or untrustworthy record leaves the last-error word set, the element's
    // counts agreeing with its buffers.
    void Write(CRedIO* stream);
    void Read(CRedIO* stream, MarkupHeaderInfo& header, double scale, double translationX,
              double translationY, double translationZ);
    // Older records (CRedElementOlder.cpp). ReadLegacy reads one record of a comments file,
    // places it and answers the 16-bit words it used (also when it came short).
    int ReadLegacy(CRedIO* stream, MarkupHeaderInfo& header, double scale, double translationX,
                   double translationY, double translationZ, const CommentsAuthorRecord& author);

    // Drawing: the drawer (CRedElementDraw.cpp), its primitives (render/DrawPrimitives.cpp) and
    // its outline builders (render/ShapeBuilders.cpp). Points of the primitives are device units
    // on screen and stored units in an export; boxes are two consecutive corners.
    int Draw(HDC hdc, int mode);
    // Branches of the types drawn from their box alone (render/CRedElementDrawBoxes.cpp).
    int DrawShapeBranch(HDC hdc, int mode, ElementDrawState& state);
    int DrawMarkBranch(HDC hdc, int mode, ElementDrawState& state); // markers and check marks
    int DrawSelectionFrameBranch(HDC hdc, int mode, ElementDrawState& state);
    int DrawOldFrameBranch(HDC hdc, int mode, ElementDrawState& state);
    // Freehand paths and polylines with their measurement labels and vertex grips
    // (render/CRedElementDrawPaths.cpp); LineEndPoints[10] keeps the label centre of the last draw.
    int DrawFreehand(HDC hdc, int mode, ElementDrawState& state);
    int DrawPolyline(HDC hdc, int mode, ElementDrawState& state);
    // Lines, arrows and dimensions (render/CRedElementDrawLines.cpp): the drawer's branch, and
    // the arrowheads (tip and two barb ends) that callouts share: filled in one colour, filled
    // inside a line of another colour, or open as two strokes.
    int DrawLineElement(HDC hdc, int mode, ElementDrawState& state);
    void DrawFilledArrowHead(HDC hdc, COLORREF color, COLORREF backColor, double width, Point3D tip,
                             Point3D barb1, Point3D barb2);
    void DrawTwoColorArrowHead(HDC hdc, COLORREF lineColor, COLORREF fillColor, COLORREF backColor,
                               Point3D tip, Point3D barb1, Point3D barb2);
    void DrawOpenArrowHead(HDC hdc, COLORREF color, double width, Point3D tip, Point3D barb1,
                           Point3D barb2);
    // The branches of texts, callouts and text notes, of note icons (render/
    // CRedElementDrawTexts.cpp) and of pictures (render/CRedElementDrawPictures.cpp).
    int DrawTextBranch(HDC hdc, int mode, ElementDrawState& state);
    int DrawNoteBranch(HDC hdc, int mode, ElementDrawState& state);
    int DrawPictureBranch(HDC hdc, int mode, ElementDrawState& state);
    void DrawLine(HDC hdc, int highlight, COLORREF color, double width, Point3D from, Point3D to,
                  int roundEnds);
    void DrawBox(HDC hdc, int fillMode, int highlight, COLORREF lineColor, COLORREF fillColor,
                 double width, const Point3D box[2]);
    void DrawCircle(HDC hdc, int fillMode, int highlight, COLORREF lineColor, COLORREF fillColor,
                    double width, double centerX, double centerY, double radius);
    void DrawEllipse(HDC hdc, int fillMode, int highlight, COLORREF lineColor, COLORREF fillColor,
                     double width, const Point3D box[2]);
    void DrawXorLine(HDC hdc, Point3D from, Point3D to);
    void DrawBevel(HDC hdc, int raised, const Point3D box[2]);
    void DrawGrip(HDC hdc, Point3D point);
    void DrawRoundGrip(HDC hdc, Point3D point);
    void DrawBitmap(int draw, HDC hdc, HBITMAP bitmap, Point3D corner1, Point3D corner2,
                    Point3D box[2]);
    void DrawBitmapFramed(int draw, HDC hdc, int raised, HBITMAP bitmap, Point3D topLeft,
                          Point3D box[2]);
    // Text (render/TextBlock.cpp): a text block laid out by the platform's text output at a
    // top-left point (draw 0 only measures it into box), and a text drawn as glyph outlines
    // (draw 0 only measures; sizes in the font record's units).
    void DrawTextBlock(int draw, HDC hdc, int highlight, COLORREF textColor, const Point3D* topLeft,
                       const char16_t* text, LOGFONTW* font, Point3D box[2]);
    void DrawTextOutlines(int draw, HDC hdc, const char16_t* text, LOGFONTW* font, double* width,
                          double* height);
    // Outline builders: they write x and y only, into out or the engine's scratch points from
    // the first entry, and return the number of points written.
    static int BuildSmoothCurve(int count, const Point3D* in, BoundedPoints<Point3D, 5000>& out);
    void BuildLineEnds(int dimension, short alternative, double width, Point3D first,
                       Point3D second);
    int BuildEllipse(const Point3D box[2]);
    int BuildRoundedRect(const Point3D box[2]);
    int BuildRectangle(const Point3D box[2]);
    int BuildSmoothCloud(const Point3D box[2]);
    // Polygons in every fill mode (render/PolygonFill.cpp), rings with cut-outs and glyph outlines
    // (render/PolyPolygonFill.cpp). An export flips the caller's points in place.
    void DrawPolygon(HDC hdc, int fillMode, int highlight, COLORREF lineColor, COLORREF fillColor,
                     double width, int hatchStyle, int lineStyle, Point3D* points, int count);
    void DrawPolygonEx(HDC hdc, int fillMode, int highlight, COLORREF lineColor, COLORREF fillColor,
                       COLORREF backColor, double width, int hatchStyle, int lineStyle,
                       Point3D* points, int count);
    void DrawPolyPolygon(HDC hdc, int fillMode, int highlight, COLORREF lineColor,
                         COLORREF fillColor, double width, int hatchStyle, int ringCount,
                         const int* ringCounts, int totalCount, Point3D* points);
    void FillPolyPolygon(HDC hdc, const Point3D* points, const int* ringCounts, int ringCount);
    void FillPolyPolygonGdi(HDC hdc, POINT* points, const int* ringCounts, int ringCount);
    // Gives back the host vector block interfaces of the last export.
    void ReleaseHostBlock();
    // Drawing work: what the drawer, the export and creation by mouse leave between calls; none
    // of it is stored. Only an element that was drawn or exported has it, made on first write;
    // Work() reads an absent part as zeros.
    struct CreationWork {
        Point3D MouseDevicePoint = {};
        Point3D MousePoint = {};
        double CreateWidth = 0.0;
    };
    // Label and text geometry the drawer leaves for display, hit tests and editing.
    struct DisplayGeometry {
        Point3D LabelAnchor = {};
        Point3D LabelTextPos = {}; // where label and text output starts
        Point3D TextOrigin = {};
        Point3D DimensionTextPoint = {};
    };
    struct DrawWork {
        IVBlock* VBlock = nullptr;   // attached by ExportTo
        IVBlockD* VBlockD = nullptr; // attached by ExportTo when the host has no IVBlock
        uint32_t ExportMode = 0;
        // Set by the drawer when it opened the host entity of the current export.
        uint32_t ExportEntityOpen = 0;
        OnDemandArray<Point3D, 2> DeviceBox;
        // The figure of a line element: ends, end shapes, cross ticks and the label centre.
        OnDemandArray<Point3D, 11> LineEndPoints;
        OnDemandArray<Point3D, 2> StoredExtents;
        OnDemandArray<Point3D, 2> BodyExtents;
        HeapOptional<CreationWork> Creation;
        HeapOptional<DisplayGeometry> Display;
    };
    const DrawWork& Work() const;
    DrawWork& EditWork() { return m_Work ? *m_Work : m_Work.emplace(); }
    CreationWork& Creation();
    DisplayGeometry& Display();
    const DisplayGeometry& Display() const;

    // Stored fields that most elements leave at their defaults: the modification and deletion
    // stamps, the link, symbol and stamp texts, the measurement label offsets, the height and width
    // of a measured element and the values only the 360 dialect carries. Extra() reads them as
    // their defaults until EditExtra() first makes them.
    struct ExtraFields {
        SYSTEMTIME Modified = {};
        SYSTEMTIME Deleted = {};
        BoundedText<kNameSize> ModifiedBy;
        BoundedText<kNameSize> DeletedBy;
        BoundedText<kHyperlinkSize> Hyperlink;
        BoundedText<kNameSize> Signature;
        BoundedText<kSymbolSize> SymbolName;
        BoundedText<kSymbolSize> LibraryName;
        BoundedText<kSymbolSize> SymbolID;
        BoundedText<kSymbolTextSize> SymbolLink;
        BoundedText<kSymbolTextSize> SymbolDescription;
        BoundedText<kNameSize> EntityName;
        BoundedText<kStampTextSize> StampText;
        BoundedText<kNameSize> Category;
        Point3D AreaTextOffset = {};
        double DimensionOffset = 0.0;
        double LeaderLineOffset = 0.0;
        double PageRotation = 0.0;
        double InnerRadius = 0.0;
        double OuterRadius = 0.0;
        double LineStyleScale = 1.0;
        double ArrowSize = 20.0;
        // The height and width of a measured element, stored only when set.
        double ElementHeight = 0.0;
        double ElementWidth = 0.0;
        uint32_t StrokePointTotal = 0;
        uint32_t Consolidated = 0;
        bool IsDefault() const;
    };
    const ExtraFields& Extra() const;
    ExtraFields& EditExtra() { return m_Extra ? *m_Extra : m_Extra.emplace(); }
    // Writers of values that are often the default: the default into absent fields makes
    // nothing.
    void SetModified(const SYSTEMTIME& time);
    void SetDeleted(const SYSTEMTIME& time);
    void SetDimensionOffset(double offset);
    void SetAreaTextOffset(Point3D offset);
    void SetElementHeight(double height);
    void SetElementWidth(double width);
    // For readers of records: the fields to read into, scratch when the element has none yet;
    // TakeExtra then keeps scratch only when it carries anything but defaults.
    ExtraFields& ReadableExtra(ExtraFields& scratch) { return m_Extra ? *m_Extra : scratch; }
    void TakeExtra(ExtraFields&& read);

    // Parts that few elements carry: picture bytes, cut-out ring and stroke counts, replies, the
    // host's strings, the SVG a picture was read from and the metafile drawn from the picture
    // bytes. Attached() reads them as empty until EditAttached() first makes them
    // (TryEditAttached: null when memory runs out). The metafile is the element's own handle, so
    // the parts are never copied whole.
    struct Attachments {
        Attachments() = default;
        Attachments(const Attachments&) = delete;
        Attachments& operator=(const Attachments&) = delete;
        OnDemandVector<uint8_t> Data; // picture bytes
        OnDemandVector<uint32_t> CutoutCounts;
        OnDemandVector<uint32_t> StrokeCounts;
        OnDemandVector<ElementReply> Replies;
        HeapOptional<std::u16string> CustomData; // absent until set
        HeapOptional<std::u16string> MetaData;   // absent until set
        HeapOptional<std::u16string> SvgContent; // absent until read
        HENHMETAFILE MetafileCache = nullptr;
    };
    const Attachments& Attached() const;
    // The metafile of the picture bytes, made on first use and kept with them; null when the
    // bytes are no metafile (the next call tries again).
    HENHMETAFILE CachedMetafile();
    // Asks for the memory the destructor reads (the table pointer and the members from Points to
    // m_Attached), for a caller that destroys many elements in a row.
    void PrefetchForDestruction() const {
        const auto* owned = reinterpret_cast<const char*>(&Points);
        __builtin_prefetch(this);
        __builtin_prefetch(owned);
        __builtin_prefetch(owned + 64);
        __builtin_prefetch(&m_Attached);
    }
    // Ask for the memory Write reads, for a caller that writes many elements in a row: first the
    // element itself, then, once that has come, what it points to (the start of its points, its
    // extra fields and parts). Each element waits for its lines otherwise, while the compressor
    // between two elements has pushed them out of the cache.
    void PrefetchForWrite() const {
        const auto* bytes = reinterpret_cast<const char*>(this);
        for (size_t offset = 0; offset < sizeof(*this); offset += 64)
            __builtin_prefetch(bytes + offset);
    }
    void PrefetchOwnedForWrite() const {
        const auto* points = reinterpret_cast<const char*>(Points.data());
        const size_t pointBytes = std::min<size_t>(Points.size() * sizeof(Point3D), 256);
        for (size_t offset = 0; offset < pointBytes; offset += 64)
            __builtin_prefetch(points + offset);
        if (m_Extra)
            __builtin_prefetch(&*m_Extra);
        if (m_Attached)
            __builtin_prefetch(m_Attached.get());
    }
    Attachments& EditAttached();
    Attachments* TryEditAttached() noexcept;
    // Hands items to one vector of the parts without throwing: false, with nothing changed, when
    // memory runs out. No items into absent parts make nothing.
    template <class T>
    bool TakeAttached(OnDemandVector<T> Attachments::*part, std::vector<T>&& items) noexcept {
        if (items.empty() && !m_Attached)
            return true;
        Attachments* parts = TryEditAttached();
        return parts != nullptr && (parts->*part).TryTake(std::move(items));
    }

    // Members ordered by size, so that the element carries next to no padding. What the
    // destructor gives back lies together, from Points to m_Attached.
    // Owned geometry and text.
    RunVector<Point3D> Points;
    RunVector<char16_t> Text;
    BoundedText<kViewSize> View;
    BoundedText<kViewSize> Layout;
    BoundedText<kNameSize> CreatedBy;
    // Display state left by the drawer: min corner [0], max corner [1]. An element never drawn
    // (a page just read) has none, and reads them as zeros.
    OnDemandArray<Point3D, 2> Extents;

private:
    HeapOptional<DrawWork> m_Work;
    HeapOptional<ExtraFields> m_Extra;
    std::unique_ptr<Attachments> m_Attached;

public:
    EngineState* Owner = nullptr;
    ElementPage* Page = nullptr;
    CRedUser* Parent = nullptr;
    double TextOpacity = 1.0;
    double FillOpacity = 1.0;
    double LineOpacity = 1.0;
    int64_t TimeStamp = 0;
    SYSTEMTIME Created = {};
    uint32_t Handle = 0;
    uint32_t Associated = 0;
    uint32_t Flags = 0;
    uint32_t Flags2 = 0;
    uint32_t Revision = 1;
    uint32_t HatchStyle = 3;
    uint32_t LineStyle = 0;
    int32_t CutoutCount = 0;
    COLORREF TextBackColor = kElementTextBackNone;
    COLORREF FillColor = 0;
    COLORREF LineColor = 0;
    COLORREF TextColor = 0;
    uint32_t StrokeCount = 0;
    uint32_t ReplyCount = 0;
    uint32_t DeviceDpi = 0;
    // Marks of 0 or 1.
    uint8_t Selected = 0;
    uint8_t WasSelected = 0;
    uint8_t ModifyPending = 0;
    uint8_t NoStamp = 1;
    uint8_t IsDeleted = 0;
    uint8_t Hidden = 0;
    // Other elements are attached to this one (their Associated is its Handle). Run time only.
    uint8_t HasAttached = 0;
    uint8_t FrameFlag = 0;

private:
    // Where the element lies, when made in a slot of a run: its buffers' allocator names it.
    ElementRun* Run() const { return Points.get_allocator().Run(); }

    // Parts of the binary record readers (CRedElementBinary.cpp, CRedElementOlder.cpp).
    // A record of a file below 0x7000, up to its picture data; pageScale may become 1.0 for it.
    // False when it came short or could not be trusted.
    bool ReadOlderRecord(CRedIO* stream, const MarkupHeaderInfo& header, double& pageScale);
    // The 176-byte record start of files 0x7000 to 0xAFFF; the three counts apart.
    bool ReadRecordHead176(CRedIO* stream, uint32_t& textLength, uint32_t& pointCount,
                           uint32_t& dataSize);
    // The 8-bit masked text of files 0x7000 to 0xAFFF, converted by the font's character set.
    bool ReadOlderText(CRedIO* stream, uint32_t byteCount, uint16_t version);
    // The points of files 0x7000 to 0x7110: raw below 0x7110; at 0x7110 a compressed block whose
    // raw form is followed by the surplus bytes that version's writer left.
    bool ReadOlderPoints(CRedIO* stream, uint64_t count, uint16_t version);
    // The last step of every binary record: the record moves from the file's placement (header
    // scale and origin) to the page's.
    void PlaceRead(MarkupHeaderInfo& header, double pageScale, double translationX,
                   double translationY);
    // Shared steps of the creation and edit handlers (page/CRedElementCreate.cpp).
    void RestoreBackground(HDC hdc);
    void DrawFeedback(HDC hdc, int mode);
    void SetUpCreationFont();
    // The path grown or shrunk to count main points; false when memory runs out.
    bool ResizePath(uint32_t count);
    Point3D HostSnap(Point3D device);
    void PlaceDimensionLabel(Point3D to);
    void ResizeFontBy(double dy);
    void ReleaseMetafileCache();
    void CopyWork(const CRedElement& source);
    void CopyExtra(const CRedElement& source);
    void CopyStrings(const CRedElement& source);
    void CopyBuffers(const CRedElement& source);
    void ClearCutoutCounts();
};

// A font size of a record stored at headerScale, at pageScale: cut toward zero, within 32 bits.
LONG ScaledFontSize(LONG size, double headerScale, double pageScale);

// Page-wide element handles, counted by the page.
uint32_t NextElementHandle(ElementPage* page);
void ReserveElementHandle(ElementPage* page, uint32_t handle);
// 1 when no element of any author of the page carries the handle, else 0. The element given as
// skip (the one being checked, e.g. just read) is left out of the walk.
int IsElementHandleFree(const ElementPage* page, uint32_t handle, const CRedElement* skip);
