#include "ComTestObjects.h"
#include "vellmark/CComPtr.h"

#include <gtest/gtest.h>
#include <utility>

TEST(AtlComPtr, HoldsOneReference) {
    CountedDispatch obj;
    {
        CComPtr<IDispatch> a(&obj);
        EXPECT_EQ(obj.refs, 2u);
        CComPtr<IDispatch> b = a;
        EXPECT_EQ(obj.refs, 3u);
        CComPtr<IDispatch> c(std::move(b));
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(obj.refs, 3u);
        c = a; // same object: no change in count
        EXPECT_EQ(obj.refs, 3u);
        c = nullptr;
        EXPECT_EQ(obj.refs, 2u);
        CComPtr<IDispatch>& alias = a;
        a = std::move(alias); // moving into itself keeps the reference
        EXPECT_EQ(obj.refs, 2u);
    }
    EXPECT_EQ(obj.refs, 1u);
}

TEST(AtlComPtr, AttachDetachAndOutParameter) {
    CountedDispatch obj;
    obj.AddRef(); // a reference handed over
    CComPtr<IDispatch> p;
    p.Attach(&obj);
    EXPECT_EQ(obj.refs, 2u);
    IDispatch* raw = p.Detach();
    EXPECT_EQ(raw, &obj);
    EXPECT_EQ(obj.refs, 2u);
    p.Attach(raw);
    // Taking the address for an out-parameter lets go of what was held.
    IDispatch** slot = &p;
    EXPECT_EQ(*slot, nullptr);
    EXPECT_EQ(obj.refs, 1u);
}

TEST(AtlComPtr, QueryInterfaceThroughIidOf) {
    CountedDispatch obj;
    PlainUnknown plain;
    {
        CComQIPtr<IDispatch> d(static_cast<IUnknown*>(&obj));
        ASSERT_TRUE(d != nullptr);
        EXPECT_EQ(obj.refs, 2u);
        CComQIPtr<IDispatch> none(&plain);
        EXPECT_TRUE(!none);
        EXPECT_EQ(plain.refs, 1u);
        CComPtr<IUnknown> u;
        EXPECT_EQ(d.QueryInterface(&u), S_OK);
        EXPECT_TRUE(u.IsEqualObject(d));
        EXPECT_FALSE(u.IsEqualObject(&plain));
        CComPtr<IDispatch> copy;
        EXPECT_EQ(d.CopyTo(&copy), S_OK);
        EXPECT_EQ(obj.refs, 4u);
    }
    EXPECT_EQ(obj.refs, 1u);
}
