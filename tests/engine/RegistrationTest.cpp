/*
 * Exercises RegisterServer and UnregisterServer against the registry that the fixture holds,
 * checking return codes as well as the keys left behind. Single values are planted with Put and
 * looked up with Read, both through the ordinary registry calls under HKEY_CLASSES_ROOT. Where a
 * test must show that nothing else changed, it compares registry.Contents() as a whole before and
 * after. Most tests register first, alter or inspect the keys, then unregister or register again.
 */
#include "engine/Registration.h"

#include "platform/sys/Registry.h"
#include "support/SysTempRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kModule = u"/opt/vellmark/lib/libvellmark.so";
// The identifiers are spelled out here and in the table below, so a changed identifier in the
// engine fails the tests.
constexpr const char16_t* kClassKey = u"CLSID\\{8710A9E5-C634-41B0-ACD5-2F264B8FB50E}";
constexpr const char16_t* kLibKey = u"TypeLib\\{DB83C810-C405-4DF2-8949-B40B5BB65B71}";

class RegistrationTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so keys written by one test are not
    // carried in this member to the next.
    TempRegistry registry;
};

// The text of a string value under HKEY_CLASSES_ROOT, or "<missing>".
std::u16string Read(const std::u16string& key, const char16_t* name = nullptr) {
    HKEY open = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS)
        return u"<missing>";
    char16_t text[512] = {};
    // Two bytes are held back from the zeroed buffer, so at most 1022 of its 1024 bytes are filled
    // and the text ends in a null even if the stored value has none. A longer value fails the
    // query and reads as "<missing>".
    DWORD type = 0, size = sizeof(text) - 2;
    LSTATUS status =
        RegQueryValueExW(open, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(open);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return u"<missing>";
    return text;
}

// Creates the key with any missing parents, or opens it if present. A failed ASSERT here leaves
// only this helper; the calling test runs on.
void Put(const std::u16string& key, const char16_t* name, const std::u16string& value) {
    HKEY open = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &open, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: "Other" is 5 characters, so (5 + 1) * 2 =
    // 12.
    ASSERT_EQ(RegSetValueExW(open, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             DWORD((value.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(open);
}

TEST_F(RegistrationTest, WritesTheServerKeys) {
    ASSERT_EQ(RegisterServer(kModule), S_OK);
    struct Case {
        std::u16string key;
        const char16_t* name;
        std::u16string value;
    };
    const std::u16string cls = kClassKey;
    const std::u16string lib = std::u16string(kLibKey) + u"\\1.0";
    // A null name stands for the key's default value.
    const Case cases[] = {
        {u"Vellmark.KvRed.1", nullptr, u"KvRed Class"},
        {u"Vellmark.KvRed.1\\CLSID", nullptr, u"{8710A9E5-C634-41B0-ACD5-2F264B8FB50E}"},
        {u"Vellmark.KvRed", nullptr, u"KvRed Class"},
        {u"Vellmark.KvRed\\CLSID", nullptr, u"{8710A9E5-C634-41B0-ACD5-2F264B8FB50E}"},
        {u"Vellmark.KvRed\\CurVer", nullptr, u"Vellmark.KvRed.1"},
        {cls, nullptr, u"KvRed Class"},
        {cls + u"\\InprocServer32", nullptr, kModule},
        {cls + u"\\InprocServer32", u"ThreadingModel", u"Apartment"},
        {cls + u"\\ProgID", nullptr, u"Vellmark.KvRed.1"},
        {cls + u"\\VersionIndependentProgID", nullptr, u"Vellmark.KvRed"},
        {cls + u"\\TypeLib", nullptr, u"{DB83C810-C405-4DF2-8949-B40B5BB65B71}"},
        {cls + u"\\Version", nullptr, u"1.0"},
        {lib, nullptr, u"VELLMARKLib"},
        {lib + u"\\0\\win64", nullptr, kModule},
        {lib + u"\\FLAGS", nullptr, u"0"},
        {lib + u"\\HELPDIR", nullptr, u"/opt/vellmark/lib"},
        {u"Interface\\{207A2828-1313-43E4-A018-4C097CEB3219}", nullptr, u"IKvRed"},
        {u"Interface\\{207A2828-1313-43E4-A018-4C097CEB3219}\\TypeLib", nullptr,
         u"{DB83C810-C405-4DF2-8949-B40B5BB65B71}"},
        {u"Interface\\{434943E8-15EE-4E15-BAA4-C7F9E599612B}", nullptr, u"_IKvRedEvents"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.key, c.name), c.value) << std::string(c.key.begin(), c.key.end());
}

TEST_F(RegistrationTest, UnregisterLeavesTheRegistryAsBefore) {
    // Neighbours that share the container keys.
    Put(u"CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", nullptr, u"/other.so");
    Put(u"TypeLib\\{11111111-2222-3333-4444-555555555555}\\2.1", nullptr, u"OtherLib");
    Put(u"Other.Thing", nullptr, u"Other");
    // Taken after the neighbours are written, so the comparison also proves they survive.
    const std::string before = registry.Contents();

    ASSERT_EQ(RegisterServer(kModule), S_OK);
    // Without this, a registration that wrote nothing would pass the comparison below.
    EXPECT_NE(registry.Contents(), before);
    ASSERT_EQ(UnregisterServer(), S_OK);
    EXPECT_EQ(registry.Contents(), before);
    EXPECT_EQ(UnregisterServer(), S_OK); // nothing left to remove
}

TEST_F(RegistrationTest, RegisterUnregisterOnAnEmptyRegistryLeavesNoKeys) {
    ASSERT_EQ(RegisterServer(kModule), S_OK);
    ASSERT_EQ(UnregisterServer(), S_OK);
    // Starts nonzero so that a count the query never filled in cannot pass for an empty root.
    DWORD subkeys = 9;
    ASSERT_EQ(RegQueryInfoKeyW(HKEY_CLASSES_ROOT, nullptr, nullptr, nullptr, &subkeys, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 0u);
}

TEST_F(RegistrationTest, ProgramIdentifierTakenOverByAnotherClassStays) {
    ASSERT_EQ(RegisterServer(kModule), S_OK);
    // The version-independent identifier now points to another class, so unregistering must keep
    // it while still removing the versioned identifier and the class key.
    Put(u"Vellmark.KvRed\\CLSID", nullptr, u"{11111111-2222-3333-4444-555555555555}");
    ASSERT_EQ(UnregisterServer(), S_OK);
    EXPECT_EQ(Read(u"Vellmark.KvRed\\CLSID"), u"{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(Read(u"Vellmark.KvRed.1"), u"<missing>");
    EXPECT_EQ(Read(kClassKey), u"<missing>");
}

TEST_F(RegistrationTest, RegisteringAgainReplacesAStaleServer) {
    ASSERT_EQ(RegisterServer(u"/old/libvellmark.so"), S_OK);
    // The table of expected keys has no such subkey, so its absence afterwards shows that
    // registering again clears leftovers as well as overwriting values.
    Put(std::u16string(kClassKey) + u"\\LocalServer32", nullptr, u"/old/server");
    ASSERT_EQ(RegisterServer(kModule), S_OK);
    EXPECT_EQ(Read(std::u16string(kClassKey) + u"\\InprocServer32"), kModule);
    EXPECT_EQ(Read(std::u16string(kClassKey) + u"\\LocalServer32"), u"<missing>");
}

TEST_F(RegistrationTest, FailuresAreReported) {
    EXPECT_EQ(RegisterServer(nullptr), E_INVALIDARG);
    EXPECT_EQ(RegisterServer(u""), E_INVALIDARG);
    // Replaces the stored registry with text that makes both calls fail; the last check shows that
    // neither rewrote it.
    registry.Write("damaged\n");
    EXPECT_EQ(RegisterServer(kModule), SELFREG_E_CLASS);
    EXPECT_EQ(UnregisterServer(), SELFREG_E_CLASS);
    EXPECT_EQ(registry.Contents(), "damaged\n");
}

} // namespace
