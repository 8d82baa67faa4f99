#include "platform/sys/Module.h"

#include "platform/atl/Utf.h"
#include "platform/sys/LastError.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Handle values of the two images; built-in modules follow from kFirstBuiltin.
constexpr uint32_t kProgramImage = 0x10;
constexpr uint32_t kCurrentImage = 0x11;
constexpr uint32_t kFirstBuiltin = 0x100;

struct BuiltinModule {
    std::u16string name; // normalised: upper case, with extension
    BuiltinProcLookup lookup = nullptr;
    int references = 0;
};

// Both are constant-initialised: modules register themselves before main. A module's index in
// g_modules is its handle value - kFirstBuiltin; the list never shrinks.
constinit std::mutex g_mutex;
constinit std::vector<BuiltinModule> g_modules;

char16_t Upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

std::u16string BaseName(const std::u16string& path) {
    size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string NormalisedName(const char16_t* name) {
    std::u16string base = BaseName(name);
    for (char16_t& c : base)
        c = Upper(c);
    if (base.find(u'.') == std::u16string::npos)
        base += u".DLL";
    return base;
}

std::string AbsolutePath(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) != nullptr ? std::string(resolved) : std::string(path);
}

std::u16string ProgramPath() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? Utf8ToUtf16(std::string(buffer, size_t(n))) : std::u16string();
}

std::u16string CurrentImagePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&GetCurrentModuleHandle), &info) == 0 ||
        info.dli_fname == nullptr)
        return ProgramPath();
    return Utf8ToUtf16(AbsolutePath(info.dli_fname));
}

BuiltinModule* FindLoaded(HMODULE module) {
    uint32_t value = HandleValue(module);
    if (value < kFirstBuiltin || value - kFirstBuiltin >= g_modules.size())
        return nullptr;
    BuiltinModule& m = g_modules[value - kFirstBuiltin];
    return m.references > 0 ? &m : nullptr;
}

int FindByName(const std::u16string& normalised) {
    for (size_t i = 0; i < g_modules.size(); ++i)
        if (g_modules[i].name == normalised)
            return int(i);
    return -1;
}

HMODULE BuiltinHandle(int index) {
    return HandleFromValue<HMODULE>(kFirstBuiltin + uint32_t(index));
}

template <class T> T FailWith(DWORD error, T result) {
    SetLastError(error);
    return result;
}

} // namespace

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
    if (lpLibFileName == nullptr || *lpLibFileName == 0)
        return FailWith<HMODULE>(ERROR_INVALID_PARAMETER, nullptr);
    std::lock_guard<std::mutex> lock(g_mutex);
    int index = FindByName(NormalisedName(lpLibFileName));
    if (index < 0 || g_modules[size_t(index)].lookup == nullptr)
        return FailWith<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr);
    ++g_modules[size_t(index)].references;
    return BuiltinHandle(index);
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    BuiltinProcLookup lookup = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        BuiltinModule* module = FindLoaded(hModule);
        if (module == nullptr) {
            uint32_t value = HandleValue(hModule);
            bool image = value == kProgramImage || value == kCurrentImage;
            return FailWith<FARPROC>(image ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE, nullptr);
        }
        lookup = module->lookup;
    }
    // Values below 0x10000 are ordinals, which no built-in module offers.
    if (lpProcName == nullptr || reinterpret_cast<uintptr_t>(lpProcName) < 0x10000 ||
        lookup == nullptr)
        return FailWith<FARPROC>(ERROR_PROC_NOT_FOUND, nullptr);
    FARPROC proc = lookup(lpProcName);
    return proc != nullptr ? proc : FailWith<FARPROC>(ERROR_PROC_NOT_FOUND, nullptr);
}

BOOL FreeLibrary(HMODULE hLibModule) {
    std::lock_guard<std::mutex> lock(g_mutex);
    BuiltinModule* module = FindLoaded(hLibModule);
    if (module == nullptr)
        return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    --module->references;
    return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
    if (lpModuleName == nullptr)
        return HandleFromValue<HMODULE>(kProgramImage);
    std::u16string wanted = NormalisedName(lpModuleName);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        int index = FindByName(wanted);
        if (index >= 0 && g_modules[size_t(index)].references > 0)
            return BuiltinHandle(index);
    }
    if (NormalisedName(BaseName(CurrentImagePath()).c_str()) == wanted)
        return GetCurrentModuleHandle();
    if (NormalisedName(BaseName(ProgramPath()).c_str()) == wanted)
        return HandleFromValue<HMODULE>(kProgramImage);
    return FailWith<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr);
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    uint32_t value = hModule == nullptr ? kProgramImage : HandleValue(hModule);
    std::u16string path;
    if (value == kProgramImage) {
        path = ProgramPath();
    } else if (value == kCurrentImage) {
        path = CurrentImagePath();
    } else {
        std::lock_guard<std::mutex> lock(g_mutex);
        BuiltinModule* module = FindLoaded(hModule);
        if (module == nullptr)
            return FailWith<DWORD>(ERROR_MOD_NOT_FOUND, 0);
        path = module->name;
    }
    if (lpFilename == nullptr || nSize == 0)
        return FailWith<DWORD>(ERROR_INSUFFICIENT_BUFFER, 0);
    if (path.size() >= nSize) {
        path.copy(lpFilename, nSize - 1);
        lpFilename[nSize - 1] = 0;
        return FailWith<DWORD>(ERROR_INSUFFICIENT_BUFFER, nSize);
    }
    path.copy(lpFilename, path.size());
    lpFilename[path.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return DWORD(path.size());
}

HMODULE GetCurrentModuleHandle() {
    return HandleFromValue<HMODULE>(kCurrentImage);
}

void RegisterBuiltinModule(const char16_t* name, BuiltinProcLookup lookup) {
    if (name == nullptr || *name == 0)
        return;
    std::u16string normalised = NormalisedName(name);
    std::lock_guard<std::mutex> lock(g_mutex);
    int index = FindByName(normalised);
    if (index >= 0)
        g_modules[size_t(index)].lookup = lookup;
    else
        g_modules.push_back({normalised, lookup, 0});
}
