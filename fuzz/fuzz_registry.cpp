// Feeds arbitrary bytes to the registry stand-in as its file: reading must refuse or accept them
// without harm, and whatever it accepts must survive a rewrite and read back.
#include "platform/sys/Registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& FuzzFile() {
    static const std::string path = [] {
        std::string p = "/tmp/vellmark-fuzz-registry-" + std::to_string(getpid()) + ".txt";
        setenv("VELLMARK_REGISTRY", p.c_str(), 1);
        return p;
    }();
    return path;
}

// Walks a key and its subkeys a few levels down, reading every subkey's default value.
void Walk(HKEY key, int depth) {
    DWORD subkeys = 0, values = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0; i < subkeys && i < 8; ++i) {
        char16_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            continue;
        HKEY child = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS)
            continue;
        BYTE data[64];
        DWORD size = sizeof(data);
        RegQueryValueExW(child, nullptr, nullptr, nullptr, data, &size);
        if (depth < 3)
            Walk(child, depth + 1);
        RegCloseKey(child);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzFile();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        Walk(root, 0);

    const DWORD mark = 1;
    LSTATUS written = RegSetValueExW(HKEY_LOCAL_MACHINE, u"FuzzMark", 0, REG_DWORD,
                                     reinterpret_cast<const BYTE*>(&mark), sizeof(mark));
    if (written == ERROR_SUCCESS) {
        DWORD value = 0, length = sizeof(value);
        if (RegQueryValueExW(HKEY_LOCAL_MACHINE, u"FuzzMark", nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&value), &length) != ERROR_SUCCESS ||
            value != mark)
            std::abort(); // an accepted file did not survive its own rewrite
    }
    return 0;
}
