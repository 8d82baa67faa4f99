// The fixture of the page opening and saving tests: a temporary folder for the drawing and its
// markup, engine objects with a sink that records (and may rename or refuse) FileOpen, a host
// page container, and helpers that open pages, add elements and read back what a file holds.
#pragma once

#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "io/CRedIO.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/CComBSTR.h"
#include "platform/atl/Utf.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "support/EventConnection.h"
#include "support/FakeDispatch.h"
#include "support/FakePageContainer.h"
#include "support/TestFolder.h"
#include "vellmark/CComPtr.h"
#include "vellmark/KvRedDispIds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A host's event sink: records every FileOpen name; may rename the file or refuse it.
class FileOpenSink final : public FakeDispatch<IDispatch> {
public:
    FileOpenSink() : FakeDispatch(DIID__IKvRedEvents, FakeLifetime::Owner) {}
    std::vector<std::u16string> names;
    bool refuse = false;
    bool rename = false;
    std::u16string renameTo;

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        if (id != KvRedEventsDispId::FileOpen || p == nullptr || p->cArgs != 2)
            return S_OK;
        BSTR* name = p->rgvarg[1].pbstrVal;
        LONG* go = p->rgvarg[0].plVal;
        names.push_back(*name != nullptr ? std::u16string(*name) : std::u16string());
        if (rename) {
            SysFreeString(*name);
            *name = SysAllocString(renameTo.c_str());
        }
        if (refuse)
            *go = 0;
        return S_OK;
    }
};

// One engine object with its sink, as one user's viewer.
class Viewer {
public:
    explicit Viewer(const char16_t* user) {
        EXPECT_EQ(CKvRed::CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&red.p)),
                  S_OK);
        events.Connect(red, &sink);
        CComBSTR name(user);
        red->put_Signature(name);
    }
    ~Viewer() { events.Disconnect(); }
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    CKvRed& Engine() { return *static_cast<CKvRed*>(red.p); }
    EngineState& State() { return Engine().State(); }
    CRedFile* Page() { return Engine().GetActiveFile(); }
    CRedUser* Current() { return Engine().GetCurrentUser(); }
    INT LastError() { return State().m_LastError; }

    // OpenFile (or OpenFileAs with a markup name) and OpenPage with a host container.
    HRESULT Open(const std::u16string& drawing, const std::u16string& markup = std::u16string()) {
        CComBSTR d(drawing.c_str());
        if (markup.empty())
            red->OpenFile(d);
        else
            red->OpenFileAs(d, CComBSTR(markup.c_str()));
        return Load(drawing);
    }
    HRESULT Load(const std::u16string& drawing) {
        FakePageContainer* container = FakePageContainer::Create();
        container->Properties[u"MediaMaxX"] = CComVariant(1000.0);
        container->Properties[u"MediaMaxY"] = CComVariant(800.0);
        const HRESULT hr = red->OpenPage(CComBSTR(drawing.c_str()), CComBSTR(u"Layout1"),
                                         static_cast<IDispatch*>(container));
        container->Release();
        return hr;
    }
    // Appends elements of a type to the current author.
    void Add(int count, int16_t type = 1) {
        for (int i = 0; i < count; ++i) {
            CRedElement* e = nullptr;
            ASSERT_EQ(Current()->NewElement(&e), 1);
            e->Type = type;
        }
        Page()->UpdateOk2Save();
    }
    // "name:count" of every author of the active page, in table order, current one marked '*'.
    std::string Authors() {
        std::string out;
        CRedFile* page = Page();
        for (int i = 0; page != nullptr && i < page->m_UserCount; ++i) {
            const CRedUser* u = page->GetUser(i);
            if (!out.empty())
                out += " ";
            out += Utf16ToUtf8(std::u16string(FixedTextView(u->m_Name))) + ":" +
                   std::to_string(u->GetElementCount()) + (i == page->m_CurrentUser ? "*" : "");
        }
        return out;
    }

    CComPtr<IKvRed> red;
    EventConnection events;
    FileOpenSink sink;
};

class OpenSaveTest : public ::testing::Test {
protected:
    std::u16string Path(const std::string& name) const { return folder.PathOf(name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir / name); }
    std::string Bytes(const std::string& name) const { return folder.Read(name); }
    void Put(const std::string& name, const std::string& bytes) const { folder.Write(name, bytes); }
    // A set of count elements that a viewer of another user saves for a drawing and closes: what
    // a colleague stored meanwhile.
    void SaveSetOf(const char16_t* user, const std::string& drawing, int count) {
        Viewer viewer(user);
        viewer.Open(Path(drawing));
        viewer.Add(count);
        ASSERT_EQ(viewer.red->SaveFile(), S_OK);
    }
    // What a markup file holds, as Viewer::Authors lists it: read into a page of its own.
    std::string Stored(const std::string& name) {
        Viewer reader(u"Reader");
        reader.State().m_EditOldRedlines = 1; // no set of "Reader": nothing is added
        CComBSTR d(Path("reader.dwg").c_str());
        reader.red->OpenFileAs(d, CComBSTR(Path(name).c_str()));
        reader.Load(Path("reader.dwg"));
        // The empty set of the reader is not part of what the file holds.
        std::string all = reader.Authors();
        const std::string tail = "Reader:0*";
        if (all.size() >= tail.size() &&
            all.compare(all.size() - tail.size(), tail.size(), tail) == 0)
            all.erase(all.size() - tail.size());
        while (!all.empty() && all.back() == ' ')
            all.pop_back();
        return all;
    }

    TestFolder folder{"opensave"};
    const std::filesystem::path& dir = folder.Dir();
};
