// Win32 file calls over POSIX file descriptors and directory streams.
#include "platform/sys/Files.h"

#include "platform/atl/Utf.h"
#include "platform/sys/FileFaults.h"
#include "platform/sys/LastError.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// ---- Names ----

// Strict: a name that does not decode exactly would name another file, so it is refused.
bool WideFromUtf8(const char* text, std::u16string& out) {
    out.clear();
    if (!IsValidUtf8(text))
        return false;
    out = Utf8ToUtf16(text);
    return true;
}

std::string NarrowMode(LPCWSTR mode) {
    std::string out;
    for (; mode && *mode; ++mode)
        if (*mode < 0x80)
            out += static_cast<char>(*mode);
    return out;
}

// ---- Handle table ----

struct FileObject {
    int fd = -1;
    std::string path; // as opened, for the faults a test sets
    ~FileObject() {
        if (fd >= 0)
            ::close(fd);
    }
};

struct FindObject {
    DIR* dir = nullptr;
    std::string folder;  // POSIX folder, ends with '/' unless empty
    std::u16string mask; // last part of the pattern
    ~FindObject() {
        if (dir)
            ::closedir(dir);
    }
};

struct HandleEntry {
    std::shared_ptr<FileObject> file;
    std::shared_ptr<FindObject> find;
};

class HandleTable {
public:
    HANDLE Add(HandleEntry entry) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Values step by 4 as Windows' do and stay clear of 0 and INVALID_HANDLE_VALUE.
        do {
            m_Next = (m_Next + 4) & 0x7FFFFFFCu;
        } while (m_Next == 0 || m_Entries.count(m_Next));
        m_Entries.emplace(m_Next, std::move(entry));
        return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(m_Next));
    }
    HandleEntry Get(HANDLE h) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Entries.find(reinterpret_cast<uintptr_t>(h));
        return it == m_Entries.end() ? HandleEntry{} : it->second;
    }
    HandleEntry Take(HANDLE h) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Entries.find(reinterpret_cast<uintptr_t>(h));
        if (it == m_Entries.end())
            return {};
        HandleEntry entry = std::move(it->second);
        m_Entries.erase(it);
        return entry;
    }

private:
    std::mutex m_Mutex;
    uintptr_t m_Next = 0x100;
    std::unordered_map<uintptr_t, HandleEntry> m_Entries;
};

HandleTable& Handles() {
    static HandleTable table;
    return table;
}

std::shared_ptr<FileObject> FileOf(HANDLE h) {
    return Handles().Get(h).file;
}

// ---- Faults and errors ----

thread_local FileFaults* t_faults = nullptr;

// The errno value a test wants the call to fail with, or 0.
int Fault(FileCall call, const std::string& path) {
    return t_faults != nullptr ? t_faults->Check(call, path) : 0;
}

DWORD WindowsError(int error) {
    struct Pair {
        int posix;
        DWORD windows;
    };
    static const Pair kErrors[] = {
        {EEXIST, ERROR_FILE_EXISTS},       {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},   {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},      {EROFS, ERROR_WRITE_PROTECT},
        {ENOSPC, ERROR_DISK_FULL},         {EDQUOT, ERROR_DISK_QUOTA_EXCEEDED},
        {EFBIG, ERROR_DISK_FULL},          {EISDIR, ERROR_ACCESS_DENIED},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY}, {EAGAIN, ERROR_LOCK_VIOLATION},
        {ENOLCK, ERROR_NOT_SUPPORTED},
    };
    for (const Pair& pair : kErrors)
        if (pair.posix == error)
            return pair.windows;
    return ERROR_WRITE_FAULT;
}

// Leaves the reason of a failed call in the last-error word; FALSE.
BOOL Failed(int error) {
    SetLastError(WindowsError(error));
    return FALSE;
}

// The folder that holds a path's last name.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A rename is on the disk once the folder that holds the new name is flushed. The folder's name
// is made before the rename, so nothing that can fail for want of memory comes after it.
bool FlushFolder(const std::string& folder) {
    if (int error = Fault(FileCall::Flush, folder)) {
        errno = error;
        return false;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return flushed;
}

// ---- Helpers ----

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

FILETIME FileTimeOf(const struct timespec& ts) {
    // 100-nanosecond steps since 1601-01-01.
    const uint64_t ticks = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull +
                           static_cast<uint64_t>(ts.tv_nsec) / 100u;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

DWORD AttributesOf(const std::string& path, const struct stat& st) {
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (::access(path.c_str(), W_OK) != 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

char16_t FoldCase(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

bool MatchMask(const char16_t* mask, const char16_t* name) {
    // Iterative '*' matching with one backtrack point.
    const char16_t* star = nullptr;
    const char16_t* resume = nullptr;
    while (*name) {
        if (*mask == u'*') {
            star = mask++;
            resume = name;
        } else if (*mask == u'?' || (*mask && FoldCase(*mask) == FoldCase(*name))) {
            ++mask;
            ++name;
        } else if (star) {
            mask = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*mask == u'*')
        ++mask;
    return *mask == 0;
}

// As on Windows, "name.*" also finds "name" without an extension.
bool MatchesPattern(const std::u16string& mask, const std::u16string& name) {
    if (MatchMask(mask.c_str(), name.c_str()))
        return true;
    if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, u".*") == 0 &&
        name.find(u'.') == std::u16string::npos)
        return MatchMask(mask.substr(0, mask.size() - 2).c_str(), name.c_str());
    return false;
}

bool FillFindData(const FindObject& find, LPWIN32_FIND_DATAW data) {
    while (dirent* entry = ::readdir(find.dir)) {
        std::u16string name;
        if (!WideFromUtf8(entry->d_name, name) || name.empty() || name.size() >= MAX_PATH ||
            name.find(u'\\') != std::u16string::npos || !MatchesPattern(find.mask, name))
            continue;
        const std::string path = find.folder + entry->d_name;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0)
            continue;
        std::memset(data, 0, sizeof(*data));
        data->dwFileAttributes = AttributesOf(path, st);
        data->ftCreationTime = FileTimeOf(st.st_ctim);
        data->ftLastAccessTime = FileTimeOf(st.st_atim);
        data->ftLastWriteTime = FileTimeOf(st.st_mtim);
        const uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(size);
        std::memcpy(data->cFileName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
        return true;
    }
    return false;
}

std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    struct stat st {};
    std::string folder = (dir && dir[0] == '/' && ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode))
                             ? std::string(dir)
                             : std::string("/tmp");
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// Makes a new file "<folder><prefix><hex>.TMP" exclusively, mode 0600, or tests a given number.
UINT MakeTempFile(const std::string& folderIn, const std::string& prefixIn, UINT unique,
                  std::string& out) {
    std::string folder = folderIn;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::string prefix = prefixIn.substr(0, 3);
    if (prefix.find('/') != std::string::npos)
        return 0; // a prefix never leads out of the folder
    char hex[16];
    if (unique != 0) {
        std::snprintf(hex, sizeof hex, "%X", unique & 0xFFFFu);
        out = folder + prefix + hex + ".TMP";
        return unique;
    }
    std::random_device device;
    UINT start = device() & 0xFFFFu;
    for (UINT i = 0; i < 0x10000u; ++i) {
        UINT number = ((start + i) & 0xFFFFu) ? ((start + i) & 0xFFFFu) : 1u;
        std::snprintf(hex, sizeof hex, "%X", number);
        std::string candidate = folder + prefix + hex + ".TMP";
        int fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            out = candidate;
            return number;
        }
        if (errno != EEXIST)
            return 0;
    }
    return 0;
}

template <class C> DWORD CopyOut(const std::basic_string<C>& text, DWORD capacity, C* buffer) {
    if (!buffer || capacity <= text.size())
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(C));
    return static_cast<DWORD>(text.size());
}

} // namespace

FileFaults* SetFileFaults(FileFaults* faults) {
    FileFaults* before = t_faults;
    t_faults = faults;
    return before;
}

bool PosixPathFromWide(LPCWSTR name, std::string& out) {
    out.clear();
    if (!name || !IsValidUtf16(name))
        return false;
    // The file calls answer failure, never throw: a path that cannot be had fails the call.
    try {
        out = Utf16ToUtf8(name);
    } catch (const std::bad_alloc&) {
        out.clear();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return true;
}

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                   LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE /*hTemplateFile*/) {
    std::string path;
    if (!PosixPathFromWide(lpFileName, path) || path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const bool reading = dwDesiredAccess & GENERIC_READ;
    const bool writing = dwDesiredAccess & GENERIC_WRITE;
    int flags = O_CLOEXEC | (reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY);
    if (!reading && !writing)
        flags = O_CLOEXEC | O_PATH; // only to ask about the file
    switch (dwCreationDisposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (int error = Fault(FileCall::Create, path)) {
        Failed(error);
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<FileObject>();
    file->fd = ::open(path.c_str(), flags, 0666);
    if (file->fd < 0) {
        Failed(errno);
        return INVALID_HANDLE_VALUE;
    }
    file->path = path;
    struct stat st {};
    if (::fstat(file->fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE; // folders are not opened as files
    }
    if ((flags & O_PATH) == 0 && (dwFlagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN))
        ::posix_fadvise(file->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return Handles().Add(HandleEntry{std::move(file), nullptr});
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED /*lpOverlapped*/) {
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    auto file = FileOf(hFile);
    if (!file || (!lpBuffer && nNumberOfBytesToRead))
        return FALSE;
    // A file read returns less than asked only at the end, as on Windows.
    char* out = static_cast<char*>(lpBuffer);
    DWORD done = 0;
    while (done < nNumberOfBytesToRead) {
        ssize_t n = ::read(file->fd, out + done, nNumberOfBytesToRead - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FALSE;
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = done;
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED /*lpOverlapped*/) {
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    auto file = FileOf(hFile);
    if (!file || (!lpBuffer && nNumberOfBytesToWrite))
        return FALSE;
    if (int error = Fault(FileCall::Write, file->path))
        return Failed(error);
    if (!WriteAll(file->fd, static_cast<const char*>(lpBuffer), nNumberOfBytesToWrite))
        return Failed(errno);
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = nNumberOfBytesToWrite;
    return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh,
                     DWORD dwMoveMethod) {
    auto file = FileOf(hFile);
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!file || dwMoveMethod > FILE_END)
        return INVALID_SET_FILE_POINTER;
    int64_t distance = lDistanceToMove;
    if (lpDistanceToMoveHigh)
        distance =
            static_cast<int64_t>((static_cast<uint64_t>(uint32_t(*lpDistanceToMoveHigh)) << 32) |
                                 static_cast<uint32_t>(lDistanceToMove));
    off_t position = ::lseek(file->fd, static_cast<off_t>(distance), kWhence[dwMoveMethod]);
    if (position < 0)
        return INVALID_SET_FILE_POINTER;
    const auto value = static_cast<uint64_t>(position);
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(value >> 32);
    return static_cast<DWORD>(value);
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    auto file = FileOf(hFile);
    struct stat st {};
    if (!file || ::fstat(file->fd, &st) != 0)
        return INVALID_FILE_SIZE;
    const auto size = static_cast<uint64_t>(st.st_size);
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size);
}

BOOL CloseHandle(HANDLE hObject) {
    HandleEntry entry = Handles().Take(hObject);
    if (!entry.file)
        return FALSE; // find handles end with FindClose
    // A close that fails (a write the system could not finish) is reported here when no other
    // call still uses the file.
    if (entry.file.use_count() == 1) {
        int fd = entry.file->fd;
        entry.file->fd = -1;
        const int error = Fault(FileCall::Close, entry.file->path);
        if (::close(fd) != 0)
            return Failed(errno);
        return error != 0 ? Failed(error) : TRUE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
    auto file = FileOf(hFile);
    if (!file)
        return FALSE;
    if (int error = Fault(FileCall::Flush, file->path))
        return Failed(error);
    return ::fsync(file->fd) == 0 ? TRUE : Failed(errno);
}

void StartWriteBack(HANDLE hFile) {
    if (auto file = FileOf(hFile))
        ::sync_file_range(file->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

BOOL SetEndOfFile(HANDLE hFile) {
    auto file = FileOf(hFile);
    if (!file)
        return FALSE;
    if (int error = Fault(FileCall::Write, file->path))
        return Failed(error);
    const off_t end = ::lseek(file->fd, 0, SEEK_CUR);
    if (end < 0 || ::ftruncate(file->fd, end) != 0)
        return Failed(errno);
    return TRUE;
}

BOOL LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh,
              DWORD nNumberOfBytesToLockLow, DWORD nNumberOfBytesToLockHigh) {
    auto file = FileOf(hFile);
    if (!file)
        return FALSE;
    const int mode = ::fcntl(file->fd, F_GETFL);
    const uint64_t start = (uint64_t(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    const uint64_t length = (uint64_t(nNumberOfBytesToLockHigh) << 32) | nNumberOfBytesToLockLow;
    struct flock lock {};
    // A lock of the open file, not of the process: another handle of this process is kept out
    // too, and closing it ends only its own lock.
    lock.l_type =
        static_cast<short>(mode >= 0 && (mode & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK);
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(std::min<uint64_t>(start, INT64_MAX));
    lock.l_len = static_cast<off_t>(std::min<uint64_t>(length, INT64_MAX - lock.l_start));
    if (::fcntl(file->fd, F_OFD_SETLK, &lock) != 0)
        return Failed(errno == EACCES ? EAGAIN : errno);
    return TRUE;
}

DWORD GetFinalPathNameByHandleW(HANDLE hFile, LPWSTR lpszFilePath, DWORD cchFilePath,
                                DWORD /*dwFlags*/) {
    auto file = FileOf(hFile);
    if (!file)
        return 0;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", file->fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    std::u16string wide;
    if (n <= 0 || target[0] != '/')
        return 0;
    target[n] = 0;
    if (!WideFromUtf8(target, wide))
        return 0;
    return CopyOut(wide, cchFilePath, lpszFilePath);
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
    std::string path;
    if (!PosixPathFromWide(lpFileName, path) || path.empty())
        return FALSE;
    return ::unlink(path.c_str()) == 0 ? TRUE : FALSE;
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    std::string from, to;
    if (!PosixPathFromWide(lpExistingFileName, from) || !PosixPathFromWide(lpNewFileName, to) ||
        from.empty() || to.empty())
        return FALSE;
    if (int error = Fault(FileCall::Rename, to))
        return Failed(error);
    if (dwFlags & MOVEFILE_REPLACE_EXISTING) {
        const std::string folder = FolderOf(to);
        if (::rename(from.c_str(), to.c_str()) != 0)
            return Failed(errno);
        return (dwFlags & MOVEFILE_WRITE_THROUGH) && !FlushFolder(folder) ? Failed(errno) : TRUE;
    }
    // Without the flag an existing target stays: link refuses it, then the old name goes.
    struct stat st {};
    if (::lstat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return (::lstat(to.c_str(), &st) != 0 && ::rename(from.c_str(), to.c_str()) == 0) ? TRUE
                                                                                          : FALSE;
    if (::link(from.c_str(), to.c_str()) != 0)
        return FALSE;
    return ::unlink(from.c_str()) == 0 ? TRUE : FALSE;
}

BOOL ReplaceFileW(LPCWSTR lpReplacedFileName, LPCWSTR lpReplacementFileName,
                  LPCWSTR lpBackupFileName, DWORD dwReplaceFlags, LPVOID /*lpExclude*/,
                  LPVOID /*lpReserved*/) {
    std::string replaced, replacement;
    if (lpBackupFileName || !PosixPathFromWide(lpReplacedFileName, replaced) ||
        !PosixPathFromWide(lpReplacementFileName, replacement) || replaced.empty() ||
        replacement.empty())
        return FALSE;
    struct stat st {};
    if (::stat(replaced.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return FALSE;
    // The new content takes over the old file's access rights, so a shared file stays shared.
    if (::chmod(replacement.c_str(), st.st_mode & 07777) != 0)
        return Failed(errno);
    if (int error = Fault(FileCall::Rename, replaced))
        return Failed(error);
    const std::string folder = FolderOf(replaced);
    if (::rename(replacement.c_str(), replaced.c_str()) != 0)
        return Failed(errno);
    return (dwReplaceFlags & REPLACEFILE_WRITE_THROUGH) && !FlushFolder(folder) ? Failed(errno)
                                                                                : TRUE;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/) {
    std::string path;
    if (!PosixPathFromWide(lpPathName, path) || path.empty())
        return FALSE;
    return ::mkdir(path.c_str(), 0777) == 0 ? TRUE : FALSE;
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
    std::string path;
    struct stat st {};
    if (!PosixPathFromWide(lpFileName, path) || path.empty() || ::stat(path.c_str(), &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    return AttributesOf(path, st);
}

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    if (!lpFileName || !lpFindFileData)
        return INVALID_HANDLE_VALUE;
    std::u16string pattern(lpFileName);
    const size_t cut = pattern.find_last_of(u"/\\");
    auto find = std::make_shared<FindObject>();
    find->mask = cut == std::u16string::npos ? pattern : pattern.substr(cut + 1);
    const std::u16string folder =
        cut == std::u16string::npos ? std::u16string() : pattern.substr(0, cut + 1);
    if (find->mask.empty() || !PosixPathFromWide(folder.c_str(), find->folder))
        return INVALID_HANDLE_VALUE;
    find->dir = ::opendir(find->folder.empty() ? "." : find->folder.c_str());
    if (!find->dir || !FillFindData(*find, lpFindFileData))
        return INVALID_HANDLE_VALUE;
    return Handles().Add(HandleEntry{nullptr, std::move(find)});
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    auto find = Handles().Get(hFindFile).find;
    if (!find || !lpFindFileData)
        return FALSE;
    return FillFindData(*find, lpFindFileData) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE hFindFile) {
    if (!Handles().Get(hFindFile).find)
        return FALSE;
    Handles().Take(hFindFile);
    return TRUE;
}

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
    std::u16string folder;
    if (!WideFromUtf8(TempFolder().c_str(), folder))
        folder = u"/tmp/";
    return CopyOut(folder, nBufferLength, lpBuffer);
}

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    return CopyOut(TempFolder(), nBufferLength, lpBuffer);
}

UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                      LPWSTR lpTempFileName) {
    std::string folder, prefix, made;
    if (!lpTempFileName || !PosixPathFromWide(lpPathName, folder) ||
        !PosixPathFromWide(lpPrefixString ? lpPrefixString : u"", prefix))
        return 0;
    UINT number = MakeTempFile(folder, prefix, uUnique, made);
    std::u16string wide;
    if (number == 0 || !WideFromUtf8(made.c_str(), wide) || wide.size() >= MAX_PATH) {
        if (number != 0 && uUnique == 0)
            ::unlink(made.c_str());
        return 0;
    }
    std::memcpy(lpTempFileName, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return number;
}

UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                      LPSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName)
        return 0;
    std::string made;
    std::string folder(lpPathName);
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    UINT number = MakeTempFile(folder, lpPrefixString ? lpPrefixString : "", uUnique, made);
    if (number == 0 || made.size() >= MAX_PATH) {
        if (number != 0 && uUnique == 0)
            ::unlink(made.c_str());
        return 0;
    }
    std::memcpy(lpTempFileName, made.c_str(), made.size() + 1);
    return number;
}

FILE* _wfopen(LPCWSTR filename, LPCWSTR mode) {
    std::string path;
    if (!PosixPathFromWide(filename, path) || path.empty() || !mode)
        return nullptr;
    std::string narrow = NarrowMode(mode);
    // The runtime's text mode flags mean nothing here; close-on-exec keeps the file to us.
    std::string posixMode;
    for (char c : narrow)
        if (c != 't')
            posixMode += c;
    posixMode += 'e';
    return std::fopen(path.c_str(), posixMode.c_str());
}

int _wremove(LPCWSTR path) {
    std::string posix;
    if (!PosixPathFromWide(path, posix) || posix.empty())
        return -1;
    return std::remove(posix.c_str());
}
