// IKvRed members: element queries and edits by handle.
#include "element/CRedDateTime.h"
#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "engine/InterfaceResults.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "shared/BstrView.h"
#include "shared/FixedText.h"

#include <cmath>
#include <cstring>

namespace {

// Writes a value through an out pointer the host may have left null.
template <class T, class V> void Put(T* out, V value) {
    if (out != nullptr)
        *out = static_cast<T>(value);
}

// A heap string: absent gives a null BSTR.
template <class Optional> HRESULT OptionalNewBstr(const Optional& text, BSTR* out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (!text.has_value())
        return S_OK;
    return NewBstr(*text, out);
}

void AttributesOut(const CRedElement& e, LONG* type, LONG* style, LONG* alt, LONG* marker,
                   LONG* color, LONG* layer, DOUBLE* width, LONG* rotation) {
    Put(type, e.Type);
    Put(style, e.SubType);
    Put(alt, e.Alternative);
    Put(marker, e.Marker);
    Put(color, e.Color);
    Put(layer, e.Layer);
    Put(width, e.Width);
    Put(rotation, e.Rotation);
}

bool HasStamp(const SYSTEMTIME& t) {
    return t.wYear != 0;
}

// A stamp as a DATE; false for a stamp that names no real day (month 13, day 32, ...).
bool StampDate(const SYSTEMTIME& t, DATE* out) {
    const CRedDateTime value(t);
    if (value.m_status != CRedDateTime::STATUS_VALID)
        return false;
    Put(out, value.m_dt);
    return true;
}

// A present stamp with its user: S_OK, or E_FAIL (0 and null) when the stamp holds no real
// date; an absent one answers S_FALSE with 0 and null.
HRESULT StampOut(const SYSTEMTIME& stamp, std::u16string_view user, DATE* time, BSTR* name) {
    Put(time, 0.0);
    if (name != nullptr)
        *name = nullptr;
    if (!HasStamp(stamp))
        return S_FALSE;
    if (!StampDate(stamp, time))
        return E_FAIL;
    return name != nullptr ? NewBstr(user, name) : S_OK;
}

bool IsTextOfGetElementText(const CRedElement& e) {
    switch (e.Type) {
    case ELEMENT_POLYLINE:
        return e.SubType == POLYLINE_AREA;
    case ELEMENT_LINE:
        return e.SubType >= 1 && e.SubType <= 3;
    case ELEMENT_TEXT:
        return true;
    default:
        return false;
    }
}

LONG Truncated(double value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<LONG>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

} // namespace

HRESULT CKvRed::CreateElement(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom) {
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return S_OK;
    CRedUser* user = page->GetExtraUser() != nullptr ? page->GetExtraUser() : GetCurrentUser();
    if (user == nullptr)
        return E_FAIL;
    user->CreateElement(lLeft, lTop, lRight, lBottom);
    return S_OK;
}

HRESULT CKvRed::GetElementInfo(LONG lHandle, LONG* plType, LONG* plStyle, LONG* plAlt,
                               LONG* pbMarker, LONG* plColor, LONG* plLayer, DOUBLE* pdWidth,
                               LONG* plRotation) {
    const CRedElement* e = FindElement(static_cast<DWORD>(lHandle));
    if (e == nullptr)
        return S_FALSE;
    AttributesOut(*e, plType, plStyle, plAlt, pbMarker, plColor, plLayer, pdWidth, plRotation);
    return S_OK;
}

HRESULT CKvRed::SetElementInfo(LONG lHandle, LONG lType, LONG lStyle, LONG lAlt, LONG bMarker,
                               LONG lColor, LONG lLayer, DOUBLE dWidth, LONG lRotation) {
    CRedElement* e = FindElement(static_cast<DWORD>(lHandle));
    if (e == nullptr)
        return S_FALSE;
    e->Type = static_cast<int16_t>(lType);
    e->SubType = static_cast<int16_t>(lStyle);
    e->Alternative = static_cast<int16_t>(lAlt);
    e->Marker = static_cast<uint32_t>(bMarker);
    e->Color = static_cast<COLORREF>(lColor);
    e->Layer = static_cast<int16_t>(lLayer);
    e->Width = dWidth;
    e->Rotation = static_cast<int16_t>(lRotation);
    GetActiveFile()->RedlinesChanged = 1;
    return S_OK;
}

HRESULT CKvRed::DeleteElement(LONG handle) {
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return S_OK;
    // Only a delete that happened is told to the host and marks the page changed.
    if (page->DeleteElement(static_cast<DWORD>(handle)) != 0) {
        Events().DeleteElement(static_cast<DWORD>(handle));
        page->RedlinesChanged = 1;
    }
    return S_OK;
}

HRESULT CKvRed::AttachCaption(LONG handle, BSTR sCaption) {
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return S_OK;
    const std::u16string caption(BstrView(sCaption));
    page->AttachCaption(static_cast<DWORD>(handle), caption.c_str());
    page->RedlinesChanged = 1;
    return S_OK;
}

HRESULT CKvRed::SetElementFont(LONG handle, BSTR Name, LONG Height, LONG Weight, LONG Italic,
                               LONG Underline, LONG Charset, LONG Pitch) {
    CRedUser* user = GetCurrentUser();
    CRedElement* e = user != nullptr ? user->FindElement(static_cast<uint32_t>(handle)) : nullptr;
    if (e == nullptr)
        return S_FALSE;
    // The face name is cut to its field; a null name is the empty one.
    CopyFixedText(e->Font.lfFaceName, BstrView(Name));
    e->Font.lfHeight = Height;
    e->Font.lfWeight = Weight;
    e->Font.lfItalic = static_cast<BYTE>(Italic);
    e->Font.lfUnderline = static_cast<BYTE>(Underline);
    e->Font.lfCharSet = static_cast<BYTE>(Charset);
    e->Font.lfPitchAndFamily = static_cast<BYTE>(Pitch);
    GetActiveFile()->RedlinesChanged = 1;
    return S_OK;
}

HRESULT CKvRed::GetElementFont(LONG handle, BSTR* Name, LONG* Height, LONG* Weight, LONG* Italic,
                               LONG* Underline, LONG* Charset, LONG* Pitch) {
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return S_FALSE;
    Put(Height, e->Font.lfHeight);
    Put(Weight, e->Font.lfWeight);
    Put(Italic, e->Font.lfItalic);
    Put(Underline, e->Font.lfUnderline);
    Put(Charset, e->Font.lfCharSet);
    Put(Pitch, e->Font.lfPitchAndFamily);
    return Name != nullptr ? NewBstr(FixedTextView(e->Font.lfFaceName), Name) : S_OK;
}

HRESULT CKvRed::PushByHandle(LONG handle, LONG Back) {
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return S_OK;
    page->PushByHandle(static_cast<DWORD>(handle), Back != 0);
    page->RedlinesChanged = 1;
    return S_OK;
}

HRESULT CKvRed::SelectElement(LONG handle) {
    CRedUser* user = GetCurrentUser();
    if (user == nullptr)
        return E_FAIL;
    return user->SelectElement(static_cast<uint32_t>(handle));
}

HRESULT CKvRed::GetElementRect(LONG handle, LONG* x1, LONG* y1, LONG* x2, LONG* y2) {
    if (x1 == nullptr || y1 == nullptr || x2 == nullptr || y2 == nullptr)
        return S_FALSE;
    double box[4] = {};
    if (GetElementRectD(handle, &box[0], &box[1], &box[2], &box[3]) != S_OK)
        return S_FALSE;
    *x1 = Truncated(box[0]);
    *y1 = Truncated(box[1]);
    *x2 = Truncated(box[2]);
    *y2 = Truncated(box[3]);
    return S_OK;
}

HRESULT CKvRed::GetAuthor(LONG handle, BSTR* author) {
    if (author != nullptr)
        *author = nullptr;
    const CRedFile* page = GetActiveFile();
    for (int i = 0; page != nullptr && i < page->m_UserCount; ++i) {
        const CRedUser* user = page->GetUser(i);
        if (user != nullptr && user->FindElement(static_cast<uint32_t>(handle)) != nullptr)
            return author != nullptr ? NewBstr(FixedTextView(user->m_Name), author) : S_OK;
    }
    return S_FALSE;
}

HRESULT CKvRed::GetElementRectD(LONG handle, DOUBLE* x1, DOUBLE* y1, DOUBLE* x2, DOUBLE* y2) {
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr || x1 == nullptr || y1 == nullptr || x2 == nullptr || y2 == nullptr)
        return S_FALSE;
    const CRedFile* page = GetActiveFile();
    *x1 = e->Extents[0].x - page->m_MediaMinX;
    *y1 = e->Extents[0].y + page->m_MediaMinY;
    *x2 = e->Extents[1].x - page->m_MediaMinX;
    *y2 = e->Extents[1].y + page->m_MediaMinY;
    return S_OK;
}

HRESULT CKvRed::get_NoOfElements(LONG lUserIndex, LONG* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = 0;
    const CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return S_OK;
    const CRedUser* user = lUserIndex >= 0 && lUserIndex < page->m_UserCount
                               ? page->GetUser(static_cast<int>(lUserIndex))
                               : nullptr;
    if (user == nullptr)
        return E_INVALIDARG;
    *pVal = user->GetElementCount();
    return S_OK;
}

HRESULT CKvRed::GetElementInfoIndex(LONG lUser, LONG lIndex, LONG* lHandle, LONG* plType,
                                    LONG* plStyle, LONG* plAlt, LONG* pbMarker, LONG* plColor,
                                    LONG* plLayer, DOUBLE* pdWidth, LONG* plRotation) {
    const CRedFile* page = GetActiveFile();
    const CRedUser* user = page != nullptr && lUser >= 0 && lUser < page->m_UserCount
                               ? page->GetUser(static_cast<int>(lUser))
                               : nullptr;
    const CRedElement* e = user != nullptr && lIndex >= 0 && lIndex <= INT32_MAX
                               ? user->GetElement(static_cast<int>(lIndex))
                               : nullptr;
    if (e == nullptr)
        return E_FAIL;
    Put(lHandle, e->Handle);
    AttributesOut(*e, plType, plStyle, plAlt, pbMarker, plColor, plLayer, pdWidth, plRotation);
    return S_OK;
}

HRESULT CKvRed::GetElementText(LONG handle, BSTR* Text) {
    if (Text == nullptr)
        return E_POINTER;
    *Text = nullptr;
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_POINTER;
    if (!IsTextOfGetElementText(*e) || e->GetText() == nullptr || e->TextLength == 0)
        return E_FAIL;
    return NewBstr(std::u16string_view(e->GetText()), Text);
}

HRESULT CKvRed::GetCreated(LONG handle, DATE* Time, BSTR* User) {
    CRedElement* e = nullptr;
    int userIndex = -1;
    if (!FindElementAndUser(static_cast<DWORD>(handle), &e, &userIndex))
        return E_POINTER;
    if (HasStamp(e->Created)) {
        const HRESULT hr = StampOut(e->Created, e->CreatedBy.View(), Time, User);
        return hr == S_FALSE ? S_OK : hr;
    }
    const CRedUser* owner = GetActiveFile()->GetUser(userIndex);
    const SYSTEMTIME stamp = owner != nullptr ? owner->m_TimeStamp : SYSTEMTIME{};
    const std::u16string_view name =
        owner != nullptr ? FixedTextView(owner->m_Name) : std::u16string_view();
    Put(Time, 0.0);
    if (User != nullptr)
        *User = nullptr;
    if (!StampDate(stamp, Time))
        return E_FAIL;
    return User != nullptr ? NewBstr(name, User) : S_OK;
}

HRESULT CKvRed::GetLastModified(LONG handle, LONG* Version, DATE* Time, BSTR* User) {
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_POINTER;
    Put(Version, e->Revision);
    return StampOut(e->Extra().Modified, e->Extra().ModifiedBy.View(), Time, User);
}

HRESULT CKvRed::GetDeleted(LONG handle, DATE* Time, BSTR* User) {
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_POINTER;
    return StampOut(e->Extra().Deleted, e->Extra().DeletedBy.View(), Time, User);
}

HRESULT CKvRed::get_IsDeleted(LONG handle, LONG* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = 0;
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_POINTER;
    *pVal = e->IsDeleted != 0 ? 1 : 0;
    return S_OK;
}

HRESULT CKvRed::get_HasHyperLink(LONG handle, LONG* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = 0;
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_POINTER;
    *pVal = !e->Extra().Hyperlink.empty() || !e->Extra().SymbolLink.empty() ? 1 : 0;
    return S_OK;
}

HRESULT CKvRed::get_EntityHyperLink(LONG handle, BSTR* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = nullptr;
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_POINTER;
    if (!e->Extra().Hyperlink.empty())
        return NewBstr(e->Extra().Hyperlink.View(), pVal);
    if (!e->Extra().SymbolLink.empty())
        return NewBstr(e->Extra().SymbolLink.View(), pVal);
    return S_OK;
}

HRESULT CKvRed::put_EntityHyperLink(LONG handle, BSTR newVal) {
    CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (newVal == nullptr || e == nullptr)
        return E_POINTER;
    CopyFixedText(e->EditExtra().Hyperlink, BstrView(newVal));
    GetActiveFile()->RedlinesChanged = 1;
    return S_OK;
}

HRESULT CKvRed::get_EntityHandle(LONG* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = 0;
    if (!m_State.m_ElementSelected && !m_State.m_CreatingElement)
        return S_OK;
    const CRedUser* user = GetCurrentUser();
    if (const CRedElement* e = user != nullptr ? user->GetCurrentElement() : nullptr)
        *pVal = static_cast<LONG>(e->Handle);
    return S_OK;
}

HRESULT CKvRed::GetElementLocation(LONG handle, BSTR* layout, BSTR* page, LONG* x1, LONG* y1,
                                   LONG* x2, LONG* y2) {
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    if (layout != nullptr)
        *layout = nullptr;
    if (page != nullptr)
        *page = nullptr;
    double box[4] = {};
    if (GetElementRectD(handle, &box[0], &box[1], &box[2], &box[3]) != S_OK)
        return E_FAIL;
    Put(x1, Truncated(box[0]));
    Put(y1, Truncated(box[1]));
    Put(x2, Truncated(box[2]));
    Put(y2, Truncated(box[3]));
    if (layout != nullptr && FAILED(NewBstr(e->Layout.View(), layout)))
        return E_OUTOFMEMORY;
    if (page != nullptr && FAILED(NewBstr(e->View.View(), page)))
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CKvRed::GetElementLocationD(LONG handle, BSTR* layout, BSTR* page, DOUBLE* x1, DOUBLE* y1,
                                    DOUBLE* x2, DOUBLE* y2) {
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    double box[4] = {};
    if (GetElementRectD(handle, &box[0], &box[1], &box[2], &box[3]) != S_OK)
        return E_FAIL;
    Put(x1, box[0]);
    Put(y1, box[1]);
    Put(x2, box[2]);
    Put(y2, box[3]);
    if (layout != nullptr && FAILED(NewBstr(e->Layout.View(), layout)))
        return E_OUTOFMEMORY;
    if (page != nullptr && FAILED(NewBstr(e->View.View(), page)))
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CKvRed::GetElementPoints(LONG handle, VARIANT* pPoints) {
    if (pPoints == nullptr)
        return E_POINTER;
    VariantClear(pPoints);
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr || e->PointCount == 0 || e->Points.size() < e->PointCount)
        return E_FAIL;
    const uint64_t values = uint64_t(e->PointCount) * 3;
    if (values > UINT32_MAX)
        return E_OUTOFMEMORY;
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values));
    if (array == nullptr)
        return E_OUTOFMEMORY;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        SafeArrayDestroy(array);
        return E_OUTOFMEMORY;
    }
    auto* out = static_cast<double*>(data);
    for (uint32_t i = 0; i < e->PointCount; ++i) {
        out[3 * i] = e->Points[i].x;
        out[3 * i + 1] = e->Points[i].y;
        out[3 * i + 2] = e->Points[i].z;
    }
    SafeArrayUnaccessData(array);
    pPoints->vt = VT_ARRAY | VT_R8;
    pPoints->parray = array;
    return S_OK;
}

HRESULT CKvRed::get_EntityName(LONG handle, BSTR* pVal) {
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    return NewBstr(e->Extra().EntityName.View(), pVal);
}

HRESULT CKvRed::put_EntityName(LONG handle, BSTR newVal) {
    CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    CopyFixedText(e->EditExtra().EntityName, BstrView(newVal));
    if (!e->Extra().EntityName.empty())
        e->Flags |= ELEMENT_FLAG_ENTITY_NAME;
    return S_OK;
}

HRESULT CKvRed::InsertPolylinePoint(LONG handle, LONG Position, LONG MouseX, LONG MouseY) {
    CRedFile* page = GetActiveFile();
    CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (page == nullptr || e == nullptr)
        return E_FAIL;
    if (Position < 0 || Position > 2)
        return E_INVALIDARG;
    Point3D point{double(MouseX), double(MouseY), 0.0};
    if (!page->HasDepth())
        page->DeviceToFile(point);
    const uint32_t before = e->PointCount;
    if (e->InsertPolylinePoint(nullptr, static_cast<int>(Position), point) < 0)
        return E_OUTOFMEMORY;
    // No segment to put the point in (a path of fewer than two points): nothing changed.
    return e->PointCount > before ? S_OK : E_FAIL;
}

HRESULT CKvRed::get_CustomData(LONG handle, BSTR* pVal) {
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    return OptionalNewBstr(e->Attached().CustomData, pVal);
}

HRESULT CKvRed::put_CustomData(LONG handle, BSTR newVal) {
    CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    const std::u16string text(BstrView(newVal));
    return e->SetCustomData(text.c_str());
}

HRESULT CKvRed::get_MetaData(LONG handle, BSTR* pVal) {
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    return OptionalNewBstr(e->Attached().MetaData, pVal);
}

HRESULT CKvRed::put_MetaData(LONG handle, BSTR newVal) {
    CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    const std::u16string text(BstrView(newVal));
    return e->SetMetaData(text.c_str());
}

HRESULT CKvRed::CopyElement(LONG handle, LONG* NewHandle) {
    CRedFile* page = GetActiveFile();
    if (page == nullptr)
        return S_OK;
    return page->CopyElement(static_cast<DWORD>(handle), NewHandle);
}

HRESULT CKvRed::get_Category(LONG handle, BSTR* pVal) {
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    return NewBstr(e->Extra().Category.View(), pVal);
}

HRESULT CKvRed::put_Category(LONG handle, BSTR newVal) {
    CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_FAIL;
    CopyFixedText(e->EditExtra().Category, BstrView(newVal));
    return S_OK;
}

HRESULT CKvRed::GetElementReplies(LONG handle, LONG* numReplies) {
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_INVALIDARG;
    return ReturnValue(numReplies, e->Attached().Replies.size());
}

HRESULT CKvRed::GetElementReply(LONG handle, LONG Index, BSTR* Signature, BSTR* Reply, DATE* Time) {
    const CRedElement* e = FindElement(static_cast<DWORD>(handle));
    if (e == nullptr)
        return E_INVALIDARG;
    if (e->Attached().Replies.empty())
        return E_FAIL;
    if (Index < 0 || static_cast<size_t>(Index) >= e->Attached().Replies.size())
        return E_INVALIDARG;
    const ElementReply& reply = e->Attached().Replies[static_cast<size_t>(Index)];
    // A reply time that names no real day has no DATE to give.
    if (!StampDate(reply.Time, Time))
        return E_FAIL;
    if (Signature != nullptr && FAILED(NewBstr(FixedTextView(reply.Signature), Signature)))
        return E_OUTOFMEMORY;
    if (Reply != nullptr && FAILED(NewBstr(FixedTextView(reply.Reply), Reply)))
        return E_OUTOFMEMORY;
    return S_OK;
}
