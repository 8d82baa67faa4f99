#include "engine/DispatchTable.h"

#include "vellmark/KvRedDispIds.h"

#include <algorithm>

namespace {

namespace D = KvRedDispId;

constexpr VARTYPE ByRef(VARTYPE vt) {
    return static_cast<VARTYPE>(vt | VT_BYREF);
}

constexpr DispatchParam kInI2{VT_I2, kParamIn};
constexpr DispatchParam kInI4{VT_I4, kParamIn};
constexpr DispatchParam kInUI4{VT_UI4, kParamIn};
constexpr DispatchParam kInI8{VT_I8, kParamIn};
constexpr DispatchParam kInR8{VT_R8, kParamIn};
constexpr DispatchParam kInBstr{VT_BSTR, kParamIn};
constexpr DispatchParam kInDispatch{VT_DISPATCH, kParamIn};
constexpr DispatchParam kInVariant{VT_VARIANT, kParamIn};
constexpr DispatchParam kInEnum{VT_I4, kParamIn}; // KV_EXPORT_FORMATS
constexpr DispatchParam kOutI4{ByRef(VT_I4), kParamOut};
constexpr DispatchParam kOutR8{ByRef(VT_R8), kParamOut};
constexpr DispatchParam kOutDate{ByRef(VT_DATE), kParamOut};
constexpr DispatchParam kOutBstr{ByRef(VT_BSTR), kParamOut};
constexpr DispatchParam kOutVariant{ByRef(VT_VARIANT), kParamOut};
constexpr DispatchParam kInOutVariant{ByRef(VT_VARIANT), kParamIn | kParamOut};
constexpr DispatchParam kRetI2{ByRef(VT_I2), kParamOut | kParamRetval};
constexpr DispatchParam kRetI4{ByRef(VT_I4), kParamOut | kParamRetval};
constexpr DispatchParam kRetR8{ByRef(VT_R8), kParamOut | kParamRetval};
constexpr DispatchParam kRetBstr{ByRef(VT_BSTR), kParamOut | kParamRetval};

constexpr DispatchEntry Method(const char16_t* name, DISPID id, DispatchParams params,
                               DispatchInvoker invoke) {
    return {name, id, InvokeKind::Method, params, invoke};
}
constexpr DispatchEntry Get(const char16_t* name, DISPID id, DispatchParams params,
                            DispatchInvoker invoke) {
    return {name, id, InvokeKind::PropertyGet, params, invoke};
}
constexpr DispatchEntry Put(const char16_t* name, DISPID id, DispatchParams params,
                            DispatchInvoker invoke) {
    return {name, id, InvokeKind::PropertyPut, params, invoke};
}

constexpr DispatchEntry kEntries[] =
    {
        Method(u"OpenFile", D::OpenFile, {kInBstr},
               [](IKvRed* o, VARIANT* a) { return o->OpenFile(a[0].bstrVal); }),
        Method(u"CloseFile", D::CloseFile, {kInBstr},
               [](IKvRed* o, VARIANT* a) { return o->CloseFile(a[0].bstrVal); }),
        Method(u"OpenPage", D::OpenPage, {kInBstr, kInBstr, kInDispatch},
               [](IKvRed* o, VARIANT* a) {
                   return o->OpenPage(a[0].bstrVal, a[1].bstrVal, a[2].pdispVal);
               }),
        Method(u"SaveFile", D::SaveFile, {}, [](IKvRed* o, VARIANT*) { return o->SaveFile(); }),
        Method(u"RefreshFile", D::RefreshFile, {},
               [](IKvRed* o, VARIANT*) { return o->RefreshFile(); }),
        Method(u"ExportFile", D::ExportFile, {kInDispatch},
               [](IKvRed* o, VARIANT* a) { return o->ExportFile(a[0].pdispVal); }),
        Method(u"CreateDib", D::CreateDib, {kInI4, kInI4},
               [](IKvRed* o, VARIANT* a) { return o->CreateDib(a[0].lVal, a[1].lVal); }),
        Method(u"OnDraw", D::OnDraw, {kInBstr, kInI4, kInI4, kInI4, kInI4, kInI4, kInDispatch},
               [](IKvRed* o, VARIANT* a) {
                   return o->OnDraw(a[0].bstrVal, a[1].lVal, a[2].lVal, a[3].lVal, a[4].lVal,
                                    a[5].lVal, a[6].pdispVal);
               }),
        Method(u"OnMouse", D::OnMouse,
               {kInBstr, kInI4, kInI4, kInI2, kInI2, kInI4, kInI4, kInI4, kOutI4, kOutI4, kRetI2},
               [](IKvRed* o, VARIANT* a) {
                   return o->OnMouse(a[0].bstrVal, a[1].lVal, a[2].lVal, a[3].iVal, a[4].iVal,
                                     a[5].lVal, a[6].lVal, a[7].lVal, a[8].plVal, a[9].plVal,
                                     a[10].piVal);
               }),
        Method(u"Undo", D::Undo, {}, [](IKvRed* o, VARIANT*) { return o->Undo(); }),
        Method(u"GetUserInfo", D::GetUserInfo, {kInI2, kOutBstr, kOutBstr, kOutBstr},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetUserInfo(a[0].iVal, a[1].pbstrVal, a[2].pbstrVal, a[3].pbstrVal);
               }),
        Method(u"DeleteUsers", D::DeleteUsers, {},
               [](IKvRed* o, VARIANT*) { return o->DeleteUsers(); }),
        Method(u"ApplyNew", D::ApplyNew, {kInI2},
               [](IKvRed* o, VARIANT* a) { return o->ApplyNew(a[0].iVal); }),
        Method(u"DeleteEdit", D::DeleteEdit, {},
               [](IKvRed* o, VARIANT*) { return o->DeleteEdit(); }),
        Method(u"PushEdit", D::PushEdit, {kInI4},
               [](IKvRed* o, VARIANT* a) { return o->PushEdit(a[0].lVal); }),
        Method(u"SetActiveFile", D::SetActiveFile, {kInBstr},
               [](IKvRed* o, VARIANT* a) { return o->SetActiveFile(a[0].bstrVal); }),
        Method(u"Abort", D::Abort, {}, [](IKvRed* o, VARIANT*) { return o->Abort(); }),
        Method(u"OpenFileAs", D::OpenFileAs, {kInBstr, kInBstr},
               [](IKvRed* o, VARIANT* a) { return o->OpenFileAs(a[0].bstrVal, a[1].bstrVal); }),
        Method(u"SaveFileAs", D::SaveFileAs, {kInBstr},
               [](IKvRed* o, VARIANT* a) { return o->SaveFileAs(a[0].bstrVal); }),
        Method(u"GetRedlineVersion", D::GetRedlineVersion, {kOutBstr},
               [](IKvRed* o, VARIANT* a) { return o->GetRedlineVersion(a[0].pbstrVal); }),
        Method(u"PasteFromClipBoard", D::PasteFromClipBoard, {},
               [](IKvRed* o, VARIANT*) { return o->PasteFromClipBoard(); }),
        Method(u"CopyRedlines", D::CopyRedlines, {},
               [](IKvRed* o, VARIANT*) { return o->CopyRedlines(); }),
        Method(u"CreateUser", D::CreateUser, {kInBstr},
               [](IKvRed* o, VARIANT* a) { return o->CreateUser(a[0].bstrVal); }),
        Method(u"CreateElement", D::CreateElement, {kInI4, kInI4, kInI4, kInI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->CreateElement(a[0].lVal, a[1].lVal, a[2].lVal, a[3].lVal);
               }),
        Method(u"Snap", D::Snap, {kInI4, kInI4, kInI2, kInI4, kInI4, kInI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->Snap(a[0].lVal, a[1].lVal, a[2].iVal, a[3].lVal, a[4].lVal, a[5].lVal);
               }),
        Method(u"SetUserDelFlag", D::SetUserDelFlag, {kInI2, kInI4},
               [](IKvRed* o, VARIANT* a) { return o->SetUserDelFlag(a[0].iVal, a[1].lVal); }),
        Method(u"SetUserEnable", D::SetUserEnable, {kInI2, kInI4},
               [](IKvRed* o, VARIANT* a) { return o->SetUserEnable(a[0].iVal, a[1].lVal); }),
        Method(u"GetUserEnable", D::GetUserEnable, {kInI2, kOutI4},
               [](IKvRed* o, VARIANT* a) { return o->GetUserEnable(a[0].iVal, a[1].plVal); }),
        Method(u"GetLayerEnable", D::GetLayerEnable, {kInI2, kOutI4},
               [](IKvRed* o, VARIANT* a) { return o->GetLayerEnable(a[0].iVal, a[1].plVal); }),
        Method(u"SetLayerEnable", D::SetLayerEnable, {kInI2, kInI4},
               [](IKvRed* o, VARIANT* a) { return o->SetLayerEnable(a[0].iVal, a[1].lVal); }),
        Get(u"RedText", D::RedText, {kRetBstr},
            [](IKvRed* o, VARIANT* a) { return o->get_RedText(a[0].pbstrVal); }),
        Put(u"RedText", D::RedText, {kInBstr},
            [](IKvRed* o, VARIANT* a) { return o->put_RedText(a[0].bstrVal); }),
        Put(u"DimensionName", D::DimensionName, {kInBstr},
            [](IKvRed* o, VARIANT* a) { return o->put_DimensionName(a[0].bstrVal); }),
        Put(u"DimensionPrecision", D::DimensionPrecision, {kInI2},
            [](IKvRed* o, VARIANT* a) { return o->put_DimensionPrecision(a[0].iVal); }),
        Put(u"DimensionScale", D::DimensionScale, {kInR8},
            [](IKvRed* o, VARIANT* a) { return o->put_DimensionScale(a[0].dblVal); }),
        Get(u"Ok2Undo", D::Ok2Undo, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_Ok2Undo(a[0].plVal); }),
        Get(u"Ok2Save", D::Ok2Save, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_Ok2Save(a[0].plVal); }),
        Put(u"Signature", D::Signature, {kInBstr},
            [](IKvRed* o, VARIANT* a) { return o->put_Signature(a[0].bstrVal); }),
        Put(u"FileType", D::FileType, {kInI2},
            [](IKvRed* o, VARIANT* a) { return o->put_FileType(a[0].iVal); }),
        Put(u"FolderType", D::FolderType, {kInI2},
            [](IKvRed* o, VARIANT* a) { return o->put_FolderType(a[0].iVal); }),
        Put(u"FileExtension", D::FileExtension, {kInBstr},
            [](IKvRed* o, VARIANT* a) { return o->put_FileExtension(a[0].bstrVal); }),
        Put(u"FolderPath", D::FolderPath, {kInBstr},
            [](IKvRed* o, VARIANT* a) { return o->put_FolderPath(a[0].bstrVal); }),
        Put(u"ScreenRelative", D::ScreenRelative, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_ScreenRelative(a[0].lVal); }),
        Get(u"NoOfUsers", D::NoOfUsers, {kRetI2},
            [](IKvRed* o, VARIANT* a) { return o->get_NoOfUsers(a[0].piVal); }),
        Put(u"RedEnable", D::RedEnable, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_RedEnable(a[0].lVal); }),
        Put(u"EditOldRedlines", D::EditOldRedlines, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_EditOldRedlines(a[0].lVal); }),
        Get(u"DrawType", D::DrawType, {kRetI2},
            [](IKvRed* o, VARIANT* a) { return o->get_DrawType(a[0].piVal); }),
        Put(u"DrawType", D::DrawType, {kInI2},
            [](IKvRed* o, VARIANT* a) { return o->put_DrawType(a[0].iVal); }),
        Get(u"DrawAlternative", D::DrawAlternative, {kRetI2},
            [](IKvRed* o, VARIANT* a) { return o->get_DrawAlternative(a[0].piVal); }),
        Put(u"DrawAlternative", D::DrawAlternative, {kInI2},
            [](IKvRed* o, VARIANT* a) { return o->put_DrawAlternative(a[0].iVal); }),
        Get(u"DrawSubType", D::DrawSubType, {kRetI2},
            [](IKvRed* o, VARIANT* a) { return o->get_DrawSubType(a[0].piVal); }),
        Put(u"DrawSubType", D::DrawSubType, {kInI2},
            [](IKvRed* o, VARIANT* a) { return o->put_DrawSubType(a[0].iVal); }),
        Get(u"Rotation", D::Rotation, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_Rotation(a[0].plVal); }),
        Put(u"Rotation", D::Rotation, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_Rotation(a[0].lVal); }),
        Get(u"LineSize", D::LineSize, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_LineSize(a[0].plVal); }),
        Put(u"LineSize", D::LineSize, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_LineSize(a[0].lVal); }),
        Get(u"RubberSize", D::RubberSize, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_RubberSize(a[0].plVal); }),
        Put(u"RubberSize", D::RubberSize, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_RubberSize(a[0].lVal); }),
        Get(u"Marker", D::Marker, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_Marker(a[0].plVal); }),
        Put(u"Marker", D::Marker, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_Marker(a[0].lVal); }),
        Get(u"Color", D::Color, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_Color(a[0].plVal); }),
        Put(u"Color", D::Color, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_Color(a[0].lVal); }),
        Get(u"Layer", D::Layer, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_Layer(a[0].plVal); }),
        Put(u"Layer", D::Layer, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_Layer(a[0].lVal); }),
        Get(u"FontName", D::FontName, {kRetBstr},
            [](IKvRed* o, VARIANT* a) { return o->get_FontName(a[0].pbstrVal); }),
        Put(u"FontName", D::FontName, {kInBstr},
            [](IKvRed* o, VARIANT* a) { return o->put_FontName(a[0].bstrVal); }),
        Get(u"FontHeight", D::FontHeight, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_FontHeight(a[0].plVal); }),
        Put(u"FontHeight", D::FontHeight, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_FontHeight(a[0].lVal); }),
        Get(u"FontItalic", D::FontItalic, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_FontItalic(a[0].plVal); }),
        Put(u"FontItalic", D::FontItalic, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_FontItalic(a[0].lVal); }),
        Get(u"FontUnderline", D::FontUnderline, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_FontUnderline(a[0].plVal); }),
        Put(u"FontUnderline", D::FontUnderline, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_FontUnderline(a[0].lVal); }),
        Get(u"FontWeight", D::FontWeight, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_FontWeight(a[0].plVal); }),
        Put(u"FontWeight", D::FontWeight, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_FontWeight(a[0].lVal); }),
        Get(u"FontCharSet", D::FontCharSet, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_FontCharSet(a[0].plVal); }),
        Put(u"FontCharSet", D::FontCharSet, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_FontCharSet(a[0].lVal); }),
        Get(u"FontPitch", D::FontPitch, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_FontPitch(a[0].plVal); }),
        Put(u"FontPitch", D::FontPitch, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_FontPitch(a[0].lVal); }),
        Get(u"RedlinesChanged", D::RedlinesChanged, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_RedlinesChanged(a[0].plVal); }),
        Get(u"DibDC", D::DibDC, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_DibDC(a[0].plVal); }),
        Get(u"StatusText", D::StatusText, {kRetBstr},
            [](IKvRed* o, VARIANT* a) { return o->get_StatusText(a[0].pbstrVal); }),
        Get(u"LastError", D::LastError, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_LastError(a[0].plVal); }),
        Put(u"DibIsUpdated", D::DibIsUpdated, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_DibIsUpdated(a[0].lVal); }),
        Method(u"OnWorldMouse", D::OnWorldMouse,
               {kInBstr, kInI4, kInI4, kInI2, kInI2, kInI4, kInI4, kInI4, kOutI4, kOutI4, kRetI2},
               [](IKvRed* o, VARIANT* a) {
                   return o->OnWorldMouse(a[0].bstrVal, a[1].lVal, a[2].lVal, a[3].iVal, a[4].iVal,
                                          a[5].lVal, a[6].lVal, a[7].lVal, a[8].plVal, a[9].plVal,
                                          a[10].piVal);
               }),
        Method(u"OpenFileList", D::OpenFileList, {kInBstr, kInBstr},
               [](IKvRed* o, VARIANT* a) { return o->OpenFileList(a[0].bstrVal, a[1].bstrVal); }),
        Method(u"SaveCurrentUser", D::SaveCurrentUser, {kInBstr},
               [](IKvRed* o, VARIANT* a) { return o->SaveCurrentUser(a[0].bstrVal); }),
        Method(u"SetDescriptor", D::SetDescriptor, {kInBstr, kInDispatch},
               [](IKvRed* o, VARIANT* a) { return o->SetDescriptor(a[0].bstrVal, a[1].pdispVal); }),
        Get(u"Hyperlink", D::Hyperlink, {kRetBstr},
            [](IKvRed* o, VARIANT* a) { return o->get_Hyperlink(a[0].pbstrVal); }),
        Put(u"Hyperlink", D::Hyperlink, {kInBstr},
            [](IKvRed* o, VARIANT* a) { return o->put_Hyperlink(a[0].bstrVal); }),
        Method(u"GetElementInfo", D::GetElementInfo,
               {kInI4, kOutI4, kOutI4, kOutI4, kOutI4, kOutI4, kOutI4, kOutR8, kOutI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetElementInfo(a[0].lVal, a[1].plVal, a[2].plVal, a[3].plVal,
                                            a[4].plVal, a[5].plVal, a[6].plVal, a[7].pdblVal,
                                            a[8].plVal);
               }),
        Method(u"SetElementInfo", D::SetElementInfo,
               {kInI4, kInI4, kInI4, kInI4, kInI4, kInI4, kInI4, kInR8, kInI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->SetElementInfo(a[0].lVal, a[1].lVal, a[2].lVal, a[3].lVal, a[4].lVal,
                                            a[5].lVal, a[6].lVal, a[7].dblVal, a[8].lVal);
               }),
        Method(u"DeleteElement", D::DeleteElement, {kInI4},
               [](IKvRed* o, VARIANT* a) { return o->DeleteElement(a[0].lVal); }),
        Method(u"AttachCaption", D::AttachCaption, {kInI4, kInBstr},
               [](IKvRed* o, VARIANT* a) { return o->AttachCaption(a[0].lVal, a[1].bstrVal); }),
        Method(u"SetElementFont", D::SetElementFont,
               {kInI4, kInBstr, kInI4, kInI4, kInI4, kInI4, kInI4, kInI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->SetElementFont(a[0].lVal, a[1].bstrVal, a[2].lVal, a[3].lVal,
                                            a[4].lVal, a[5].lVal, a[6].lVal, a[7].lVal);
               }),
        Method(u"GetElementFont", D::GetElementFont,
               {kInI4, kOutBstr, kOutI4, kOutI4, kOutI4, kOutI4, kOutI4, kOutI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetElementFont(a[0].lVal, a[1].pbstrVal, a[2].plVal, a[3].plVal,
                                            a[4].plVal, a[5].plVal, a[6].plVal, a[7].plVal);
               }),
        Method(u"PushByHandle", D::PushByHandle, {kInI4, kInI4},
               [](IKvRed* o, VARIANT* a) { return o->PushByHandle(a[0].lVal, a[1].lVal); }),
        Method(u"SelectElement", D::SelectElement, {kInI4},
               [](IKvRed* o, VARIANT* a) { return o->SelectElement(a[0].lVal); }),
        Method(u"GetDimensions", D::GetDimensions, {kInI4, kOutI4, kOutI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetDimensions(a[0].lVal, a[1].plVal, a[2].plVal);
               }),
        Method(u"GetDimensionsD", D::GetDimensionsD, {kInI4, kOutR8, kOutR8},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetDimensionsD(a[0].lVal, a[1].pdblVal, a[2].pdblVal);
               }),
        Method(u"GetElementRect", D::GetElementRect, {kInI4, kOutI4, kOutI4, kOutI4, kOutI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetElementRect(a[0].lVal, a[1].plVal, a[2].plVal, a[3].plVal,
                                            a[4].plVal);
               }),
        Method(u"GetAuthor", D::GetAuthor, {kInI4, kOutBstr},
               [](IKvRed* o, VARIANT* a) { return o->GetAuthor(a[0].lVal, a[1].pbstrVal); }),
        Method(u"GetElementRectD", D::GetElementRectD, {kInI4, kOutR8, kOutR8, kOutR8, kOutR8},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetElementRectD(a[0].lVal, a[1].pdblVal, a[2].pdblVal, a[3].pdblVal,
                                             a[4].pdblVal);
               }),
        Get(u"NoOfElements", D::NoOfElements, {kInI4, kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_NoOfElements(a[0].lVal, a[1].plVal); }),
        Method(
            u"GetElementInfoIndex", D::GetElementInfoIndex,
            {kInI4, kInI4, kOutI4, kOutI4, kOutI4, kOutI4, kOutI4, kOutI4, kOutI4, kOutR8, kOutI4},
            [](IKvRed* o, VARIANT* a) {
                return o->GetElementInfoIndex(a[0].lVal, a[1].lVal, a[2].plVal, a[3].plVal,
                                              a[4].plVal, a[5].plVal, a[6].plVal, a[7].plVal,
                                              a[8].plVal, a[9].pdblVal, a[10].plVal);
            }),
        Get(u"AllowRotatedText", D::AllowRotatedText, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_AllowRotatedText(a[0].plVal); }),
        Put(u"AllowRotatedText", D::AllowRotatedText, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_AllowRotatedText(a[0].lVal); }),
        Method(u"GetElementText", D::GetElementText, {kInI4, kOutBstr},
               [](IKvRed* o, VARIANT* a) { return o->GetElementText(a[0].lVal, a[1].pbstrVal); }),
        Get(u"ExportTextEntities", D::ExportTextEntities, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_ExportTextEntities(a[0].plVal); }),
        Put(u"ExportTextEntities", D::ExportTextEntities, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_ExportTextEntities(a[0].lVal); }),
        Method(u"GetCreated", D::GetCreated, {kInI4, kOutDate, kOutBstr},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetCreated(a[0].lVal, a[1].pdate, a[2].pbstrVal);
               }),
        Method(u"GetLastModified", D::GetLastModified, {kInI4, kOutI4, kOutDate, kOutBstr},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetLastModified(a[0].lVal, a[1].plVal, a[2].pdate, a[3].pbstrVal);
               }),
        Method(u"GetDeleted", D::GetDeleted, {kInI4, kOutDate, kOutBstr},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetDeleted(a[0].lVal, a[1].pdate, a[2].pbstrVal);
               }),
        Get(u"IsDeleted", D::IsDeleted, {kInI4, kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_IsDeleted(a[0].lVal, a[1].plVal); }),
        Get(u"HasHyperLink", D::HasHyperLink, {kInI4, kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_HasHyperLink(a[0].lVal, a[1].plVal); }),
        Get(u"EntityHyperLink", D::EntityHyperLink, {kInI4, kRetBstr},
            [](IKvRed* o, VARIANT* a) { return o->get_EntityHyperLink(a[0].lVal, a[1].pbstrVal); }),
        Put(u"EntityHyperLink", D::EntityHyperLink, {kInI4, kInBstr},
            [](IKvRed* o, VARIANT* a) { return o->put_EntityHyperLink(a[0].lVal, a[1].bstrVal); }),
        Get(u"ShowMeasureText", D::ShowMeasureText, {kInI4, kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_ShowMeasureText(a[0].lVal, a[1].plVal); }),
        Put(u"ShowMeasureText", D::ShowMeasureText, {kInI4, kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_ShowMeasureText(a[0].lVal, a[1].lVal); }),
        Get(u"EntityHandle", D::EntityHandle, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_EntityHandle(a[0].plVal); }),
        Get(u"EditPointsMode", D::EditPointsMode, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_EditPointsMode(a[0].plVal); }),
        Put(u"EditPointsMode", D::EditPointsMode, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_EditPointsMode(a[0].lVal); }),
        Get(u"AdministratorMode", D::AdministratorMode, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_AdministratorMode(a[0].plVal); }),
        Put(u"AdministratorMode", D::AdministratorMode, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_AdministratorMode(a[0].lVal); }),
        Method(u"GetElementLocation", D::GetElementLocation,
               {kInI4, kOutBstr, kOutBstr, kOutI4, kOutI4, kOutI4, kOutI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetElementLocation(a[0].lVal, a[1].pbstrVal, a[2].pbstrVal, a[3].plVal,
                                                a[4].plVal, a[5].plVal, a[6].plVal);
               }),
        Method(u"GetElementLocationD", D::GetElementLocationD,
               {kInI4, kOutBstr, kOutBstr, kOutR8, kOutR8, kOutR8, kOutR8},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetElementLocationD(a[0].lVal, a[1].pbstrVal, a[2].pbstrVal,
                                                 a[3].pdblVal, a[4].pdblVal, a[5].pdblVal,
                                                 a[6].pdblVal);
               }),
        Get(u"HideMeasureText", D::HideMeasureText, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_HideMeasureText(a[0].plVal); }),
        Put(u"HideMeasureText", D::HideMeasureText, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_HideMeasureText(a[0].lVal); }),
        Method(u"GetElementPoints", D::GetElementPoints, {kInI4, kInOutVariant},
               [](IKvRed* o, VARIANT* a) { return o->GetElementPoints(a[0].lVal, a[1].pvarVal); }),
        Method(u"AddSymbol", D::AddSymbol,
               {kInI4, kInI4, kInI4, kInI4, kInBstr, kInBstr, kInBstr, kOutI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->AddSymbol(a[0].lVal, a[1].lVal, a[2].lVal, a[3].lVal, a[4].bstrVal,
                                       a[5].bstrVal, a[6].bstrVal, a[7].plVal);
               }),
        Get(u"SymbolName", D::SymbolName, {kInI4, kRetBstr},
            [](IKvRed* o, VARIANT* a) { return o->get_SymbolName(a[0].lVal, a[1].pbstrVal); }),
        Method(u"GetSymbolInfo", D::GetSymbolInfo, {kInI4, kOutBstr, kOutBstr, kOutBstr},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetSymbolInfo(a[0].lVal, a[1].pbstrVal, a[2].pbstrVal, a[3].pbstrVal);
               }),
        Get(u"EntityName", D::EntityName, {kInI4, kRetBstr},
            [](IKvRed* o, VARIANT* a) { return o->get_EntityName(a[0].lVal, a[1].pbstrVal); }),
        Put(u"EntityName", D::EntityName, {kInI4, kInBstr},
            [](IKvRed* o, VARIANT* a) { return o->put_EntityName(a[0].lVal, a[1].bstrVal); }),
        Method(u"InsertPolylinePoint", D::InsertPolylinePoint, {kInI4, kInI4, kInI4, kInI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->InsertPolylinePoint(a[0].lVal, a[1].lVal, a[2].lVal, a[3].lVal);
               }),
        Get(u"Monochrome", D::Monochrome, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_Monochrome(a[0].plVal); }),
        Put(u"Monochrome", D::Monochrome, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_Monochrome(a[0].lVal); }),
        Get(u"MonoColor", D::MonoColor, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_MonoColor(a[0].plVal); }),
        Put(u"MonoColor", D::MonoColor, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_MonoColor(a[0].lVal); }),
        Method(u"SetMarkupStream", D::SetMarkupStream, {kInVariant, kInBstr},
               [](IKvRed* o, VARIANT* a) { return o->SetMarkupStream(a[0], a[1].bstrVal); }),
        Method(u"GenericCmd", D::GenericCmd, {kInBstr, kOutI4},
               [](IKvRed* o, VARIANT* a) { return o->GenericCmd(a[0].bstrVal, a[1].plVal); }),
        Method(
            u"GenericCmdString", D::GenericCmdString, {kInBstr, kOutBstr},
            [](IKvRed* o, VARIANT* a) { return o->GenericCmdString(a[0].bstrVal, a[1].pbstrVal); }),
        Method(u"AddStamp", D::AddStamp, {kInI4, kInI4, kInI4, kInI4, kInBstr, kOutI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->AddStamp(a[0].lVal, a[1].lVal, a[2].lVal, a[3].lVal, a[4].bstrVal,
                                      a[5].plVal);
               }),
        Method(u"AddSymbolEx", D::AddSymbolEx,
               {kInI4, kInI4, kInI4, kInI4, kInBstr, kInBstr, kInBstr, kInBstr, kInBstr, kOutI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->AddSymbolEx(a[0].lVal, a[1].lVal, a[2].lVal, a[3].lVal, a[4].bstrVal,
                                         a[5].bstrVal, a[6].bstrVal, a[7].bstrVal, a[8].bstrVal,
                                         a[9].plVal);
               }),
        Method(u"GetSymbolInfoEx", D::GetSymbolInfoEx,
               {kInI4, kOutBstr, kOutBstr, kOutBstr, kOutBstr, kOutBstr},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetSymbolInfoEx(a[0].lVal, a[1].pbstrVal, a[2].pbstrVal, a[3].pbstrVal,
                                             a[4].pbstrVal, a[5].pbstrVal);
               }),
        Get(u"CustomData", D::CustomData, {kInI4, kRetBstr},
            [](IKvRed* o, VARIANT* a) { return o->get_CustomData(a[0].lVal, a[1].pbstrVal); }),
        Put(u"CustomData", D::CustomData, {kInI4, kInBstr},
            [](IKvRed* o, VARIANT* a) { return o->put_CustomData(a[0].lVal, a[1].bstrVal); }),
        Get(u"RevCloudStyle", D::RevCloudStyle, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_RevCloudStyle(a[0].plVal); }),
        Put(u"RevCloudStyle", D::RevCloudStyle, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_RevCloudStyle(a[0].lVal); }),
        Method(u"ImportFile", D::ImportFile, {kInBstr},
               [](IKvRed* o, VARIANT* a) { return o->ImportFile(a[0].bstrVal); }),
        Method(u"SaveFileXML", D::SaveFileXML, {kInBstr},
               [](IKvRed* o, VARIANT* a) { return o->SaveFileXML(a[0].bstrVal); }),
        Get(u"XmlData", D::XmlData, {kRetBstr},
            [](IKvRed* o, VARIANT* a) { return o->get_XmlData(a[0].pbstrVal); }),
        Put(u"XmlData", D::XmlData, {kInBstr},
            [](IKvRed* o, VARIANT* a) { return o->put_XmlData(a[0].bstrVal); }),
        Method(u"LoadFileXML", D::LoadFileXML, {kInBstr},
               [](IKvRed* o, VARIANT* a) { return o->LoadFileXML(a[0].bstrVal); }),
        Get(u"ElementXML", D::ElementXML, {kInI4, kRetBstr},
            [](IKvRed* o, VARIANT* a) { return o->get_ElementXML(a[0].lVal, a[1].pbstrVal); }),
        Method(u"AddElementXML", D::AddElementXML, {kInI4, kInBstr, kOutI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->AddElementXML(a[0].lVal, a[1].bstrVal, a[2].plVal);
               }),
        Get(u"LineStyle", D::LineStyle, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_LineStyle(a[0].plVal); }),
        Put(u"LineStyle", D::LineStyle, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_LineStyle(a[0].lVal); }),
        Get(u"AreaName", D::AreaName, {kRetBstr},
            [](IKvRed* o, VARIANT* a) { return o->get_AreaName(a[0].pbstrVal); }),
        Put(u"AreaName", D::AreaName, {kInBstr},
            [](IKvRed* o, VARIANT* a) { return o->put_AreaName(a[0].bstrVal); }),
        Get(u"HatchStyle", D::HatchStyle, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_HatchStyle(a[0].plVal); }),
        Put(u"HatchStyle", D::HatchStyle, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_HatchStyle(a[0].lVal); }),
        Get(u"MetaData", D::MetaData, {kInI4, kRetBstr},
            [](IKvRed* o, VARIANT* a) { return o->get_MetaData(a[0].lVal, a[1].pbstrVal); }),
        Put(u"MetaData", D::MetaData, {kInI4, kInBstr},
            [](IKvRed* o, VARIANT* a) { return o->put_MetaData(a[0].lVal, a[1].bstrVal); }),
        Get(u"SavedViews", D::SavedViews, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_SavedViews(a[0].plVal); }),
        Method(
            u"AddSavedView", D::AddSavedView, {kInBstr, kInI4, kInI4, kInR8, kInR8, kInR8, kInR8},
            [](IKvRed* o, VARIANT* a) {
                return o->AddSavedView(a[0].bstrVal, a[1].lVal, a[2].lVal, a[3].dblVal, a[4].dblVal,
                                       a[5].dblVal, a[6].dblVal);
            }),
        Method(u"GetSavedViewInfo", D::GetSavedViewInfo,
               {kInBstr, kOutI4, kOutI4, kOutR8, kOutR8, kOutR8, kOutR8, kOutBstr, kOutDate},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetSavedViewInfo(a[0].bstrVal, a[1].plVal, a[2].plVal, a[3].pdblVal,
                                              a[4].pdblVal, a[5].pdblVal, a[6].pdblVal,
                                              a[7].pbstrVal, a[8].pdate);
               }),
        Method(u"DeleteSavedView", D::DeleteSavedView, {kInBstr},
               [](IKvRed* o, VARIANT* a) { return o->DeleteSavedView(a[0].bstrVal); }),
        Method(u"GetSavedViewName", D::GetSavedViewName, {kInI4, kOutBstr},
               [](IKvRed* o, VARIANT* a) { return o->GetSavedViewName(a[0].lVal, a[1].pbstrVal); }),
        Method(u"ExportSelectedItems", D::ExportSelectedItems, {kInBstr, kInEnum},
               [](IKvRed* o, VARIANT* a) {
                   return o->ExportSelectedItems(a[0].bstrVal,
                                                 static_cast<KV_EXPORT_FORMATS>(a[1].lVal));
               }),
        Get(u"ElementHeight", D::ElementHeight, {kInI4, kRetR8},
            [](IKvRed* o, VARIANT* a) { return o->get_ElementHeight(a[0].lVal, a[1].pdblVal); }),
        Put(u"ElementHeight", D::ElementHeight, {kInI4, kInR8},
            [](IKvRed* o, VARIANT* a) { return o->put_ElementHeight(a[0].lVal, a[1].dblVal); }),
        Get(u"SavedRotation", D::SavedRotation, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_SavedRotation(a[0].plVal); }),
        Put(u"SavedRotation", D::SavedRotation, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_SavedRotation(a[0].lVal); }),
        Get(u"MeasureUnit", D::MeasureUnit, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_MeasureUnit(a[0].plVal); }),
        Put(u"MeasureUnit", D::MeasureUnit, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_MeasureUnit(a[0].lVal); }),
        Get(u"MeasureSubUnit", D::MeasureSubUnit, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_MeasureSubUnit(a[0].plVal); }),
        Put(u"MeasureSubUnit", D::MeasureSubUnit, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_MeasureSubUnit(a[0].lVal); }),
        Get(u"VolumeName", D::VolumeName, {kRetBstr},
            [](IKvRed* o, VARIANT* a) { return o->get_VolumeName(a[0].pbstrVal); }),
        Put(u"VolumeName", D::VolumeName, {kInBstr},
            [](IKvRed* o, VARIANT* a) { return o->put_VolumeName(a[0].bstrVal); }),
        Get(u"ElementWidth", D::ElementWidth, {kInI4, kRetR8},
            [](IKvRed* o, VARIANT* a) { return o->get_ElementWidth(a[0].lVal, a[1].pdblVal); }),
        Put(u"ElementWidth", D::ElementWidth, {kInI4, kInR8},
            [](IKvRed* o, VARIANT* a) { return o->put_ElementWidth(a[0].lVal, a[1].dblVal); }),
        Method(u"GetDimensionsEx", D::GetDimensionsEx, {kInI4, kOutR8, kOutR8, kOutR8},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetDimensionsEx(a[0].lVal, a[1].pdblVal, a[2].pdblVal, a[3].pdblVal);
               }),
        Method(u"CopyElement", D::CopyElement, {kInI4, kOutI4},
               [](IKvRed* o, VARIANT* a) { return o->CopyElement(a[0].lVal, a[1].plVal); }),
        Get(u"ShapeSize", D::ShapeSize, {kRetR8},
            [](IKvRed* o, VARIANT* a) { return o->get_ShapeSize(a[0].pdblVal); }),
        Put(u"ShapeSize", D::ShapeSize, {kInR8},
            [](IKvRed* o, VARIANT* a) { return o->put_ShapeSize(a[0].dblVal); }),
        Get(u"CalibrationValue", D::CalibrationValue, {kRetR8},
            [](IKvRed* o, VARIANT* a) { return o->get_CalibrationValue(a[0].pdblVal); }),
        Put(u"CalibrationValue", D::CalibrationValue, {kInR8},
            [](IKvRed* o, VARIANT* a) { return o->put_CalibrationValue(a[0].dblVal); }),
        Method(u"AddStampEx", D::AddStampEx, {kInR8, kInR8, kInR8, kInR8, kInI4, kInBstr, kOutI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->AddStampEx(a[0].dblVal, a[1].dblVal, a[2].dblVal, a[3].dblVal,
                                        a[4].lVal, a[5].bstrVal, a[6].plVal);
               }),
        Get(u"OrthoMode", D::OrthoMode, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_OrthoMode(a[0].plVal); }),
        Put(u"OrthoMode", D::OrthoMode, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_OrthoMode(a[0].lVal); }),
        Get(u"DrawingScale", D::DrawingScale, {kRetR8},
            [](IKvRed* o, VARIANT* a) { return o->get_DrawingScale(a[0].pdblVal); }),
        Put(u"DrawingScale", D::DrawingScale, {kInR8},
            [](IKvRed* o, VARIANT* a) { return o->put_DrawingScale(a[0].dblVal); }),
        Method(u"Save360XML", D::Save360XML, {kInBstr},
               [](IKvRed* o, VARIANT* a) { return o->Save360XML(a[0].bstrVal); }),
        Method(u"GetElementData", D::GetElementData, {kInI4, kOutVariant},
               [](IKvRed* o, VARIANT* a) { return o->GetElementData(a[0].lVal, a[1].pvarVal); }),
        Method(u"GetElementImageData", D::GetElementImageData, {kInI4, kOutVariant, kInI4, kInI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetElementImageData(a[0].lVal, a[1].pvarVal, a[2].lVal, a[3].lVal);
               }),
        Method(u"SetBackImageSize", D::SetBackImageSize, {kInUI4, kInUI4},
               [](IKvRed* o, VARIANT* a) { return o->SetBackImageSize(a[0].ulVal, a[1].ulVal); }),
        Get(u"FillColor", D::FillColor, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_FillColor(a[0].plVal); }),
        Put(u"FillColor", D::FillColor, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_FillColor(a[0].lVal); }),
        Get(u"EnableDirect2D", D::EnableDirect2D, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_EnableDirect2D(a[0].plVal); }),
        Put(u"EnableDirect2D", D::EnableDirect2D, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_EnableDirect2D(a[0].lVal); }),
        Get(u"Enable360Mode", D::Enable360Mode, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_Enable360Mode(a[0].plVal); }),
        Put(u"Enable360Mode", D::Enable360Mode, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_Enable360Mode(a[0].lVal); }),
        Method(u"AddPicture", D::AddPicture, {kInR8, kInR8, kInR8, kInR8, kInI4, kInI4, kOutI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->AddPicture(a[0].dblVal, a[1].dblVal, a[2].dblVal, a[3].dblVal,
                                        a[4].lVal, a[5].lVal, a[6].plVal);
               }),
        Method(u"AddText", D::AddText, {kInR8, kInR8, kInR8, kInBstr, kInI4, kInI4, kOutI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->AddText(a[0].dblVal, a[1].dblVal, a[2].dblVal, a[3].bstrVal, a[4].lVal,
                                     a[5].lVal, a[6].plVal);
               }),
        Get(u"IsConsolidated", D::IsConsolidated, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_IsConsolidated(a[0].plVal); }),
        Get(u"Category", D::Category, {kInI4, kRetBstr},
            [](IKvRed* o, VARIANT* a) { return o->get_Category(a[0].lVal, a[1].pbstrVal); }),
        Put(u"Category", D::Category, {kInI4, kInBstr},
            [](IKvRed* o, VARIANT* a) { return o->put_Category(a[0].lVal, a[1].bstrVal); }),
        Method(u"GetMarkupLayerInfo", D::GetMarkupLayerInfo, {kInI4, kOutI4, kOutI4, kOutBstr},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetMarkupLayerInfo(a[0].lVal, a[1].plVal, a[2].plVal, a[3].pbstrVal);
               }),
        Method(u"SetMarkupLayerInfo", D::SetMarkupLayerInfo, {kInI4, kInI4, kInI4, kInBstr},
               [](IKvRed* o, VARIANT* a) {
                   return o->SetMarkupLayerInfo(a[0].lVal, a[1].lVal, a[2].lVal, a[3].bstrVal);
               }),
        Get(u"LayerOverride", D::LayerOverride, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_LayerOverride(a[0].plVal); }),
        Put(u"LayerOverride", D::LayerOverride, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_LayerOverride(a[0].lVal); }),
        Get(u"NumLayers", D::NumLayers, {kRetI4},
            [](IKvRed* o, VARIANT* a) { return o->get_NumLayers(a[0].plVal); }),
        Put(u"NumLayers", D::NumLayers, {kInI4},
            [](IKvRed* o, VARIANT* a) { return o->put_NumLayers(a[0].lVal); }),
        Method(u"OnWorldMouse2", D::OnWorldMouse2,
               {kInBstr, kInI4, kInI4, kInI2, kInI2, kInR8, kInR8, kInR8, kOutI4, kOutI4, kRetI2},
               [](IKvRed* o, VARIANT* a) {
                   return o->OnWorldMouse2(a[0].bstrVal, a[1].lVal, a[2].lVal, a[3].iVal, a[4].iVal,
                                           a[5].dblVal, a[6].dblVal, a[7].dblVal, a[8].plVal,
                                           a[9].plVal, a[10].piVal);
               }),
        Method(u"AddPicture64", D::AddPicture64, {kInR8, kInR8, kInR8, kInR8, kInI8, kInI4, kOutI4},
               [](IKvRed* o, VARIANT* a) {
                   return o->AddPicture64(a[0].dblVal, a[1].dblVal, a[2].dblVal, a[3].dblVal,
                                          a[4].llVal, a[5].lVal, a[6].plVal);
               }),
        Method(u"GetElementReplies", D::GetElementReplies, {kInI4, kOutI4},
               [](IKvRed* o, VARIANT* a) { return o->GetElementReplies(a[0].lVal, a[1].plVal); }),
        Method(u"GetElementReply", D::GetElementReply, {kInI4, kInI4, kOutBstr, kOutBstr, kOutDate},
               [](IKvRed* o, VARIANT* a) {
                   return o->GetElementReply(a[0].lVal, a[1].lVal, a[2].pbstrVal, a[3].pbstrVal,
                                             a[4].pdate);
               }),
};

static_assert(std::size(kEntries) == 217);

char16_t FoldCase(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool NamesEqual(const char16_t* a, const char16_t* b) {
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (FoldCase(*a) != FoldCase(*b))
            return false;
    return *a == *b;
}

} // namespace

std::span<const DispatchEntry> KvRedDispatchTable() {
    return kEntries;
}

const DispatchEntry* FindDispatchEntry(DISPID id, WORD flags) {
    const auto byId = [](const DispatchEntry& e, DISPID v) { return e.id < v; };
    const DispatchEntry* first =
        std::lower_bound(std::begin(kEntries), std::end(kEntries), id, byId);
    const DispatchEntry* match = nullptr;
    for (const DispatchEntry* e = first; e != std::end(kEntries) && e->id == id; ++e) {
        if ((static_cast<WORD>(e->kind) & flags) == 0)
            continue;
        if (e->kind == InvokeKind::PropertyPut || match == nullptr)
            match = e;
    }
    return match;
}

DISPID FindDispatchId(const char16_t* name) {
    if (name == nullptr)
        return DISPID_UNKNOWN;
    for (const DispatchEntry& e : kEntries)
        if (NamesEqual(e.name, name))
            return e.id;
    return DISPID_UNKNOWN;
}
