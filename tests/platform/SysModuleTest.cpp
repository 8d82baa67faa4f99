/*
 * Exercises the module loading calls and the file version calls that the platform layer supplies.
 * The module tests register a lookup function under a DLL name, load it under different spellings
 * and follow its reference count until the handle goes dead. The version tests take the running
 * module's path from OwnPath and read the version block for that file. Registration under a name
 * outlasts the test that made it, so a test that withdraws a name others need has to put it back.
 */
#include "platform/d2d/D2dFactory.h"
#include "platform/sys/LastError.h"
#include "platform/sys/Module.h"
#include "platform/sys/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

INT_PTR WINAPI FortyTwo() {
    return 42;
}

// strcmp reads through name, so an ordinal passed as a small pointer value has to be turned away
// before it reaches this function.
FARPROC LookupFake(const char* name) {
    return std::strcmp(name, "FortyTwo") == 0 ? reinterpret_cast<FARPROC>(&FortyTwo) : nullptr;
}

// The length comes from the returned count, which does not include the terminating NUL.
std::u16string OwnPath() {
    char16_t buffer[4096];
    DWORD n = GetModuleFileNameW(GetCurrentModuleHandle(), buffer, 4096);
    return std::u16string(buffer, n);
}

TEST(ModuleTest, DirectTwoDIsOfferedByThePlatformUntilWithdrawn) {
    for (const char16_t* name : {u"D2D1.DLL", u"d2d1.dll", u"d2d1"}) {
        HMODULE module = LoadLibraryW(name);
        ASSERT_NE(module, nullptr);
        EXPECT_NE(GetProcAddress(module, "D2D1CreateFactory"), nullptr);
        EXPECT_TRUE(FreeLibrary(module));
    }
    // Cleared first, so a nonzero error afterwards must come from the failed call.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(nullptr, "D2D1CreateFactory"), nullptr);
    EXPECT_NE(GetLastError(), 0u);

    RegisterBuiltinModule(u"D2D1.DLL", nullptr); // a machine without Direct2D
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"d2d1"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    // Puts the lookup back, because otherwise d2d1 would stay missing for tests that run later in
    // the same process.
    RegisterBuiltinModule(u"D2D1.DLL", &D2D1ModuleProc);
}

TEST(ModuleTest, RegisteredModuleLoadsAndCountsReferences) {
    RegisterBuiltinModule(u"VmFake.dll", &LookupFake);
    // The folder, the letter case and a missing extension make no difference to the match, so this
    // name and the bare "vmfake" give one handle.
    HMODULE first = LoadLibraryW(u"C:\\Windows\\System32\\VMFAKE.DLL");
    ASSERT_NE(first, nullptr);
    HMODULE second = LoadLibraryW(u"vmfake");
    EXPECT_EQ(first, second);
    EXPECT_EQ(GetModuleHandleW(u"VmFake.dll"), first);

    FARPROC proc = GetProcAddress(first, "FortyTwo");
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc(), 42);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(first, "Missing"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    // Win32 reads a pointer value this small as an ordinal, and 7 finds nothing here.
    EXPECT_EQ(GetProcAddress(first, reinterpret_cast<LPCSTR>(uintptr_t(7))), nullptr);

    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_NE(GetProcAddress(first, "FortyTwo"), nullptr); // one reference left
    EXPECT_TRUE(FreeLibrary(second));
    // Two loads are matched by two frees, so the handle is now dead even though the name is still
    // registered.
    EXPECT_EQ(GetProcAddress(first, "FortyTwo"), nullptr);
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetModuleHandleW(u"VmFake.dll"), nullptr);

    RegisterBuiltinModule(u"VmFake.dll", nullptr); // withdrawn
    EXPECT_EQ(LoadLibraryW(u"VmFake.dll"), nullptr);
}

TEST(ModuleTest, OwnFileNameIsAnAbsolutePathThatTruncatesSafely) {
    std::u16string path = OwnPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), u'/');
    std::string utf8(path.begin(), path.end()); // the build path is ASCII
    EXPECT_TRUE(std::filesystem::exists(utf8));

    std::vector<char16_t> small(5, u'#');
    SetLastError(0);
    // Five units hold four characters and the NUL. A return equal to the buffer size is the sign
    // of truncation.
    EXPECT_EQ(GetModuleFileNameW(GetCurrentModuleHandle(), small.data(), 5), 5u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(small.data()), path.substr(0, 4));

    char16_t program[4096];
    EXPECT_GT(GetModuleFileNameW(nullptr, program, 4096), 0u);
    EXPECT_EQ(GetModuleFileNameW(HandleFromValue<HMODULE>(0x7777), program, 4096), 0u);
}

TEST(VersionInfoTest, OwnFileReportsTheProjectVersion) {
    ModuleVersion version = GetModuleVersion();
    EXPECT_EQ(version.major, 1);
    EXPECT_EQ(version.minor, 0);
    EXPECT_EQ(std::u16string(version.productVersion), u"1.0.0.0");

    std::u16string path = OwnPath();
    // Starts at 99 so that the zero checked below must have been written by the call.
    DWORD handle = 99;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    // A buffer one byte short is refused.
    EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, size - 1, block.data()));
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    void* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &fixed, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO info;
    // Copied out because a byte block gives no promise of alignment for the structure.
    std::memcpy(&info, fixed, sizeof(info));
    EXPECT_EQ(info.dwSignature, VS_FFI_SIGNATURE);
    // The major number sits in the high 16 bits and the minor in the low 16, so 1.0 is 0x00010000.
    EXPECT_EQ(info.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(info.dwProductVersionLS, 0u);
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo", &fixed, &length));
}

TEST(VersionInfoTest, OtherFilesHaveNone) {
    DWORD handle = 0;
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(u"/etc/hostname", &handle), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(GetFileVersionInfoSizeW(nullptr, &handle), 0u);
    BYTE block[64];
    EXPECT_FALSE(GetFileVersionInfoW(u"/no/such/file", 0, sizeof(block), block));
    // Zeroed so that the result does not depend on what the stack held.
    std::memset(block, 0, sizeof(block));
    void* fixed = nullptr;
    UINT length = 0;
    EXPECT_FALSE(VerQueryValueW(block, u"\\", &fixed, &length)); // not a version block
}

} // namespace
