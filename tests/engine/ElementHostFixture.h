// A host of the engine for the element and author tests: the engine made through its class
// factory, an event sink that records every element event as text, a page opened with a media
// box of the test's choice, and helpers that make elements through the interface.
#pragma once

#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "engine/Module.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/CComBSTR.h"
#include "shared/FixedText.h"
#include "support/EventConnection.h"
#include "support/FakeDispatch.h"
#include "support/FakePageContainer.h"
#include "vellmark/CComPtr.h"
#include "vellmark/KvRedDispIds.h"
#include "vellmark/KvRedIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Records "New:h", "Delete:h", "Change:h" and "Pick:h" for every element event.
class RecordingSink final : public FakeDispatch<IDispatch> {
public:
    RecordingSink() : FakeDispatch(DIID__IKvRedEvents, FakeLifetime::Owner) {}
    std::vector<std::string> events;
    std::vector<LONG> created;

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        static const char* const kNames[] = {"", "Open", "New", "Delete", "Change", "Pick"};
        if (id < 2 || id > 5 || p == nullptr || p->cArgs != 1)
            return S_OK;
        const LONG handle = p->rgvarg[0].lVal;
        events.push_back(std::string(kNames[id]) + ":" + std::to_string(handle));
        if (id == KvRedEventsDispId::NewElement)
            created.push_back(handle);
        return S_OK;
    }
};

class ElementHost : public ::testing::Test {
protected:
    void SetUp() override {
        CComPtr<IClassFactory> factory;
        ASSERT_EQ(ModuleGetClassObject(CLSID_KvRed, IID_IClassFactory,
                                       reinterpret_cast<void**>(&factory.p)),
                  S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&red.p)),
                  S_OK);
        events.Connect(red, &sink);
        red->put_Signature(CComBSTR(u"Ann"));
    }
    void TearDown() override { events.Disconnect(); }

    CKvRed& Engine() { return *static_cast<CKvRed*>(red.p); }
    EngineState& State() { return Engine().State(); }
    CRedFile* Page() { return Engine().GetActiveFile(); }
    CRedUser* Current() { return Engine().GetCurrentUser(); }

    // Opens a drawing with a media box from (minX, minY) to (maxX, maxY).
    void OpenDrawing(const char16_t* drawing, double maxX = 1000.0, double maxY = 800.0,
                     double minX = 0.0, double minY = 0.0) {
        ASSERT_EQ(red->OpenFile(CComBSTR(drawing)), S_OK);
        FakePageContainer* host = FakePageContainer::Create();
        host->Properties[u"MediaMaxX"] = CComVariant(maxX);
        host->Properties[u"MediaMaxY"] = CComVariant(maxY);
        host->Properties[u"MediaMinX"] = CComVariant(minX);
        host->Properties[u"MediaMinY"] = CComVariant(minY);
        // Device points are page points: no axis is mirrored and no transform is registered.
        host->Properties[u"DirectionX"] = CComVariant(SHORT(1));
        host->Properties[u"DirectionY"] = CComVariant(SHORT(1));
        const HRESULT hr =
            red->OpenPage(CComBSTR(drawing), CComBSTR(u"Layout1"), static_cast<IDispatch*>(host));
        host->Release();
        ASSERT_EQ(hr, S_OK);
        ASSERT_NE(Current(), nullptr);
    }

    // An element of a draw type in a rectangle, made through the interface; its handle.
    LONG Make(SHORT type, LONG l, LONG t, LONG r, LONG b, SHORT subType = 0) {
        // The drawing defaults as the attribute members leave them.
        State().m_DrawType = type;
        State().m_DrawSubType = subType;
        const size_t before = sink.created.size();
        EXPECT_EQ(red->CreateElement(l, t, r, b), S_OK);
        EXPECT_EQ(sink.created.size(), before + 1);
        return sink.created.empty() ? 0 : sink.created.back();
    }

    void SetRedText(const char16_t* text) { CopyFixedText(State().m_RedText, text); }

    LONG Changed() {
        LONG changed = -1;
        red->get_RedlinesChanged(&changed);
        return changed;
    }
    void ClearChanged() { Page()->RedlinesChanged = 0; }

    CComPtr<IKvRed> red;
    EventConnection events;
    RecordingSink sink;
};
