// Snapshot enumerators of connections and connection points.
#include "platform/com/ConnectionPoint.h"

#include <new>

namespace {

// The parts both enumerators share: a reference count and a cursor over owned references.
template <class Interface, class Item> class CSnapshotEnum final : public Interface {
public:
    CSnapshotEnum(const IID& iid, std::vector<Item> items, size_t pos)
        : m_iid(iid), m_items(std::move(items)), m_pos(pos) {
        for (Item& item : m_items)
            AddRefItem(item);
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == m_iid) {
            *ppv = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

    HRESULT Next(ULONG count, Item* out, ULONG* pcFetched) override {
        if (pcFetched != nullptr)
            *pcFetched = 0;
        if (out == nullptr || (count > 1 && pcFetched == nullptr))
            return E_POINTER;
        ULONG fetched = 0;
        while (fetched < count && m_pos < m_items.size()) {
            out[fetched] = m_items[m_pos++];
            AddRefItem(out[fetched]); // the caller owns what it receives
            ++fetched;
        }
        if (pcFetched != nullptr)
            *pcFetched = fetched;
        return fetched == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        const size_t left = m_items.size() - m_pos;
        if (count > left) {
            m_pos = m_items.size();
            return S_FALSE;
        }
        m_pos += count;
        return S_OK;
    }
    HRESULT Reset() override {
        m_pos = 0;
        return S_OK;
    }
    HRESULT Clone(Interface** ppEnum) override {
        if (ppEnum == nullptr)
            return E_POINTER;
        *ppEnum = nullptr;
        try {
            *ppEnum = new CSnapshotEnum(m_iid, m_items, m_pos);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

private:
    ~CSnapshotEnum() {
        for (Item& item : m_items)
            ReleaseItem(item);
    }

    static IUnknown* Unknown(const CONNECTDATA& item) { return item.pUnk; }
    static IUnknown* Unknown(IConnectionPoint* item) { return item; }
    static void AddRefItem(const Item& item) {
        if (IUnknown* p = Unknown(item))
            p->AddRef();
    }
    static void ReleaseItem(const Item& item) {
        if (IUnknown* p = Unknown(item))
            p->Release();
    }

    ULONG m_refs = 1;
    IID m_iid;
    std::vector<Item> m_items;
    size_t m_pos;
};

template <class Interface, class Item>
HRESULT MakeEnum(const IID& iid, std::span<const Item> items, Interface** ppEnum) {
    if (ppEnum == nullptr)
        return E_POINTER;
    *ppEnum = nullptr;
    try {
        *ppEnum = new CSnapshotEnum<Interface, Item>(
            iid, std::vector<Item>(items.begin(), items.end()), 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace

HRESULT CreateEnumConnections(std::span<const CONNECTDATA> connections, IEnumConnections** ppEnum) {
    return MakeEnum<IEnumConnections, CONNECTDATA>(IID_IEnumConnections, connections, ppEnum);
}

HRESULT CreateEnumConnectionPoints(std::span<IConnectionPoint* const> points,
                                   IEnumConnectionPoints** ppEnum) {
    return MakeEnum<IEnumConnectionPoints, IConnectionPoint*>(
        IID_IEnumConnectionPoints, std::span<IConnectionPoint* const>(points), ppEnum);
}
