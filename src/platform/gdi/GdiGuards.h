// Scope guards for drawing handles and device-context state, so that no early return or
// exception leaves an object selected or undeleted.
//
// Declare the owner of an object before the guard that selects it: the selection is undone
// first, then the object is deleted, as GDI wants.
#pragma once

#include "platform/gdi/Gdi.h"

// Owns one pen, brush, font, bitmap or palette and deletes it at the end of its scope.
template <class H> class GdiObjectOwner {
public:
    GdiObjectOwner() = default;
    explicit GdiObjectOwner(H handle) : m_Handle(handle) {}
    ~GdiObjectOwner() { Reset(); }
    GdiObjectOwner(const GdiObjectOwner&) = delete;
    GdiObjectOwner& operator=(const GdiObjectOwner&) = delete;

    H Get() const { return m_Handle; }
    explicit operator bool() const { return m_Handle != nullptr; }
    // Hands the object over; the owner holds nothing after.
    H Release() {
        H handle = m_Handle;
        m_Handle = nullptr;
        return handle;
    }
    void Reset(H handle = nullptr) {
        if (m_Handle != nullptr)
            DeleteObject(m_Handle);
        m_Handle = handle;
    }

private:
    H m_Handle = nullptr;
};

// Owns a memory device context and deletes it at the end of its scope.
class GdiDcOwner {
public:
    explicit GdiDcOwner(HDC dc) : m_Dc(dc) {}
    ~GdiDcOwner() {
        if (m_Dc != nullptr)
            DeleteDC(m_Dc);
    }
    GdiDcOwner(const GdiDcOwner&) = delete;
    GdiDcOwner& operator=(const GdiDcOwner&) = delete;

    HDC Get() const { return m_Dc; }
    explicit operator bool() const { return m_Dc != nullptr; }

private:
    HDC m_Dc;
};

// The screen's device context for one scope.
class GdiScreenDc {
public:
    GdiScreenDc() : m_Dc(GetDC(nullptr)) {}
    ~GdiScreenDc() {
        if (m_Dc != nullptr)
            ReleaseDC(nullptr, m_Dc);
    }
    GdiScreenDc(const GdiScreenDc&) = delete;
    GdiScreenDc& operator=(const GdiScreenDc&) = delete;

    HDC Get() const { return m_Dc; }

private:
    HDC m_Dc;
};

// Selects an object into a context and puts the one it replaced back at the end of its scope.
// A null object or context selects nothing.
class GdiSelectGuard {
public:
    GdiSelectGuard(HDC dc, HGDIOBJ object)
        : m_Dc(dc), m_Old(dc != nullptr && object != nullptr ? SelectObject(dc, object) : nullptr) {
    }
    ~GdiSelectGuard() {
        if (m_Old != nullptr)
            SelectObject(m_Dc, m_Old);
    }
    GdiSelectGuard(const GdiSelectGuard&) = delete;
    GdiSelectGuard& operator=(const GdiSelectGuard&) = delete;

    // Selects another object of the same kind in the same scope; the object replaced first is
    // still the one put back. (An object of another kind needs a guard of its own.)
    void Select(HGDIOBJ object) {
        if (m_Dc == nullptr || object == nullptr)
            return;
        HGDIOBJ replaced = SelectObject(m_Dc, object);
        if (m_Old == nullptr)
            m_Old = replaced;
    }

private:
    HDC m_Dc;
    HGDIOBJ m_Old;
};
