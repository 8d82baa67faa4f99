// The clipboard's data store and the global memory blocks it holds.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/Clipboard.h"
#include "platform/gdi/Emf.h"
#include "platform/gdi/Gdi.h"
#include "platform/sys/GlobalMemory.h"

namespace {

HGLOBAL BlockOf(const char* text) {
    const size_t n = std::strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(block), text, n);
    GlobalUnlock(block);
    return block;
}

TEST(GlobalMemoryTest, BlocksLockUnlockAndGoAway) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 10u);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[9], 0); // zero from the start
    EXPECT_EQ(GlobalLock(block), bytes);
    EXPECT_TRUE(GlobalUnlock(block));  // still locked once
    EXPECT_FALSE(GlobalUnlock(block)); // unlocked now
    EXPECT_EQ(GlobalFree(block), nullptr);
    // A freed or made-up handle names nothing.
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GlobalLock(reinterpret_cast<HGLOBAL>(uintptr_t{0x12345})), nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0), nullptr);
}

TEST(ClipboardDataTest, DataOnlyWhileOpenAndOwnedByTheClipboard) {
    const UINT custom = RegisterClipboardFormatW(u"Vm Clipboard Test");
    EXPECT_EQ(SetClipboardData(custom, BlockOf("no")), nullptr); // not open: refused
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)); // one opener at a time
    EXPECT_TRUE(EmptyClipboard());
    HGLOBAL first = BlockOf("first");
    EXPECT_EQ(SetClipboardData(custom, first), first);
    HGLOBAL second = BlockOf("second");
    EXPECT_EQ(SetClipboardData(custom, second), second);
    EXPECT_EQ(GlobalSize(first), 0u); // replaced: freed by the clipboard
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(custom))), "second");
    GlobalUnlock(second);
    EXPECT_EQ(SetClipboardData(CF_DIB, nullptr), nullptr);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(custom));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
    EXPECT_EQ(GetClipboardData(custom), nullptr); // not open

    ASSERT_TRUE(OpenClipboard(nullptr));
    HDC meta = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    Rectangle(meta, 0, 0, 5, 5);
    HENHMETAFILE emf = CloseEnhMetaFile(meta);
    SetClipboardData(CF_ENHMETAFILE, emf);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GlobalSize(second), 0u);
    EXPECT_EQ(GetEnhMetaFileBits(emf, 0, nullptr), 0u); // freed with the rest
    EXPECT_FALSE(IsClipboardFormatAvailable(custom));
    EXPECT_TRUE(CloseClipboard());
}

} // namespace
