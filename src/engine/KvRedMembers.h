// Every member of IKvRed, in the order of the interface: X(name, (parameters), (arguments)).
// The engine object declares its members from this list and the guarded engine object
// (CKvRedGuarded.h) builds its entry points from it, so a member added to the interface is
// added here once.
#pragma once

// clang-format off
#define KVRED_MEMBERS(X) \
    X(OpenFile, (BSTR FileName), (FileName)) \
    X(CloseFile, (BSTR FileName), (FileName)) \
    X(OpenPage, (BSTR FileName, BSTR LayoutName, IDispatch* pIContainer), (FileName, LayoutName, pIContainer)) \
    X(SaveFile, (), ()) \
    X(RefreshFile, (), ()) \
    X(ExportFile, (IDispatch* pIVBlock), (pIVBlock)) \
    X(CreateDib, (LONG w, LONG h), (w, h)) \
    X(OnDraw, (BSTR FileName, LONG hDC, LONG BgrCol, LONG bPre, LONG FileL, LONG FileT, IDispatch* pDescriptor), (FileName, hDC, BgrCol, bPre, FileL, FileT, pDescriptor)) \
    X(OnMouse, (BSTR FileName, LONG hDC, LONG Key, SHORT LBut, SHORT RBut, LONG x, LONG y, LONG z, LONG* refresh, LONG* status, SHORT* action), (FileName, hDC, Key, LBut, RBut, x, y, z, refresh, status, action)) \
    X(Undo, (), ()) \
    X(GetUserInfo, (SHORT Index, BSTR* Name, BSTR* Date, BSTR* File), (Index, Name, Date, File)) \
    X(DeleteUsers, (), ()) \
    X(ApplyNew, (SHORT type), (type)) \
    X(DeleteEdit, (), ()) \
    X(PushEdit, (LONG Back), (Back)) \
    X(SetActiveFile, (BSTR FileName), (FileName)) \
    X(Abort, (), ()) \
    X(OpenFileAs, (BSTR sFileName, BSTR sRedName), (sFileName, sRedName)) \
    X(SaveFileAs, (BSTR sRedName), (sRedName)) \
    X(GetRedlineVersion, (BSTR* sVersion), (sVersion)) \
    X(PasteFromClipBoard, (), ()) \
    X(CopyRedlines, (), ()) \
    X(CreateUser, (BSTR sUserName), (sUserName)) \
    X(CreateElement, (LONG lLeft, LONG lTop, LONG lRight, LONG lBottom), (lLeft, lTop, lRight, lBottom)) \
    X(Snap, (LONG hDC, LONG bShow, SHORT nType, LONG lColor, LONG nX, LONG nY), (hDC, bShow, nType, lColor, nX, nY)) \
    X(SetUserDelFlag, (SHORT nIndex, LONG bDel), (nIndex, bDel)) \
    X(SetUserEnable, (SHORT nIndex, LONG bOn), (nIndex, bOn)) \
    X(GetUserEnable, (SHORT nIndex, LONG* pbOn), (nIndex, pbOn)) \
    X(GetLayerEnable, (SHORT nIndex, LONG* pbOn), (nIndex, pbOn)) \
    X(SetLayerEnable, (SHORT nIndex, LONG bOn), (nIndex, bOn)) \
    X(get_RedText, (BSTR* pVal), (pVal)) \
    X(put_RedText, (BSTR newVal), (newVal)) \
    X(put_DimensionName, (BSTR newVal), (newVal)) \
    X(put_DimensionPrecision, (SHORT newVal), (newVal)) \
    X(put_DimensionScale, (DOUBLE newVal), (newVal)) \
    X(get_Ok2Undo, (LONG* pVal), (pVal)) \
    X(get_Ok2Save, (LONG* pVal), (pVal)) \
    X(put_Signature, (BSTR newVal), (newVal)) \
    X(put_FileType, (SHORT newVal), (newVal)) \
    X(put_FolderType, (SHORT newVal), (newVal)) \
    X(put_FileExtension, (BSTR newVal), (newVal)) \
    X(put_FolderPath, (BSTR newVal), (newVal)) \
    X(put_ScreenRelative, (LONG newVal), (newVal)) \
    X(get_NoOfUsers, (SHORT* pVal), (pVal)) \
    X(put_RedEnable, (LONG newVal), (newVal)) \
    X(put_EditOldRedlines, (LONG newVal), (newVal)) \
    X(get_DrawType, (SHORT* pVal), (pVal)) \
    X(put_DrawType, (SHORT newVal), (newVal)) \
    X(get_DrawAlternative, (SHORT* pVal), (pVal)) \
    X(put_DrawAlternative, (SHORT newVal), (newVal)) \
    X(get_DrawSubType, (SHORT* pVal), (pVal)) \
    X(put_DrawSubType, (SHORT newVal), (newVal)) \
    X(get_Rotation, (LONG* pVal), (pVal)) \
    X(put_Rotation, (LONG newVal), (newVal)) \
    X(get_LineSize, (LONG* pVal), (pVal)) \
    X(put_LineSize, (LONG newVal), (newVal)) \
    X(get_RubberSize, (LONG* pVal), (pVal)) \
    X(put_RubberSize, (LONG newVal), (newVal)) \
    X(get_Marker, (LONG* pVal), (pVal)) \
    X(put_Marker, (LONG newVal), (newVal)) \
    X(get_Color, (LONG* pVal), (pVal)) \
    X(put_Color, (LONG newVal), (newVal)) \
    X(get_Layer, (LONG* pVal), (pVal)) \
    X(put_Layer, (LONG newVal), (newVal)) \
    X(get_FontName, (BSTR* pVal), (pVal)) \
    X(put_FontName, (BSTR newVal), (newVal)) \
    X(get_FontHeight, (LONG* pVal), (pVal)) \
    X(put_FontHeight, (LONG newVal), (newVal)) \
    X(get_FontItalic, (LONG* pVal), (pVal)) \
    X(put_FontItalic, (LONG newVal), (newVal)) \
    X(get_FontUnderline, (LONG* pVal), (pVal)) \
    X(put_FontUnderline, (LONG newVal), (newVal)) \
    X(get_FontWeight, (LONG* pVal), (pVal)) \
    X(put_FontWeight, (LONG newVal), (newVal)) \
    X(get_FontCharSet, (LONG* pVal), (pVal)) \
    X(put_FontCharSet, (LONG newVal), (newVal)) \
    X(get_FontPitch, (LONG* pVal), (pVal)) \
    X(put_FontPitch, (LONG newVal), (newVal)) \
    X(get_RedlinesChanged, (LONG* pVal), (pVal)) \
    X(get_DibDC, (LONG* pVal), (pVal)) \
    X(get_StatusText, (BSTR* pVal), (pVal)) \
    X(get_LastError, (LONG* pVal), (pVal)) \
    X(put_DibIsUpdated, (LONG newVal), (newVal)) \
    X(OnWorldMouse, (BSTR FileName, LONG hDC, LONG Key, SHORT LBut, SHORT RBut, LONG x, LONG y, LONG z, LONG* refresh, LONG* status, SHORT* action), (FileName, hDC, Key, LBut, RBut, x, y, z, refresh, status, action)) \
    X(OpenFileList, (BSTR sFileName, BSTR sRedLineList), (sFileName, sRedLineList)) \
    X(SaveCurrentUser, (BSTR sFileName), (sFileName)) \
    X(SetDescriptor, (BSTR FileName, IDispatch* pDescriptor), (FileName, pDescriptor)) \
    X(get_Hyperlink, (BSTR* pVal), (pVal)) \
    X(put_Hyperlink, (BSTR newVal), (newVal)) \
    X(GetElementInfo, (LONG lHandle, LONG* plType, LONG* plStyle, LONG* plAlt, LONG* pbMarker, LONG* plColor, LONG* plLayer, DOUBLE* pdWidth, LONG* plRotation), (lHandle, plType, plStyle, plAlt, pbMarker, plColor, plLayer, pdWidth, plRotation)) \
    X(SetElementInfo, (LONG lHandle, LONG lType, LONG lStyle, LONG lAlt, LONG bMarker, LONG lColor, LONG lLayer, DOUBLE dWidth, LONG lRotation), (lHandle, lType, lStyle, lAlt, bMarker, lColor, lLayer, dWidth, lRotation)) \
    X(DeleteElement, (LONG handle), (handle)) \
    X(AttachCaption, (LONG handle, BSTR sCaption), (handle, sCaption)) \
    X(SetElementFont, (LONG handle, BSTR Name, LONG Height, LONG Weight, LONG Italic, LONG Underline, LONG Charset, LONG Pitch), (handle, Name, Height, Weight, Italic, Underline, Charset, Pitch)) \
    X(GetElementFont, (LONG handle, BSTR* Name, LONG* Height, LONG* Weight, LONG* Italic, LONG* Underline, LONG* Charset, LONG* Pitch), (handle, Name, Height, Weight, Italic, Underline, Charset, Pitch)) \
    X(PushByHandle, (LONG handle, LONG Back), (handle, Back)) \
    X(SelectElement, (LONG handle), (handle)) \
    X(GetDimensions, (LONG handle, LONG* length, LONG* area), (handle, length, area)) \
    X(GetDimensionsD, (LONG handle, DOUBLE* length, DOUBLE* area), (handle, length, area)) \
    X(GetElementRect, (LONG handle, LONG* x1, LONG* y1, LONG* x2, LONG* y2), (handle, x1, y1, x2, y2)) \
    X(GetAuthor, (LONG handle, BSTR* author), (handle, author)) \
    X(GetElementRectD, (LONG handle, DOUBLE* x1, DOUBLE* y1, DOUBLE* x2, DOUBLE* y2), (handle, x1, y1, x2, y2)) \
    X(get_NoOfElements, (LONG lUserIndex, LONG* pVal), (lUserIndex, pVal)) \
    X(GetElementInfoIndex, (LONG lUser, LONG lIndex, LONG* lHandle, LONG* plType, LONG* plStyle, LONG* plAlt, LONG* pbMarker, LONG* plColor, LONG* plLayer, DOUBLE* pdWidth, LONG* plRotation), (lUser, lIndex, lHandle, plType, plStyle, plAlt, pbMarker, plColor, plLayer, pdWidth, plRotation)) \
    X(get_AllowRotatedText, (LONG* pVal), (pVal)) \
    X(put_AllowRotatedText, (LONG newVal), (newVal)) \
    X(GetElementText, (LONG handle, BSTR* Text), (handle, Text)) \
    X(get_ExportTextEntities, (LONG* pVal), (pVal)) \
    X(put_ExportTextEntities, (LONG newVal), (newVal)) \
    X(GetCreated, (LONG handle, DATE* Time, BSTR* User), (handle, Time, User)) \
    X(GetLastModified, (LONG handle, LONG* Version, DATE* Time, BSTR* User), (handle, Version, Time, User)) \
    X(GetDeleted, (LONG handle, DATE* Time, BSTR* User), (handle, Time, User)) \
    X(get_IsDeleted, (LONG handle, LONG* pVal), (handle, pVal)) \
    X(get_HasHyperLink, (LONG handle, LONG* pVal), (handle, pVal)) \
    X(get_EntityHyperLink, (LONG handle, BSTR* pVal), (handle, pVal)) \
    X(put_EntityHyperLink, (LONG handle, BSTR newVal), (handle, newVal)) \
    X(get_ShowMeasureText, (LONG handle, LONG* pVal), (handle, pVal)) \
    X(put_ShowMeasureText, (LONG handle, LONG newVal), (handle, newVal)) \
    X(get_EntityHandle, (LONG* pVal), (pVal)) \
    X(get_EditPointsMode, (LONG* pVal), (pVal)) \
    X(put_EditPointsMode, (LONG newVal), (newVal)) \
    X(get_AdministratorMode, (LONG* pVal), (pVal)) \
    X(put_AdministratorMode, (LONG newVal), (newVal)) \
    X(GetElementLocation, (LONG handle, BSTR* layout, BSTR* page, LONG* x1, LONG* y1, LONG* x2, LONG* y2), (handle, layout, page, x1, y1, x2, y2)) \
    X(GetElementLocationD, (LONG handle, BSTR* layout, BSTR* page, DOUBLE* x1, DOUBLE* y1, DOUBLE* x2, DOUBLE* y2), (handle, layout, page, x1, y1, x2, y2)) \
    X(get_HideMeasureText, (LONG* pVal), (pVal)) \
    X(put_HideMeasureText, (LONG newVal), (newVal)) \
    X(GetElementPoints, (LONG handle, VARIANT* pPoints), (handle, pPoints)) \
    X(AddSymbol, (LONG x, LONG y, LONG maxsize, LONG hSymbol, BSTR bstrSymbolName, BSTR bstrLibrary, BSTR bstrID, LONG* pHandle), (x, y, maxsize, hSymbol, bstrSymbolName, bstrLibrary, bstrID, pHandle)) \
    X(get_SymbolName, (LONG handle, BSTR* pVal), (handle, pVal)) \
    X(GetSymbolInfo, (LONG handle, BSTR* SymbolName, BSTR* LibraryName, BSTR* SymbolID), (handle, SymbolName, LibraryName, SymbolID)) \
    X(get_EntityName, (LONG handle, BSTR* pVal), (handle, pVal)) \
    X(put_EntityName, (LONG handle, BSTR newVal), (handle, newVal)) \
    X(InsertPolylinePoint, (LONG handle, LONG Position, LONG MouseX, LONG MouseY), (handle, Position, MouseX, MouseY)) \
    X(get_Monochrome, (LONG* pVal), (pVal)) \
    X(put_Monochrome, (LONG newVal), (newVal)) \
    X(get_MonoColor, (LONG* pVal), (pVal)) \
    X(put_MonoColor, (LONG newVal), (newVal)) \
    X(SetMarkupStream, (VARIANT Stream, BSTR StreamName), (Stream, StreamName)) \
    X(GenericCmd, (BSTR CommandLine, LONG* Result), (CommandLine, Result)) \
    X(GenericCmdString, (BSTR CommandLine, BSTR* Result), (CommandLine, Result)) \
    X(AddStamp, (LONG x, LONG y, LONG maxsize, LONG hStamp, BSTR bstrText, LONG* pHandle), (x, y, maxsize, hStamp, bstrText, pHandle)) \
    X(AddSymbolEx, (LONG x, LONG y, LONG maxsize, LONG hSymbol, BSTR pszSymbolName, BSTR pszLibraryName, BSTR pszID, BSTR pszHyperlink, BSTR pszDescription, LONG* pHandle), (x, y, maxsize, hSymbol, pszSymbolName, pszLibraryName, pszID, pszHyperlink, pszDescription, pHandle)) \
    X(GetSymbolInfoEx, (LONG handle, BSTR* bstrSymbolName, BSTR* bstrLibraryName, BSTR* bstrSymbolID, BSTR* bstrHyperLink, BSTR* bstrDescription), (handle, bstrSymbolName, bstrLibraryName, bstrSymbolID, bstrHyperLink, bstrDescription)) \
    X(get_CustomData, (LONG handle, BSTR* pVal), (handle, pVal)) \
    X(put_CustomData, (LONG handle, BSTR newVal), (handle, newVal)) \
    X(get_RevCloudStyle, (LONG* pVal), (pVal)) \
    X(put_RevCloudStyle, (LONG newVal), (newVal)) \
    X(ImportFile, (BSTR FileName), (FileName)) \
    X(SaveFileXML, (BSTR sFileName), (sFileName)) \
    X(get_XmlData, (BSTR* pVal), (pVal)) \
    X(put_XmlData, (BSTR newVal), (newVal)) \
    X(LoadFileXML, (BSTR sFileName), (sFileName)) \
    X(get_ElementXML, (LONG handle, BSTR* pVal), (handle, pVal)) \
    X(AddElementXML, (LONG UserIndex, BSTR XML, LONG* handle), (UserIndex, XML, handle)) \
    X(get_LineStyle, (LONG* pVal), (pVal)) \
    X(put_LineStyle, (LONG newVal), (newVal)) \
    X(get_AreaName, (BSTR* pVal), (pVal)) \
    X(put_AreaName, (BSTR newVal), (newVal)) \
    X(get_HatchStyle, (LONG* pVal), (pVal)) \
    X(put_HatchStyle, (LONG newVal), (newVal)) \
    X(get_MetaData, (LONG handle, BSTR* pVal), (handle, pVal)) \
    X(put_MetaData, (LONG handle, BSTR newVal), (handle, newVal)) \
    X(get_SavedViews, (LONG* pVal), (pVal)) \
    X(AddSavedView, (BSTR ViewName, LONG lLayout, LONG lPage, DOUBLE dScale, DOUBLE dRotation, DOUBLE dFileLeft, DOUBLE dFileTop), (ViewName, lLayout, lPage, dScale, dRotation, dFileLeft, dFileTop)) \
    X(GetSavedViewInfo, (BSTR ViewName, LONG* plLayout, LONG* plPage, DOUBLE* pdScale, DOUBLE* pdRotation, DOUBLE* pdFileLeft, DOUBLE* pdFileTop, BSTR* pUserName, DATE* TimeSaved), (ViewName, plLayout, plPage, pdScale, pdRotation, pdFileLeft, pdFileTop, pUserName, TimeSaved)) \
    X(DeleteSavedView, (BSTR ViewName), (ViewName)) \
    X(GetSavedViewName, (LONG lIndex, BSTR* ViewName), (lIndex, ViewName)) \
    X(ExportSelectedItems, (BSTR sFileName, KV_EXPORT_FORMATS enumFormat), (sFileName, enumFormat)) \
    X(get_ElementHeight, (LONG handle, DOUBLE* pVal), (handle, pVal)) \
    X(put_ElementHeight, (LONG handle, DOUBLE newVal), (handle, newVal)) \
    X(get_SavedRotation, (LONG* pVal), (pVal)) \
    X(put_SavedRotation, (LONG newVal), (newVal)) \
    X(get_MeasureUnit, (LONG* pVal), (pVal)) \
    X(put_MeasureUnit, (LONG newVal), (newVal)) \
    X(get_MeasureSubUnit, (LONG* pVal), (pVal)) \
    X(put_MeasureSubUnit, (LONG newVal), (newVal)) \
    X(get_VolumeName, (BSTR* pVal), (pVal)) \
    X(put_VolumeName, (BSTR newVal), (newVal)) \
    X(get_ElementWidth, (LONG handle, DOUBLE* pVal), (handle, pVal)) \
    X(put_ElementWidth, (LONG handle, DOUBLE newVal), (handle, newVal)) \
    X(GetDimensionsEx, (LONG handle, DOUBLE* length, DOUBLE* area, DOUBLE* Volume), (handle, length, area, Volume)) \
    X(CopyElement, (LONG handle, LONG* NewHandle), (handle, NewHandle)) \
    X(get_ShapeSize, (DOUBLE* pVal), (pVal)) \
    X(put_ShapeSize, (DOUBLE newVal), (newVal)) \
    X(get_CalibrationValue, (DOUBLE* pVal), (pVal)) \
    X(put_CalibrationValue, (DOUBLE newVal), (newVal)) \
    X(AddStampEx, (DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONG hStamp, BSTR bstrText, LONG* pHandle), (x1, y1, x2, y2, hStamp, bstrText, pHandle)) \
    X(get_OrthoMode, (LONG* pVal), (pVal)) \
    X(put_OrthoMode, (LONG newVal), (newVal)) \
    X(get_DrawingScale, (DOUBLE* pVal), (pVal)) \
    X(put_DrawingScale, (DOUBLE newVal), (newVal)) \
    X(Save360XML, (BSTR sFileName), (sFileName)) \
    X(GetElementData, (LONG handle, VARIANT* pData), (handle, pData)) \
    X(GetElementImageData, (LONG handle, VARIANT* pImageData, LONG bDIB, LONG bRotated), (handle, pImageData, bDIB, bRotated)) \
    X(SetBackImageSize, (ULONG dwW, ULONG dwH), (dwW, dwH)) \
    X(get_FillColor, (LONG* pVal), (pVal)) \
    X(put_FillColor, (LONG newVal), (newVal)) \
    X(get_EnableDirect2D, (LONG* pVal), (pVal)) \
    X(put_EnableDirect2D, (LONG newVal), (newVal)) \
    X(get_Enable360Mode, (LONG* pVal), (pVal)) \
    X(put_Enable360Mode, (LONG newVal), (newVal)) \
    X(AddPicture, (DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONG hData, LONG lType, LONG* pHandle), (x1, y1, x2, y2, hData, lType, pHandle)) \
    X(AddText, (DOUBLE x, DOUBLE y, DOUBLE h, BSTR Text, LONG crText, LONG Style, LONG* pHandle), (x, y, h, Text, crText, Style, pHandle)) \
    X(get_IsConsolidated, (LONG* pVal), (pVal)) \
    X(get_Category, (LONG handle, BSTR* pVal), (handle, pVal)) \
    X(put_Category, (LONG handle, BSTR newVal), (handle, newVal)) \
    X(GetMarkupLayerInfo, (LONG Index, LONG* state, LONG* Color, BSTR* Name), (Index, state, Color, Name)) \
    X(SetMarkupLayerInfo, (LONG Index, LONG state, LONG Color, BSTR Name), (Index, state, Color, Name)) \
    X(get_LayerOverride, (LONG* pVal), (pVal)) \
    X(put_LayerOverride, (LONG newVal), (newVal)) \
    X(get_NumLayers, (LONG* pVal), (pVal)) \
    X(put_NumLayers, (LONG newVal), (newVal)) \
    X(OnWorldMouse2, (BSTR FileName, LONG hDC, LONG Key, SHORT LBut, SHORT RBut, DOUBLE x, DOUBLE y, DOUBLE z, LONG* refresh, LONG* status, SHORT* action), (FileName, hDC, Key, LBut, RBut, x, y, z, refresh, status, action)) \
    X(AddPicture64, (DOUBLE x1, DOUBLE y1, DOUBLE x2, DOUBLE y2, LONGLONG hData, LONG lType, LONG* pHandle), (x1, y1, x2, y2, hData, lType, pHandle)) \
    X(GetElementReplies, (LONG handle, LONG* numReplies), (handle, numReplies)) \
    X(GetElementReply, (LONG handle, LONG Index, BSTR* Signature, BSTR* Reply, DATE* Time), (handle, Index, Signature, Reply, Time))
// clang-format on
