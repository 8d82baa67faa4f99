// The automation interface of the markup engine: IKvRed, the dual interface a host drives the
// engine through, and _IKvRedEvents, the events the engine raises back to the host's sinks.
//
// The members of IKvRed stand in the order of the type library (by dispatch id, a property's get
// before its put), which is also the order of the virtual table after IUnknown and IDispatch.
// Properties are get_X and put_X; a get returns its value through its last argument. Every member
// returns an HRESULT. The dispatch ids are in KvRedDispIds.h.
#pragma once

#include "vellmark/ComTypes.h"

// {207A2828-1313-43E4-A018-4C097CEB3219}
inline constexpr IID IID_IKvRed = {
    0x207A2828, 0x1313, 0x43E4, {0xA0, 0x18, 0x4C, 0x09, 0x7C, 0xEB, 0x32, 0x19}};
// {434943E8-15EE-4E15-BAA4-C7F9E599612B}
inline constexpr IID DIID__IKvRedEvents = {
    0x434943E8, 0x15EE, 0x4E15, {0xBA, 0xA4, 0xC7, 0xF9, 0xE5, 0x99, 0x61, 0x2B}};

// Formats of ExportSelectedItems; passed as a 32-bit integer.
enum KV_EXPORT_FORMATS : int32_t {
    KV_FORMAT_XCM = 0, // binary markup file
    KV_FORMAT_XML = 1, // XML markup
};

struct VELLMARK_API IKvRed : IDispatch {
    virtual HRESULT OpenFile(BSTR FileName) = 0;
    virtual HRESULT CloseFile(BSTR FileName) = 0;
    virtual HRESULT OpenPage(BSTR FileName, BSTR LayoutName, IDispatch* pIContainer) = 0;
    virtual HRESULT SaveFile() = 0;
    virtual HRESULT RefreshFile() = 0;
    virtual HRESULT ExportFile(IDispatch* pIVBlock) = 0;
    virtual HRESULT CreateDib(LONG w, LONG h) = 0;
    virtual HRESULT OnDraw(BSTR FileName, LONG hDC, LONG BgrCol, LONG bPre, LONG FileL, LONG FileT,
                           IDispatch* pDescriptor) = 0;
    virtual HRESULT OnMouse(BSTR FileName, LONG hDC, LONG Key, SHORT LBut, SHORT RBut, LONG x,
                            LONG y, LONG z, LONG* refresh, LONG* status, SHORT* action) = 0;
    virtual HRESULT Undo() = 0;
    virtual HRESULT GetUserInfo(SHORT Index, BSTR* Name, BSTR* Date, BSTR* File) = 0;
    virtual HRESULT DeleteUsers() = 0;
    virtual HRESULT ApplyNew(SHORT type) = 0;
    virtual HRESULT DeleteEdit() = 0;
    virtual HRESULT PushEdit(LONG Back) = 0;
    virtual HRESULT SetActiveFile(BSTR FileName) = 0;
    virtual HRESULT Abort() = 0;
    virtual HRESULT OpenFileAs(BSTR sFileName, BSTR sRedName) = 0;
    virtual HRESULT SaveFileAs(BSTR sRedName) = 0;
    virtual HRESULT GetRedlineVersion(BSTR* sVersion) = 0;
    virtual HRESULT PasteFromClipBoard() = 0;
    virtual HRESULT CopyRedlines() = 0;
    virtual HRESULT CreateUser(BSTR sUserName) = 0;
    virtual HRESULT CreateElement(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom) = 0;
    virtual HRESULT Snap(LONG hDC, LONG bShow, SHORT nType, LONG lColor, LONG nX, LONG nY) = 0;
    virtual HRESULT SetUserDelFlag(SHORT nIndex, LONG bDel) = 0;
    virtual HRESULT SetUserEnable(SHORT nIndex, LONG bOn) = 0;
    virtual HRESULT GetUserEnable(SHORT nIndex, LONG* pbOn) = 0;
    virtual HRESULT GetLayerEnable(SHORT nIndex, LONG* pbOn) = 0;
    virtual HRESULT SetLayerEnable(SHORT nIndex, LONG bOn) = 0;
    virtual HRESULT get_RedText(BSTR* pVal) = 0;
    virtual HRESULT put_RedText(BSTR newVal) = 0;
    virtual HRESULT put_DimensionName(BSTR newVal) = 0;
    virtual HRESULT put_DimensionPrecision(SHORT newVal) = 0;
    virtual HRESULT put_DimensionScale(DOUBLE newVal) = 0;
    virtual HRESULT get_Ok2Undo(LONG* pVal) = 0;
    virtual HRESULT get_Ok2Save(LONG* pVal) = 0;
    virtual HRESULT put_Signature(BSTR newVal) = 0;
    virtual HRESULT put_FileType(SHORT newVal) = 0;
    virtual HRESULT put_FolderType(SHORT newVal) = 0;
    virtual HRESULT put_FileExtension(BSTR newVal) = 0;
    virtual HRESULT put_FolderPath(BSTR newVal) = 0;
    virtual HRESULT put_ScreenRelative(LONG newVal) = 0;
    virtual HRESULT get_NoOfUsers(SHORT* pVal) = 0;
    virtual HRESULT put_RedEnable(LONG newVal) = 0;
    virtual HRESULT put_EditOldRedlines(LONG newVal) = 0;
    virtual HRESULT get_DrawType(SHORT* pVal) = 0;
    virtual HRESULT put_DrawType(SHORT newVal) = 0;
    virtual HRESULT get_DrawAlternative(SHORT* pVal) = 0;
    virtual HRESULT put_DrawAlternative(SHORT newVal) = 0;
    virtual HRESULT get_DrawSubType(SHORT* pVal) = 0;
    virtual HRESULT put_DrawSubType(SHORT newVal) = 0;
    virtual HRESULT get_Rotation(LONG* pVal) = 0;
    virtual HRESULT put_Rotation(LONG newVal) = 0;
    virtual HRESULT get_LineSize(LONG* pVal) = 0;
    virtual HRESULT put_LineSize(LONG newVal) = 0;
    virtual HRESULT get_RubberSize(LONG* pVal) = 0;
    virtual HRESULT put_RubberSize(LONG newVal) = 0;
    virtual HRESULT get_Marker(LONG* pVal) = 0;
    virtual HRESULT put_Marker(LONG newVal) = 0;
    virtual HRESULT get_Color(LONG* pVal) = 0;
    virtual HRESULT put_Color(LONG newVal) = 0;
    virtual HRESULT get_Layer(LONG* pVal) = 0;
    virtual HRESULT put_Layer(LONG newVal) = 0;
    virtual HRESULT get_FontName(BSTR* pVal) = 0;
    virtual HRESULT put_FontName(BSTR newVal) = 0;
    virtual HRESULT get_FontHeight(LONG* pVal) = 0;
    virtual HRESULT put_FontHeight(LONG newVal) = 0;
    virtual HRESULT get_FontItalic(LONG* pVal) = 0;
    virtual HRESULT put_FontItalic(LONG newVal) = 0;
    virtual HRESULT get_FontUnderline(LONG* pVal) = 0;
    virtual HRESULT put_FontUnderline(LONG newVal) = 0;
    virtual HRESULT get_FontWeight(LONG* pVal) = 0;
    virtual HRESULT put_FontWeight(LONG newVal) = 0;
    virtual HRESULT get_FontCharSet(LONG* pVal) = 0;
    virtual HRESULT put_FontCharSet(LONG newVal) = 0;
    virtual HRESULT get_FontPitch(LONG* pVal) = 0;
    virtual HRESULT put_FontPitch(LONG newVal) = 0;
    virtual HRESULT get_RedlinesChanged(LONG* pVal) = 0;
    virtual HRESULT get_DibDC(LONG* pVal) = 0;
    virtual HRESULT get_StatusText(BSTR* pVal) = 0;
    virtual HRESULT get_LastError(LONG* pVal) = 0;
    virtual HRESULT put_DibIsUpdated(LONG newVal) = 0;
    virtual HRESULT OnWorldMouse(BSTR FileName, LONG hDC, LONG Key, SHORT LBut, SHORT RBut, LONG x,
                                 LONG y, LONG z, LONG* refresh, LONG* status, SHORT* action) = 0;
    virtual HRESULT OpenFileList(BSTR sFileName, BSTR sRedLineList) = 0;
    virtual HRESULT SaveCurrentUser(BSTR sFileName) = 0;
    virtual HRESULT SetDescriptor(BSTR FileName, IDispatch* pDescriptor) = 0;
    virtual HRESULT get_Hyperlink(BSTR* pVal) = 0;
    virtual HRESULT put_Hyperlink(BSTR newVal) = 0;
    virtual HRESULT GetElementInfo(LONG lHandle, LONG* plType, LONG* plStyle, LONG* plAlt,
                                   LONG* pbMarker, LONG* plColor, LONG* plLayer, DOUBLE* pdWidth,
                                   LONG* plRotation) = 0;
    virtual HRESULT SetElementInfo(LONG lHandle, LONG lType, LONG lStyle, LONG lAlt, LONG bMarker,
                                   LONG lColor, LONG lLayer, DOUBLE dWidth, LONG lRotation) = 0;
    virtual HRESULT DeleteElement(LONG handle) = 0;
    virtual HRESULT AttachCaption(LONG handle, BSTR sCaption) = 0;
    virtual HRESULT SetElementFont(LONG handle, BSTR Name, LONG Height, LONG Weight, LONG Italic,
                                   LONG Underline, LONG Charset, LONG Pitch) = 0;
    virtual HRESULT GetElementFont(LONG handle, BSTR* Name, LONG* Height, LONG* Weight,
                                   LONG* Italic, LONG* Underline, LONG* Charset, LONG* Pitch) = 0;
    virtual HRESULT PushByHandle(LONG handle, LONG Back) = 0;
    virtual HRESULT SelectElement(LONG handle) = 0;
    virtual HRESULT GetDimensions(LONG handle, LONG* length, LONG* area) = 0;
    virtual HRESULT GetDimensionsD(LONG handle, DOUBLE* length, DOUBLE* area) = 0;
    virtual HRESULT GetElementRect(LONG handle, LONG* x1, LONG* y1, LONG* x2, LONG* y2) = 0;
    virtual HRESULT GetAuthor(LONG handle, BSTR* author) = 0;
    virtual HRESULT GetElementRectD(LONG handle, DOUBLE* x1, DOUBLE* y1, DOUBLE* x2,
                                    DOUBLE* y2) = 0;
    virtual HRESULT get_NoOfElements(LONG lUserIndex, LONG* pVal) = 0;
    virtual HRESULT GetElementInfoIndex(LONG lUser, LONG lIndex, LONG* lHandle, LONG* plType,
                                        LONG* plStyle, LONG* plAlt, LONG* pbMarker, LONG* plColor,
                                        LONG* plLayer, DOUBLE* pdWidth, LONG* plRotation) = 0;
    virtual HRESULT get_AllowRotatedText(LONG* pVal) = 0;
    virtual HRESULT put_AllowRotatedText(LONG newVal) = 0;
    virtual HRESULT GetElementText(LONG handle, BSTR* Text) = 0;
    virtual HRESULT get_ExportTextEntities(LONG* pVal) = 0;
    virtual HRESULT put_ExportTextEntities(LONG newVal) = 0;
    virtual HRESULT GetCreated(LONG handle, DATE* Time, BSTR* User) = 0;
    virtual HRESULT GetLastModified(LONG handle, LONG* Version, DATE* Time, BSTR* User) = 0;
    virtual HRESULT GetDeleted(LONG handle, DATE* Time, BSTR* User) = 0;
    virtual HRESULT get_IsDeleted(LONG handle, LONG* pVal) = 0;
    virtual HRESULT get_HasHyperLink(LONG handle, LONG* pVal) = 0;
    virtual HRESULT get_EntityHyperLink(LONG handle, BSTR* pVal) = 0;
    virtual HRESULT put_EntityHyperLink(LONG handle, BSTR newVal) = 0;
    virtual HRESULT get_ShowMeasureText(LONG handle, LONG* pVal) = 0;
    virtual HRESULT put_ShowMeasureText(LONG handle, LONG newVal) = 0;
    virtual HRESULT get_EntityHandle(LONG* pVal) = 0;
    virtual HRESULT get_EditPointsMode(LONG* pVal) = 0;
    virtual HRESULT put_EditPointsMode(LONG newVal) = 0;
    virtual HRESULT get_AdministratorMode(LONG* pVal) = 0;
    virtual HRESULT put_AdministratorMode(LONG newVal) = 0;
    virtual HRESULT GetElementLocation(LONG handle, BSTR* layout, BSTR* page, LONG* x1, LONG* y1,
                                       LONG* x2, LONG* y2) = 0;
    virtual HRESULT GetElementLocationD(LONG handle, BSTR* layout, BSTR* page, DOUBLE* x1,
                                        DOUBLE* y1, DOUBLE* x2, DOUBLE* y2) = 0;
    virtual HRESULT get_HideMeasureText(LONG* pVal) = 0;
    virtual HRESULT put_HideMeasureText(LONG newVal) = 0;
    virtual HRESULT GetElementPoints(LONG handle, VARIANT* pPoints) = 0;
    virtual HRESULT AddSymbol(LONG x, LONG y, LONG maxsize, LONG hSymbol, BSTR bstrSymbolName,
                              BSTR bstrLibrary, BSTR bstrID, LONG* pHandle) = 0;
    virtual HRESULT get_SymbolName(LONG handle, BSTR* pVal) = 0;
    virtual HRESULT GetSymbolInfo(LONG handle, BSTR* SymbolName, BSTR* LibraryName,
                                  BSTR* SymbolID) = 0;
    virtual HRESULT get_EntityName(LONG handle, BSTR* pVal) = 0;
    virtual HRESULT put_EntityName(LONG handle, BSTR newVal) = 0;
    virtual HRESULT InsertPolylinePoint(LONG handle, LONG Position, LONG MouseX, LONG MouseY) = 0;
    virtual HRESULT get_Monochrome(LONG* pVal) = 0;
    virtual HRESULT put_Monochrome(LONG newVal) = 0;
    virtual HRESULT get_MonoColor(LONG* pVal) = 0;
    virtual HRESULT put_MonoColor(LONG newVal) = 0;
    virtual HRESULT SetMarkupStream(VARIANT Stream, BSTR StreamName) = 0;
    virtual HRESULT GenericCmd(BSTR CommandLine, LONG* Result) = 0;
    virtual HRESULT GenericCmdString(BSTR CommandLine, BSTR* Result) = 0;
    virtual HRESULT AddStamp(LONG x, LONG y, LONG maxsize, LONG hStamp, BSTR bstrText,
                             LONG* pHandle) = 0;
    virtual HRESULT AddSymbolEx(LONG x, LONG y, LONG maxsize, LONG hSymbol, BSTR pszSymbolName,
                                BSTR pszLibraryName, BSTR pszID, BSTR pszHyperlink,
                                BSTR pszDescription, LONG* pHandle) = 0;
    virtual HRESULT GetSymbolInfoEx(LONG handle, BSTR* bstrSymbolName, BSTR* bstrLibraryName,
                                    BSTR* bstrSymbolID, BSTR* bstrHyperLink,
                                    BSTR* bstrDescription) = 0;
    virtual HRESULT get_CustomData(LONG handle, BSTR* pVal) = 0;
    virtual HRESULT put_CustomData(LONG handle, BSTR newVal) = 0;
    virtual HRESULT get_RevCloudStyle(LONG* pVal) = 0;
    virtual HRESULT put_RevCloudStyle(LONG newVal) = 0;
    virtual HRESULT ImportFile(BSTR FileName) = 0;
    virtual HRESULT SaveFileXML(BSTR sFileName) = 0;
    virtual HRESULT get_XmlData(BSTR* pVal) = 0;
    virtual HRESULT put_XmlData(BSTR newVal) = 0;
    virtual HRESULT LoadFileXML(BSTR sFileName) = 0;
    virtual HRESULT get_ElementXML(LONG handle, BSTR* pVal) = 0;
    virtual HRESULT AddElementXML(LONG UserIndex, BSTR XML, LONG* handle) = 0;
    virtual HRESULT get_LineStyle(LONG* pVal) = 0;
    virtual HRESULT put_LineStyle(LONG newVal) = 0;
    virtual HRESULT get_AreaName(BSTR* pVal) = 0;
    virtual HRESULT put_AreaName(BSTR newVal) = 0;
    virtual HRESULT get_HatchStyle(LONG* pVal) = 0;
    virtual HRESULT put_HatchStyle(LONG newVal) = 0;
    virtual HRESULT get_MetaData(LONG handle, BSTR* pVal) = 0;
    virtual HRESULT put_MetaData(LONG handle, BSTR newVal) = 0;
    virtual HRESULT get_SavedViews(LONG* pVal) = 0;
    virtual HRESULT AddSavedView(BSTR ViewName, LONG lLayout, LONG lPage, DOUBLE dScale,
                                 DOUBLE dRotation, DOUBLE dFileLeft, DOUBLE dFileTop) = 0;
    virtual HRESULT GetSavedViewInfo(BSTR ViewName, LONG* plLayout, LONG* plPage, DOUBLE* pdScale,
                                     DOUBLE* pdRotation, DOUBLE* pdFileLeft, DOUBLE* pdFileTop,
                                     BSTR* pUserName, DATE* TimeSaved) = 0;
    virtual HRESULT DeleteSavedView(BSTR ViewName) = 0;
    virtual HRESULT GetSavedViewName(LONG lIndex, BSTR* ViewName) = 0;
    virtual HRESULT ExportSelectedItems(BSTR sFileName, KV_EXPORT_FORMATS enumFormat) = 0;
    virtual HRESULT get_ElementHeight(LONG handle, DOUBLE* pVal) = 0;
    virtual HRESULT put_ElementHeight(LONG handle, DOUBLE newVal) = 0;
    virtual HRESULT get_SavedRotation(LONG* pVal) = 0;
    virtual HRESULT put_SavedRotation(LONG newVal) = 0;
    virtual HRESULT get_MeasureUnit(LONG* pVal) = 0;
    virtual HRESULT put_MeasureUnit(LONG newVal) = 0;
    virtual HRESULT get_MeasureSubUnit(LONG* pVal) = 0;
    virtual HRESULT put_MeasureSubUnit(LONG newVal) = 0;
    virtual HRESULT get_VolumeName(BSTR* pVal) = 0;
    virtual HRESULT put_VolumeName(BSTR newVal) = 0;
    virtual HRESULT get_ElementWidth(LONG handle, DOUBLE* pVal) = 0;
    virtual HRESULT put_ElementWidth(LONG handle, DOUBLE newVal) = 0;
    virtual HRESULT GetDimensionsEx(LONG handle, DOUBLE* length, DOUBLE* area, DOUBLE* Volume) = 0;
    virtual HRESULT CopyElement(LONG handle, LONG* NewHandle) = 0;
    virtual HRESULT get_ShapeSize(DOUBLE* pVal) = 0;
    virtual HRESULT put_ShapeSize(DOUBLE newVal) = 0;
    virtual HRESULT get_CalibrationValue(DOUBLE* pVal) = 0;
    virtual HRESULT put_CalibrationValue(DOUBLE newVal) = 0;
    virtual HRESULT AddStampEx(DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONG hStamp,
                               BSTR bstrText, LONG* pHandle) = 0;
    virtual HRESULT get_OrthoMode(LONG* pVal) = 0;
    virtual HRESULT put_OrthoMode(LONG newVal) = 0;
    virtual HRESULT get_DrawingScale(DOUBLE* pVal) = 0;
    virtual HRESULT put_DrawingScale(DOUBLE newVal) = 0;
    virtual HRESULT Save360XML(BSTR sFileName) = 0;
    virtual HRESULT GetElementData(LONG handle, VARIANT* pData) = 0;
    virtual HRESULT GetElementImageData(LONG handle, VARIANT* pImageData, LONG bDIB,
                                        LONG bRotated) = 0;
    virtual HRESULT SetBackImageSize(ULONG dwW, ULONG dwH) = 0;
    virtual HRESULT get_FillColor(LONG* pVal) = 0;
    virtual HRESULT put_FillColor(LONG newVal) = 0;
    virtual HRESULT get_EnableDirect2D(LONG* pVal) = 0;
    virtual HRESULT put_EnableDirect2D(LONG newVal) = 0;
    virtual HRESULT get_Enable360Mode(LONG* pVal) = 0;
    virtual HRESULT put_Enable360Mode(LONG newVal) = 0;
    virtual HRESULT AddPicture(DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONG hData, LONG lType,
                               LONG* pHandle) = 0;
    virtual HRESULT AddText(DOUBLE x, DOUBLE y, DOUBLE h, BSTR Text, LONG crText, LONG Style,
                            LONG* pHandle) = 0;
    virtual HRESULT get_IsConsolidated(LONG* pVal) = 0;
    virtual HRESULT get_Category(LONG handle, BSTR* pVal) = 0;
    virtual HRESULT put_Category(LONG handle, BSTR newVal) = 0;
    virtual HRESULT GetMarkupLayerInfo(LONG Index, LONG* state, LONG* Color, BSTR* Name) = 0;
    virtual HRESULT SetMarkupLayerInfo(LONG Index, LONG state, LONG Color, BSTR Name) = 0;
    virtual HRESULT get_LayerOverride(LONG* pVal) = 0;
    virtual HRESULT put_LayerOverride(LONG newVal) = 0;
    virtual HRESULT get_NumLayers(LONG* pVal) = 0;
    virtual HRESULT put_NumLayers(LONG newVal) = 0;
    virtual HRESULT OnWorldMouse2(BSTR FileName, LONG hDC, LONG Key, SHORT LBut, SHORT RBut,
                                  DOUBLE x, DOUBLE y, DOUBLE z, LONG* refresh, LONG* status,
                                  SHORT* action) = 0;
    virtual HRESULT AddPicture64(DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONGLONG hData,
                                 LONG lType, LONG* pHandle) = 0;
    virtual HRESULT GetElementReplies(LONG handle, LONG* numReplies) = 0;
    virtual HRESULT GetElementReply(LONG handle, LONG Index, BSTR* Signature, BSTR* Reply,
                                    DATE* Time) = 0;
};

// The outgoing events. A dispinterface: sinks implement IDispatch and receive every event through
// IDispatch::Invoke with DISPATCH_METHOD and the dispatch ids of KvRedEventsDispId:
//   1 FileOpen([in, out] BSTR* FileName, [in, out] LONG* bGo)
//       raised before a markup file found by the naming rules is read; the host may replace the
//       name (freeing the old BSTR) and set bGo to 0 to refuse the file (it arrives as 1).
//   2 NewElement(LONG handle)      3 DeleteElement(LONG handle)
//   4 ChangeElement(LONG handle)   5 PickElement(LONG handle)
// Arguments arrive by position: FileName as VT_BYREF | VT_BSTR, bGo as VT_BYREF | VT_I4, handles
// as VT_I4.
struct VELLMARK_API _IKvRedEvents : IDispatch {};
