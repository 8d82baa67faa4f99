// An engine made as a host makes it, through the module's class factory, with one open page whose
// current author is Ann, at hand for placing elements.
#pragma once

#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "engine/Module.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/CComBSTR.h"
#include "vellmark/CComPtr.h"
#include "vellmark/KvRedIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CComPtr<IClassFactory> factory;
        ASSERT_EQ(S_OK, ModuleGetClassObject(CLSID_KvRed, IID_IClassFactory,
                                             reinterpret_cast<void**>(&factory.p)));
        ASSERT_EQ(S_OK,
                  factory->CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&red.p)));
    }

    CKvRed& Engine() { return *static_cast<CKvRed*>(red.p); }
    EngineState& State() { return Engine().State(); }

    void OpenPage(const char16_t* name = u"drawing.dwg") {
        CComBSTR b(name);
        ASSERT_EQ(S_OK, red->OpenFile(b));
        // The page of a drawing without markup gets its author when one is first needed.
        ASSERT_EQ(1, Engine().GetActiveFile()->AddUser(u"Ann"));
        ASSERT_NE(nullptr, Engine().GetCurrentUser());
    }

    // A new element of the current author, made current.
    CRedElement* Add(int16_t type, int16_t subType, const std::vector<Point3D>& path = {}) {
        CRedElement* e = nullptr;
        CRedUser* user = Engine().GetCurrentUser();
        EXPECT_NE(nullptr, user);
        if (user == nullptr || !user->NewElement(&e) || e == nullptr)
            return nullptr;
        e->Type = type;
        e->SubType = subType;
        if (!path.empty()) {
            EXPECT_TRUE(e->SetPoints(path));
        }
        return e;
    }

    // Makes the current element of the current author the target of the attribute members.
    void Edit(bool on = true) { State().m_ElementSelected = on ? 1 : 0; }

    static LONG HandleOf(const CRedElement* e) { return static_cast<LONG>(e->Handle); }

    CComPtr<IKvRed> red;
};
