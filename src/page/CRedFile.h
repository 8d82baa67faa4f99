// The markup of one drawing page (or of one COM stream, or of one list of markup files): the page
// geometry the host reports, the authors' markup sets with the one current author and the extra
// author, saved views, settings, markup layers, file names and page flags, and the coordinate
// services between stored page coordinates and device pixels.
//
// Stored coordinates are the host's page units with every axis whose direction is negative
// mirrored against the page extent on that axis. The host's page transform component maps host
// page units to device pixels; the page adds the mirroring and the page offset of the current
// draw (EngineState::m_FileLeft, m_FileTop).
#pragma once

#include "element/ElementPage.h"
#include "element/OnDemandArray.h"
#include "page/MarkupLayer.h"
#include "page/MarkupSettings.h"
#include "page/SavedView.h"
#include "shared/EngineState.h"
#include "shared/MarkupHeaderInfo.h"
#include "shared/Point3D.h"
#include "vellmark/CComPtr.h"
#include "vellmark/ComTypes.h"
#include "vellmark/PageServices.h"
#include "vellmark/WinTypes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

VM_DEFINE_IIDOF(IPageContainer, IID_IPageContainer)
VM_DEFINE_IIDOF(IPageDocument, IID_IPageDocument)
VM_DEFINE_IIDOF(IPageProperties, IID_IPageProperties)
VM_DEFINE_IIDOF(IPageTransform, IID_IPageTransform)

struct EngineState;
class CRedElement;
class CRedIO;
class CRedUser;
class XmlNode;

// Hands a page made with new to an owner of the engine state's page table.
OwnedPage AdoptPage(CRedFile* page) noexcept;

class CRedFile : public ElementPage {
public:
    static constexpr int kMaxUsers = 1000;
    static constexpr int kMaxViews = 100;
    static constexpr int kMaxStoredViews = 99; // AddSavedView refuses at this many
    static constexpr int kMaxLayers = 1000;
    static constexpr size_t kPathSize = 2048;
    static constexpr size_t kFilterNameSize = 260;

    // Zeroes every table and flag, sets the defaults, creates the page's transform component by
    // class identifier and, unless the engine shares one surface, the page's back buffer.
    explicit CRedFile(EngineState* owner);
    virtual ~CRedFile();
    CRedFile(const CRedFile&) = delete;
    CRedFile& operator=(const CRedFile&) = delete;

    // Authors. AddUser: 0 at 1000 authors or when the author cannot be made, else 1 (the new
    // author is current). DeleteUser ignores an index outside the table.
    int AddUser(const char16_t* name);
    void DeleteUser(uint16_t index);
    void CreateExtraUser(const char16_t* name);
    // The author at an index of the table, or null for an index outside it.
    CRedUser* GetUser(int index) const;
    // The current author, or null when the page has none.
    CRedUser* GetCurrentUser() const;
    CRedUser* GetExtraUser() const { return m_pExtraUser.get(); }
    // The order in which Draw hands the authors their turn: every author but the current one in
    // index order, then the current author, then the extra author (later ones lie on top).
    std::vector<CRedUser*> AuthorsInDrawOrder() const;

    // Coordinate services.
    void FileToDevice(Point3D& point) override;
    void DeviceToFile(Point3D& point) override;
    double LengthToDevice(double length) override;
    double LengthToFile(double length) override;
    void FlipY(Point3D& point) const override;
    int IsRotated() override;

    // Page operations on the current author; nothing (or 0) without authors.
    int Undo();
    int Abort();
    void DeleteEdit();
    void PushEdit(BOOL back);
    void PushByHandle(DWORD handle, BOOL back);
    // 1 when an element of the current author was deleted, else 0.
    int DeleteElement(DWORD handle);
    // Operations of the current author (CRedFileAuthorOps.cpp); nothing (0, E_FAIL) without one.
    void ApplyNewAuthor();
    void ApplyNewColor();
    void ApplyNewLayer();
    void ApplyNewLineSize();
    void ApplyNewTextFont();
    void ApplyNewOtherFont();
    void CopyRedlines();
    HRESULT CopyElement(DWORD handle, LONG* newHandle);
    int PasteFromClipBoard();
    void AttachCaption(DWORD handle, const char16_t* caption);
    // Every author in index order (not the extra author) to the host's vector object.
    void ExportFile(IUnknown* host);
    // Into the current author; 0 without one.
    int ImportFile(LPCWSTR path);
    // Draws the other authors in index order, then the current author, then the extra author.
    // 0 without authors, else 1.
    int Draw(HDC hdc, COLORREF backColor, BOOL preDraw);
    // After a Direct2D pre-draw pass, with no render target current: the authors' elements that
    // the target could not show, with GDI on the same context, in the order of Draw.
    void DrawGdiOnlyElements(HDC hdc);

    // Draws (show set) or removes the snap marker of the current author at (x, y) in hdc.
    void Snap(HDC hdc, BOOL show, SHORT kind, COLORREF color, INT x, INT y);

    // The page's back buffer at another size: MakeBackBuffer makes a 24-bit bottom-up section
    // (null when it cannot be had), ReplaceBackBuffer deletes the page's bitmap and keeps the
    // one given in its place.
    HBITMAP MakeBackBuffer(INT width, INT height) const;
    void ReplaceBackBuffer(HBITMAP bitmap);
    // Mouse input (CRedFileMouse.cpp). OnMouse brings the point into stored coordinates (in
    // place), hands the event to the current author and runs the hover and click test for notes
    // and links; the results are left in the engine state. HitTest finds the first note, text
    // note or linked element under the point, the current author first (1 on a hit, with its
    // index in m_HitElement and m_HitUser). PickOtherUsers: 1 when an element of another author
    // lies under the point (its author and layer then in the status text).
    void OnMouse(HDC hdc, INT key, SHORT lBut, SHORT rBut, INT pageUnits, Point3D& point);
    int HitTest(HDC hdc, Point3D point, SHORT* type, INT* link);
    int PickOtherUsers(HDC hdc, Point3D point);
    Point3D SnapToDrawing(Point3D device) override;

    // Saved views; names compare without regard to case.
    INT GetSavedViewCount() const { return m_ViewCount; }
    HRESULT AddSavedView(const char16_t* name, INT layout, INT page, double scale, double rotation,
                         double left, double top);
    HRESULT GetSavedViewInfo(const char16_t* name, INT* layout, INT* page, double* scale,
                             double* rotation, double* left, double* top, std::u16string* userName,
                             SYSTEMTIME* timeSaved) const;
    HRESULT GetSavedViewName(INT index, std::u16string* name) const;
    HRESULT DeleteSavedView(const char16_t* name);

    // Markup layers, bounds-checked: null for an index outside the table.
    MarkupLayer* GetLayer(int index);

    // Native XML markup (CRedFileXml.cpp). WriteMarkupXml writes the whole page, or only the
    // selected elements, and returns 1. SaveFileXML and ExportSelectedXml write to a path or an
    // http(s) address: 1 when written, 0 when the target could not be opened or a write or the
    // upload failed (the reason in the last-error word). ReadMarkupXml loads a parsed document
    // in place of the page's authors: 1 when read, 0 with the page unchanged when the document
    // has no Header or no Users (a "R360" document: no Entities, or one that cannot be read
    // whole, docs/r360-xml-markup.md). With XmlAddAuthors the
    // document's authors are added to those the page holds: a markup file list and the binary
    // reader's fallback read one file of several, which must not drop what came before.
    enum XmlAuthorMode { XmlReplaceAuthors, XmlAddAuthors };
    int WriteMarkupXml(CRedIO* stream, BOOL selectedOnly);
    int SaveFileXML(LPCWSTR path);
    int ExportSelectedXml(LPCWSTR path);
    int ReadMarkupXml(const XmlNode* root, XmlAuthorMode mode = XmlReplaceAuthors);
    HRESULT LoadFileXML(LPCWSTR path, XmlAuthorMode mode = XmlReplaceAuthors);
    // What LoadFileXML found: the file read as markup, a file that cannot be opened or read, no
    // markup text in it, or markup text that could not be read (not well-formed, not of the
    // native dialect).
    enum XmlFileLoad { XmlFileTaken, XmlFileUnreadable, XmlFileNotMarkup, XmlFileBroken };
    XmlFileLoad LoadXmlMarkupFile(LPCWSTR path, XmlAuthorMode mode);
    // The page as a "R360" document (CRedFileXml.cpp), to a path or an http(s) address: 1 when
    // written, 0 when the target could not be opened or a write, a picture or the upload failed
    // (the reason in the last-error word). Write360Markup writes the document to an open stream
    // and returns 1. ReadMarkupXml reads such documents too.
    int Save360XML(LPCWSTR path);
    int Write360Markup(CRedIO* stream);

    // Binary markup file (CRedFileBinary.cpp). LoadMarkupFile reads a whole file from the stream,
    // opened for reading on the path, adding one author per block: 1 when the file was taken
    // (the last-error word tells whether it was complete), 0 with the page unchanged when it was
    // not (not markup, a version not read here, a short header). The writers put the header
    // (filled from the page) and the trailer (saved views, settings, layers) around the blocks.
    int LoadMarkupFile(LPCWSTR path, CRedIO* stream, BOOL xmlFallback);
    // The comments file, an older file kind (CRedFileOlder.cpp), read into one new author: 1
    // when the author was added.
    int LoadCommentsFile(LPCWSTR path, CRedIO* stream);
    // After an author was read: with EditOldRedlines, the current user's earliest set becomes
    // the chosen one (of equal stamps the one read last).
    void UpdateChosenSet();
    void WriteMarkupHeader(CRedIO* stream, BOOL singleAuthor, INT authorCount,
                           uint32_t keepWord = 1);
    void WriteMarkupTrailer(CRedIO* stream);

    // Sets Ok2Save from the current author's element count.
    void UpdateOk2Save();

    // Opening and saving the page's markup (CRedFileOpen.cpp, CRedFileSave.cpp). LoadPage reads
    // the geometry from the host container and, once, the markup: 0 without a container or when
    // the host refuses the file in FileOpen, else 1 (read failures in the last-error word).
    // The savers answer 1 when written (or when there was nothing to write) and 0 otherwise,
    // with the reason in the last-error word; a failed save leaves the stored file as it was.
    // A page being opened also turns the room description beside a drawing without markup into
    // a new author; a save that reads storage again before it writes reads the markup alone, as
    // that author is the one in memory.
    enum class LoadPurpose { Open, ReadStorage };
    int LoadPage(LoadPurpose purpose = LoadPurpose::Open);
    int SavePage();
    int SaveCurrentUser(LPCWSTR path);
    void DeleteUsers();
    int ExportSelectedBinary(LPCWSTR path);
    void RefreshFile();
    // Room description import beside the drawing (CRedFileRoomImport.cpp): every room outline of
    // the file becomes a polygon of a new author, and a copy of the file named fileName + ".new"
    // gets the handle of each outline's element. 0 when the file cannot be held in memory.
    int ImportRoomIni(LPCWSTR fileName, CRedIO* stream);

    // ElementPage: what the page's elements read of it.
    const char16_t* GetPageName() const override { return m_PageName; }
    const char16_t* GetLayoutName() const override { return m_LayoutName; }
    // The drawing's filter is name; compared unit by unit, as readers ask it for every record.
    // A literal's length is taken as it stands, not counted.
    template <size_t N> bool FilterIs(const char16_t (&name)[N]) const {
        return FilterIs(std::u16string_view(name, N - 1));
    }
    bool FilterIs(std::u16string_view name) const {
        return name.size() < kFilterNameSize &&
               std::equal(name.begin(), name.end(), m_FilterName) &&
               m_FilterName[name.size()] == u'\0';
    }
    bool IsAuthorEnabled(const CRedUser* author) const override;
    FrameBadges GetFrameBadges(const CRedUser* author) const override;
    double GetExtentX() const override { return m_ExtentX; }
    double GetExtentY() const override { return m_ExtentY; }
    bool GetCullView(Point3D& min, Point3D& max) const override;
    COLORREF GetBackColor() const override { return m_BackColor; }
    bool HasDepth() const override { return m_HasDepth != 0; }
    INT GetDirectionX() const override { return m_DirectionX; }
    INT GetDirectionY() const override { return m_DirectionY; }
    double GetPageHeight() const override { return m_MediaMaxY - m_MediaMinY; }
    bool IsLegacyComments() const override { return m_LegacyComments != 0; }
    uint32_t& ElementHandleCounter() override { return m_NextHandle; }
    int GetAuthorCount() const override;
    int GetAuthorElementCount(int author) const override;
    const CRedElement* GetAuthorElement(int author, int index) const override;

    CComPtr<IPageContainer> m_pContainer;
    CComPtr<IPageTransform> m_pTransform;
    CComPtr<IStream> m_pStream;
    char16_t m_StreamName[kPathSize] = {};
    RECT m_PageRect = {};
    Point3D m_ViewMin = {};
    Point3D m_ViewMax = {};
    uint32_t m_CullToView = 0;
    HBITMAP m_hDib = nullptr;
    uint8_t m_Loaded = 0;
    uint32_t m_NextHandle = 0x10000000;
    EngineState* m_pOwner = nullptr;
    MarkupHeaderInfo m_Header;
    SavedView m_Views[kMaxViews] = {};
    MarkupSettings m_Settings;
    // 520 KB that most pages never fill: made on the first write, read as empty layers until then.
    OnDemandArray<MarkupLayer, kMaxLayers> m_Layers;
    INT m_LayerCount = 0;
    INT m_ViewCount = 0;
    char16_t m_DrawingPath[kPathSize] = {};
    char16_t m_MarkupPath[kPathSize] = {};
    std::unique_ptr<std::u16string> m_pFileList; // ";"-separated list of OpenFileList
    char16_t m_PageName[kNameSize] = {};
    char16_t m_LayoutName[kNameSize] = {};
    char16_t m_FilterName[kFilterNameSize] = {};
    INT m_DocType = 0;
    double m_OriginalScaling = 1.0;
    double m_OriginalTranslationX = 0.0;
    double m_OriginalTranslationY = 0.0;
    double m_OriginalTranslationZ = 0.0;
    uint32_t m_IsConsolidated = 0;
    uint32_t m_HasDepth = 0;
    INT m_LpiX = 0;
    uint32_t m_LegacyComments = 0;
    INT m_DirectionX = 0;
    INT m_DirectionY = 0;
    INT m_DirectionZ = 0;
    double m_MediaMinX = 0.0;
    double m_MediaMaxX = 0.0;
    double m_MediaMinY = 0.0;
    double m_MediaMaxY = 0.0;
    double m_MediaMinZ = 0.0;
    double m_MediaMaxZ = 0.0;
    double m_ExtentX = 0.0;
    double m_ExtentY = 0.0;
    double m_ExtentZ = 0.0;
    COLORREF m_BackColor = 0xFFFFFF;
    SHORT m_UserCount = 0;
    SHORT m_CurrentUser = 0;
    std::unique_ptr<CRedUser> m_Users[kMaxUsers];
    std::unique_ptr<CRedUser> m_KeptUsers[kMaxUsers];
    std::unique_ptr<CRedUser> m_pExtraUser;
    INT m_HitElement = -1;
    INT m_HitUser = 0;
    uint32_t m_OverLink = 0;
    uint32_t Ok2Save = 0;
    uint32_t RedlinesChanged = 0;
    uint32_t Ok2Undo = 0;
    SHORT m_ChosenSet = -1;
    uint32_t OtherUsersChanged = 0;

private:
    // The note or link target of the element under the pointer, into the status text.
    void ResolveLinkTarget(bool click);
    // For a version below the 136-byte header (CRedFileOlder.cpp): false when the load ends
    // there with result (the comments file, a short header); true when m_Header holds the older
    // header (author count 0 when its text or version is not accepted), so that the author
    // blocks are read as for any file.
    bool ReadOlderHeader(LPCWSTR path, CRedIO* stream, int& result);
    std::unique_ptr<CRedUser> MakeUser(const char16_t* name);
    void CreateTransform();
    void CreateBackBuffer();
    void FreeBackBuffer();
    void UpdateViewBox();
    int FindSavedView(const char16_t* name) const;
};
