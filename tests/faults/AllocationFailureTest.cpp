// A host's road through the engine (make the object, open a page's markup, load XML into it, add
// an element, save, read the page back as XML through IDispatch, let go) with the Nth allocation of
// the process failing, for N across the whole road. Each member must answer a success or a failure,
// never let an exception out, never leak, and a markup file on disk is either as it was or a whole
// new save. Leaks of memory are LeakSanitizer's to find (the program runs under it in the sanitizer
// build); what it cannot see, drawing handles kept in the process-wide table and references kept to
// the host's objects, is counted here after every road.
//
// This program replaces the global allocation functions, so it is a program of its own.
#include "element/CRedElement.h"
#include "engine/CKvRed.h"
#include "page/CRedFile.h"
#include "page/CRedUser.h"
#include "platform/atl/CComBSTR.h"
#include "platform/atl/Utf.h"
#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiHandleTable.h"
#include "platform/sys/SystemMetrics.h"
#include "render/DrawOutput.h"
#include "shared/FixedText.h"
#include "support/DrawTestPage.h"
#include "support/FakePageContainer.h"
#include "support/FileBytes.h"
#include "support/NullVBlock.h"
#include "vellmark/KvRedDispIds.h"
#include "vellmark/VBlock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

namespace fs = std::filesystem;

// The replacements below hand out malloc's blocks; GCC sees free() meet operator new once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

// The switch is per thread, so nothing but the road under test counts or fails.
thread_local long t_allocationsLeft = -1; // -1: no failure planned
thread_local long t_allocationsSeen = 0;

// True when this allocation is the one planned to fail.
bool FailThisAllocation() {
    ++t_allocationsSeen;
    if (t_allocationsLeft < 0)
        return false;
    return t_allocationsLeft-- == 0;
}

void* Allocate(std::size_t size) noexcept {
    if (FailThisAllocation())
        return nullptr;
    return std::malloc(size != 0 ? size : 1);
}

void Free(void* p) noexcept {
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) {
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Free(p);
}

namespace {

// The members of the road, in the order a host calls them.
enum Step { kCreate, kOpen, kOpenPage, kLoadXml, kAddElement, kSave, kXmlOut, kSteps };
const char* const kStepNames[kSteps] = {"CreateInstance", "OpenFile",      "OpenPage",
                                        "LoadFileXML",    "AddElementXML", "SaveFile",
                                        "Invoke XmlData"};

struct RoadResult {
    std::array<HRESULT, kSteps> answers{};
    int reached = 0;         // steps called
    long allocations = 0;    // allocations the road made
    long handlesLeft = 0;    // drawing handles still alive once the object is gone
    ULONG containerRefs = 0; // references to the host's page container held then
};

// "name:count" of every author of the active page, in table order.
std::string Authors(CKvRed& red) {
    std::string out;
    CRedFile* page = red.GetActiveFile();
    for (int i = 0; page != nullptr && i < page->m_UserCount; ++i) {
        const CRedUser* user = page->GetUser(i);
        out += Utf16ToUtf8(std::u16string(FixedTextView(user->m_Name))) + ":" +
               std::to_string(user->GetElementCount()) + " ";
    }
    return out;
}

class AllocationFailureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A small screen keeps each road's screen-sized surfaces small, so the sweep stays quick.
        SetDisplayMonitors({RECT{0, 0, 640, 480}});
        dir = fs::temp_directory_path() / ("vellmark-allocfail-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        original = ReadFileBytes(fs::path(VELLMARK_TEST_DATA) / "binary" / "sample_b500.rdl");
        ASSERT_FALSE(original.empty());
        // The XML the road loads, written by the engine itself: another author's two notes.
        CKvRed* red = Make();
        ASSERT_NE(red, nullptr);
        CComBSTR drawing(u"notes.dwg"), user(u"Carl");
        CComBSTR note(u"<VantrellMarkup><Entity><Type>7</Type><Text>a note</Text></Entity>"
                      u"</VantrellMarkup>");
        red->put_Signature(user);
        ASSERT_EQ(red->OpenFile(drawing), S_OK);
        red->GetActiveFile()->AddUser(u"Carl");
        LONG handle = 0;
        ASSERT_EQ(red->AddElementXML(-1, note, &handle), S_OK);
        ASSERT_EQ(red->AddElementXML(-1, note, &handle), S_OK);
        ASSERT_EQ(red->SaveFileXML(Bstr(XmlPath())), S_OK);
        red->Release();
        ASSERT_TRUE(fs::exists(XmlPath()));
    }
    static void TearDownTestSuite() {
        ResetDisplaySettings();
        fs::remove_all(dir);
    }

    // The markup file the naming rules give the drawing: beside it, with the engine's extension.
    static fs::path DrawingPath() { return dir / "page.dwg"; }
    static fs::path MarkupPath() { return dir / "page.XCM"; }
    static fs::path XmlPath() { return dir / "page.xml"; }
    static CComBSTR Bstr(const fs::path& path) {
        return CComBSTR(Utf8ToUtf16(path.string()).c_str());
    }
    static void Restore() {
        std::ofstream(MarkupPath(), std::ios::binary | std::ios::trunc) << original;
    }

    static CKvRed* Make() {
        IKvRed* object = nullptr;
        if (FAILED(CKvRed::CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&object))))
            return nullptr;
        return static_cast<CKvRed*>(object);
    }
    static HRESULT OpenMarkup(CKvRed& red) {
        CComBSTR drawing = Bstr(DrawingPath()), user(u"Sweep");
        red.put_Signature(user);
        if (FAILED(red.OpenFile(drawing)))
            return E_FAIL;
        return LoadPage(red, drawing);
    }
    static HRESULT LoadPage(CKvRed& red, BSTR drawing) {
        FakePageContainer* container = FakePageContainer::Create();
        container->Properties[u"MediaMaxX"] = CComVariant(1000.0);
        container->Properties[u"MediaMaxY"] = CComVariant(800.0);
        CComBSTR layout(u"Layout1");
        const HRESULT hr = red.OpenPage(drawing, layout, static_cast<IDispatch*>(container));
        container->Release();
        return hr;
    }

    // The road with the allocation numbered failAt (from 0) failing; -1 for none. Everything
    // the test itself needs is made before the switch is set, so only the engine's allocations
    // count. A step whose page is missing is still called: it must answer, not crash.
    static RoadResult Drive(long failAt) {
        RoadResult r;
        CComBSTR drawing = Bstr(DrawingPath()), layout(u"Layout1"), user(u"Sweep");
        CComBSTR xml = Bstr(XmlPath());
        CComBSTR element(u"<VantrellMarkup><Entity><Type>7</Type><Text>swept</Text></Entity>"
                         u"</VantrellMarkup>");
        FakePageContainer* container = FakePageContainer::Create();
        container->Properties[u"MediaMaxX"] = CComVariant(1000.0);
        container->Properties[u"MediaMaxY"] = CComVariant(800.0);
        LONG handle = 0;
        VARIANT xmlOut;
        VariantInit(&xmlOut);

        const size_t handlesBefore = GdiHandleTable::Get().LiveCount();
        t_allocationsSeen = 0;
        t_allocationsLeft = failAt;
        IKvRed* red = nullptr;
        r.answers[kCreate] =
            CKvRed::CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&red));
        r.reached = 1;
        if (SUCCEEDED(r.answers[kCreate])) {
            red->put_Signature(user);
            r.answers[kOpen] = red->OpenFile(drawing);
            r.answers[kOpenPage] =
                red->OpenPage(drawing, layout, static_cast<IDispatch*>(container));
            r.answers[kLoadXml] = red->LoadFileXML(xml);
            r.answers[kAddElement] = red->AddElementXML(-1, element, &handle);
            r.answers[kSave] = red->SaveFile();
            DISPPARAMS none = {nullptr, nullptr, 0, 0};
            r.answers[kXmlOut] =
                red->Invoke(KvRedDispId::XmlData, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &xmlOut,
                            nullptr, nullptr);
            r.reached = kSteps;
            red->Release();
        }
        t_allocationsLeft = -1;
        r.allocations = t_allocationsSeen;
        VariantClear(&xmlOut);
        r.handlesLeft =
            static_cast<long>(GdiHandleTable::Get().LiveCount()) - static_cast<long>(handlesBefore);
        container->AddRef();
        r.containerRefs = container->Release() - 1; // ours is the one left
        container->Release();
        return r;
    }

    static inline fs::path dir;
    static inline std::string original;
};

TEST_F(AllocationFailureTest, EveryAllocationOfTheRoadMayFail) {
    // A clean run first: every step succeeds, and it tells how long the road is. It also warms
    // the process-wide tables (fonts, handles) that live until the process ends.
    Restore();
    const RoadResult clean = Drive(-1);
    for (int i = 0; i < kSteps; ++i)
        ASSERT_EQ(clean.answers[i], S_OK) << kStepNames[i];
    const std::string cleanSave = ReadFileBytes(MarkupPath());
    ASSERT_TRUE(cleanSave != original) << "the clean road saved nothing";
    std::string expectedAuthors;
    {
        Restore();
        Drive(-1);
        CKvRed* red = Make();
        ASSERT_EQ(OpenMarkup(*red), S_OK);
        expectedAuthors = Authors(*red);
        red->Release();
    }
    ASSERT_GT(clean.allocations, 100);

    // Densely over the first allocations (making the object, opening the page), then with a
    // stride that keeps the rest of the road to about 150 samples.
    const long dense = std::min<long>(clean.allocations, 300);
    const long stride = std::max<long>(1, (clean.allocations - dense) / 150);
    int failures = 0;
    for (long n = 0; n < clean.allocations; n += n < dense ? 1 : stride) {
        Restore();
        const RoadResult r = Drive(n);
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " +
                     std::to_string(clean.allocations));
        EXPECT_EQ(r.handlesLeft, 0);
        EXPECT_EQ(r.containerRefs, 0u);
        bool failed = false;
        for (int i = 0; i < r.reached; ++i) {
            const HRESULT hr = r.answers[i];
            // Through IDispatch a member's failure comes as DISP_E_EXCEPTION.
            EXPECT_TRUE(hr == S_OK || hr == S_FALSE || hr == E_OUTOFMEMORY || hr == E_FAIL ||
                        (i == kXmlOut && hr == DISP_E_EXCEPTION))
                << kStepNames[i] << " answered " << std::hex << hr;
            failed = failed || FAILED(hr);
        }
        failures += failed ? 1 : 0;

        // What is on disk: the file as it was, or a save that opens to the same markup.
        const std::string stored = ReadFileBytes(MarkupPath());
        if (r.reached < kSteps || FAILED(r.answers[kSave])) {
            EXPECT_TRUE(stored == original) << "a failed save changed the stored file";
        } else if (stored != original) {
            CKvRed* red = Make();
            ASSERT_NE(red, nullptr);
            ASSERT_EQ(OpenMarkup(*red), S_OK);
            // A step that failed before the save leaves out what it would have added.
            if (!failed) {
                EXPECT_EQ(Authors(*red), expectedAuthors);
            }
            red->Release();
        }
        if (std::getenv("VELLMARK_SWEEP_ALL") == nullptr && HasFailure())
            break; // one allocation's story is enough to read
    }
    // Failing an allocation is seen by the host at least sometimes; a sweep that never fails a
    // member would not be testing anything.
    EXPECT_GT(failures, 0);
}

// A host block that takes every call and allocates nothing, counting the bitmaps it receives.
struct CountingBlock final : NullVBlock {
    int bitmaps = 0;
    HRESULT Bitmap(LONG, LONG, LONG, LONG, LONG, const BYTE*, DWORD) override {
        ++bitmaps;
        return S_OK;
    }
};

// The export of a metafile picture renders it into a bitmap first. With any allocation of that
// failing, the picture is reported drawn only when the host received it, and never with a
// failure code, which callers would count as drawn.
TEST(PictureExportFailureTest, AFailedStepIsNotReportedAsDrawn) {
    DrawTestPage t;
    HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    Rectangle(meta, 0, 0, 200, 100);
    HENHMETAFILE emf = CloseEnhMetaFile(meta);
    std::vector<BYTE> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, UINT(bytes.size()), bytes.data());
    DeleteEnhMetaFile(emf);
    HDC screen = GetDC(nullptr);
    for (int16_t rotation : {0, 30}) {
        SCOPED_TRACE(rotation);
        CRedElement& e = t.NewElement(ELEMENT_PICTURE, PICTURE_METAFILE);
        ASSERT_TRUE(e.SetData(bytes.data(), uint32_t(bytes.size())));
        e.Box[1] = {600, 300, 0};
        e.Rotation = rotation;
        CountingBlock host;
        e.EditWork().VBlock = &host;
        e.EditWork().ExportMode = 1;
        ElementDrawState state = PrepareDrawState(e, *t.page, *t.state);
        t_allocationsSeen = 0;
        ASSERT_EQ(e.DrawPictureBranch(screen, DRAW_MODE_NORMAL, state), 1);
        ASSERT_EQ(host.bitmaps, 1);
        const long road = t_allocationsSeen;
        ASSERT_GT(road, 0);
        int failed = 0;
        for (long n = 0; n < road; ++n) {
            host.bitmaps = 0;
            t_allocationsLeft = n;
            const int result = e.DrawPictureBranch(screen, DRAW_MODE_NORMAL, state);
            t_allocationsLeft = -1;
            EXPECT_TRUE(result == 0 || result == 1) << n << ": " << result;
            EXPECT_EQ(host.bitmaps, result) << n;
            failed += result == 0 ? 1 : 0;
        }
        EXPECT_GT(failed, 0);
        e.EditWork().ExportMode = 0;
        e.EditWork().VBlock = nullptr;
    }
    ReleaseDC(nullptr, screen);
}

} // namespace

namespace {

// A path that cannot grow keeps its points, and the host hears of it.
TEST(InsertPointAllocationTest, APathThatCannotGrowIsReportedAndKept) {
    IKvRed* object = nullptr;
    ASSERT_EQ(CKvRed::CreateInstance(nullptr, IID_IKvRed, reinterpret_cast<void**>(&object)), S_OK);
    CKvRed* red = static_cast<CKvRed*>(object);
    ASSERT_EQ(red->OpenFile(CComBSTR(u"insert.dwg")), S_OK);
    CRedFile* page = red->GetActiveFile();
    ASSERT_EQ(page->AddUser(u"Ann"), 1);
    CRedElement* path = nullptr;
    ASSERT_EQ(page->GetCurrentUser()->NewElement(&path), 1);
    path->Type = ELEMENT_POLYLINE;
    path->SubType = POLYLINE_CLICKED;
    ASSERT_TRUE(path->SetPoints({{0, 0, 0}, {10, 0, 0}}));
    const LONG handle = static_cast<LONG>(path->Handle);

    t_allocationsLeft = 0;
    const HRESULT failed = red->InsertPolylinePoint(handle, 2, 20, 20);
    t_allocationsLeft = -1;
    EXPECT_EQ(failed, E_OUTOFMEMORY);
    EXPECT_EQ(path->PointCount, 2u);
    EXPECT_EQ(path->Points.size(), 2u);
    EXPECT_EQ(red->InsertPolylinePoint(handle, 2, 20, 20), S_OK);
    EXPECT_EQ(path->PointCount, 3u);
    red->Release();
}

} // namespace
