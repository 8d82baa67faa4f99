// The host's page services: the page container a host hands to OpenPage, the document and
// property objects behind it, the page transform component each page creates, and the drawing
// descriptor that OnDraw passes through. The engine only calls these; a host (or a test)
// implements them.
//
// Each interface keeps the members the engine calls at their slot numbers (counted as COM counts
// them, after the seven of IUnknown and IDispatch), with the members between them as reserved
// slots that answer E_NOTIMPL, so a host's implementation lays out as the host's own does.
#pragma once

#include "vellmark/ComTypes.h"

// {08F3DE4E-F01F-4819-9210-161D988F9D1F}
inline constexpr IID IID_IPageContainer = {
    0x08F3DE4E, 0xF01F, 0x4819, {0x92, 0x10, 0x16, 0x1D, 0x98, 0x8F, 0x9D, 0x1F}};
// {803342C4-620C-4BBA-A940-B359532289E3}
inline constexpr IID IID_IPageDocument = {
    0x803342C4, 0x620C, 0x4BBA, {0xA9, 0x40, 0xB3, 0x59, 0x53, 0x22, 0x89, 0xE3}};
// {87718CEA-6D76-11D2-9388-00A0C9442BDF}
inline constexpr IID IID_IPageProperties = {
    0x87718CEA, 0x6D76, 0x11D2, {0x93, 0x88, 0x00, 0xA0, 0xC9, 0x44, 0x2B, 0xDF}};
// {FA2CC64F-2B24-4790-8245-A95DAADBD908}: the PageTransform component, created in process.
inline constexpr CLSID CLSID_PageTransform = {
    0xFA2CC64F, 0x2B24, 0x4790, {0x82, 0x45, 0xA9, 0x5D, 0xAA, 0xDB, 0xD9, 0x08}};
// {9930FB0B-F969-4AFB-A9D0-52D7E759A667}
inline constexpr IID IID_IPageTransform = {
    0x9930FB0B, 0xF969, 0x4AFB, {0xA9, 0xD0, 0x52, 0xD7, 0xE7, 0x59, 0xA6, 0x67}};

// A slot the engine never calls.
#define VELLMARK_RESERVED_SLOT(n)                                                                  \
    virtual HRESULT ReservedSlot##n() {                                                            \
        return E_NOTIMPL;                                                                          \
    }

// Flags of IPageContainer::SnapPoint as the engine passes them.
inline constexpr LONG kPageSnapFlags = 0x100;
inline constexpr LONG kPageSnapTolerance = 10;

// The drawing page of the host. Slots 0-6 are IUnknown and IDispatch.
struct VELLMARK_API IPageContainer : IDispatch {
    VELLMARK_RESERVED_SLOT(7)
    VELLMARK_RESERVED_SLOT(8)
    VELLMARK_RESERVED_SLOT(9)
    VELLMARK_RESERVED_SLOT(10)
    // Slot 11: a named page property ("MediaMinX", "DirectionX", "NodeID", ...); flags is 0.
    virtual HRESULT GetProperty(BSTR name, LONG flags, VARIANT* value) = 0;
    VELLMARK_RESERVED_SLOT(12)
    VELLMARK_RESERVED_SLOT(13)
    VELLMARK_RESERVED_SLOT(14)
    VELLMARK_RESERVED_SLOT(15)
    VELLMARK_RESERVED_SLOT(16)
    VELLMARK_RESERVED_SLOT(17)
    VELLMARK_RESERVED_SLOT(18)
    VELLMARK_RESERVED_SLOT(19)
    VELLMARK_RESERVED_SLOT(20)
    VELLMARK_RESERVED_SLOT(21)
    VELLMARK_RESERVED_SLOT(22)
    VELLMARK_RESERVED_SLOT(23)
    VELLMARK_RESERVED_SLOT(24)
    VELLMARK_RESERVED_SLOT(25)
    // Slot 26: with 0, 0, 0 gives an object that answers IPageDocument.
    virtual HRESULT GetRelatedObject(LONG kind, LONG index, LONG flags, IUnknown** object) = 0;
    VELLMARK_RESERVED_SLOT(27)
    VELLMARK_RESERVED_SLOT(28)
    VELLMARK_RESERVED_SLOT(29)
    VELLMARK_RESERVED_SLOT(30)
    // Slot 31: snaps the device pixel (x, y) to the drawing; the snapped point comes back in the
    // host's page coordinates. The two 32-bit outputs are not used by the engine.
    virtual HRESULT SnapPoint(IDispatch* transform, LONG x, LONG y, LONG flags, LONG tolerance,
                              LONG* info1, LONG* info2, double* snapX, double* snapY,
                              double* snapZ) = 0;
};

// The document behind a page container. Slot 26 gives an object that answers IPageProperties.
struct VELLMARK_API IPageDocument : IDispatch {
    VELLMARK_RESERVED_SLOT(7)
    VELLMARK_RESERVED_SLOT(8)
    VELLMARK_RESERVED_SLOT(9)
    VELLMARK_RESERVED_SLOT(10)
    VELLMARK_RESERVED_SLOT(11)
    VELLMARK_RESERVED_SLOT(12)
    VELLMARK_RESERVED_SLOT(13)
    VELLMARK_RESERVED_SLOT(14)
    VELLMARK_RESERVED_SLOT(15)
    VELLMARK_RESERVED_SLOT(16)
    VELLMARK_RESERVED_SLOT(17)
    VELLMARK_RESERVED_SLOT(18)
    VELLMARK_RESERVED_SLOT(19)
    VELLMARK_RESERVED_SLOT(20)
    VELLMARK_RESERVED_SLOT(21)
    VELLMARK_RESERVED_SLOT(22)
    VELLMARK_RESERVED_SLOT(23)
    VELLMARK_RESERVED_SLOT(24)
    VELLMARK_RESERVED_SLOT(25)
    virtual HRESULT GetRelatedObject(LONG kind, LONG index, LONG flags, IUnknown** object) = 0;
};

// The document's properties: "FilterName" (a string) and "DocType" (a 32-bit integer).
struct VELLMARK_API IPageProperties : IDispatch {
    VELLMARK_RESERVED_SLOT(7)
    VELLMARK_RESERVED_SLOT(8)
    VELLMARK_RESERVED_SLOT(9)
    VELLMARK_RESERVED_SLOT(10)
    virtual HRESULT GetProperty(BSTR name, LONG flags, VARIANT* value) = 0;
};

// The page's mapping between the host's page coordinates and device pixels, for the view that
// the last descriptor describes.
struct VELLMARK_API IPageTransform : IDispatch {
    VELLMARK_RESERVED_SLOT(7)
    VELLMARK_RESERVED_SLOT(8)
    VELLMARK_RESERVED_SLOT(9)
    VELLMARK_RESERVED_SLOT(10)
    // Slot 11: the descriptor later transforms use; flags is -1.
    virtual HRESULT SetDescriptor(IDispatch* descriptor, LONG flags) = 0;
    VELLMARK_RESERVED_SLOT(12)
    VELLMARK_RESERVED_SLOT(13)
    VELLMARK_RESERVED_SLOT(14)
    VELLMARK_RESERVED_SLOT(15)
    VELLMARK_RESERVED_SLOT(16)
    VELLMARK_RESERVED_SLOT(17)
    // Slot 18: nonzero when the view is rotated.
    virtual HRESULT IsRotated(SHORT* rotated) = 0;
    VELLMARK_RESERVED_SLOT(19)
    VELLMARK_RESERVED_SLOT(20)
    VELLMARK_RESERVED_SLOT(21)
    VELLMARK_RESERVED_SLOT(22)
    VELLMARK_RESERVED_SLOT(23)
    VELLMARK_RESERVED_SLOT(24)
    VELLMARK_RESERVED_SLOT(25)
    VELLMARK_RESERVED_SLOT(26)
    VELLMARK_RESERVED_SLOT(27)
    VELLMARK_RESERVED_SLOT(28)
    // Slot 29: inverse 0 turns a host page point into device pixels, 1 back; in place.
    virtual HRESULT TransformPoint(LONG inverse, double* x, double* y, double* z) = 0;
    VELLMARK_RESERVED_SLOT(30)
    VELLMARK_RESERVED_SLOT(31)
    VELLMARK_RESERVED_SLOT(32)
    VELLMARK_RESERVED_SLOT(33)
    // Slot 34: the length of the vector (x, y, z) after conversion.
    virtual HRESULT TransformVector(LONG inverse, double x, double y, double z, double* length) = 0;
    // Slot 35: the page rectangle in device pixels; flags is 0. A negative result means none.
    virtual HRESULT GetPageRect(LONG flags, RECT* rect) = 0;
};

// The drawing descriptor of OnDraw and SetDescriptor; the engine only hands it on.
struct VELLMARK_API IViewDescriptor : IDispatch {};

#undef VELLMARK_RESERVED_SLOT
