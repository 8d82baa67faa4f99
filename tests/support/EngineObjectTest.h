// A test with one engine object, made as CKvRed::CreateInstance makes it and released at
// TearDown; a fixture with more to set up calls this SetUp first and its own TearDown last.
#pragma once

#include "engine/CKvRed.h"
#include "shared/EngineState.h"

#include <gtest/gtest.h>

class EngineObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        IKvRed* object = nullptr;
        ASSERT_EQ(CKvRed::CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&object)),
                  S_OK);
        red = static_cast<CKvRed*>(object);
    }
    void TearDown() override {
        if (red != nullptr)
            red->Release();
        red = nullptr;
    }

    EngineState& State() { return red->State(); }

    CKvRed* red = nullptr;
};
