#include "platform/sys/VersionInfo.h"

#include "platform/atl/Utf.h"
#include "platform/sys/LastError.h"
#include "platform/sys/Module.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The project's version (CMakeLists.txt), with revision 0.
constexpr ModuleVersion kVersion = {1, 0, 0, 0, u"1.0.0.0"};

// A block as GetFileVersionInfoW hands it out: a tag the query checks, then the fixed part.
constexpr DWORD kBlockTag = 0x49564D56; // "VMVI"
struct VersionBlock {
    DWORD tag;
    DWORD size;
    VS_FIXEDFILEINFO fixed;
};

DWORD High(const ModuleVersion& v) {
    return (DWORD(v.major) << 16) | v.minor;
}
DWORD Low(const ModuleVersion& v) {
    return (DWORD(v.build) << 16) | v.revision;
}

VersionBlock MakeBlock() {
    VersionBlock block{};
    block.tag = kBlockTag;
    block.size = sizeof(VersionBlock);
    block.fixed.dwSignature = VS_FFI_SIGNATURE;
    block.fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    block.fixed.dwFileVersionMS = High(kVersion);
    block.fixed.dwFileVersionLS = Low(kVersion);
    block.fixed.dwProductVersionMS = High(kVersion);
    block.fixed.dwProductVersionLS = Low(kVersion);
    block.fixed.dwFileFlagsMask = 0x3F;
    block.fixed.dwFileOS = VOS__WINDOWS32;
    block.fixed.dwFileType = VFT_DLL;
    return block;
}

std::string Resolved(const std::u16string& path) {
    std::string utf8 = Utf16ToUtf8(path);
    char buffer[PATH_MAX];
    return realpath(utf8.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

bool IsOwnFile(LPCWSTR name) {
    if (name == nullptr || *name == 0)
        return false;
    char16_t own[4096];
    DWORD n = GetModuleFileNameW(GetCurrentModuleHandle(), own, 4096);
    if (n == 0 || n >= 4096)
        return false;
    std::string ownPath = Resolved(std::u16string(own, n));
    return !ownPath.empty() && ownPath == Resolved(name);
}

} // namespace

ModuleVersion GetModuleVersion() {
    return kVersion;
}

DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle != nullptr)
        *lpdwHandle = 0;
    if (!IsOwnFile(lptstrFilename)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return sizeof(VersionBlock);
}

BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    if (lpData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!IsOwnFile(lptstrFilename)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    if (dwLen < sizeof(VersionBlock)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    VersionBlock block = MakeBlock();
    std::memcpy(lpData, &block, sizeof(block));
    return TRUE;
}

BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr)
        return FALSE;
    VersionBlock header;
    std::memcpy(&header, pBlock, sizeof(DWORD) * 2);
    if (header.tag != kBlockTag || header.size != sizeof(VersionBlock))
        return FALSE;
    if (std::u16string_view(lpSubBlock) != u"\\")
        return FALSE;
    const auto* bytes = static_cast<const unsigned char*>(pBlock);
    *lplpBuffer = const_cast<unsigned char*>(bytes + offsetof(VersionBlock, fixed));
    if (puLen != nullptr)
        *puLen = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}
