// A page with a few elements for the members that take elements by handle: an area of author
// Ann with its measurement, a text, a stamp placed through the interface and a polyline of a
// second author, Bob. Pictures for the placing members are made here as a host makes them.
#pragma once

#include "engine/ElementHostFixture.h"

#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/GlobalMemory.h"
#include "support/PackedDibBytes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// A metafile of a black box w x h units.
inline HENHMETAFILE BoxMetafile(int w = 20, int h = 10) {
    HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    SelectObject(meta, GetStockObject(BLACK_BRUSH));
    Rectangle(meta, 0, 0, w + 1, h + 1);
    return CloseEnhMetaFile(meta);
}

inline LONG HandleValue(const void* handle) {
    return static_cast<LONG>(reinterpret_cast<uintptr_t>(handle));
}

inline std::u16string BstrText(BSTR b) {
    return b != nullptr ? std::u16string(b, SysStringLen(b)) : std::u16string(u"<null>");
}

class PlacedElements : public ElementHost {
protected:
    void SetUp() override {
        ElementHost::SetUp();
        OpenDrawing(u"drawing.dwg");
        emf = BoxMetafile();
        area = AddTo(Current(), ELEMENT_POLYLINE, POLYLINE_AREA,
                     {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}});
        area->Layer = 2;
        text = AddTo(Current(), ELEMENT_TEXT, TEXT_BOX, {{200, 200, 0}, {260, 220, 0}});
        text->SetText(u"Hello", true);
        LONG h = 0;
        ASSERT_EQ(red->AddStamp(300, 300, 50, HandleValue(emf), CComBSTR(u"PAID"), &h), S_OK);
        stamp = Engine().FindElement(static_cast<DWORD>(h));
        ASSERT_NE(stamp, nullptr);
        ASSERT_EQ(Page()->AddUser(u"Bob"), 1);
        bob = Page()->GetCurrentUser();
        other = AddTo(bob, ELEMENT_POLYLINE, POLYLINE_LENGTH, {{500, 500, 0}, {600, 550, 0}});
        Page()->m_CurrentUser = 0;
        sink.events.clear();
        ClearChanged();
    }
    void TearDown() override {
        DeleteEnhMetaFile(emf);
        ElementHost::TearDown();
    }

    // A new element of the author on the path, its extents the path's box.
    CRedElement* AddTo(CRedUser* user, int16_t type, int16_t subType,
                       const std::vector<Point3D>& path) {
        CRedElement* e = nullptr;
        EXPECT_EQ(user->NewElement(&e), 1);
        e->Type = type;
        e->SubType = subType;
        EXPECT_TRUE(e->SetPoints(path));
        e->Extents[0] = e->Extents[1] = path.front();
        for (const Point3D& p : path) {
            e->Extents[0] = {std::min(e->Extents[0].x, p.x), std::min(e->Extents[0].y, p.y), 0};
            e->Extents[1] = {std::max(e->Extents[1].x, p.x), std::max(e->Extents[1].y, p.y), 0};
        }
        e->Box[0] = e->Extents[0];
        e->Box[1] = e->Extents[1];
        return e;
    }

    static LONG H(const CRedElement* e) { return static_cast<LONG>(e->Handle); }

    HENHMETAFILE emf = nullptr;
    CRedElement* area = nullptr;
    CRedElement* text = nullptr;
    CRedElement* stamp = nullptr;
    CRedElement* other = nullptr;
    CRedUser* bob = nullptr;
};
