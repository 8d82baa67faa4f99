// One-dimensional SAFEARRAY: the descriptor and the element block are one allocation, with the
// element type kept in a header just before the descriptor.
#include "vellmark/OleAuto.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

struct ArrayBlock {
    VARTYPE vt;
    SAFEARRAY sa;
};

// Arrays larger than this are refused rather than attempted.
constexpr uint64_t kMaxArrayBytes = 0x7FFFFFFFull;

struct ElementType {
    VARTYPE vt;
    ULONG size;
    USHORT features;
};

constexpr ElementType kElementTypes[] = {
    {VT_UI1, 1, 0},
    {VT_I1, 1, 0},
    {VT_I2, 2, 0},
    {VT_UI2, 2, 0},
    {VT_BOOL, 2, 0},
    {VT_I4, 4, 0},
    {VT_UI4, 4, 0},
    {VT_INT, 4, 0},
    {VT_UINT, 4, 0},
    {VT_R4, 4, 0},
    {VT_ERROR, 4, 0},
    {VT_R8, 8, 0},
    {VT_DATE, 8, 0},
    {VT_I8, 8, 0},
    {VT_UI8, 8, 0},
    {VT_BSTR, sizeof(BSTR), FADF_BSTR},
    {VT_UNKNOWN, sizeof(IUnknown*), FADF_UNKNOWN},
    {VT_DISPATCH, sizeof(IDispatch*), FADF_DISPATCH},
    {VT_VARIANT, sizeof(VARIANT), FADF_VARIANT},
};

const ElementType* FindElementType(VARTYPE vt) {
    for (const ElementType& t : kElementTypes)
        if (t.vt == vt)
            return &t;
    return nullptr;
}

ArrayBlock* BlockOf(SAFEARRAY* psa) {
    return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(psa) - offsetof(ArrayBlock, sa));
}

VARTYPE TypeOf(SAFEARRAY* psa) {
    return BlockOf(psa)->vt;
}

// The element at a zero-based position (already checked).
void* ElementAt(SAFEARRAY* psa, ULONG index) {
    return static_cast<char*>(psa->pvData) + static_cast<size_t>(index) * psa->cbElements;
}

bool IndexOf(SAFEARRAY* psa, const LONG* rgIndices, ULONG* index) {
    if (rgIndices == nullptr)
        return false;
    const int64_t rel = static_cast<int64_t>(rgIndices[0]) - psa->rgsabound[0].lLbound;
    if (rel < 0 || rel >= static_cast<int64_t>(psa->rgsabound[0].cElements))
        return false;
    *index = static_cast<ULONG>(rel);
    return true;
}

void ReleaseElement(VARTYPE vt, void* element) {
    switch (vt) {
    case VT_BSTR: {
        BSTR* s = static_cast<BSTR*>(element);
        SysFreeString(*s);
        *s = nullptr;
        break;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        IUnknown** p = static_cast<IUnknown**>(element);
        if (*p != nullptr)
            (*p)->Release();
        *p = nullptr;
        break;
    }
    case VT_VARIANT:
        VariantClear(static_cast<VARIANT*>(element));
        break;
    default:
        break;
    }
}

// Copies one element's value from `from` (an element's storage) into empty storage `to`.
HRESULT CopyElement(VARTYPE vt, const void* from, void* to, ULONG size) {
    switch (vt) {
    case VT_BSTR: {
        const BSTR s = *static_cast<const BSTR*>(from);
        BSTR copy = nullptr;
        if (s != nullptr) {
            copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(s), SysStringByteLen(s));
            if (copy == nullptr)
                return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(to) = copy;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        IUnknown* p = *static_cast<IUnknown* const*>(from);
        if (p != nullptr)
            p->AddRef();
        *static_cast<IUnknown**>(to) = p;
        return S_OK;
    }
    case VT_VARIANT:
        VariantInit(static_cast<VARIANT*>(to));
        return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    default:
        std::memcpy(to, from, size);
        return S_OK;
    }
}

bool ValidDim(SAFEARRAY* psa, UINT nDim) {
    return psa != nullptr && nDim == 1;
}

} // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
    if (cDims != 1 || rgsabound == nullptr)
        return nullptr;
    const ElementType* type = FindElementType(vt);
    if (type == nullptr)
        return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(rgsabound[0].cElements) * type->size;
    if (bytes > kMaxArrayBytes)
        return nullptr;
    const size_t head = (sizeof(ArrayBlock) + 15) & ~static_cast<size_t>(15);
    auto* raw = static_cast<char*>(std::calloc(1, head + static_cast<size_t>(bytes) + 1));
    if (raw == nullptr)
        return nullptr;
    auto* block = reinterpret_cast<ArrayBlock*>(raw);
    block->vt = vt;
    SAFEARRAY* sa = &block->sa;
    sa->cDims = 1;
    sa->fFeatures = static_cast<USHORT>(FADF_HAVEVARTYPE | type->features);
    sa->cbElements = type->size;
    sa->cLocks = 0;
    sa->pvData = raw + head;
    sa->rgsabound[0] = rgsabound[0];
    return sa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    SAFEARRAYBOUND bound = {cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (psa == nullptr)
        return S_OK;
    if (psa->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    const VARTYPE vt = TypeOf(psa);
    for (ULONG k = 0; k < psa->rgsabound[0].cElements; ++k)
        ReleaseElement(vt, ElementAt(psa, k));
    std::free(BlockOf(psa));
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (psa == nullptr)
        return E_INVALIDARG;
    if (psa->cLocks == 0xFFFF) // Windows keeps the lock count in 16 bits
        return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (psa == nullptr)
        return E_INVALIDARG;
    if (psa->cLocks == 0)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (psa == nullptr || ppvData == nullptr)
        return E_INVALIDARG;
    const HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr))
        return hr;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
    return SafeArrayUnlock(psa);
}

UINT SafeArrayGetDim(SAFEARRAY* psa) {
    return psa == nullptr ? 0 : psa->cDims;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa) {
    return psa == nullptr ? 0 : psa->cbElements;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (psa == nullptr || plLbound == nullptr)
        return E_INVALIDARG;
    if (!ValidDim(psa, nDim))
        return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (psa == nullptr || plUbound == nullptr)
        return E_INVALIDARG;
    if (!ValidDim(psa, nDim))
        return DISP_E_BADINDEX;
    const int64_t ub = static_cast<int64_t>(psa->rgsabound[0].lLbound) +
                       static_cast<int64_t>(psa->rgsabound[0].cElements) - 1;
    *plUbound = static_cast<LONG>(ub);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
    if (psa == nullptr || pvt == nullptr)
        return E_INVALIDARG;
    *pvt = TypeOf(psa);
    return S_OK;
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData) {
    if (psa == nullptr || ppvData == nullptr)
        return E_INVALIDARG;
    ULONG index = 0;
    if (!IndexOf(psa, rgIndices, &index))
        return DISP_E_BADINDEX;
    *ppvData = ElementAt(psa, index);
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    if (psa == nullptr || rgIndices == nullptr)
        return E_INVALIDARG;
    ULONG index = 0;
    if (!IndexOf(psa, rgIndices, &index))
        return DISP_E_BADINDEX;
    const VARTYPE vt = TypeOf(psa);
    if (pv == nullptr && vt != VT_BSTR && vt != VT_UNKNOWN && vt != VT_DISPATCH)
        return E_INVALIDARG;
    // For strings and interfaces pv is the value itself, not a pointer to it.
    const void* from = pv;
    if (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH)
        from = &pv;
    alignas(VARIANT) char fresh[sizeof(VARIANT)];
    HRESULT hr = CopyElement(vt, from, fresh, psa->cbElements);
    if (FAILED(hr))
        return hr;
    void* slot = ElementAt(psa, index);
    ReleaseElement(vt, slot);
    std::memcpy(slot, fresh, psa->cbElements);
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    if (psa == nullptr || rgIndices == nullptr || pv == nullptr)
        return E_INVALIDARG;
    ULONG index = 0;
    if (!IndexOf(psa, rgIndices, &index))
        return DISP_E_BADINDEX;
    const VARTYPE vt = TypeOf(psa);
    if (vt == VT_VARIANT) {
        // The caller's variant is overwritten, as Windows does, not cleared first.
        VariantInit(static_cast<VARIANT*>(pv));
    }
    return CopyElement(vt, ElementAt(psa, index), pv, psa->cbElements);
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
    if (ppsaOut == nullptr)
        return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (psa == nullptr)
        return S_OK;
    const VARTYPE vt = TypeOf(psa);
    SAFEARRAY* copy = SafeArrayCreate(vt, 1, psa->rgsabound);
    if (copy == nullptr)
        return E_OUTOFMEMORY;
    for (ULONG k = 0; k < psa->rgsabound[0].cElements; ++k) {
        const HRESULT hr = CopyElement(vt, ElementAt(psa, k), ElementAt(copy, k), psa->cbElements);
        if (FAILED(hr)) {
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *ppsaOut = copy;
    return S_OK;
}
