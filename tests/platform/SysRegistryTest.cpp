/*
 * Runs the registry calls against a registry kept in a text file, which TempRegistry places in a
 * scratch folder. Tests write through Create and SetText, read back through GetText or the raw
 * calls, and look at the file itself through registry.Contents. Key closes handles at the end of a
 * scope, so where a test needs a key closed first, it opens it in an inner block. The last test
 * stands apart from the fixture because it checks where the file goes when no override names it.
 */
#include "platform/sys/Registry.h"

#include "support/SysTempRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// GoogleTest builds a new fixture object for each test, so keys made in one test are not seen by
// the next. Key objects local to a test body are destroyed before this member, so their handles
// close while the registry is still there.
class RegistryTest : public ::testing::Test {
protected:
    TempRegistry registry;
};

// Owns one registry handle. A null handle means nothing was opened, and the destructor then makes
// no call. Give each successful open its own Key, since writing a second handle into the same one
// would lose the first without closing it.
class Key {
public:
    ~Key() {
        if (handle != nullptr)
            RegCloseKey(handle);
    }
    HKEY handle = nullptr;
};

// Asks for full access so that the handle can be used for writing. The disposition is optional and
// tells whether the key was created or was already there.
LSTATUS Create(HKEY root, const char16_t* path, Key& key, DWORD* disposition = nullptr) {
    return RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                           &key.handle, disposition);
}

// The size is in bytes and includes the terminating NUL: "12345" is stored as (5 + 1) * 2 = 12
// bytes. GetText relies on that NUL being there to strip.
LSTATUS SetText(HKEY key, const char16_t* name, const std::u16string& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD((text.size() + 1) * 2));
}

// Asks twice: the first call passes no buffer and learns the size, the second fetches the data. On
// failure the status is returned and text keeps its old content.
LSTATUS GetText(HKEY key, const char16_t* name, std::u16string& text) {
    DWORD type = 0, size = 0;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS)
        return status;
    std::vector<BYTE> data(size);
    status = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
    if (status == ERROR_SUCCESS) {
        EXPECT_EQ(type, DWORD(REG_SZ));
        // The size is in bytes, so half of it is the number of UTF-16 units. One trailing NUL is
        // then dropped, which lets the result compare equal to the string given to SetText.
        text.assign(size / 2, u'\0');
        std::memcpy(text.data(), data.data(), text.size() * 2);
        if (!text.empty() && text.back() == 0)
            text.pop_back();
    }
    return status;
}

TEST_F(RegistryTest, ValuesSurviveInTheFile) {
    // Names and texts with every character the file format has to escape.
    const std::u16string tricky = u"quote \" back \\ line\nfeed tab\t caf\u00e9 \U0001F600 lone "
                                  u"\xD800 end";
    {
        // The block closes this handle, so the checks after it read through a newly opened one.
        Key key;
        DWORD disposition = 0;
        ASSERT_EQ(Create(HKEY_CLASSES_ROOT, u"Vm.Test\\Sub Key", key, &disposition), ERROR_SUCCESS);
        EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
        ASSERT_EQ(SetText(key.handle, nullptr, u"default text"), ERROR_SUCCESS);
        // The same string serves as name and as text, so both go through escaping. Its lone
        // surrogate has no valid UTF-8 form and cannot be written as an ordinary character.
        ASSERT_EQ(SetText(key.handle, tricky.c_str(), tricky), ERROR_SUCCESS);
        DWORD number = 0xDEADBEEF;
        ASSERT_EQ(RegSetValueExW(key.handle, u"Number", 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&number), 4),
                  ERROR_SUCCESS);
        const BYTE blob[] = {0, 1, 0xFF, 0x7F};
        ASSERT_EQ(RegSetValueExW(key.handle, u"Blob", 0, REG_BINARY, blob, 4), ERROR_SUCCESS);
        // Null data is accepted when the length is zero, and the value still exists afterwards.
        ASSERT_EQ(RegSetValueExW(key.handle, u"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    }
    EXPECT_NE(registry.Contents().find("Sub Key"), std::string::npos);

    Key key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Vm.Test\\Sub Key", 0, KEY_READ, &key.handle),
              ERROR_SUCCESS);
    std::u16string text;
    // An empty name and a null name both mean the key's default value, so this reads what was
    // stored under nullptr.
    ASSERT_EQ(GetText(key.handle, u"", text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"default text");
    ASSERT_EQ(GetText(key.handle, tricky.c_str(), text), ERROR_SUCCESS);
    EXPECT_EQ(text, tricky);

    DWORD type = 0, number = 0, size = 4;
    ASSERT_EQ(RegQueryValueExW(key.handle, u"Number", nullptr, &type,
                               reinterpret_cast<BYTE*>(&number), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(number, 0xDEADBEEFu);

    BYTE blob[8] = {};
    size = sizeof(blob);
    ASSERT_EQ(RegQueryValueExW(key.handle, u"Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(blob[2], 0xFF);
    // Starts at 99 to prove that the query writes the zero length itself.
    size = 99;
    EXPECT_EQ(RegQueryValueExW(key.handle, u"Empty", nullptr, nullptr, blob, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCase) {
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Vellmark", key), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key.handle, u"Mode", u"one"), ERROR_SUCCESS);
    // Differs from the previous name only in case, so it replaces that value. The count of one
    // value below depends on this.
    ASSERT_EQ(SetText(key.handle, u"MODE", u"two"), ERROR_SUCCESS);

    Key again;
    DWORD disposition = 0;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"SOFTWARE\\vellmark", again, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    std::u16string text;
    ASSERT_EQ(GetText(again.handle, u"mode", text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"two");

    // Starting both counts at 9 shows that the call really fills them in.
    DWORD subkeys = 9, values = 9;
    ASSERT_EQ(RegQueryInfoKeyW(again.handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                               &values, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 0u);
    EXPECT_EQ(values, 1u);

    // The roots are separate trees.
    Key other;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vellmark", 0, KEY_READ, &other.handle),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, QueryReportsSizesAndMissingValues) {
    Key key;
    ASSERT_EQ(Create(HKEY_CLASSES_ROOT, u"Vm.Sizes", key), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key.handle, nullptr, u"12345"), ERROR_SUCCESS);
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(key.handle, nullptr, nullptr, nullptr, nullptr, &size),
              ERROR_SUCCESS);
    // Five characters and the NUL, two bytes each.
    EXPECT_EQ(size, 12u);
    BYTE small[4] = {1, 2, 3, 4};
    size = sizeof(small);
    // A buffer that is too small gets no partial data. The size is still updated to the 12 bytes
    // needed, so a caller can allocate and try again.
    EXPECT_EQ(RegQueryValueExW(key.handle, nullptr, nullptr, nullptr, small, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(small[0], 1); // untouched
    EXPECT_EQ(RegQueryValueExW(key.handle, u"absent", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    // With a buffer but no size the call could not know how much fits, so it is an error.
    EXPECT_EQ(RegQueryValueExW(key.handle, nullptr, nullptr, nullptr, small, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteValueW(key.handle, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key.handle, nullptr), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, DeletingKeysAndTrees) {
    {
        // Creating a deep path also creates the keys above it, so Vm.Tree and A come into being
        // here. Both handles close with the block, before the deletions start.
        Key a, b;
        ASSERT_EQ(Create(HKEY_CLASSES_ROOT, u"Vm.Tree\\A\\Deep", a), ERROR_SUCCESS);
        ASSERT_EQ(Create(HKEY_CLASSES_ROOT, u"Vm.Tree\\B", b), ERROR_SUCCESS);
        ASSERT_EQ(SetText(b.handle, u"x", u"y"), ERROR_SUCCESS);
    }
    // A still has the subkey Deep, and RegDeleteKeyW refuses a key with subkeys. The order has to
    // be from the bottom up: Deep first, then A.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Vm.Tree\\A"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Vm.Tree\\A\\Deep"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Vm.Tree\\A\\Deep"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"vm.tree\\a"), ERROR_SUCCESS);

    Key tree;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Vm.Tree", 0, KEY_ALL_ACCESS, &tree.handle),
              ERROR_SUCCESS);
    // With a null path the key is emptied but stays, which is why the same handle can still be
    // queried below.
    ASSERT_EQ(RegDeleteTreeW(tree.handle, nullptr), ERROR_SUCCESS); // contents only
    DWORD subkeys = 9;
    ASSERT_EQ(RegQueryInfoKeyW(tree.handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 0u);

    // With a path the named key goes as well, while tree.handle is still open on it.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Vm.Tree"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Vm.Tree"), ERROR_FILE_NOT_FOUND);
    // A handle to a deleted key fails cleanly and still closes.
    EXPECT_EQ(SetText(tree.handle, nullptr, u"z"), ERROR_KEY_DELETED);
    // An empty path means the root itself, which may not be deleted.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, EnumerationIsInNameOrder) {
    // Created as beta, Alpha, gamma, so the expected result cannot be the order of creation.
    for (const char16_t* name : {u"Vm.Enum\\beta", u"Vm.Enum\\Alpha", u"Vm.Enum\\gamma"}) {
        Key k;
        ASSERT_EQ(Create(HKEY_CLASSES_ROOT, name, k), ERROR_SUCCESS);
    }
    Key key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Vm.Enum", 0, KEY_READ, &key.handle),
              ERROR_SUCCESS);
    std::vector<std::u16string> names;
    char16_t name[16];
    DWORD length = 16;
    // The length goes in as the buffer's capacity and comes out as the characters written without
    // the NUL, so it is set back to 16 on each step. Left alone, it would be 4 after "beta", and
    // "gamma" would fail with ERROR_MORE_DATA.
    for (DWORD i = 0; RegEnumKeyExW(key.handle, i, name, &length, nullptr, nullptr, nullptr,
                                    nullptr) == ERROR_SUCCESS;
         ++i, length = 16)
        names.emplace_back(name, length);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));
    length = 5; // "Alpha" needs 6 with its NUL
    EXPECT_EQ(RegEnumKeyExW(key.handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    length = 16;
    // Three keys have indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(RegEnumKeyExW(key.handle, 3, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, BadArgumentsAreRefused) {
    Key key;
    // A leading backslash and a doubled one both leave an empty key name in the path.
    EXPECT_EQ(Create(HKEY_CLASSES_ROOT, u"\\Leading", key), ERROR_BAD_PATHNAME);
    EXPECT_EQ(Create(HKEY_CLASSES_ROOT, u"A\\\\B", key), ERROR_BAD_PATHNAME);
    // One character over the 255 that Windows allows for a key name.
    std::u16string longName(256, u'k');
    EXPECT_EQ(Create(HKEY_CLASSES_ROOT, longName.c_str(), key), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Create(HandleFromValue<HKEY>(0x4242), u"X", key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HandleFromValue<HKEY>(0x4242)), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Missing", 0, KEY_READ, &key.handle),
              ERROR_FILE_NOT_FOUND);
    // None of the failed calls may leave a handle behind, or Key would try to close it.
    EXPECT_EQ(key.handle, nullptr);
    EXPECT_EQ(registry.Contents(), ""); // nothing was written

    // A key opened for reading refuses writes.
    Key made, readOnly;
    // The access right belongs to the handle, not to the key: this handle may write while
    // readOnly, open on the same key, may not.
    ASSERT_EQ(Create(HKEY_CLASSES_ROOT, u"Vm.Read", made), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Vm.Read", 0, KEY_READ, &readOnly.handle),
              ERROR_SUCCESS);
    EXPECT_EQ(SetText(readOnly.handle, nullptr, u"no"), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, RewriteReplacesTheFileWhole) {
    Key key;
    ASSERT_EQ(Create(HKEY_CLASSES_ROOT, u"Vm.Atomic", key), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key.handle, nullptr, u"first"), ERROR_SUCCESS);
    const std::string before = registry.Contents();

    // A reader holding the old file keeps seeing all of it: the new one arrives by rename.
    int oldFile = open(registry.File().c_str(), O_RDONLY);
    ASSERT_GE(oldFile, 0);
    ASSERT_EQ(SetText(key.handle, nullptr, u"second"), ERROR_SUCCESS);
    // The 16 spare bytes let the read run past the old length. "second" is a character longer than
    // "first", so a file rewritten in place would show up as different content.
    std::string seen(before.size() + 16, '\0');
    ssize_t n = pread(oldFile, seen.data(), seen.size(), 0);
    close(oldFile);
    ASSERT_GE(n, 0);
    seen.resize(size_t(n));
    EXPECT_EQ(seen, before);
    EXPECT_NE(registry.Contents().find("second"), std::string::npos);

    // No temporary file stays behind.
    for (const auto& entry : std::filesystem::directory_iterator(registry.Folder()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();

    // When the new file cannot be written, the old one stays as it was.
    const std::string good = registry.Contents();
    // A folder now occupies the temporary file's name, so that file cannot be opened for writing.
    // The suffix must match the name the registry code uses for its temporary file. This has to
    // come after the loop above, which would otherwise find this entry.
    std::filesystem::create_directory(registry.File() + ".tmp." + std::to_string(getpid()));
    EXPECT_NE(SetText(key.handle, nullptr, u"third"), ERROR_SUCCESS);
    EXPECT_EQ(registry.Contents(), good);
}

TEST_F(RegistryTest, UnreadableFileIsNeverOverwritten) {
    // In the cases without a remark, the text is never closed, 4294967296 is one more than a dword
    // can hold, and g is not a hex digit. Backslashes are doubled once for C++ and once for the
    // file, so the eight before B stand for two in the key path, with an empty name between them.
    const std::string cases[] = {
        "not a registry\n",
        "VellmarkRegistry 1\nval \"x\" sz \"y\"\n",        // value before any key
        "VellmarkRegistry 1\nkey \"HKEY_NOWHERE\\\\A\"\n", // unknown root
        "VellmarkRegistry 1\nkey \"HKEY_CLASSES_ROOT\\\\A\"\nval \"x\" sz \"open\n",
        "VellmarkRegistry 1\nkey \"HKEY_CLASSES_ROOT\\\\A\"\nval \"x\" dword 4294967296\n",
        "VellmarkRegistry 1\nkey \"HKEY_CLASSES_ROOT\\\\A\"\nval \"x\" hex 3 \"0g\"\n",
        "VellmarkRegistry 1\nkey \"HKEY_CLASSES_ROOT\\\\A\\\\\\\\B\"\n", // empty key name
        "VellmarkRegistry 1\nkey \"HKEY_CLASSES_ROOT\\\\\xC3(\"\n",      // not UTF-8
    };
    for (const std::string& text : cases) {
        registry.Write(text);
        Key key;
        // Creating and opening must both report the damage, and the file must keep its exact bytes
        // so that its content is not lost.
        EXPECT_EQ(Create(HKEY_CLASSES_ROOT, u"Vm.New", key), ERROR_BADDB) << text;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"A", 0, KEY_READ, &key.handle), ERROR_BADDB)
            << text;
        EXPECT_EQ(registry.Contents(), text);
    }
}

TEST_F(RegistryTest, ValuesOnARootKey) {
    // The root constants work as handles without being opened, and nothing here closes them.
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"AtRoot", u"yes"), ERROR_SUCCESS);
    std::u16string text;
    ASSERT_EQ(GetText(HKEY_CURRENT_USER, u"AtRoot", text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"yes");
}

} // namespace

namespace {

TEST(RegistryLocationTest, DefaultFileIsUnderTheConfigurationFolder) {
    TempRegistry scratch; // restores VELLMARK_REGISTRY afterwards
    // An override would take precedence over the default place that this test is about.
    unsetenv("VELLMARK_REGISTRY");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    std::string saved = oldConfig != nullptr ? oldConfig : "";
    std::string config = (scratch.Folder() / "config").string();
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    Key key;
    // Nothing in this test makes the config folder or vellmark below it, so the call has to create
    // them on the way.
    LSTATUS status = Create(HKEY_CURRENT_USER, u"Vm.Where", key);
    // The outcome is kept in variables so that the environment is restored before anything is
    // checked.
    bool exists = std::filesystem::exists(config + "/vellmark/registry.txt");
    if (oldConfig != nullptr)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(status, ERROR_SUCCESS);
    EXPECT_TRUE(exists);
}

} // namespace
