// An IKvRed whose every member records its name and arguments and writes fixed values to its
// outputs, so that tests can see which member a dispatch reached and with what. Its IDispatch
// members go through the engine's dispatcher.
#pragma once

#include "engine/KvRedDispatcher.h"
#include "vellmark/OleAuto.h"

#include <string>
#include <vector>

struct RecordedCall {
    std::string member;
    std::vector<std::string> args;
};

// What an output at declared position p receives.
inline LONG RecordedLong(size_t p) {
    return static_cast<LONG>(1000 + p);
}
inline SHORT RecordedShort(size_t p) {
    return static_cast<SHORT>(2000 + p);
}
inline double RecordedDouble(size_t p) {
    return 3000.5 + static_cast<double>(p);
}
inline std::u16string RecordedText(size_t p) {
    return u"out" + std::u16string(1, static_cast<char16_t>(u'0' + p));
}
inline LONG RecordedVariantValue(size_t p) {
    return static_cast<LONG>(4000 + p);
}

class RecordingKvRed : public IKvRed {
public:
    std::vector<RecordedCall> calls;
    HRESULT answer = S_OK; // what every member returns
    ULONG refs = 1;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IKvRed) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* pctinfo) override {
        return KvRedDispatcher::GetTypeInfoCount(pctinfo);
    }
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override {
        return KvRedDispatcher::GetTypeInfo(iTInfo, lcid, ppTInfo);
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) override {
        return KvRedDispatcher::GetIDsOfNames(riid, rgszNames, cNames, lcid, rgDispId);
    }
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) override {
        return KvRedDispatcher::Invoke(this, dispIdMember, riid, lcid, wFlags, pDispParams,
                                       pVarResult, pExcepInfo, puArgErr);
    }

    HRESULT OpenFile(BSTR FileName) override { return Record("OpenFile", FileName); }
    HRESULT CloseFile(BSTR FileName) override { return Record("CloseFile", FileName); }
    HRESULT OpenPage(BSTR FileName, BSTR LayoutName, IDispatch* pIContainer) override {
        return Record("OpenPage", FileName, LayoutName, pIContainer);
    }
    HRESULT SaveFile() override { return Record("SaveFile"); }
    HRESULT RefreshFile() override { return Record("RefreshFile"); }
    HRESULT ExportFile(IDispatch* pIVBlock) override { return Record("ExportFile", pIVBlock); }
    HRESULT CreateDib(LONG w, LONG h) override { return Record("CreateDib", w, h); }
    HRESULT OnDraw(BSTR FileName, LONG hDC, LONG BgrCol, LONG bPre, LONG FileL, LONG FileT,
                   IDispatch* pDescriptor) override {
        return Record("OnDraw", FileName, hDC, BgrCol, bPre, FileL, FileT, pDescriptor);
    }
    HRESULT OnMouse(BSTR FileName, LONG hDC, LONG Key, SHORT LBut, SHORT RBut, LONG x, LONG y,
                    LONG z, LONG* refresh, LONG* status, SHORT* action) override {
        return Record("OnMouse", FileName, hDC, Key, LBut, RBut, x, y, z, refresh, status, action);
    }
    HRESULT Undo() override { return Record("Undo"); }
    HRESULT GetUserInfo(SHORT Index, BSTR* Name, BSTR* Date, BSTR* File) override {
        return Record("GetUserInfo", Index, Name, Date, File);
    }
    HRESULT DeleteUsers() override { return Record("DeleteUsers"); }
    HRESULT ApplyNew(SHORT type) override { return Record("ApplyNew", type); }
    HRESULT DeleteEdit() override { return Record("DeleteEdit"); }
    HRESULT PushEdit(LONG Back) override { return Record("PushEdit", Back); }
    HRESULT SetActiveFile(BSTR FileName) override { return Record("SetActiveFile", FileName); }
    HRESULT Abort() override { return Record("Abort"); }
    HRESULT OpenFileAs(BSTR sFileName, BSTR sRedName) override {
        return Record("OpenFileAs", sFileName, sRedName);
    }
    HRESULT SaveFileAs(BSTR sRedName) override { return Record("SaveFileAs", sRedName); }
    HRESULT GetRedlineVersion(BSTR* sVersion) override {
        return Record("GetRedlineVersion", sVersion);
    }
    HRESULT PasteFromClipBoard() override { return Record("PasteFromClipBoard"); }
    HRESULT CopyRedlines() override { return Record("CopyRedlines"); }
    HRESULT CreateUser(BSTR sUserName) override { return Record("CreateUser", sUserName); }
    HRESULT CreateElement(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom) override {
        return Record("CreateElement", lLeft, lTop, lRight, lBottom);
    }
    HRESULT Snap(LONG hDC, LONG bShow, SHORT nType, LONG lColor, LONG nX, LONG nY) override {
        return Record("Snap", hDC, bShow, nType, lColor, nX, nY);
    }
    HRESULT SetUserDelFlag(SHORT nIndex, LONG bDel) override {
        return Record("SetUserDelFlag", nIndex, bDel);
    }
    HRESULT SetUserEnable(SHORT nIndex, LONG bOn) override {
        return Record("SetUserEnable", nIndex, bOn);
    }
    HRESULT GetUserEnable(SHORT nIndex, LONG* pbOn) override {
        return Record("GetUserEnable", nIndex, pbOn);
    }
    HRESULT GetLayerEnable(SHORT nIndex, LONG* pbOn) override {
        return Record("GetLayerEnable", nIndex, pbOn);
    }
    HRESULT SetLayerEnable(SHORT nIndex, LONG bOn) override {
        return Record("SetLayerEnable", nIndex, bOn);
    }
    HRESULT get_RedText(BSTR* pVal) override { return Record("get_RedText", pVal); }
    HRESULT put_RedText(BSTR newVal) override { return Record("put_RedText", newVal); }
    HRESULT put_DimensionName(BSTR newVal) override { return Record("put_DimensionName", newVal); }
    HRESULT put_DimensionPrecision(SHORT newVal) override {
        return Record("put_DimensionPrecision", newVal);
    }
    HRESULT put_DimensionScale(DOUBLE newVal) override {
        return Record("put_DimensionScale", newVal);
    }
    HRESULT get_Ok2Undo(LONG* pVal) override { return Record("get_Ok2Undo", pVal); }
    HRESULT get_Ok2Save(LONG* pVal) override { return Record("get_Ok2Save", pVal); }
    HRESULT put_Signature(BSTR newVal) override { return Record("put_Signature", newVal); }
    HRESULT put_FileType(SHORT newVal) override { return Record("put_FileType", newVal); }
    HRESULT put_FolderType(SHORT newVal) override { return Record("put_FolderType", newVal); }
    HRESULT put_FileExtension(BSTR newVal) override { return Record("put_FileExtension", newVal); }
    HRESULT put_FolderPath(BSTR newVal) override { return Record("put_FolderPath", newVal); }
    HRESULT put_ScreenRelative(LONG newVal) override {
        return Record("put_ScreenRelative", newVal);
    }
    HRESULT get_NoOfUsers(SHORT* pVal) override { return Record("get_NoOfUsers", pVal); }
    HRESULT put_RedEnable(LONG newVal) override { return Record("put_RedEnable", newVal); }
    HRESULT put_EditOldRedlines(LONG newVal) override {
        return Record("put_EditOldRedlines", newVal);
    }
    HRESULT get_DrawType(SHORT* pVal) override { return Record("get_DrawType", pVal); }
    HRESULT put_DrawType(SHORT newVal) override { return Record("put_DrawType", newVal); }
    HRESULT get_DrawAlternative(SHORT* pVal) override {
        return Record("get_DrawAlternative", pVal);
    }
    HRESULT put_DrawAlternative(SHORT newVal) override {
        return Record("put_DrawAlternative", newVal);
    }
    HRESULT get_DrawSubType(SHORT* pVal) override { return Record("get_DrawSubType", pVal); }
    HRESULT put_DrawSubType(SHORT newVal) override { return Record("put_DrawSubType", newVal); }
    HRESULT get_Rotation(LONG* pVal) override { return Record("get_Rotation", pVal); }
    HRESULT put_Rotation(LONG newVal) override { return Record("put_Rotation", newVal); }
    HRESULT get_LineSize(LONG* pVal) override { return Record("get_LineSize", pVal); }
    HRESULT put_LineSize(LONG newVal) override { return Record("put_LineSize", newVal); }
    HRESULT get_RubberSize(LONG* pVal) override { return Record("get_RubberSize", pVal); }
    HRESULT put_RubberSize(LONG newVal) override { return Record("put_RubberSize", newVal); }
    HRESULT get_Marker(LONG* pVal) override { return Record("get_Marker", pVal); }
    HRESULT put_Marker(LONG newVal) override { return Record("put_Marker", newVal); }
    HRESULT get_Color(LONG* pVal) override { return Record("get_Color", pVal); }
    HRESULT put_Color(LONG newVal) override { return Record("put_Color", newVal); }
    HRESULT get_Layer(LONG* pVal) override { return Record("get_Layer", pVal); }
    HRESULT put_Layer(LONG newVal) override { return Record("put_Layer", newVal); }
    HRESULT get_FontName(BSTR* pVal) override { return Record("get_FontName", pVal); }
    HRESULT put_FontName(BSTR newVal) override { return Record("put_FontName", newVal); }
    HRESULT get_FontHeight(LONG* pVal) override { return Record("get_FontHeight", pVal); }
    HRESULT put_FontHeight(LONG newVal) override { return Record("put_FontHeight", newVal); }
    HRESULT get_FontItalic(LONG* pVal) override { return Record("get_FontItalic", pVal); }
    HRESULT put_FontItalic(LONG newVal) override { return Record("put_FontItalic", newVal); }
    HRESULT get_FontUnderline(LONG* pVal) override { return Record("get_FontUnderline", pVal); }
    HRESULT put_FontUnderline(LONG newVal) override { return Record("put_FontUnderline", newVal); }
    HRESULT get_FontWeight(LONG* pVal) override { return Record("get_FontWeight", pVal); }
    HRESULT put_FontWeight(LONG newVal) override { return Record("put_FontWeight", newVal); }
    HRESULT get_FontCharSet(LONG* pVal) override { return Record("get_FontCharSet", pVal); }
    HRESULT put_FontCharSet(LONG newVal) override { return Record("put_FontCharSet", newVal); }
    HRESULT get_FontPitch(LONG* pVal) override { return Record("get_FontPitch", pVal); }
    HRESULT put_FontPitch(LONG newVal) override { return Record("put_FontPitch", newVal); }
    HRESULT get_RedlinesChanged(LONG* pVal) override { return Record("get_RedlinesChanged", pVal); }
    HRESULT get_DibDC(LONG* pVal) override { return Record("get_DibDC", pVal); }
    HRESULT get_StatusText(BSTR* pVal) override { return Record("get_StatusText", pVal); }
    HRESULT get_LastError(LONG* pVal) override { return Record("get_LastError", pVal); }
    HRESULT put_DibIsUpdated(LONG newVal) override { return Record("put_DibIsUpdated", newVal); }
    HRESULT OnWorldMouse(BSTR FileName, LONG hDC, LONG Key, SHORT LBut, SHORT RBut, LONG x, LONG y,
                         LONG z, LONG* refresh, LONG* status, SHORT* action) override {
        return Record("OnWorldMouse", FileName, hDC, Key, LBut, RBut, x, y, z, refresh, status,
                      action);
    }
    HRESULT OpenFileList(BSTR sFileName, BSTR sRedLineList) override {
        return Record("OpenFileList", sFileName, sRedLineList);
    }
    HRESULT SaveCurrentUser(BSTR sFileName) override {
        return Record("SaveCurrentUser", sFileName);
    }
    HRESULT SetDescriptor(BSTR FileName, IDispatch* pDescriptor) override {
        return Record("SetDescriptor", FileName, pDescriptor);
    }
    HRESULT get_Hyperlink(BSTR* pVal) override { return Record("get_Hyperlink", pVal); }
    HRESULT put_Hyperlink(BSTR newVal) override { return Record("put_Hyperlink", newVal); }
    HRESULT GetElementInfo(LONG lHandle, LONG* plType, LONG* plStyle, LONG* plAlt, LONG* pbMarker,
                           LONG* plColor, LONG* plLayer, DOUBLE* pdWidth,
                           LONG* plRotation) override {
        return Record("GetElementInfo", lHandle, plType, plStyle, plAlt, pbMarker, plColor, plLayer,
                      pdWidth, plRotation);
    }
    HRESULT SetElementInfo(LONG lHandle, LONG lType, LONG lStyle, LONG lAlt, LONG bMarker,
                           LONG lColor, LONG lLayer, DOUBLE dWidth, LONG lRotation) override {
        return Record("SetElementInfo", lHandle, lType, lStyle, lAlt, bMarker, lColor, lLayer,
                      dWidth, lRotation);
    }
    HRESULT DeleteElement(LONG handle) override { return Record("DeleteElement", handle); }
    HRESULT AttachCaption(LONG handle, BSTR sCaption) override {
        return Record("AttachCaption", handle, sCaption);
    }
    HRESULT SetElementFont(LONG handle, BSTR Name, LONG Height, LONG Weight, LONG Italic,
                           LONG Underline, LONG Charset, LONG Pitch) override {
        return Record("SetElementFont", handle, Name, Height, Weight, Italic, Underline, Charset,
                      Pitch);
    }
    HRESULT GetElementFont(LONG handle, BSTR* Name, LONG* Height, LONG* Weight, LONG* Italic,
                           LONG* Underline, LONG* Charset, LONG* Pitch) override {
        return Record("GetElementFont", handle, Name, Height, Weight, Italic, Underline, Charset,
                      Pitch);
    }
    HRESULT PushByHandle(LONG handle, LONG Back) override {
        return Record("PushByHandle", handle, Back);
    }
    HRESULT SelectElement(LONG handle) override { return Record("SelectElement", handle); }
    HRESULT GetDimensions(LONG handle, LONG* length, LONG* area) override {
        return Record("GetDimensions", handle, length, area);
    }
    HRESULT GetDimensionsD(LONG handle, DOUBLE* length, DOUBLE* area) override {
        return Record("GetDimensionsD", handle, length, area);
    }
    HRESULT GetElementRect(LONG handle, LONG* x1, LONG* y1, LONG* x2, LONG* y2) override {
        return Record("GetElementRect", handle, x1, y1, x2, y2);
    }
    HRESULT GetAuthor(LONG handle, BSTR* author) override {
        return Record("GetAuthor", handle, author);
    }
    HRESULT GetElementRectD(LONG handle, DOUBLE* x1, DOUBLE* y1, DOUBLE* x2, DOUBLE* y2) override {
        return Record("GetElementRectD", handle, x1, y1, x2, y2);
    }
    HRESULT get_NoOfElements(LONG lUserIndex, LONG* pVal) override {
        return Record("get_NoOfElements", lUserIndex, pVal);
    }
    HRESULT GetElementInfoIndex(LONG lUser, LONG lIndex, LONG* lHandle, LONG* plType, LONG* plStyle,
                                LONG* plAlt, LONG* pbMarker, LONG* plColor, LONG* plLayer,
                                DOUBLE* pdWidth, LONG* plRotation) override {
        return Record("GetElementInfoIndex", lUser, lIndex, lHandle, plType, plStyle, plAlt,
                      pbMarker, plColor, plLayer, pdWidth, plRotation);
    }
    HRESULT get_AllowRotatedText(LONG* pVal) override {
        return Record("get_AllowRotatedText", pVal);
    }
    HRESULT put_AllowRotatedText(LONG newVal) override {
        return Record("put_AllowRotatedText", newVal);
    }
    HRESULT GetElementText(LONG handle, BSTR* Text) override {
        return Record("GetElementText", handle, Text);
    }
    HRESULT get_ExportTextEntities(LONG* pVal) override {
        return Record("get_ExportTextEntities", pVal);
    }
    HRESULT put_ExportTextEntities(LONG newVal) override {
        return Record("put_ExportTextEntities", newVal);
    }
    HRESULT GetCreated(LONG handle, DATE* Time, BSTR* User) override {
        return Record("GetCreated", handle, Time, User);
    }
    HRESULT GetLastModified(LONG handle, LONG* Version, DATE* Time, BSTR* User) override {
        return Record("GetLastModified", handle, Version, Time, User);
    }
    HRESULT GetDeleted(LONG handle, DATE* Time, BSTR* User) override {
        return Record("GetDeleted", handle, Time, User);
    }
    HRESULT get_IsDeleted(LONG handle, LONG* pVal) override {
        return Record("get_IsDeleted", handle, pVal);
    }
    HRESULT get_HasHyperLink(LONG handle, LONG* pVal) override {
        return Record("get_HasHyperLink", handle, pVal);
    }
    HRESULT get_EntityHyperLink(LONG handle, BSTR* pVal) override {
        return Record("get_EntityHyperLink", handle, pVal);
    }
    HRESULT put_EntityHyperLink(LONG handle, BSTR newVal) override {
        return Record("put_EntityHyperLink", handle, newVal);
    }
    HRESULT get_ShowMeasureText(LONG handle, LONG* pVal) override {
        return Record("get_ShowMeasureText", handle, pVal);
    }
    HRESULT put_ShowMeasureText(LONG handle, LONG newVal) override {
        return Record("put_ShowMeasureText", handle, newVal);
    }
    HRESULT get_EntityHandle(LONG* pVal) override { return Record("get_EntityHandle", pVal); }
    HRESULT get_EditPointsMode(LONG* pVal) override { return Record("get_EditPointsMode", pVal); }
    HRESULT put_EditPointsMode(LONG newVal) override {
        return Record("put_EditPointsMode", newVal);
    }
    HRESULT get_AdministratorMode(LONG* pVal) override {
        return Record("get_AdministratorMode", pVal);
    }
    HRESULT put_AdministratorMode(LONG newVal) override {
        return Record("put_AdministratorMode", newVal);
    }
    HRESULT GetElementLocation(LONG handle, BSTR* layout, BSTR* page, LONG* x1, LONG* y1, LONG* x2,
                               LONG* y2) override {
        return Record("GetElementLocation", handle, layout, page, x1, y1, x2, y2);
    }
    HRESULT GetElementLocationD(LONG handle, BSTR* layout, BSTR* page, DOUBLE* x1, DOUBLE* y1,
                                DOUBLE* x2, DOUBLE* y2) override {
        return Record("GetElementLocationD", handle, layout, page, x1, y1, x2, y2);
    }
    HRESULT get_HideMeasureText(LONG* pVal) override { return Record("get_HideMeasureText", pVal); }
    HRESULT put_HideMeasureText(LONG newVal) override {
        return Record("put_HideMeasureText", newVal);
    }
    HRESULT GetElementPoints(LONG handle, VARIANT* pPoints) override {
        return Record("GetElementPoints", handle, pPoints);
    }
    HRESULT AddSymbol(LONG x, LONG y, LONG maxsize, LONG hSymbol, BSTR bstrSymbolName,
                      BSTR bstrLibrary, BSTR bstrID, LONG* pHandle) override {
        return Record("AddSymbol", x, y, maxsize, hSymbol, bstrSymbolName, bstrLibrary, bstrID,
                      pHandle);
    }
    HRESULT get_SymbolName(LONG handle, BSTR* pVal) override {
        return Record("get_SymbolName", handle, pVal);
    }
    HRESULT GetSymbolInfo(LONG handle, BSTR* SymbolName, BSTR* LibraryName,
                          BSTR* SymbolID) override {
        return Record("GetSymbolInfo", handle, SymbolName, LibraryName, SymbolID);
    }
    HRESULT get_EntityName(LONG handle, BSTR* pVal) override {
        return Record("get_EntityName", handle, pVal);
    }
    HRESULT put_EntityName(LONG handle, BSTR newVal) override {
        return Record("put_EntityName", handle, newVal);
    }
    HRESULT InsertPolylinePoint(LONG handle, LONG Position, LONG MouseX, LONG MouseY) override {
        return Record("InsertPolylinePoint", handle, Position, MouseX, MouseY);
    }
    HRESULT get_Monochrome(LONG* pVal) override { return Record("get_Monochrome", pVal); }
    HRESULT put_Monochrome(LONG newVal) override { return Record("put_Monochrome", newVal); }
    HRESULT get_MonoColor(LONG* pVal) override { return Record("get_MonoColor", pVal); }
    HRESULT put_MonoColor(LONG newVal) override { return Record("put_MonoColor", newVal); }
    HRESULT SetMarkupStream(VARIANT Stream, BSTR StreamName) override {
        return Record("SetMarkupStream", Stream, StreamName);
    }
    HRESULT GenericCmd(BSTR CommandLine, LONG* Result) override {
        return Record("GenericCmd", CommandLine, Result);
    }
    HRESULT GenericCmdString(BSTR CommandLine, BSTR* Result) override {
        return Record("GenericCmdString", CommandLine, Result);
    }
    HRESULT AddStamp(LONG x, LONG y, LONG maxsize, LONG hStamp, BSTR bstrText,
                     LONG* pHandle) override {
        return Record("AddStamp", x, y, maxsize, hStamp, bstrText, pHandle);
    }
    HRESULT AddSymbolEx(LONG x, LONG y, LONG maxsize, LONG hSymbol, BSTR pszSymbolName,
                        BSTR pszLibraryName, BSTR pszID, BSTR pszHyperlink, BSTR pszDescription,
                        LONG* pHandle) override {
        return Record("AddSymbolEx", x, y, maxsize, hSymbol, pszSymbolName, pszLibraryName, pszID,
                      pszHyperlink, pszDescription, pHandle);
    }
    HRESULT GetSymbolInfoEx(LONG handle, BSTR* bstrSymbolName, BSTR* bstrLibraryName,
                            BSTR* bstrSymbolID, BSTR* bstrHyperLink,
                            BSTR* bstrDescription) override {
        return Record("GetSymbolInfoEx", handle, bstrSymbolName, bstrLibraryName, bstrSymbolID,
                      bstrHyperLink, bstrDescription);
    }
    HRESULT get_CustomData(LONG handle, BSTR* pVal) override {
        return Record("get_CustomData", handle, pVal);
    }
    HRESULT put_CustomData(LONG handle, BSTR newVal) override {
        return Record("put_CustomData", handle, newVal);
    }
    HRESULT get_RevCloudStyle(LONG* pVal) override { return Record("get_RevCloudStyle", pVal); }
    HRESULT put_RevCloudStyle(LONG newVal) override { return Record("put_RevCloudStyle", newVal); }
    HRESULT ImportFile(BSTR FileName) override { return Record("ImportFile", FileName); }
    HRESULT SaveFileXML(BSTR sFileName) override { return Record("SaveFileXML", sFileName); }
    HRESULT get_XmlData(BSTR* pVal) override { return Record("get_XmlData", pVal); }
    HRESULT put_XmlData(BSTR newVal) override { return Record("put_XmlData", newVal); }
    HRESULT LoadFileXML(BSTR sFileName) override { return Record("LoadFileXML", sFileName); }
    HRESULT get_ElementXML(LONG handle, BSTR* pVal) override {
        return Record("get_ElementXML", handle, pVal);
    }
    HRESULT AddElementXML(LONG UserIndex, BSTR XML, LONG* handle) override {
        return Record("AddElementXML", UserIndex, XML, handle);
    }
    HRESULT get_LineStyle(LONG* pVal) override { return Record("get_LineStyle", pVal); }
    HRESULT put_LineStyle(LONG newVal) override { return Record("put_LineStyle", newVal); }
    HRESULT get_AreaName(BSTR* pVal) override { return Record("get_AreaName", pVal); }
    HRESULT put_AreaName(BSTR newVal) override { return Record("put_AreaName", newVal); }
    HRESULT get_HatchStyle(LONG* pVal) override { return Record("get_HatchStyle", pVal); }
    HRESULT put_HatchStyle(LONG newVal) override { return Record("put_HatchStyle", newVal); }
    HRESULT get_MetaData(LONG handle, BSTR* pVal) override {
        return Record("get_MetaData", handle, pVal);
    }
    HRESULT put_MetaData(LONG handle, BSTR newVal) override {
        return Record("put_MetaData", handle, newVal);
    }
    HRESULT get_SavedViews(LONG* pVal) override { return Record("get_SavedViews", pVal); }
    HRESULT AddSavedView(BSTR ViewName, LONG lLayout, LONG lPage, DOUBLE dScale, DOUBLE dRotation,
                         DOUBLE dFileLeft, DOUBLE dFileTop) override {
        return Record("AddSavedView", ViewName, lLayout, lPage, dScale, dRotation, dFileLeft,
                      dFileTop);
    }
    HRESULT GetSavedViewInfo(BSTR ViewName, LONG* plLayout, LONG* plPage, DOUBLE* pdScale,
                             DOUBLE* pdRotation, DOUBLE* pdFileLeft, DOUBLE* pdFileTop,
                             BSTR* pUserName, DATE* TimeSaved) override {
        return Record("GetSavedViewInfo", ViewName, plLayout, plPage, pdScale, pdRotation,
                      pdFileLeft, pdFileTop, pUserName, TimeSaved);
    }
    HRESULT DeleteSavedView(BSTR ViewName) override { return Record("DeleteSavedView", ViewName); }
    HRESULT GetSavedViewName(LONG lIndex, BSTR* ViewName) override {
        return Record("GetSavedViewName", lIndex, ViewName);
    }
    HRESULT ExportSelectedItems(BSTR sFileName, KV_EXPORT_FORMATS enumFormat) override {
        return Record("ExportSelectedItems", sFileName, enumFormat);
    }
    HRESULT get_ElementHeight(LONG handle, DOUBLE* pVal) override {
        return Record("get_ElementHeight", handle, pVal);
    }
    HRESULT put_ElementHeight(LONG handle, DOUBLE newVal) override {
        return Record("put_ElementHeight", handle, newVal);
    }
    HRESULT get_SavedRotation(LONG* pVal) override { return Record("get_SavedRotation", pVal); }
    HRESULT put_SavedRotation(LONG newVal) override { return Record("put_SavedRotation", newVal); }
    HRESULT get_MeasureUnit(LONG* pVal) override { return Record("get_MeasureUnit", pVal); }
    HRESULT put_MeasureUnit(LONG newVal) override { return Record("put_MeasureUnit", newVal); }
    HRESULT get_MeasureSubUnit(LONG* pVal) override { return Record("get_MeasureSubUnit", pVal); }
    HRESULT put_MeasureSubUnit(LONG newVal) override {
        return Record("put_MeasureSubUnit", newVal);
    }
    HRESULT get_VolumeName(BSTR* pVal) override { return Record("get_VolumeName", pVal); }
    HRESULT put_VolumeName(BSTR newVal) override { return Record("put_VolumeName", newVal); }
    HRESULT get_ElementWidth(LONG handle, DOUBLE* pVal) override {
        return Record("get_ElementWidth", handle, pVal);
    }
    HRESULT put_ElementWidth(LONG handle, DOUBLE newVal) override {
        return Record("put_ElementWidth", handle, newVal);
    }
    HRESULT GetDimensionsEx(LONG handle, DOUBLE* length, DOUBLE* area, DOUBLE* Volume) override {
        return Record("GetDimensionsEx", handle, length, area, Volume);
    }
    HRESULT CopyElement(LONG handle, LONG* NewHandle) override {
        return Record("CopyElement", handle, NewHandle);
    }
    HRESULT get_ShapeSize(DOUBLE* pVal) override { return Record("get_ShapeSize", pVal); }
    HRESULT put_ShapeSize(DOUBLE newVal) override { return Record("put_ShapeSize", newVal); }
    HRESULT get_CalibrationValue(DOUBLE* pVal) override {
        return Record("get_CalibrationValue", pVal);
    }
    HRESULT put_CalibrationValue(DOUBLE newVal) override {
        return Record("put_CalibrationValue", newVal);
    }
    HRESULT AddStampEx(DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONG hStamp, BSTR bstrText,
                       LONG* pHandle) override {
        return Record("AddStampEx", x1, y1, x2, y2, hStamp, bstrText, pHandle);
    }
    HRESULT get_OrthoMode(LONG* pVal) override { return Record("get_OrthoMode", pVal); }
    HRESULT put_OrthoMode(LONG newVal) override { return Record("put_OrthoMode", newVal); }
    HRESULT get_DrawingScale(DOUBLE* pVal) override { return Record("get_DrawingScale", pVal); }
    HRESULT put_DrawingScale(DOUBLE newVal) override { return Record("put_DrawingScale", newVal); }
    HRESULT Save360XML(BSTR sFileName) override { return Record("Save360XML", sFileName); }
    HRESULT GetElementData(LONG handle, VARIANT* pData) override {
        return Record("GetElementData", handle, pData);
    }
    HRESULT GetElementImageData(LONG handle, VARIANT* pImageData, LONG bDIB,
                                LONG bRotated) override {
        return Record("GetElementImageData", handle, pImageData, bDIB, bRotated);
    }
    HRESULT SetBackImageSize(ULONG dwW, ULONG dwH) override {
        return Record("SetBackImageSize", dwW, dwH);
    }
    HRESULT get_FillColor(LONG* pVal) override { return Record("get_FillColor", pVal); }
    HRESULT put_FillColor(LONG newVal) override { return Record("put_FillColor", newVal); }
    HRESULT get_EnableDirect2D(LONG* pVal) override { return Record("get_EnableDirect2D", pVal); }
    HRESULT put_EnableDirect2D(LONG newVal) override {
        return Record("put_EnableDirect2D", newVal);
    }
    HRESULT get_Enable360Mode(LONG* pVal) override { return Record("get_Enable360Mode", pVal); }
    HRESULT put_Enable360Mode(LONG newVal) override { return Record("put_Enable360Mode", newVal); }
    HRESULT AddPicture(DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONG hData, LONG lType,
                       LONG* pHandle) override {
        return Record("AddPicture", x1, y1, x2, y2, hData, lType, pHandle);
    }
    HRESULT AddText(DOUBLE x, DOUBLE y, DOUBLE h, BSTR Text, LONG crText, LONG Style,
                    LONG* pHandle) override {
        return Record("AddText", x, y, h, Text, crText, Style, pHandle);
    }
    HRESULT get_IsConsolidated(LONG* pVal) override { return Record("get_IsConsolidated", pVal); }
    HRESULT get_Category(LONG handle, BSTR* pVal) override {
        return Record("get_Category", handle, pVal);
    }
    HRESULT put_Category(LONG handle, BSTR newVal) override {
        return Record("put_Category", handle, newVal);
    }
    HRESULT GetMarkupLayerInfo(LONG Index, LONG* state, LONG* Color, BSTR* Name) override {
        return Record("GetMarkupLayerInfo", Index, state, Color, Name);
    }
    HRESULT SetMarkupLayerInfo(LONG Index, LONG state, LONG Color, BSTR Name) override {
        return Record("SetMarkupLayerInfo", Index, state, Color, Name);
    }
    HRESULT get_LayerOverride(LONG* pVal) override { return Record("get_LayerOverride", pVal); }
    HRESULT put_LayerOverride(LONG newVal) override { return Record("put_LayerOverride", newVal); }
    HRESULT get_NumLayers(LONG* pVal) override { return Record("get_NumLayers", pVal); }
    HRESULT put_NumLayers(LONG newVal) override { return Record("put_NumLayers", newVal); }
    HRESULT OnWorldMouse2(BSTR FileName, LONG hDC, LONG Key, SHORT LBut, SHORT RBut, DOUBLE x,
                          DOUBLE y, DOUBLE z, LONG* refresh, LONG* status, SHORT* action) override {
        return Record("OnWorldMouse2", FileName, hDC, Key, LBut, RBut, x, y, z, refresh, status,
                      action);
    }
    HRESULT AddPicture64(DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONGLONG hData, LONG lType,
                         LONG* pHandle) override {
        return Record("AddPicture64", x1, y1, x2, y2, hData, lType, pHandle);
    }
    HRESULT GetElementReplies(LONG handle, LONG* numReplies) override {
        return Record("GetElementReplies", handle, numReplies);
    }
    HRESULT GetElementReply(LONG handle, LONG Index, BSTR* Signature, BSTR* Reply,
                            DATE* Time) override {
        return Record("GetElementReply", handle, Index, Signature, Reply, Time);
    }

private:
    template <class... A> HRESULT Record(const char* member, A... args) {
        RecordedCall call{member, {}};
        size_t position = 0;
        (call.args.push_back(Describe(args, position++)), ...);
        calls.push_back(std::move(call));
        return answer;
    }

    static std::string Narrow(BSTR s) {
        std::string out;
        for (; s != nullptr && *s != 0; ++s)
            out.push_back(static_cast<char>(*s));
        return out;
    }
    static std::string Describe(LONG v, size_t) { return "I4 " + std::to_string(v); }
    static std::string Describe(KV_EXPORT_FORMATS v, size_t) { return "I4 " + std::to_string(v); }
    static std::string Describe(SHORT v, size_t) { return "I2 " + std::to_string(v); }
    static std::string Describe(ULONG v, size_t) { return "UI4 " + std::to_string(v); }
    static std::string Describe(LONGLONG v, size_t) { return "I8 " + std::to_string(v); }
    static std::string Describe(DOUBLE v, size_t) { return "R8 " + std::to_string(v); }
    static std::string Describe(BSTR v, size_t) { return "BSTR " + Narrow(v); }
    static std::string Describe(IDispatch* v, size_t) {
        return v != nullptr ? "DISPATCH set" : "DISPATCH null";
    }
    static std::string Describe(VARIANT v, size_t) { return "VARIANT " + std::to_string(v.vt); }
    static std::string Describe(LONG* v, size_t p) { return Write(v, RecordedLong(p), "I4"); }
    static std::string Describe(SHORT* v, size_t p) { return Write(v, RecordedShort(p), "I2"); }
    static std::string Describe(DOUBLE* v, size_t p) { return Write(v, RecordedDouble(p), "R8"); }
    static std::string Describe(BSTR* v, size_t p) {
        if (v == nullptr)
            return "out BSTR null";
        *v = SysAllocString(RecordedText(p).c_str());
        return "out BSTR";
    }
    static std::string Describe(VARIANT* v, size_t p) {
        if (v == nullptr)
            return "out VARIANT null";
        VariantClear(v);
        v->vt = VT_I4;
        v->lVal = RecordedVariantValue(p);
        return "out VARIANT";
    }
    template <class T> static std::string Write(T* v, T value, const char* type) {
        if (v == nullptr)
            return std::string("out ") + type + " null";
        *v = value;
        return std::string("out ") + type;
    }
};
