// The automation object behind the creatable class KvRed: the table of open pages with the active
// index, the engine state, and the connection point that raises _IKvRedEvents to the host's sinks.
// The IKvRed members are defined by topic in the KvRed*.cpp files of this folder; a host reaches
// them through CKvRedGuarded, which runs each inside the interface guard.
#pragma once

#include "engine/EngineState.h"
#include "engine/KvRedEvents.h"
#include "vellmark/IKvRed.h"

#include <memory>

class CRedElement;
class CRedUser;

class CKvRed : public IKvRed, public IConnectionPointContainer {
public:
    // Makes one object, aggregated when outer is given (riid must then be IID_IUnknown).
    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

    CKvRed(const CKvRed&) = delete;
    CKvRed& operator=(const CKvRed&) = delete;

    // IUnknown: delegates to the outer object when aggregated.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IDispatch, driven by the dispatch table (there is no type library to ask).
    HRESULT GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) override;

    // IConnectionPointContainer: one connection point, _IKvRedEvents.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // IKvRed
    HRESULT OpenFile(BSTR FileName) override;
    HRESULT CloseFile(BSTR FileName) override;
    HRESULT OpenPage(BSTR FileName, BSTR LayoutName, IDispatch* pIContainer) override;
    HRESULT SaveFile() override;
    HRESULT RefreshFile() override;
    HRESULT ExportFile(IDispatch* pIVBlock) override;
    HRESULT CreateDib(LONG w, LONG h) override;
    HRESULT OnDraw(BSTR FileName, LONG hDC, LONG BgrCol, LONG bPre, LONG FileL, LONG FileT,
                   IDispatch* pDescriptor) override;
    HRESULT OnMouse(BSTR FileName, LONG hDC, LONG Key, SHORT LBut, SHORT RBut, LONG x, LONG y,
                    LONG z, LONG* refresh, LONG* status, SHORT* action) override;
    HRESULT Undo() override;
    HRESULT GetUserInfo(SHORT Index, BSTR* Name, BSTR* Date, BSTR* File) override;
    HRESULT DeleteUsers() override;
    HRESULT ApplyNew(SHORT type) override;
    HRESULT DeleteEdit() override;
    HRESULT PushEdit(LONG Back) override;
    HRESULT SetActiveFile(BSTR FileName) override;
    HRESULT Abort() override;
    HRESULT OpenFileAs(BSTR sFileName, BSTR sRedName) override;
    HRESULT SaveFileAs(BSTR sRedName) override;
    HRESULT GetRedlineVersion(BSTR* sVersion) override;
    HRESULT PasteFromClipBoard() override;
    HRESULT CopyRedlines() override;
    HRESULT CreateUser(BSTR sUserName) override;
    HRESULT CreateElement(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom) override;
    HRESULT Snap(LONG hDC, LONG bShow, SHORT nType, LONG lColor, LONG nX, LONG nY) override;
    HRESULT SetUserDelFlag(SHORT nIndex, LONG bDel) override;
    HRESULT SetUserEnable(SHORT nIndex, LONG bOn) override;
    HRESULT GetUserEnable(SHORT nIndex, LONG* pbOn) override;
    HRESULT GetLayerEnable(SHORT nIndex, LONG* pbOn) override;
    HRESULT SetLayerEnable(SHORT nIndex, LONG bOn) override;
    HRESULT get_RedText(BSTR* pVal) override;
    HRESULT put_RedText(BSTR newVal) override;
    HRESULT put_DimensionName(BSTR newVal) override;
    HRESULT put_DimensionPrecision(SHORT newVal) override;
    HRESULT put_DimensionScale(DOUBLE newVal) override;
    HRESULT get_Ok2Undo(LONG* pVal) override;
    HRESULT get_Ok2Save(LONG* pVal) override;
    HRESULT put_Signature(BSTR newVal) override;
    HRESULT put_FileType(SHORT newVal) override;
    HRESULT put_FolderType(SHORT newVal) override;
    HRESULT put_FileExtension(BSTR newVal) override;
    HRESULT put_FolderPath(BSTR newVal) override;
    HRESULT put_ScreenRelative(LONG newVal) override;
    HRESULT get_NoOfUsers(SHORT* pVal) override;
    HRESULT put_RedEnable(LONG newVal) override;
    HRESULT put_EditOldRedlines(LONG newVal) override;
    HRESULT get_DrawType(SHORT* pVal) override;
    HRESULT put_DrawType(SHORT newVal) override;
    HRESULT get_DrawAlternative(SHORT* pVal) override;
    HRESULT put_DrawAlternative(SHORT newVal) override;
    HRESULT get_DrawSubType(SHORT* pVal) override;
    HRESULT put_DrawSubType(SHORT newVal) override;
    HRESULT get_Rotation(LONG* pVal) override;
    HRESULT put_Rotation(LONG newVal) override;
    HRESULT get_LineSize(LONG* pVal) override;
    HRESULT put_LineSize(LONG newVal) override;
    HRESULT get_RubberSize(LONG* pVal) override;
    HRESULT put_RubberSize(LONG newVal) override;
    HRESULT get_Marker(LONG* pVal) override;
    HRESULT put_Marker(LONG newVal) override;
    HRESULT get_Color(LONG* pVal) override;
    HRESULT put_Color(LONG newVal) override;
    HRESULT get_Layer(LONG* pVal) override;
    HRESULT put_Layer(LONG newVal) override;
    HRESULT get_FontName(BSTR* pVal) override;
    HRESULT put_FontName(BSTR newVal) override;
    HRESULT get_FontHeight(LONG* pVal) override;
    HRESULT put_FontHeight(LONG newVal) override;
    HRESULT get_FontItalic(LONG* pVal) override;
    HRESULT put_FontItalic(LONG newVal) override;
    HRESULT get_FontUnderline(LONG* pVal) override;
    HRESULT put_FontUnderline(LONG newVal) override;
    HRESULT get_FontWeight(LONG* pVal) override;
    HRESULT put_FontWeight(LONG newVal) override;
    HRESULT get_FontCharSet(LONG* pVal) override;
    HRESULT put_FontCharSet(LONG newVal) override;
    HRESULT get_FontPitch(LONG* pVal) override;
    HRESULT put_FontPitch(LONG newVal) override;
    HRESULT get_RedlinesChanged(LONG* pVal) override;
    HRESULT get_DibDC(LONG* pVal) override;
    HRESULT get_StatusText(BSTR* pVal) override;
    HRESULT get_LastError(LONG* pVal) override;
    HRESULT put_DibIsUpdated(LONG newVal) override;
    HRESULT OnWorldMouse(BSTR FileName, LONG hDC, LONG Key, SHORT LBut, SHORT RBut, LONG x, LONG y,
                         LONG z, LONG* refresh, LONG* status, SHORT* action) override;
    HRESULT OpenFileList(BSTR sFileName, BSTR sRedLineList) override;
    HRESULT SaveCurrentUser(BSTR sFileName) override;
    HRESULT SetDescriptor(BSTR FileName, IDispatch* pDescriptor) override;
    HRESULT get_Hyperlink(BSTR* pVal) override;
    HRESULT put_Hyperlink(BSTR newVal) override;
    HRESULT GetElementInfo(LONG lHandle, LONG* plType, LONG* plStyle, LONG* plAlt, LONG* pbMarker,
                           LONG* plColor, LONG* plLayer, DOUBLE* pdWidth,
                           LONG* plRotation) override;
    HRESULT SetElementInfo(LONG lHandle, LONG lType, LONG lStyle, LONG lAlt, LONG bMarker,
                           LONG lColor, LONG lLayer, DOUBLE dWidth, LONG lRotation) override;
    HRESULT DeleteElement(LONG handle) override;
    HRESULT AttachCaption(LONG handle, BSTR sCaption) override;
    HRESULT SetElementFont(LONG handle, BSTR Name, LONG Height, LONG Weight, LONG Italic,
                           LONG Underline, LONG Charset, LONG Pitch) override;
    HRESULT GetElementFont(LONG handle, BSTR* Name, LONG* Height, LONG* Weight, LONG* Italic,
                           LONG* Underline, LONG* Charset, LONG* Pitch) override;
    HRESULT PushByHandle(LONG handle, LONG Back) override;
    HRESULT SelectElement(LONG handle) override;
    HRESULT GetDimensions(LONG handle, LONG* length, LONG* area) override;
    HRESULT GetDimensionsD(LONG handle, DOUBLE* length, DOUBLE* area) override;
    HRESULT GetElementRect(LONG handle, LONG* x1, LONG* y1, LONG* x2, LONG* y2) override;
    HRESULT GetAuthor(LONG handle, BSTR* author) override;
    HRESULT GetElementRectD(LONG handle, DOUBLE* x1, DOUBLE* y1, DOUBLE* x2, DOUBLE* y2) override;
    HRESULT get_NoOfElements(LONG lUserIndex, LONG* pVal) override;
    HRESULT GetElementInfoIndex(LONG lUser, LONG lIndex, LONG* lHandle, LONG* plType, LONG* plStyle,
                                LONG* plAlt, LONG* pbMarker, LONG* plColor, LONG* plLayer,
                                DOUBLE* pdWidth, LONG* plRotation) override;
    HRESULT get_AllowRotatedText(LONG* pVal) override;
    HRESULT put_AllowRotatedText(LONG newVal) override;
    HRESULT GetElementText(LONG handle, BSTR* Text) override;
    HRESULT get_ExportTextEntities(LONG* pVal) override;
    HRESULT put_ExportTextEntities(LONG newVal) override;
    HRESULT GetCreated(LONG handle, DATE* Time, BSTR* User) override;
    HRESULT GetLastModified(LONG handle, LONG* Version, DATE* Time, BSTR* User) override;
    HRESULT GetDeleted(LONG handle, DATE* Time, BSTR* User) override;
    HRESULT get_IsDeleted(LONG handle, LONG* pVal) override;
    HRESULT get_HasHyperLink(LONG handle, LONG* pVal) override;
    HRESULT get_EntityHyperLink(LONG handle, BSTR* pVal) override;
    HRESULT put_EntityHyperLink(LONG handle, BSTR newVal) override;
    HRESULT get_ShowMeasureText(LONG handle, LONG* pVal) override;
    HRESULT put_ShowMeasureText(LONG handle, LONG newVal) override;
    HRESULT get_EntityHandle(LONG* pVal) override;
    HRESULT get_EditPointsMode(LONG* pVal) override;
    HRESULT put_EditPointsMode(LONG newVal) override;
    HRESULT get_AdministratorMode(LONG* pVal) override;
    HRESULT put_AdministratorMode(LONG newVal) override;
    HRESULT GetElementLocation(LONG handle, BSTR* layout, BSTR* page, LONG* x1, LONG* y1, LONG* x2,
                               LONG* y2) override;
    HRESULT GetElementLocationD(LONG handle, BSTR* layout, BSTR* page, DOUBLE* x1, DOUBLE* y1,
                                DOUBLE* x2, DOUBLE* y2) override;
    HRESULT get_HideMeasureText(LONG* pVal) override;
    HRESULT put_HideMeasureText(LONG newVal) override;
    HRESULT GetElementPoints(LONG handle, VARIANT* pPoints) override;
    HRESULT AddSymbol(LONG x, LONG y, LONG maxsize, LONG hSymbol, BSTR bstrSymbolName,
                      BSTR bstrLibrary, BSTR bstrID, LONG* pHandle) override;
    HRESULT get_SymbolName(LONG handle, BSTR* pVal) override;
    HRESULT GetSymbolInfo(LONG handle, BSTR* SymbolName, BSTR* LibraryName,
                          BSTR* SymbolID) override;
    HRESULT get_EntityName(LONG handle, BSTR* pVal) override;
    HRESULT put_EntityName(LONG handle, BSTR newVal) override;
    HRESULT InsertPolylinePoint(LONG handle, LONG Position, LONG MouseX, LONG MouseY) override;
    HRESULT get_Monochrome(LONG* pVal) override;
    HRESULT put_Monochrome(LONG newVal) override;
    HRESULT get_MonoColor(LONG* pVal) override;
    HRESULT put_MonoColor(LONG newVal) override;
    HRESULT SetMarkupStream(VARIANT Stream, BSTR StreamName) override;
    HRESULT GenericCmd(BSTR CommandLine, LONG* Result) override;
    HRESULT GenericCmdString(BSTR CommandLine, BSTR* Result) override;
    HRESULT AddStamp(LONG x, LONG y, LONG maxsize, LONG hStamp, BSTR bstrText,
                     LONG* pHandle) override;
    HRESULT AddSymbolEx(LONG x, LONG y, LONG maxsize, LONG hSymbol, BSTR pszSymbolName,
                        BSTR pszLibraryName, BSTR pszID, BSTR pszHyperlink, BSTR pszDescription,
                        LONG* pHandle) override;
    HRESULT GetSymbolInfoEx(LONG handle, BSTR* bstrSymbolName, BSTR* bstrLibraryName,
                            BSTR* bstrSymbolID, BSTR* bstrHyperLink,
                            BSTR* bstrDescription) override;
    HRESULT get_CustomData(LONG handle, BSTR* pVal) override;
    HRESULT put_CustomData(LONG handle, BSTR newVal) override;
    HRESULT get_RevCloudStyle(LONG* pVal) override;
    HRESULT put_RevCloudStyle(LONG newVal) override;
    HRESULT ImportFile(BSTR FileName) override;
    HRESULT SaveFileXML(BSTR sFileName) override;
    HRESULT get_XmlData(BSTR* pVal) override;
    HRESULT put_XmlData(BSTR newVal) override;
    HRESULT LoadFileXML(BSTR sFileName) override;
    HRESULT get_ElementXML(LONG handle, BSTR* pVal) override;
    HRESULT AddElementXML(LONG UserIndex, BSTR XML, LONG* handle) override;
    HRESULT get_LineStyle(LONG* pVal) override;
    HRESULT put_LineStyle(LONG newVal) override;
    HRESULT get_AreaName(BSTR* pVal) override;
    HRESULT put_AreaName(BSTR newVal) override;
    HRESULT get_HatchStyle(LONG* pVal) override;
    HRESULT put_HatchStyle(LONG newVal) override;
    HRESULT get_MetaData(LONG handle, BSTR* pVal) override;
    HRESULT put_MetaData(LONG handle, BSTR newVal) override;
    HRESULT get_SavedViews(LONG* pVal) override;
    HRESULT AddSavedView(BSTR ViewName, LONG lLayout, LONG lPage, DOUBLE dScale, DOUBLE dRotation,
                         DOUBLE dFileLeft, DOUBLE dFileTop) override;
    HRESULT GetSavedViewInfo(BSTR ViewName, LONG* plLayout, LONG* plPage, DOUBLE* pdScale,
                             DOUBLE* pdRotation, DOUBLE* pdFileLeft, DOUBLE* pdFileTop,
                             BSTR* pUserName, DATE* TimeSaved) override;
    HRESULT DeleteSavedView(BSTR ViewName) override;
    HRESULT GetSavedViewName(LONG lIndex, BSTR* ViewName) override;
    HRESULT ExportSelectedItems(BSTR sFileName, KV_EXPORT_FORMATS enumFormat) override;
    HRESULT get_ElementHeight(LONG handle, DOUBLE* pVal) override;
    HRESULT put_ElementHeight(LONG handle, DOUBLE newVal) override;
    HRESULT get_SavedRotation(LONG* pVal) override;
    HRESULT put_SavedRotation(LONG newVal) override;
    HRESULT get_MeasureUnit(LONG* pVal) override;
    HRESULT put_MeasureUnit(LONG newVal) override;
    HRESULT get_MeasureSubUnit(LONG* pVal) override;
    HRESULT put_MeasureSubUnit(LONG newVal) override;
    HRESULT get_VolumeName(BSTR* pVal) override;
    HRESULT put_VolumeName(BSTR newVal) override;
    HRESULT get_ElementWidth(LONG handle, DOUBLE* pVal) override;
    HRESULT put_ElementWidth(LONG handle, DOUBLE newVal) override;
    HRESULT GetDimensionsEx(LONG handle, DOUBLE* length, DOUBLE* area, DOUBLE* Volume) override;
    HRESULT CopyElement(LONG handle, LONG* NewHandle) override;
    HRESULT get_ShapeSize(DOUBLE* pVal) override;
    HRESULT put_ShapeSize(DOUBLE newVal) override;
    HRESULT get_CalibrationValue(DOUBLE* pVal) override;
    HRESULT put_CalibrationValue(DOUBLE newVal) override;
    HRESULT AddStampEx(DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONG hStamp, BSTR bstrText,
                       LONG* pHandle) override;
    HRESULT get_OrthoMode(LONG* pVal) override;
    HRESULT put_OrthoMode(LONG newVal) override;
    HRESULT get_DrawingScale(DOUBLE* pVal) override;
    HRESULT put_DrawingScale(DOUBLE newVal) override;
    HRESULT Save360XML(BSTR sFileName) override;
    HRESULT GetElementData(LONG handle, VARIANT* pData) override;
    HRESULT GetElementImageData(LONG handle, VARIANT* pImageData, LONG bDIB,
                                LONG bRotated) override;
    HRESULT SetBackImageSize(ULONG dwW, ULONG dwH) override;
    HRESULT get_FillColor(LONG* pVal) override;
    HRESULT put_FillColor(LONG newVal) override;
    HRESULT get_EnableDirect2D(LONG* pVal) override;
    HRESULT put_EnableDirect2D(LONG newVal) override;
    HRESULT get_Enable360Mode(LONG* pVal) override;
    HRESULT put_Enable360Mode(LONG newVal) override;
    HRESULT AddPicture(DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONG hData, LONG lType,
                       LONG* pHandle) override;
    HRESULT AddText(DOUBLE x, DOUBLE y, DOUBLE h, BSTR Text, LONG crText, LONG Style,
                    LONG* pHandle) override;
    HRESULT get_IsConsolidated(LONG* pVal) override;
    HRESULT get_Category(LONG handle, BSTR* pVal) override;
    HRESULT put_Category(LONG handle, BSTR newVal) override;
    HRESULT GetMarkupLayerInfo(LONG Index, LONG* state, LONG* Color, BSTR* Name) override;
    HRESULT SetMarkupLayerInfo(LONG Index, LONG state, LONG Color, BSTR Name) override;
    HRESULT get_LayerOverride(LONG* pVal) override;
    HRESULT put_LayerOverride(LONG newVal) override;
    HRESULT get_NumLayers(LONG* pVal) override;
    HRESULT put_NumLayers(LONG newVal) override;
    HRESULT OnWorldMouse2(BSTR FileName, LONG hDC, LONG Key, SHORT LBut, SHORT RBut, DOUBLE x,
                          DOUBLE y, DOUBLE z, LONG* refresh, LONG* status, SHORT* action) override;
    HRESULT AddPicture64(DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONGLONG hData, LONG lType,
                         LONG* pHandle) override;
    HRESULT GetElementReplies(LONG handle, LONG* numReplies) override;
    HRESULT GetElementReply(LONG handle, LONG Index, BSTR* Signature, BSTR* Reply,
                            DATE* Time) override;

    // Lookups of the interface members; each answers none rather than failing.
    CRedFile* GetActiveFile();
    CRedUser* GetCurrentUser();
    CRedElement* FindElement(DWORD handle);
    BOOL FindElementAndUser(DWORD handle, CRedElement** element, int* userIndex);
    CRedElement* FindUserElement(int userIndex, DWORD handle);
    BOOL HitTest(double x, double y, CRedElement** element, int* userIndex);
    void SelectFileDib(int fileIndex);
    ID2D1Factory* GetD2DFactory();

    // Events, raised synchronously to every connected sink in the order they connected.
    KvRedEvents& Events() { return *m_events; }

    EngineState& State() { return m_State; }

protected:
    explicit CKvRed(IUnknown* outer);
    ~CKvRed() override;

private:
    // The object's own IUnknown, which an aggregating outer object holds.
    struct InnerUnknown final : IUnknown {
        explicit InnerUnknown(CKvRed* self) : self(self) {}
        HRESULT QueryInterface(REFIID riid, void** ppv) override;
        ULONG AddRef() override;
        ULONG Release() override;
        CKvRed* self;
    };

    void Construct();
    void Destroy();
    // Deletes every open page with its authors and elements.
    void DestroyFiles();
    // The Direct2D objects go in two steps of the teardown: the stroke styles before the memory
    // device context, the render targets, factories and library after it.
    void ReleaseStrokeStyles();
    void ReleaseDirect2D();

    InnerUnknown m_inner{this};
    IUnknown* m_pOuter;
    ULONG m_refs = 0;
    std::unique_ptr<KvRedEvents> m_events;
    EngineState m_State;
};
