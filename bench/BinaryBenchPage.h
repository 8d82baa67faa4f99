// The page the binary file benchmarks save and load: 4 authors, mixed kinds of elements whose
// point counts average 10 per element, the text of a label on texts and dimensions.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "shared/EngineState.h"

namespace bench_binary {

struct Kind {
    int16_t type;
    int16_t subType;
    int points;
};
constexpr Kind kKinds[] = {{ELEMENT_FREEHAND, 0, 30},
                           {ELEMENT_POLYLINE, POLYLINE_CLICKED, 12},
                           {ELEMENT_LINE, LINE_DIMENSION_ALIGNED, 2},
                           {ELEMENT_TEXT, TEXT_BOX, 2},
                           {ELEMENT_SHAPE, SHAPE_RECTANGLE, 4}};

// An author holds at most CRedUser::kMaxElements elements; larger pages take more authors.
inline std::unique_ptr<CRedFile> MakePage(EngineState& engine, int elementsPerAuthor,
                                          int pointFactor, int authors = 4) {
    auto page = std::make_unique<CRedFile>(&engine);
    page->m_DirectionX = 1;
    page->m_DirectionY = 1;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xFFFF) / 65536.0;
    };
    const char16_t* names[] = {u"Ann", u"Bob", u"Cid", u"Dee"};
    for (int a = 0; a < authors; ++a) {
        const std::u16string name =
            std::u16string(names[a % 4]) + (a < 4 ? u"" : u" " + std::u16string(1, u'A' + a / 4));
        page->AddUser(name.c_str());
        CRedUser* user = page->GetCurrentUser();
        for (int i = 0; i < elementsPerAuthor; ++i) {
            CRedElement* e = nullptr;
            if (!user->NewElement(&e))
                std::abort();
            const Kind& kind = kKinds[size_t(i) % std::size(kKinds)];
            e->Type = kind.type;
            e->SubType = kind.subType;
            std::vector<Point3D> points(size_t(kind.points * pointFactor));
            Point3D at{next() * 5000.0, next() * 5000.0, 0.0};
            for (Point3D& p : points) {
                at.x += next() * 4.0 - 2.0;
                at.y += next() * 4.0 - 2.0;
                p = at;
            }
            e->SetPoints(points);
            e->Box[0] = points.front();
            e->Box[1] = points.back();
            if (kind.type == ELEMENT_TEXT || kind.type == ELEMENT_LINE)
                e->SetText(u"12.50 m", true);
        }
    }
    return page;
}

inline void SaveFile(EngineState& engine, CRedFile& page, const std::u16string& path) {
    CRedIO io(&engine);
    if (!io.OpenWrite(path.c_str()))
        std::abort();
    page.WriteMarkupHeader(&io, FALSE, page.m_UserCount);
    for (int i = 0; i < page.m_UserCount; ++i)
        page.GetUser(i)->WriteUserBlock(&io);
    page.WriteMarkupTrailer(&io);
    io.Close();
    if (engine.m_LastError != 0)
        std::abort();
}

inline std::unique_ptr<CRedFile> LoadFile(EngineState& engine, const std::u16string& path) {
    auto page = std::make_unique<CRedFile>(&engine);
    page->m_DirectionX = 1;
    page->m_DirectionY = 1;
    CRedIO io(&engine);
    if (!io.OpenRead(path.c_str()) || !page->LoadMarkupFile(path.c_str(), &io, FALSE) ||
        engine.m_LastError != 0)
        std::abort();
    io.Close();
    return page;
}

inline int64_t ElementCount(const CRedFile& page) {
    int64_t n = 0;
    for (int u = 0; u < page.m_UserCount; ++u)
        n += page.GetUser(u)->GetElementCount();
    return n;
}

} // namespace bench_binary
