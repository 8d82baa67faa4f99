// The dispatch table against the C++ interface: every member once, in the order of the virtual
// table, with consistent ids, kinds and parameters.
#include "engine/DispatchTable.h"

#include "vellmark/KvRedDispIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// Copies UTF-16 units up to the terminating zero and keeps the low byte of each, so the result is
// exact for ASCII names only. The first test of the loop already reads through the pointer, so a
// null pointer must be caught by the caller, as the name lookup test at the end does.
std::string Narrow(const char16_t* s) {
    std::string out;
    for (; *s != 0; ++s)
        out.push_back(static_cast<char>(*s));
    return out;
}

// Both halves of a property carry the same plain name in the table, so the kind supplies the
// prefix that tells them apart: a PropertyGet entry named Color becomes "get_Color", its
// PropertyPut twin "put_Color". Methods fall to the default branch and keep their name. The result
// has the spelling used in kSlots and labels most failure messages.
std::string MemberName(const DispatchEntry& e) {
    switch (e.kind) {
    case InvokeKind::PropertyGet:
        return "get_" + Narrow(e.name);
    case InvokeKind::PropertyPut:
        return "put_" + Narrow(e.name);
    default:
        return Narrow(e.name);
    }
}

// Index of a virtual member in the virtual table, from the Itanium C++ ABI's representation of
// a pointer to a virtual member function (1 + the slot's byte offset).
template <class F> size_t VirtualSlot(F member) {
    // Two machine words, the layout a pointer to member function has in this ABI. Only ptr is used
    // here; adj, the adjustment of the object pointer, plays no part in finding the slot.
    struct Representation {
        uintptr_t ptr;
        ptrdiff_t adj;
    } r;
    // The copy below takes sizeof r bytes out of member, so both sizes must agree. A compiler with
    // another layout stops here at build time instead of yielding meaningless slots.
    static_assert(sizeof(F) == sizeof(Representation));
    // The language has no cast from a pointer to member to an integer, so the bytes are copied.
    std::memcpy(&r, &member, sizeof r);
    // Taking off the 1 leaves the byte offset, and dividing by the pointer size gives a zero-based
    // index: with 8-byte pointers, ptr 57 means offset 56 and slot 7. This holds for virtual
    // members only; for a non-virtual one ptr is a code address and the result would be
    // meaningless.
    return (r.ptr - 1) / sizeof(void*);
}

// Ties the name a table entry must produce to the position the compiler gave that member, so one
// row can be checked against both the dispatch table and the interface.
struct Slot {
    // Spelled as MemberName builds it, with the get_ or put_ prefix for properties.
    const char* member;
    // Zero-based and counted from the start of the whole virtual table, so the inherited IDispatch
    // members are included.
    size_t slot;
};

// Row i is compared with table entry i, so the order of the rows is itself part of the
// expectation. The string and the member pointer in a row are written separately and have to be
// changed together. A member added to the interface needs a row at the same position here, and the
// totals in EveryDispatchIdOnceAsMethodOrProperty change with it.
const Slot kSlots[] = {
    {"OpenFile", VirtualSlot(&IKvRed::OpenFile)},
    {"CloseFile", VirtualSlot(&IKvRed::CloseFile)},
    {"OpenPage", VirtualSlot(&IKvRed::OpenPage)},
    {"SaveFile", VirtualSlot(&IKvRed::SaveFile)},
    {"RefreshFile", VirtualSlot(&IKvRed::RefreshFile)},
    {"ExportFile", VirtualSlot(&IKvRed::ExportFile)},
    {"CreateDib", VirtualSlot(&IKvRed::CreateDib)},
    {"OnDraw", VirtualSlot(&IKvRed::OnDraw)},
    {"OnMouse", VirtualSlot(&IKvRed::OnMouse)},
    {"Undo", VirtualSlot(&IKvRed::Undo)},
    {"GetUserInfo", VirtualSlot(&IKvRed::GetUserInfo)},
    {"DeleteUsers", VirtualSlot(&IKvRed::DeleteUsers)},
    {"ApplyNew", VirtualSlot(&IKvRed::ApplyNew)},
    {"DeleteEdit", VirtualSlot(&IKvRed::DeleteEdit)},
    {"PushEdit", VirtualSlot(&IKvRed::PushEdit)},
    {"SetActiveFile", VirtualSlot(&IKvRed::SetActiveFile)},
    {"Abort", VirtualSlot(&IKvRed::Abort)},
    {"OpenFileAs", VirtualSlot(&IKvRed::OpenFileAs)},
    {"SaveFileAs", VirtualSlot(&IKvRed::SaveFileAs)},
    {"GetRedlineVersion", VirtualSlot(&IKvRed::GetRedlineVersion)},
    {"PasteFromClipBoard", VirtualSlot(&IKvRed::PasteFromClipBoard)},
    {"CopyRedlines", VirtualSlot(&IKvRed::CopyRedlines)},
    {"CreateUser", VirtualSlot(&IKvRed::CreateUser)},
    {"CreateElement", VirtualSlot(&IKvRed::CreateElement)},
    {"Snap", VirtualSlot(&IKvRed::Snap)},
    {"SetUserDelFlag", VirtualSlot(&IKvRed::SetUserDelFlag)},
    {"SetUserEnable", VirtualSlot(&IKvRed::SetUserEnable)},
    {"GetUserEnable", VirtualSlot(&IKvRed::GetUserEnable)},
    {"GetLayerEnable", VirtualSlot(&IKvRed::GetLayerEnable)},
    {"SetLayerEnable", VirtualSlot(&IKvRed::SetLayerEnable)},
    {"get_RedText", VirtualSlot(&IKvRed::get_RedText)},
    {"put_RedText", VirtualSlot(&IKvRed::put_RedText)},
    {"put_DimensionName", VirtualSlot(&IKvRed::put_DimensionName)},
    {"put_DimensionPrecision", VirtualSlot(&IKvRed::put_DimensionPrecision)},
    {"put_DimensionScale", VirtualSlot(&IKvRed::put_DimensionScale)},
    {"get_Ok2Undo", VirtualSlot(&IKvRed::get_Ok2Undo)},
    {"get_Ok2Save", VirtualSlot(&IKvRed::get_Ok2Save)},
    {"put_Signature", VirtualSlot(&IKvRed::put_Signature)},
    {"put_FileType", VirtualSlot(&IKvRed::put_FileType)},
    {"put_FolderType", VirtualSlot(&IKvRed::put_FolderType)},
    {"put_FileExtension", VirtualSlot(&IKvRed::put_FileExtension)},
    {"put_FolderPath", VirtualSlot(&IKvRed::put_FolderPath)},
    {"put_ScreenRelative", VirtualSlot(&IKvRed::put_ScreenRelative)},
    {"get_NoOfUsers", VirtualSlot(&IKvRed::get_NoOfUsers)},
    {"put_RedEnable", VirtualSlot(&IKvRed::put_RedEnable)},
    {"put_EditOldRedlines", VirtualSlot(&IKvRed::put_EditOldRedlines)},
    {"get_DrawType", VirtualSlot(&IKvRed::get_DrawType)},
    {"put_DrawType", VirtualSlot(&IKvRed::put_DrawType)},
    {"get_DrawAlternative", VirtualSlot(&IKvRed::get_DrawAlternative)},
    {"put_DrawAlternative", VirtualSlot(&IKvRed::put_DrawAlternative)},
    {"get_DrawSubType", VirtualSlot(&IKvRed::get_DrawSubType)},
    {"put_DrawSubType", VirtualSlot(&IKvRed::put_DrawSubType)},
    {"get_Rotation", VirtualSlot(&IKvRed::get_Rotation)},
    {"put_Rotation", VirtualSlot(&IKvRed::put_Rotation)},
    {"get_LineSize", VirtualSlot(&IKvRed::get_LineSize)},
    {"put_LineSize", VirtualSlot(&IKvRed::put_LineSize)},
    {"get_RubberSize", VirtualSlot(&IKvRed::get_RubberSize)},
    {"put_RubberSize", VirtualSlot(&IKvRed::put_RubberSize)},
    {"get_Marker", VirtualSlot(&IKvRed::get_Marker)},
    {"put_Marker", VirtualSlot(&IKvRed::put_Marker)},
    {"get_Color", VirtualSlot(&IKvRed::get_Color)},
    {"put_Color", VirtualSlot(&IKvRed::put_Color)},
    {"get_Layer", VirtualSlot(&IKvRed::get_Layer)},
    {"put_Layer", VirtualSlot(&IKvRed::put_Layer)},
    {"get_FontName", VirtualSlot(&IKvRed::get_FontName)},
    {"put_FontName", VirtualSlot(&IKvRed::put_FontName)},
    {"get_FontHeight", VirtualSlot(&IKvRed::get_FontHeight)},
    {"put_FontHeight", VirtualSlot(&IKvRed::put_FontHeight)},
    {"get_FontItalic", VirtualSlot(&IKvRed::get_FontItalic)},
    {"put_FontItalic", VirtualSlot(&IKvRed::put_FontItalic)},
    {"get_FontUnderline", VirtualSlot(&IKvRed::get_FontUnderline)},
    {"put_FontUnderline", VirtualSlot(&IKvRed::put_FontUnderline)},
    {"get_FontWeight", VirtualSlot(&IKvRed::get_FontWeight)},
    {"put_FontWeight", VirtualSlot(&IKvRed::put_FontWeight)},
    {"get_FontCharSet", VirtualSlot(&IKvRed::get_FontCharSet)},
    {"put_FontCharSet", VirtualSlot(&IKvRed::put_FontCharSet)},
    {"get_FontPitch", VirtualSlot(&IKvRed::get_FontPitch)},
    {"put_FontPitch", VirtualSlot(&IKvRed::put_FontPitch)},
    {"get_RedlinesChanged", VirtualSlot(&IKvRed::get_RedlinesChanged)},
    {"get_DibDC", VirtualSlot(&IKvRed::get_DibDC)},
    {"get_StatusText", VirtualSlot(&IKvRed::get_StatusText)},
    {"get_LastError", VirtualSlot(&IKvRed::get_LastError)},
    {"put_DibIsUpdated", VirtualSlot(&IKvRed::put_DibIsUpdated)},
    {"OnWorldMouse", VirtualSlot(&IKvRed::OnWorldMouse)},
    {"OpenFileList", VirtualSlot(&IKvRed::OpenFileList)},
    {"SaveCurrentUser", VirtualSlot(&IKvRed::SaveCurrentUser)},
    {"SetDescriptor", VirtualSlot(&IKvRed::SetDescriptor)},
    {"get_Hyperlink", VirtualSlot(&IKvRed::get_Hyperlink)},
    {"put_Hyperlink", VirtualSlot(&IKvRed::put_Hyperlink)},
    {"GetElementInfo", VirtualSlot(&IKvRed::GetElementInfo)},
    {"SetElementInfo", VirtualSlot(&IKvRed::SetElementInfo)},
    {"DeleteElement", VirtualSlot(&IKvRed::DeleteElement)},
    {"AttachCaption", VirtualSlot(&IKvRed::AttachCaption)},
    {"SetElementFont", VirtualSlot(&IKvRed::SetElementFont)},
    {"GetElementFont", VirtualSlot(&IKvRed::GetElementFont)},
    {"PushByHandle", VirtualSlot(&IKvRed::PushByHandle)},
    {"SelectElement", VirtualSlot(&IKvRed::SelectElement)},
    {"GetDimensions", VirtualSlot(&IKvRed::GetDimensions)},
    {"GetDimensionsD", VirtualSlot(&IKvRed::GetDimensionsD)},
    {"GetElementRect", VirtualSlot(&IKvRed::GetElementRect)},
    {"GetAuthor", VirtualSlot(&IKvRed::GetAuthor)},
    {"GetElementRectD", VirtualSlot(&IKvRed::GetElementRectD)},
    {"get_NoOfElements", VirtualSlot(&IKvRed::get_NoOfElements)},
    {"GetElementInfoIndex", VirtualSlot(&IKvRed::GetElementInfoIndex)},
    {"get_AllowRotatedText", VirtualSlot(&IKvRed::get_AllowRotatedText)},
    {"put_AllowRotatedText", VirtualSlot(&IKvRed::put_AllowRotatedText)},
    {"GetElementText", VirtualSlot(&IKvRed::GetElementText)},
    {"get_ExportTextEntities", VirtualSlot(&IKvRed::get_ExportTextEntities)},
    {"put_ExportTextEntities", VirtualSlot(&IKvRed::put_ExportTextEntities)},
    {"GetCreated", VirtualSlot(&IKvRed::GetCreated)},
    {"GetLastModified", VirtualSlot(&IKvRed::GetLastModified)},
    {"GetDeleted", VirtualSlot(&IKvRed::GetDeleted)},
    {"get_IsDeleted", VirtualSlot(&IKvRed::get_IsDeleted)},
    {"get_HasHyperLink", VirtualSlot(&IKvRed::get_HasHyperLink)},
    {"get_EntityHyperLink", VirtualSlot(&IKvRed::get_EntityHyperLink)},
    {"put_EntityHyperLink", VirtualSlot(&IKvRed::put_EntityHyperLink)},
    {"get_ShowMeasureText", VirtualSlot(&IKvRed::get_ShowMeasureText)},
    {"put_ShowMeasureText", VirtualSlot(&IKvRed::put_ShowMeasureText)},
    {"get_EntityHandle", VirtualSlot(&IKvRed::get_EntityHandle)},
    {"get_EditPointsMode", VirtualSlot(&IKvRed::get_EditPointsMode)},
    {"put_EditPointsMode", VirtualSlot(&IKvRed::put_EditPointsMode)},
    {"get_AdministratorMode", VirtualSlot(&IKvRed::get_AdministratorMode)},
    {"put_AdministratorMode", VirtualSlot(&IKvRed::put_AdministratorMode)},
    {"GetElementLocation", VirtualSlot(&IKvRed::GetElementLocation)},
    {"GetElementLocationD", VirtualSlot(&IKvRed::GetElementLocationD)},
    {"get_HideMeasureText", VirtualSlot(&IKvRed::get_HideMeasureText)},
    {"put_HideMeasureText", VirtualSlot(&IKvRed::put_HideMeasureText)},
    {"GetElementPoints", VirtualSlot(&IKvRed::GetElementPoints)},
    {"AddSymbol", VirtualSlot(&IKvRed::AddSymbol)},
    {"get_SymbolName", VirtualSlot(&IKvRed::get_SymbolName)},
    {"GetSymbolInfo", VirtualSlot(&IKvRed::GetSymbolInfo)},
    {"get_EntityName", VirtualSlot(&IKvRed::get_EntityName)},
    {"put_EntityName", VirtualSlot(&IKvRed::put_EntityName)},
    {"InsertPolylinePoint", VirtualSlot(&IKvRed::InsertPolylinePoint)},
    {"get_Monochrome", VirtualSlot(&IKvRed::get_Monochrome)},
    {"put_Monochrome", VirtualSlot(&IKvRed::put_Monochrome)},
    {"get_MonoColor", VirtualSlot(&IKvRed::get_MonoColor)},
    {"put_MonoColor", VirtualSlot(&IKvRed::put_MonoColor)},
    {"SetMarkupStream", VirtualSlot(&IKvRed::SetMarkupStream)},
    {"GenericCmd", VirtualSlot(&IKvRed::GenericCmd)},
    {"GenericCmdString", VirtualSlot(&IKvRed::GenericCmdString)},
    {"AddStamp", VirtualSlot(&IKvRed::AddStamp)},
    {"AddSymbolEx", VirtualSlot(&IKvRed::AddSymbolEx)},
    {"GetSymbolInfoEx", VirtualSlot(&IKvRed::GetSymbolInfoEx)},
    {"get_CustomData", VirtualSlot(&IKvRed::get_CustomData)},
    {"put_CustomData", VirtualSlot(&IKvRed::put_CustomData)},
    {"get_RevCloudStyle", VirtualSlot(&IKvRed::get_RevCloudStyle)},
    {"put_RevCloudStyle", VirtualSlot(&IKvRed::put_RevCloudStyle)},
    {"ImportFile", VirtualSlot(&IKvRed::ImportFile)},
    {"SaveFileXML", VirtualSlot(&IKvRed::SaveFileXML)},
    {"get_XmlData", VirtualSlot(&IKvRed::get_XmlData)},
    {"put_XmlData", VirtualSlot(&IKvRed::put_XmlData)},
    {"LoadFileXML", VirtualSlot(&IKvRed::LoadFileXML)},
    {"get_ElementXML", VirtualSlot(&IKvRed::get_ElementXML)},
    {"AddElementXML", VirtualSlot(&IKvRed::AddElementXML)},
    {"get_LineStyle", VirtualSlot(&IKvRed::get_LineStyle)},
    {"put_LineStyle", VirtualSlot(&IKvRed::put_LineStyle)},
    {"get_AreaName", VirtualSlot(&IKvRed::get_AreaName)},
    {"put_AreaName", VirtualSlot(&IKvRed::put_AreaName)},
    {"get_HatchStyle", VirtualSlot(&IKvRed::get_HatchStyle)},
    {"put_HatchStyle", VirtualSlot(&IKvRed::put_HatchStyle)},
    {"get_MetaData", VirtualSlot(&IKvRed::get_MetaData)},
    {"put_MetaData", VirtualSlot(&IKvRed::put_MetaData)},
    {"get_SavedViews", VirtualSlot(&IKvRed::get_SavedViews)},
    {"AddSavedView", VirtualSlot(&IKvRed::AddSavedView)},
    {"GetSavedViewInfo", VirtualSlot(&IKvRed::GetSavedViewInfo)},
    {"DeleteSavedView", VirtualSlot(&IKvRed::DeleteSavedView)},
    {"GetSavedViewName", VirtualSlot(&IKvRed::GetSavedViewName)},
    {"ExportSelectedItems", VirtualSlot(&IKvRed::ExportSelectedItems)},
    {"get_ElementHeight", VirtualSlot(&IKvRed::get_ElementHeight)},
    {"put_ElementHeight", VirtualSlot(&IKvRed::put_ElementHeight)},
    {"get_SavedRotation", VirtualSlot(&IKvRed::get_SavedRotation)},
    {"put_SavedRotation", VirtualSlot(&IKvRed::put_SavedRotation)},
    {"get_MeasureUnit", VirtualSlot(&IKvRed::get_MeasureUnit)},
    {"put_MeasureUnit", VirtualSlot(&IKvRed::put_MeasureUnit)},
    {"get_MeasureSubUnit", VirtualSlot(&IKvRed::get_MeasureSubUnit)},
    {"put_MeasureSubUnit", VirtualSlot(&IKvRed::put_MeasureSubUnit)},
    {"get_VolumeName", VirtualSlot(&IKvRed::get_VolumeName)},
    {"put_VolumeName", VirtualSlot(&IKvRed::put_VolumeName)},
    {"get_ElementWidth", VirtualSlot(&IKvRed::get_ElementWidth)},
    {"put_ElementWidth", VirtualSlot(&IKvRed::put_ElementWidth)},
    {"GetDimensionsEx", VirtualSlot(&IKvRed::GetDimensionsEx)},
    {"CopyElement", VirtualSlot(&IKvRed::CopyElement)},
    {"get_ShapeSize", VirtualSlot(&IKvRed::get_ShapeSize)},
    {"put_ShapeSize", VirtualSlot(&IKvRed::put_ShapeSize)},
    {"get_CalibrationValue", VirtualSlot(&IKvRed::get_CalibrationValue)},
    {"put_CalibrationValue", VirtualSlot(&IKvRed::put_CalibrationValue)},
    {"AddStampEx", VirtualSlot(&IKvRed::AddStampEx)},
    {"get_OrthoMode", VirtualSlot(&IKvRed::get_OrthoMode)},
    {"put_OrthoMode", VirtualSlot(&IKvRed::put_OrthoMode)},
    {"get_DrawingScale", VirtualSlot(&IKvRed::get_DrawingScale)},
    {"put_DrawingScale", VirtualSlot(&IKvRed::put_DrawingScale)},
    {"Save360XML", VirtualSlot(&IKvRed::Save360XML)},
    {"GetElementData", VirtualSlot(&IKvRed::GetElementData)},
    {"GetElementImageData", VirtualSlot(&IKvRed::GetElementImageData)},
    {"SetBackImageSize", VirtualSlot(&IKvRed::SetBackImageSize)},
    {"get_FillColor", VirtualSlot(&IKvRed::get_FillColor)},
    {"put_FillColor", VirtualSlot(&IKvRed::put_FillColor)},
    {"get_EnableDirect2D", VirtualSlot(&IKvRed::get_EnableDirect2D)},
    {"put_EnableDirect2D", VirtualSlot(&IKvRed::put_EnableDirect2D)},
    {"get_Enable360Mode", VirtualSlot(&IKvRed::get_Enable360Mode)},
    {"put_Enable360Mode", VirtualSlot(&IKvRed::put_Enable360Mode)},
    {"AddPicture", VirtualSlot(&IKvRed::AddPicture)},
    {"AddText", VirtualSlot(&IKvRed::AddText)},
    {"get_IsConsolidated", VirtualSlot(&IKvRed::get_IsConsolidated)},
    {"get_Category", VirtualSlot(&IKvRed::get_Category)},
    {"put_Category", VirtualSlot(&IKvRed::put_Category)},
    {"GetMarkupLayerInfo", VirtualSlot(&IKvRed::GetMarkupLayerInfo)},
    {"SetMarkupLayerInfo", VirtualSlot(&IKvRed::SetMarkupLayerInfo)},
    {"get_LayerOverride", VirtualSlot(&IKvRed::get_LayerOverride)},
    {"put_LayerOverride", VirtualSlot(&IKvRed::put_LayerOverride)},
    {"get_NumLayers", VirtualSlot(&IKvRed::get_NumLayers)},
    {"put_NumLayers", VirtualSlot(&IKvRed::put_NumLayers)},
    {"OnWorldMouse2", VirtualSlot(&IKvRed::OnWorldMouse2)},
    {"AddPicture64", VirtualSlot(&IKvRed::AddPicture64)},
    {"GetElementReplies", VirtualSlot(&IKvRed::GetElementReplies)},
    {"GetElementReply", VirtualSlot(&IKvRed::GetElementReply)},
};

// Works in two links: the names tie each dispatch entry to a row of kSlots, and the slots tie that
// row to the interface as compiled. Together they show that entry i describes the i-th member
// after IDispatch.
TEST(DispatchTableTest, MembersFollowTheVirtualTableOrder) {
#if !defined(__x86_64__) && !defined(__i386__)
    // Other variants of the ABI may encode the pointer differently; on ARM the mark for a virtual
    // member sits in adj, so subtracting 1 from ptr would give wrong slots. kSlots is still
    // computed there, and the skip only keeps its values from being compared.
    GTEST_SKIP() << "reads pointers to members as the x86 Itanium ABI lays them out";
#endif
    const auto table = KvRedDispatchTable();
    // Has to stop the test on a mismatch, because the loop indexes kSlots by the table's size and
    // would run past the array if the table were longer.
    ASSERT_EQ(table.size(), std::size(kSlots));
    // Right after IDispatch's members, one slot each in table order.
    EXPECT_EQ(kSlots[0].slot, VirtualSlot(&IDispatch::Invoke) + 1);
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(MemberName(table[i]), kSlots[i].member) << i;
        // Slots must rise by exactly one per row. If the interface had an unlisted member between
        // rows 4 and 5, row 5 would sit at first + 6 instead of first + 5, and each later row
        // would fail as well.
        EXPECT_EQ(kSlots[i].slot, kSlots[0].slot + i) << kSlots[i].member;
    }
}

// One pass over the table collects ids, id and kind pairs, and names; the checks after the loop
// then use the totals to rule out gaps and duplicates.
TEST(DispatchTableTest, EveryDispatchIdOnceAsMethodOrProperty) {
    const auto table = KvRedDispatchTable();
    // With the 166 ids checked below, each holding one entry or a get and put pair, this total
    // means 51 ids are pairs: 166 + 51 = 217.
    EXPECT_EQ(table.size(), 217u);
    // Holds pointers to the table's entries, grouped by id. They are pushed in table order, which
    // is what lets the check of each pair below see whether the get comes first.
    std::map<DISPID, std::vector<const DispatchEntry*>> byId;
    // The id alone can't be the key, since the get and the put of one property share it.
    std::set<std::pair<DISPID, InvokeKind>> keys;
    // Keyed by the plain name without a prefix, so both halves of a property meet in one element.
    std::map<std::string, DISPID> idOfName;
    DISPID last = 0;
    for (const DispatchEntry& e : table) {
        // Equal neighbours are allowed because a get and its put have the same id. Starting from 0
        // also rejects a negative first id.
        EXPECT_GE(e.id, last) << MemberName(e) << ": entries are sorted by id";
        last = e.id;
        // The second member of insert's result is false when the pair was already present, which
        // is how a repeated entry shows up.
        EXPECT_TRUE(keys.insert({e.id, e.kind}).second) << MemberName(e);
        // When the name is already present, insert leaves the stored id alone and returns its
        // position. The comparison that follows is therefore against the id first seen under that
        // name, and is trivially true for a new name.
        auto [it, inserted] = idOfName.insert({Narrow(e.name), e.id});
        EXPECT_EQ(it->second, e.id) << Narrow(e.name) << ": one name, one id";
        byId[e.id].push_back(&e);
    }
    // Stops the test on a mismatch, so begin() and rbegin() below are not dereferenced on an empty
    // map. 0xA6 is 166: that many distinct ids with 1 as the lowest and 166 as the highest leave
    // no gap in between.
    ASSERT_EQ(byId.size(), 0xA6u);
    EXPECT_EQ(byId.begin()->first, 1);
    EXPECT_EQ(byId.rbegin()->first, 0xA6);
    for (const auto& [id, entries] : byId) {
        // An id with a single entry is a method, or a property that can only be read or only be
        // written, and has no partner to compare.
        if (entries.size() == 1)
            continue;
        // Guards the access to entries[1], and rejects a third entry under the same id.
        ASSERT_EQ(entries.size(), 2u) << id;
        EXPECT_EQ(entries[0]->kind, InvokeKind::PropertyGet) << id << ": the get comes first";
        EXPECT_EQ(entries[1]->kind, InvokeKind::PropertyPut) << id;
        EXPECT_STREQ(Narrow(entries[0]->name).c_str(), Narrow(entries[1]->name).c_str());
    }
    // As many names as ids. Since a pair shares one name and a name has one id, this makes the
    // relation one to one.
    EXPECT_EQ(idOfName.size(), 166u);
}

// Checks rules that hold for any entry rather than a list of expected types: first the flags of
// each parameter, then what a get or a put must look like, with each put compared to its get.
TEST(DispatchTableTest, ParameterShapesFitTheInvokeKind) {
    // Filled while the loop runs, so a put finds its partner only because the get stands earlier
    // in the table. The stored pointers are used only inside the loop, while the range they point
    // into is alive.
    std::map<DISPID, const DispatchEntry*> gets;
    for (const DispatchEntry& e : KvRedDispatchTable()) {
        const std::string name = MemberName(e);
        for (size_t i = 0; i < e.params.size(); ++i) {
            const DispatchParam& p = e.params[i];
            // Pointer parameters are outputs, values are inputs; a retval can only be last.
            EXPECT_EQ(p.IsByRef(), (p.flags & kParamOut) != 0) << name << " " << i;
            // The comparison is for equality, so a value parameter may carry no flag besides
            // kParamIn.
            if (!p.IsByRef()) {
                EXPECT_EQ(p.flags, kParamIn) << name << " " << i;
            }
            if (p.IsRetval()) {
                EXPECT_EQ(i + 1, e.params.size()) << name;
            }
        }
        // The checks above cover parameters one at a time; from here on the signature as a whole
        // is judged by its kind.
        switch (e.kind) {
        case InvokeKind::PropertyGet:
            // VT_EMPTY stands for "no result", which a get can't have.
            EXPECT_NE(e.ResultType(), VT_EMPTY) << name;
            // ArgumentCount leaves out the retval, so it is one short of the parameter list: the
            // get of ShowMeasureText has two parameters, an index and the result, and one
            // argument.
            EXPECT_EQ(e.ArgumentCount() + 1, e.params.size()) << name;
            gets[e.id] = &e;
            break;
        case InvokeKind::PropertyPut: {
            // Also protects the index size() - 1 further down, which would wrap around on an empty
            // list.
            ASSERT_GE(e.params.size(), 1u) << name;
            EXPECT_EQ(e.ResultType(), VT_EMPTY) << name;
            for (const DispatchParam& p : e.params)
                EXPECT_FALSE(p.IsByRef()) << name;
            const auto get = gets.find(e.id);
            if (get == gets.end())
                break; // write-only property
            // The same index parameters, and the value of the type the get returns.
            const DispatchParams& g = get->second->params;
            // The lists are equally long because the trailing retval of the get is matched by the
            // trailing new value of the put. For ShowMeasureText that is VT_I4 and VT_BYREF |
            // VT_I4 against VT_I4 and VT_I4. Stopping on a mismatch keeps the indexing below in
            // range.
            ASSERT_EQ(g.size(), e.params.size()) << name;
            // Covers the index parameters and leaves out the last one, whose types differ by
            // VT_BYREF. Writing the bound as i + 1 avoids an unsigned subtraction.
            for (size_t i = 0; i + 1 < g.size(); ++i)
                EXPECT_EQ(g[i].vt, e.params[i].vt) << name << " " << i;
            // ResultType is the type pointed to, without VT_BYREF, so it can be compared directly
            // with the type of the value passed in.
            EXPECT_EQ(get->second->ResultType(), e.params[e.params.size() - 1].vt) << name;
            break;
        }
        // A method may or may not have a retval, so nothing is required beyond the parameter
        // checks above.
        case InvokeKind::Method:
            break;
        }
    }
}

// Compares chosen entries with type lists written out by hand, which catches a wrong type that the
// general rules on shape would accept, such as VT_I4 where VT_R8 is declared.
TEST(DispatchTableTest, SpotChecksOfDeclaredTypes) {
    struct Case {
        DISPID id;
        // Selects the half of a property, since ShowMeasureText appears below once as a get and
        // once as a put under one id.
        WORD flags;
        // The full list in declaration order, with the retval included as its by-reference type.
        std::vector<VARTYPE> params;
    };
    // OnMouse and OnWorldMouse2 differ only in their sixth to eighth parameters, VT_I4 in the one
    // and VT_R8 in the other, so a mix-up of the two shows here.
    const Case cases[] = {
        {KvRedDispId::OnMouse,
         DISPATCH_METHOD,
         {VT_BSTR, VT_I4, VT_I4, VT_I2, VT_I2, VT_I4, VT_I4, VT_I4, VT_BYREF | VT_I4,
          VT_BYREF | VT_I4, VT_BYREF | VT_I2}},
        {KvRedDispId::OnWorldMouse2,
         DISPATCH_METHOD,
         {VT_BSTR, VT_I4, VT_I4, VT_I2, VT_I2, VT_R8, VT_R8, VT_R8, VT_BYREF | VT_I4,
          VT_BYREF | VT_I4, VT_BYREF | VT_I2}},
        {KvRedDispId::SetMarkupStream, DISPATCH_METHOD, {VT_VARIANT, VT_BSTR}},
        {KvRedDispId::SetBackImageSize, DISPATCH_METHOD, {VT_UI4, VT_UI4}},
        {KvRedDispId::AddPicture64,
         DISPATCH_METHOD,
         {VT_R8, VT_R8, VT_R8, VT_R8, VT_I8, VT_I4, VT_BYREF | VT_I4}},
        {KvRedDispId::GetCreated, DISPATCH_METHOD, {VT_I4, VT_BYREF | VT_DATE, VT_BYREF | VT_BSTR}},
        {KvRedDispId::GetElementPoints, DISPATCH_METHOD, {VT_I4, VT_BYREF | VT_VARIANT}},
        {KvRedDispId::ShowMeasureText, DISPATCH_PROPERTYGET, {VT_I4, VT_BYREF | VT_I4}},
        {KvRedDispId::ShowMeasureText, DISPATCH_PROPERTYPUT, {VT_I4, VT_I4}},
        {KvRedDispId::DrawType, DISPATCH_PROPERTYPUT, {VT_I2}},
        {KvRedDispId::ShapeSize, DISPATCH_PROPERTYGET, {VT_BYREF | VT_R8}},
        {KvRedDispId::OpenPage, DISPATCH_METHOD, {VT_BSTR, VT_BSTR, VT_DISPATCH}},
    };
    for (const Case& c : cases) {
        const DispatchEntry* e = FindDispatchEntry(c.id, c.flags);
        // Ends the test when nothing is found, because e is dereferenced right after.
        ASSERT_NE(e, nullptr) << c.id;
        // Collecting the types first lets one comparison cover both the number and the order of
        // the parameters, and prints both lists on failure.
        std::vector<VARTYPE> actual;
        for (const DispatchParam& p : e->params)
            actual.push_back(p.vt);
        EXPECT_EQ(actual, c.params) << MemberName(*e);
    }
    // The last of the eleven parameters is VT_BYREF | VT_I2, so the result is VT_I2. The same
    // lookup has already passed the null check in the loop above.
    EXPECT_EQ(FindDispatchEntry(KvRedDispId::OnMouse, DISPATCH_METHOD)->ResultType(), VT_I2);
    // 11 parameters less the retval. The two other by-reference parameters are outputs but still
    // count as arguments the caller passes.
    EXPECT_EQ(FindDispatchEntry(KvRedDispId::OnMouse, DISPATCH_METHOD)->ArgumentCount(), 10u);
}

// Invoke's flags are a bit mask and may name several kinds at once, so the lookup has to settle on
// one entry or none; the rows fix the outcome for single flags, combinations and ids outside the
// table.
TEST(DispatchTableTest, FindsEntriesByIdAndInvokeKind) {
    struct Case {
        DISPID id;
        WORD flags;
        bool found;
        // Compared only when found is true; the rows that expect no entry leave it
        // value-initialised.
        InvokeKind kind;
    };
    // With get and put both set, the put wins. A method flag combined with a get flag finds
    // whichever of the two the id has: the get for Color, the method for OpenFile. The last three
    // rows lie outside the ids 1 to 0xA6, with 0xA7 just one past the end.
    const Case cases[] = {
        {KvRedDispId::Color, DISPATCH_PROPERTYGET, true, InvokeKind::PropertyGet},
        {KvRedDispId::Color, DISPATCH_METHOD | DISPATCH_PROPERTYGET, true, InvokeKind::PropertyGet},
        {KvRedDispId::Color, DISPATCH_PROPERTYPUT, true, InvokeKind::PropertyPut},
        {KvRedDispId::Color, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, true,
         InvokeKind::PropertyPut},
        {KvRedDispId::Color, DISPATCH_METHOD, false, {}},
        {KvRedDispId::Color, DISPATCH_PROPERTYPUTREF, false, {}},
        {KvRedDispId::Signature, DISPATCH_PROPERTYGET, false, {}}, // write-only
        {KvRedDispId::LastError, DISPATCH_PROPERTYPUT, false, {}}, // read-only
        {KvRedDispId::OpenFile, DISPATCH_METHOD | DISPATCH_PROPERTYGET, true, InvokeKind::Method},
        {KvRedDispId::OpenFile, DISPATCH_PROPERTYPUT, false, {}},
        {0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, false, {}},
        {0xA7, DISPATCH_METHOD, false, {}},
        {-1, DISPATCH_METHOD, false, {}},
    };
    for (const Case& c : cases) {
        const DispatchEntry* e = FindDispatchEntry(c.id, c.flags);
        // Compares presence with the expectation, so an entry found where none should be fails as
        // well as a missing one.
        ASSERT_EQ(e != nullptr, c.found) << c.id << " flags " << c.flags;
        if (e != nullptr) {
            EXPECT_EQ(e->id, c.id);
            EXPECT_EQ(e->kind, c.kind) << c.id << " flags " << c.flags;
        }
    }
}

// Checks that the lookup ignores case yet still matches whole names, and that a failed lookup
// gives DISPID_UNKNOWN.
TEST(DispatchTableTest, NamesAreFoundWithoutRegardToCase) {
    struct Case {
        const char16_t* name;
        DISPID id;
    };
    // OpenFil and OpenFileX are one character short and one too long, which a prefix comparison
    // would let through. get_Color is the name of the C++ member, while the table knows the
    // property as Color. An empty name and a null pointer are valid input and simply not found.
    const Case cases[] = {
        {u"OpenFile", KvRedDispId::OpenFile},
        {u"openfile", KvRedDispId::OpenFile},
        {u"OPENFILE", KvRedDispId::OpenFile},
        {u"GetElementReply", KvRedDispId::GetElementReply},
        {u"getelementreplies", KvRedDispId::GetElementReplies},
        {u"Save360XML", KvRedDispId::Save360XML},
        {u"OpenFil", DISPID_UNKNOWN},
        {u"OpenFileX", DISPID_UNKNOWN},
        {u"get_Color", DISPID_UNKNOWN},
        {u"", DISPID_UNKNOWN},
        {nullptr, DISPID_UNKNOWN},
    };
    // The message needs its own null check, because Narrow reads through its argument at once.
    for (const Case& c : cases)
        EXPECT_EQ(FindDispatchId(c.name), c.id) << (c.name ? Narrow(c.name) : "null");
}

} // namespace
