#include "vellmark/ComTypes.h"

#include <gtest/gtest.h>

TEST(Guid, ComparesByValue) {
    GUID copy = IID_IDispatch;
    EXPECT_TRUE(copy == IID_IDispatch);
    EXPECT_FALSE(IID_IUnknown == IID_IDispatch);
}
