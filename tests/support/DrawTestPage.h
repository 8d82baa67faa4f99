// A page with one author for drawing tests: engine state, a page whose transform component is
// the test fake (device = stored units unless a test sets a scale), and elements made by the
// author as the engine makes them.
#pragma once

#include "element/CRedElement.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "shared/EngineState.h"
#include "support/FakePageTransform.h"

#include <gtest/gtest.h>

#include <memory>

class DrawTestPage {
public:
    DrawTestPage() {
        state->m_SysColorFace = RGB(192, 192, 192);
        state->m_SysColorHighlight = RGB(255, 255, 255);
        state->m_SysColorDarkShadow = RGB(64, 64, 64);
        page = std::make_unique<CRedFile>(state.get());
        transform = transforms.Last();
        page->AddUser(u"Tester");
        author = page->GetCurrentUser();
    }

    // A new element of the author, of the given type, with a zero-width extents box (never
    // culled until it has been drawn).
    CRedElement& NewElement(int16_t type = ELEMENT_SHAPE, int16_t subType = 0) {
        CRedElement* element = nullptr;
        author->NewElement(&element);
        EXPECT_NE(element, nullptr);
        element->Type = type;
        element->SubType = subType;
        return *element;
    }

    ScopedPageTransformClass transforms;
    std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
    std::unique_ptr<CRedFile> page;
    FakePageTransform* transform = nullptr;
    CRedUser* author = nullptr;
};
