/*
 * Moves bytes between memory and a local file, an http(s) address or an IStream, with helpers for
 * path names at the end. The carrier is picked at open time and kept in m_UrlMode and
 * m_StreamMode; ReadSlow, WriteSlow, Seek and Close branch on them. Opening drops what was open
 * before and clears the error behind m_pError, and while that error is set reads and writes are
 * refused. Written files and uploads go to a staging or temporary file first, and reach their
 * destination only when Close finds no error. An IStream is written directly.
 */
#include "io/CRedIO.h"

#include <algorithm>
#include <random>

#include "platform/atl/Utf.h"
#include "platform/sys/LastError.h"

namespace {

// Lets a unique_ptr own the request in Upload, so that each early return there closes it.
struct InetCloser {
    void operator()(void* h) const { InternetCloseHandle(h); }
};
using InetHandle = std::unique_ptr<void, InetCloser>;

// A unique_ptr does not call its deleter for null, so a failed _wfopen never gets to fclose.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool IsSeparator(WCHAR c) {
    return c == u'\\' || c == u'/';
}

// Null counts as length 0, which lets SplitPath measure a path before it tests it for null.
size_t WideLength(LPCWSTR text) {
    size_t n = 0;
    while (text && text[n])
        ++n;
    return n;
}

// Only the text is folded, and only A to Z, so the prefix must be given in lower case: "HTTP:"
// matches u"http:". A text shorter than the prefix differs at its terminating zero, so nothing
// behind it is read. The text must not be null.
bool StartsWithNoCase(LPCWSTR text, const char16_t* prefix) {
    for (; *prefix; ++prefix, ++text) {
        WCHAR c = *text;
        if (c >= u'A' && c <= u'Z')
            c = static_cast<WCHAR>(c + 32);
        if (c != *prefix)
            return false;
    }
    return true;
}

// The diagnostic lines are one line each: control characters in an address are not passed on.
std::string Printable(const std::u16string& text) {
    std::string out = Utf16ToUtf8(text);
    // The test runs on UTF-8 bytes. Without the cast, bytes of 0x80 and up could be negative where
    // char is signed, and every non-ASCII character would turn into question marks.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

// The address as it may be shown: without the user name and password it carries.
std::u16string WithoutCredentials(LPCWSTR address) {
    std::u16string text(address);
    const size_t scheme = text.find(u"://");
    if (scheme == std::u16string::npos)
        return text;
    const size_t start = scheme + 3;
    size_t end = text.find_first_of(u"/?#", start);
    if (end == std::u16string::npos)
        end = text.size();
    // The search runs backwards from the end of the host part: an '@' in the path or query is not
    // taken for the separator, and a password that itself holds an '@' is removed whole.
    const size_t at = text.rfind(u'@', end == 0 ? 0 : end - 1);
    if (at != std::u16string::npos && at >= start && at < end)
        text.erase(start, at + 1 - start);
    return text;
}

void PrintReadFailure(HINTERNET request) {
    std::printf("Can't read from Internet handle : %x\n",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(request)));
    std::fflush(stdout);
}

// Refuses a text that does not fit instead of cutting it, as a shortened path would name another
// file. The size is in units and includes the terminator; MAX_PATH is a second limit whatever the
// size. On refusal the output becomes an empty string, unless it is null or has no room at all.
bool CopyBounded(const std::u16string& text, LPWSTR out, size_t size) {
    if (!out || size == 0)
        return false;
    if (text.size() >= size || text.size() >= MAX_PATH) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return true;
}

// The colon is refused along with the separators, so that a name cannot carry a drive when it is
// appended to a folder.
bool IsPlainName(LPCWSTR name) {
    const std::u16string text(name);
    if (text.empty() || text == u"." || text == u"..")
        return false;
    return text.find_first_of(u"/\\:") == std::u16string::npos;
}

// The folder part of a path, with its separator ("" when it has none).
std::u16string FolderOf(LPCWSTR path) {
    const std::u16string text(path);
    const size_t cut = text.find_last_of(u"/\\");
    if (cut != std::u16string::npos)
        return text.substr(0, cut + 1);
    // A drive without a separator is a folder part too: "C:a.txt" gives "C:", and a name appended
    // to it stays in that drive's current folder.
    if (text.size() >= 2 && text[1] == u':')
        return text.substr(0, 2);
    return std::u16string();
}

// Staging files are named "~red", the hash of the target's name, a random part and ".tmp", so
// that a save finds those of its own target.
std::u16string StagingTag(const std::u16string& target) {
    static const char16_t kHex[] = u"0123456789abcdef";
    uint32_t hash = 2166136261u; // FNV-1a over the name's units
    // Only the name is hashed, as the staging file lies in the target's folder anyway. The units
    // go in as they are, so the same name in another case gives another tag.
    for (const char16_t c : std::u16string_view(GetFileNamePart(target.c_str())))
        hash = (hash ^ c) * 16777619u;
    std::u16string tag = u"~red";
    // Eight digits hold the 32 bits, lowest four bits first: 0x1234abcd is written "dcba4321".
    for (int i = 0; i < 8; ++i, hash >>= 4)
        tag += kHex[hash & 15u];
    return tag;
}

// The name lies in the target's own folder, so that PlaceStaged can put it in place without
// copying between volumes. The eight random digits must stay in step with the eight question marks
// in RemoveStaleStaging.
std::u16string StagingName(const std::u16string& target, std::random_device& device) {
    static const char16_t kHex[] = u"0123456789abcdef";
    std::u16string name = FolderOf(target.c_str()) + StagingTag(target);
    uint32_t value = device();
    for (int i = 0; i < 8; ++i, value >>= 4)
        name += kHex[value & 15u];
    return name + u".tmp";
}

// A lock held by the save that writes the file tells a live staging file from a stale one.
BOOL LockWhole(HANDLE file) {
    // The length is given as low and high halves, both at their maximum, so the range covers a
    // file of whatever size from offset 0. LockFile does not wait: it fails at once when another
    // handle holds the range. Closing the handle gives the lock up.
    return LockFile(file, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu);
}

// Removes the staging files of the target that no live save holds. One whose lock cannot be
// tested is left alone.
void RemoveStaleStaging(const std::u16string& target) {
    const std::u16string folder = FolderOf(target.c_str());
    // Each question mark stands for one digit of the random part, so staging files of targets with
    // another tag do not match.
    const std::u16string pattern = folder + StagingTag(target) + u"????????.tmp";
    WIN32_FIND_DATAW found = {};
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileW(find, &found)) {
        // The continue still runs FindNextFileW in the loop's header, so a skipped entry does not
        // stop the search.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY || !IsPlainName(found.cFileName))
            continue;
        const std::u16string candidate = folder + found.cFileName;
        HANDLE file = CreateFileW(candidate.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        if (LockWhole(file))
            DeleteFileW(candidate.c_str()); // under the lock: no save can take it meanwhile
        CloseHandle(file);
    }
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
}

// The file a symbolic link leads to, so that the save replaces that file and not the link; the
// path itself when it names no file yet.
std::u16string FinalPath(LPCWSTR path) {
    // No access rights are asked for: the handle serves only to ask for the path, so a file that
    // cannot be read is resolved as well.
    HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return path;
    std::u16string resolved(4096, u'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()), 0);
    CloseHandle(file);
    // The call gives 0 on failure and the size it needs when the buffer is too small. In both
    // cases resolved holds no usable path, and the caller's path is kept.
    if (length == 0 || length >= resolved.size())
        return path;
    resolved.resize(length);
    return resolved;
}

// These two errors alone lead to a rewrite in place; CreateStaging reports others as
// STAGING_FAILED, which fails the open.
bool FolderRefusesNewFiles(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

} // namespace

// The result points into path and lives as long as it does. A path that ends in a separator gives
// its terminating zero, an empty name: "a/b.txt" gives "b.txt", "a/" gives "".
LPCWSTR GetFileNamePart(LPCWSTR path) {
    if (!path)
        return u"";
    LPCWSTR part = path;
    for (LPCWSTR p = path; *p; ++p)
        if (*p == u'\\' || *p == u':' || *p == u'/')
            part = p + 1;
    return part;
}

// With an owner, the error is the owner's: objects of the same owner share it, so a failure in one
// also stops reads and writes in the others until an open clears it. The owner must outlive this
// object, as the destructor still uses it.
CRedIO::CRedIO(EngineState* pOwner)
    : m_pOwner(pOwner), m_pError(pOwner ? &pOwner->m_LastError : &m_OwnError) {}

CRedIO::~CRedIO() {
    // Comes first because it ends the reading and writing that use the buffers; only then may they
    // pass to the owner. If the owner already has a spare set, this one is freed with the object.
    Detach();
    CloseFind();
    if (m_pOwner && m_pPieces && !m_pOwner->m_pSpareFileBuffers)
        m_pOwner->m_pSpareFileBuffers = std::move(m_pPieces);
}

// Takes the owner's spare set before making a new one, so that objects used one after another
// share the same allocation. The set then stays with this object until it is destroyed.
FileBufferSet* CRedIO::Pieces() {
    if (!m_pPieces && m_pOwner && m_pOwner->m_pSpareFileBuffers)
        m_pPieces = std::move(m_pOwner->m_pSpareFileBuffers);
    if (!m_pPieces)
        m_pPieces = std::make_unique<FileBufferSet>(kPieceSize);
    return m_pPieces.get();
}

void CRedIO::Detach() {
    // An unfinished upload is dropped here, whereas an unfinished local write is completed by
    // CloseLocal below, which puts it in the target's place if no error was met.
    if (m_UrlMode) {
        RemoveTempFile(); // a write that was never closed uploads nothing
        CloseUrl();
    }
    CloseLocal();
    m_UrlMode = 0;
    m_StreamMode = 0;
}

// ---- Opening ----

BOOL CRedIO::OpenRead(LPCWSTR path) {
    Detach();
    *m_pError = 0;
    m_ForReading = 1;
    m_BytesDone = 0;
    m_Position = 0;
    // Both prefixes are needed: "https:" does not match "http:", since its fifth unit is an 's'
    // and not the colon. A null path goes on to OpenLocal, which fails it.
    if (path && (StartsWithNoCase(path, u"http:") || StartsWithNoCase(path, u"https:"))) {
        m_Secure = StartsWithNoCase(path, u"https:");
        return OpenUrlRead(path);
    }
    return OpenLocal(path, true);
}

BOOL CRedIO::OpenWrite(LPCWSTR path) {
    Detach();
    *m_pError = 0;
    m_ForReading = 0;
    m_BytesDone = 0;
    m_Position = 0;
    // The scheme is noted here because Upload opens its requests from host and path alone and must
    // be told to use TLS.
    if (path && (StartsWithNoCase(path, u"http:") || StartsWithNoCase(path, u"https:"))) {
        m_Secure = StartsWithNoCase(path, u"https:");
        return OpenUrlWrite(path);
    }
    return OpenLocal(path, false);
}

BOOL CRedIO::OpenLocal(LPCWSTR path, bool forReading) {
    m_FileOffset = 0;
    if (forReading) {
        // A null or empty path opens nothing and ends in the failure below. This relies on m_hFile
        // being INVALID_HANDLE_VALUE after Detach.
        if (path && *path)
            m_hFile = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (m_hFile == INVALID_HANDLE_VALUE) {
            Fail(kErrOpenRead);
            return 0;
        }
        // Begin reads nothing yet; the first piece is fetched when ReadLocal asks for it.
        m_Reader.Begin(m_hFile, Pieces());
        return 1;
    }
    return OpenLocalWrite(path);
}

BOOL CRedIO::OpenLocalWrite(LPCWSTR path) {
    // A folder or a file that may not be written is refused now, as a direct create would be.
    const DWORD attributes = path && *path ? GetFileAttributesW(path) : 0;
    // INVALID_FILE_ATTRIBUTES has all bits set, so it must be ruled out before the bits are
    // tested; otherwise a file that does not exist yet would pass for a folder and could not be
    // created.
    if (!path || !*path ||
        (attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))) {
        Fail(kErrOpenWrite);
        return 0;
    }
    // Resolved before anything else, as the staging folder and tag are derived from it: saves
    // through a link and saves to the file itself then find each other's staging files.
    m_Target = FinalPath(path);
    RemoveStaleStaging(m_Target);
    const StagingResult staging = CreateStaging();
    // Only a folder that takes no new files has the file rewritten in place; any other failure
    // (a full disk, no inode, an I/O error) fails the open and leaves the file alone.
    if (staging == STAGING_FAILED || (staging == STAGING_FOLDER_CLOSED && !OpenInPlace())) {
        m_Target.clear();
        m_Staging.clear();
        Fail(kErrOpenWrite);
        return 0;
    }
    // A nonzero m_WriteCap marks the file as open for writing; ReadLocal, WriteLocal, SeekLocal
    // and CloseLocal go by it. It is set only once staging has succeeded.
    m_WriteCap = kPieceSize;
    m_pWriteStart = m_pWriteNext = m_Writer.Begin(m_hFile, Pieces());
    m_pWriteEnd = m_pWriteStart + kPieceSize;
    return 1;
}

CRedIO::StagingResult CRedIO::CreateStaging() {
    std::random_device device;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::u16string name = StagingName(m_Target, device);
        // CREATE_NEW fails when the name is taken, so another save's staging file is never
        // overwritten; a clash only costs one of the sixteen attempts.
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS)
                continue;
            return FolderRefusesNewFiles(error) ? STAGING_FOLDER_CLOSED : STAGING_FAILED;
        }
        // Held for the whole save. A file system without locks still saves; a file that another
        // save removed as stale between its creation and the lock is given up for a new name.
        const bool held = LockWhole(file) || GetLastError() != ERROR_LOCK_VIOLATION;
        // With the lock held and the name still there, RemoveStaleStaging in another save can no
        // longer delete the file, because its own LockWhole fails.
        if (held && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) {
            m_hFile = file;
            m_Staging = name;
            return STAGING_MADE;
        }
        // The file is not deleted here: either another save holds its lock and is about to remove
        // it, or its name is gone already.
        CloseHandle(file);
    }
    return STAGING_FAILED;
}

// The target is kept open for the rewrite and its bytes are kept to be put back; the new bytes
// go to a staging file in the temporary folder until Close.
BOOL CRedIO::OpenInPlace() {
    if (GetFileAttributesW(m_Target.c_str()) == INVALID_FILE_ATTRIBUTES)
        return 0; // no file to rewrite
    // Read access is for keeping the old bytes, write access for CopyIntoTarget and RestoreTarget.
    // Taking both now makes a target that cannot be written fail at the open and not at Close.
    m_hTarget = CreateFileW(m_Target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
    if (m_hTarget == INVALID_HANDLE_VALUE)
        return 0;
    bool staged = false;
    try {
        if (!m_pBuffer) // left uninitialised: only bytes read are ever used
            m_pBuffer.reset(new BYTE[kBufferSize]);
        m_OldBytes.clear();
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(m_hTarget, m_pBuffer.get(), kBufferSize, &got, nullptr))
                break;
            m_OldBytes.insert(m_OldBytes.end(), m_pBuffer.get(), m_pBuffer.get() + got);
            // Only a read that succeeds with 0 bytes proves that the whole file was kept. A failed
            // read leaves staged false, since a partial copy could not restore the target.
            if (got == 0) {
                staged = true;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // A file too large to be kept in memory fails the open; the target has not been touched by
        // then.
        staged = false;
    }
    WCHAR folder[MAX_PATH] = {};
    WCHAR name[MAX_PATH] = {};
    if (staged) {
        const DWORD length = GetTempPathW(MAX_PATH, folder);
        staged = length > 0 && length < MAX_PATH && GetTempFileNameW(folder, u"red", 0, name) != 0;
    }
    if (staged) {
        m_Staging = name;
        // GetTempFileNameW with 0 as its number has already created the file, hence CREATE_ALWAYS,
        // and hence the delete when it cannot be opened.
        m_hFile = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        staged = m_hFile != INVALID_HANDLE_VALUE;
        if (!staged)
            DeleteFileW(name);
    }
    if (!staged) {
        m_hTarget.Close();
        m_OldBytes.clear();
        return 0;
    }
    return 1;
}

BOOL CRedIO::OpenUrlRead(LPCWSTR address) {
    // Set before the first failure can happen, so that a later Detach or Close takes the URL path.
    m_UrlMode = 1;
    m_hInternet = InternetOpenW(u"Vellmark", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!m_hInternet) {
        PrintReadFailure(m_hRequest);
        Fail(kErrOpenRead);
        return 0;
    }
    m_hRequest =
        InternetOpenUrlW(m_hInternet, address, nullptr, 0, INTERNET_FLAG_NO_CACHE_WRITE, 0);
    if (!m_hRequest) {
        std::printf("Can't open Internet URL handle : %s\n",
                    Printable(WithoutCredentials(address)).c_str());
        std::fflush(stdout);
        CloseUrl();
        Fail(kErrOpenRead);
        return 0;
    }
    // Only a 2xx answer carries markup. "Not found" just means none was stored there yet.
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoW(m_hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr))
        status = 0;
    // The request stays open on success: ReadUrl takes the body from it.
    if (status >= 200 && status <= 299)
        return 1;
    CloseUrl();
    // A 404 returns 0 but leaves the error at 0, which is how a caller tells "nothing stored yet"
    // from a failure. A status that could not be queried was set to 0 and counts as a failure.
    if (status != 404)
        Fail(kErrOpenRead);
    return 0;
}

// Prepares the connection and a temporary file but sends nothing; WriteSlow fills the file and
// Close uploads it.
BOOL CRedIO::OpenUrlWrite(LPCWSTR address) {
    m_UrlMode = 1;
    m_hInternet = InternetOpenW(u"Vellmark", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    WCHAR host[kMaxUrlPart + 1] = {};
    WCHAR user[kMaxCredential + 1] = {};
    WCHAR password[kMaxCredential + 1] = {};
    WCHAR path[kMaxUrlPart + 1] = {};
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host;
    // The lengths count units with the terminator. InternetCrackUrlW fails when a part does not
    // fit, so no shortened host or path is ever used.
    parts.dwHostNameLength = kMaxUrlPart + 1;
    parts.lpszUserName = user;
    parts.dwUserNameLength = kMaxCredential + 1;
    parts.lpszPassword = password;
    parts.dwPasswordLength = kMaxCredential + 1;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = kMaxUrlPart + 1;
    if (m_hInternet && InternetCrackUrlW(address, 0, ICU_DECODE, &parts))
        m_hConnect =
            InternetConnectW(m_hInternet, host, parts.nPort, user[0] ? user : nullptr,
                             password[0] ? password : nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    // Catches the failure of each of the three calls above, as m_hConnect is set only when all of
    // them worked.
    if (!m_hConnect) {
        CloseUrl();
        Fail(kErrOpenWrite);
        return 0;
    }
    // Copies the whole array, so m_UrlPath must have room for at least kMaxUrlPart + 1 units.
    std::memcpy(m_UrlPath, path, sizeof(path));
    // The upload is kept in a file of its own until Close: a name no one else has, which only
    // this user may open, removed again on every path.
    WCHAR folder[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH || !GetTempFileNameW(folder, u"red", 0, m_TempPath)) {
        // An empty name tells RemoveTempFile and Upload that there is no file.
        m_TempPath[0] = 0;
        CloseUrl();
        Fail(kErrOpenWrite);
        return 0;
    }
    m_pTempFile = _wfopen(m_TempPath, u"wb");
    if (!m_pTempFile) {
        RemoveTempFile();
        CloseUrl();
        Fail(kErrOpenWrite);
        return 0;
    }
    return 1;
}

BOOL CRedIO::OpenStreamRead(IStream* pStream) {
    Detach();
    *m_pError = 0;
    // Returns 0 without setting an error, unlike a file that cannot be opened.
    if (!pStream)
        return 0;
    m_StreamMode = 1;
    m_ForReading = 1;
    m_Position = 0;
    m_BytesDone = 0;
    m_pStream = pStream;
    LARGE_INTEGER start = {};
    // Reading starts at the beginning, wherever the stream's pointer was left.
    m_pStream->Seek(start, STREAM_SEEK_SET, nullptr);
    return 1;
}

BOOL CRedIO::OpenStreamWrite(IStream* pStream) {
    Detach();
    *m_pError = 0;
    if (!pStream)
        return 0;
    // Nothing is staged for a stream: when a write fails, the bytes written before it stay in the
    // stream.
    m_StreamMode = 1;
    m_ForReading = 0;
    m_Position = 0;
    m_pStream = pStream;
    LARGE_INTEGER start = {};
    m_pStream->Seek(start, STREAM_SEEK_SET, nullptr);
    return 1;
}

// ---- Reading and writing ----

BOOL CRedIO::ReadSlow(void* pBuffer, DWORD length) {
    // The first error sticks: after it nothing is read until an open clears it, so a caller may do
    // a run of reads and check once at the end.
    if (*m_pError != 0)
        return 0;
    BYTE* out = static_cast<BYTE*>(pBuffer);
    const BOOL ok = m_UrlMode      ? ReadUrl(out, length)
                    : m_StreamMode ? ReadStream(out, length)
                                   : ReadLocal(out, length);
    // A short read counts as a failure. Asking for 100 bytes with 60 left sets kErrRead and leaves
    // m_Position alone; for a local file m_BytesDone then says 60.
    if (!ok) {
        Fail(kErrRead);
        return 0;
    }
    m_Position += length;
    return 1;
}

BOOL CRedIO::ReadLocal(BYTE* out, DWORD length) {
    m_BytesDone = 0;
    if (m_hFile == INVALID_HANDLE_VALUE || m_WriteCap != 0 || (!out && length))
        return 0;
    const auto buffered = static_cast<DWORD>(m_pReadEnd - m_pReadNext);
    DWORD done = buffered < length ? buffered : length;
    // The rest of the current piece must be copied out before Next is called, because Next gives
    // its buffer back to be filled again. With 100 bytes left and 300 asked for, 100 come from
    // here and 200 from the pieces that follow.
    if (done) {
        std::memcpy(out, m_pReadNext, done);
        m_pReadNext += done;
    }
    while (done < length) {
        const BYTE* piece = nullptr;
        DWORD got = 0;
        if (!m_Reader.Next(piece, got))
            return 0;
        // Counts to the end of the current piece, not to the reader's place in it; LogicalPosition
        // and SeekLocal subtract from it.
        m_FileOffset += got;
        m_pReadStart = m_pReadNext = piece;
        m_pReadEnd = piece + got;
        // The end of the file: the loop stops with m_BytesDone below length, and the read pointers
        // frame an empty piece.
        if (got == 0)
            break;
        const DWORD take = std::min(got, length - done);
        std::memcpy(out + done, piece, take);
        m_pReadNext = piece + take;
        done += take;
    }
    m_BytesDone = done;
    return done == length;
}

BOOL CRedIO::ReadUrl(BYTE* out, DWORD length) {
    if (!m_hRequest || (!out && length))
        return 0;
    DWORD done = 0;
    while (done < length) {
        DWORD got = 0;
        // One call may give fewer bytes than asked for while more are on their way, hence the
        // loop; success with 0 bytes is the end of the body.
        if (!InternetReadFile(m_hRequest, out + done, length - done, &got)) {
            PrintReadFailure(m_hRequest);
            return 0;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done == length;
}

BOOL CRedIO::ReadStream(BYTE* out, DWORD length) {
    if (!m_pStream || (!out && length))
        return 0;
    DWORD done = 0;
    while (done < length) {
        ULONG got = 0;
        // An error and the end of the stream are treated alike: both leave done short of length,
        // which ReadSlow reports.
        if (FAILED(m_pStream->Read(out + done, length - done, &got)) || got == 0)
            break;
        done += got;
    }
    return done == length;
}

BOOL CRedIO::WriteSlow(const void* pBuffer, DWORD length) {
    if (*m_pError != 0)
        return 0;
    const BYTE* data = static_cast<const BYTE*>(pBuffer);
    // Tested here for all three carriers, so none of them is handed a null pointer with a length.
    if (!data && length) {
        Fail(kErrWrite);
        return 0;
    }
    bool ok = true;
    if (m_UrlMode)
        ok = m_pTempFile && (length == 0 || std::fwrite(data, 1, length, m_pTempFile) == length);
    else if (m_StreamMode)
        ok = WriteStream(data, length);
    else
        ok = WriteLocal(data, length);
    if (!ok) {
        Fail(kErrWrite);
        return 0;
    }
    m_Position += length;
    return 1;
}

BOOL CRedIO::WriteLocal(const BYTE* data, DWORD length) {
    m_BytesDone = 0;
    if (m_hFile == INVALID_HANDLE_VALUE || m_WriteCap == 0)
        return 0;
    for (DWORD left = length; left > 0;) {
        // A full buffer is handed over only when more bytes come, so one that was filled exactly
        // stays pending until the next write, a seek or the close. With 10 bytes of room and 15 to
        // write, 10 are copied, the buffer is exchanged and 5 open the next one.
        if (m_pWriteNext == m_pWriteEnd && !FlushWrite())
            return 0;
        const DWORD take = std::min(left, static_cast<DWORD>(m_pWriteEnd - m_pWriteNext));
        std::memcpy(m_pWriteNext, data, take);
        m_pWriteNext += take;
        data += take;
        left -= take;
    }
    m_BytesDone = length;
    return 1;
}

BOOL CRedIO::WriteStream(const BYTE* data, DWORD length) {
    if (!m_pStream)
        return 0;
    DWORD done = 0;
    while (done < length) {
        ULONG written = 0;
        // A success that wrote nothing is taken as a failure, as the loop would otherwise never
        // end.
        if (FAILED(m_pStream->Write(data + done, length - done, &written)) || written == 0)
            return 0;
        done += written;
    }
    return 1;
}

// Trades the filled buffer for an empty one from the writer. The old buffer must not be touched
// after Submit, so the three write pointers move to the new one together.
BOOL CRedIO::FlushWrite() {
    const DWORD pending = Pending();
    if (pending == 0)
        return 1;
    BYTE* const next = m_Writer.Submit(m_pWriteStart, pending);
    if (!next) {
        // The pending bytes are dropped. The error set next keeps further writes out and keeps
        // Close from replacing the target.
        m_pWriteNext = m_pWriteStart;
        Fail(kErrWrite);
        return 0;
    }
    m_FileOffset += pending;
    m_pWriteStart = m_pWriteNext = next;
    m_pWriteEnd = next + m_WriteCap;
    return 1;
}

// ---- Seeking ----

uint64_t CRedIO::LogicalPosition() const {
    // In writing, the pending bytes lie beyond the offset: 4096 handed over and 10 pending give
    // 4106. In reading, the unread bytes lie before it: a piece ending at 4096 with 96 unread
    // gives 4000.
    return m_WriteCap ? m_FileOffset + Pending()
                      : m_FileOffset - static_cast<uint64_t>(m_pReadEnd - m_pReadNext);
}

void CRedIO::Seek(DWORD offset, DWORD origin) {
    // 0, 1 and 2 count from the start, the current position and the end; a larger value would also
    // index past kWhence.
    if (origin > 2)
        return;
    // From the start the offset is unsigned, otherwise signed: 0xFFFFFFFE means 4294967294 from
    // the start but two bytes back from the current position.
    const int64_t distance = origin == 0 ? int64_t(offset) : int64_t(static_cast<int32_t>(offset));
    if (m_UrlMode) {
        if (m_ForReading && m_hRequest) {
            LONG high = static_cast<LONG>(distance >> 32);
            const DWORD low =
                InternetSetFilePointer(m_hRequest, static_cast<LONG>(distance), &high, origin, 0);
            if (low != 0xFFFFFFFFu)
                m_Position = low;
        } else if (m_pTempFile) {
            static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
            if (fseeko(m_pTempFile, static_cast<off_t>(distance), kWhence[origin]) == 0)
                m_Position = static_cast<DWORD>(ftello(m_pTempFile));
        }
    } else if (m_StreamMode) {
        if (m_pStream) {
            LARGE_INTEGER move = {};
            move.QuadPart = distance;
            ULARGE_INTEGER reached = {};
            if (SUCCEEDED(m_pStream->Seek(move, origin, &reached)))
                m_Position = reached.LowPart;
        }
    } else {
        SeekLocal(distance, origin);
    }
}

void CRedIO::SeekLocal(int64_t distance, DWORD origin) {
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    // Pending bytes belong at the old position. They must be handed over and, with Drain, written
    // before SetFilePointer moves the handle that the writer uses too.
    if (m_WriteCap && !FlushWrite())
        return;
    if (m_WriteCap && !m_Writer.Drain()) {
        Fail(kErrWrite);
        return;
    }
    int64_t base = 0;
    if (origin == 1) {
        base = static_cast<int64_t>(LogicalPosition());
    } else if (origin == 2) {
        DWORD high = 0;
        const DWORD low = GetFileSize(m_hFile, &high);
        if (low == INVALID_FILE_SIZE && high == 0)
            return;
        base = static_cast<int64_t>((uint64_t(high) << 32) | low);
    }
    const int64_t target = base + distance;
    // A target before the start of the file is ignored: the position stays and no error is set.
    if (target < 0)
        return;
    const auto bufferLength = static_cast<uint64_t>(m_pReadEnd ? m_pReadEnd - m_pReadStart : 0);
    const auto bufferStart = static_cast<int64_t>(m_FileOffset - bufferLength);
    // With a piece of 4096 bytes and m_FileOffset at 8192, the piece covers 4096 to 8192, so a
    // target of 5000 puts m_pReadNext 904 bytes into it. The end itself is allowed too: the next
    // read then fetches the next piece.
    if (!m_WriteCap && bufferLength && target >= bufferStart &&
        target <= static_cast<int64_t>(m_FileOffset)) {
        // Still inside the buffer (a reader going back to its header): no system call.
        m_pReadNext = m_pReadStart + (target - bufferStart);
        m_Position = static_cast<DWORD>(target);
        return;
    }
    // What was read ahead lies behind the new position; so, after a seek that fails, does the
    // system's position: the reads after it fail.
    m_Reader.Stop();
    // The buffers are filled from the first one again after Begin, so pointers into the old piece
    // must not survive.
    m_pReadStart = m_pReadNext = m_pReadEnd = nullptr;
    LONG high = static_cast<LONG>(target >> 32);
    const DWORD low = SetFilePointer(m_hFile, static_cast<LONG>(target), &high, FILE_BEGIN);
    // The new position comes back in two halves, and comparing both with the target shows a
    // failure without GetLastError.
    if (((uint64_t(uint32_t(high)) << 32) | low) != uint64_t(target))
        return;
    m_FileOffset = static_cast<uint64_t>(target);
    m_Position = static_cast<DWORD>(target);
    // The reader starts from the file's current position, so this must follow the move.
    if (!m_WriteCap)
        m_Reader.Begin(m_hFile, Pieces());
}

// ---- Closing ----

void CRedIO::Close() {
    if (m_UrlMode) {
        if (!m_ForReading) {
            bool ok = *m_pError == 0 && m_pTempFile;
            // Closing writes out the last buffered bytes, so its result counts, and it must come
            // before Upload opens the file again by name.
            if (m_pTempFile && std::fclose(m_pTempFile) != 0)
                ok = false;
            m_pTempFile = nullptr;
            // An incomplete file is not sent: it would replace good markup with a part of it.
            if (ok && !Upload() && !Upload())
                ok = false;
            // Sets an error only when there is none, so that the first cause is kept.
            if (!ok && *m_pError == 0)
                Fail(kErrWrite);
            RemoveTempFile();
        }
        CloseUrl();
        return;
    }
    // A stream has nothing to finish and stays attached until the next open or Detach.
    if (!m_StreamMode)
        CloseLocal();
}

void CRedIO::CloseLocal() {
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    const bool writing = m_WriteCap != 0;
    if (writing) {
        // The order matters: the last buffer is written, the file is flushed to the disk, closed,
        // and only then put in the target's place. An error at one step skips the placing, and the
        // target keeps its old contents.
        if (!m_Writer.Finish(m_pWriteStart, Pending()) && *m_pError == 0)
            Fail(kErrWrite);
        if (*m_pError == 0 && !FlushFileBuffers(m_hFile))
            Fail(kErrWrite); // not on the disk: it must not replace what is
    }
    // Waits for the reading thread to end, which must happen before the handle it reads from is
    // closed.
    m_Reader.Stop();
    const BOOL closed = m_hFile.Close();
    m_pReadStart = m_pReadNext = m_pReadEnd = nullptr;
    m_pWriteStart = m_pWriteNext = m_pWriteEnd = nullptr;
    m_WriteCap = 0;
    if (!writing)
        return;
    if (!closed && *m_pError == 0)
        Fail(kErrWrite);
    const bool placed = *m_pError == 0 && PlaceStaged();
    if (!placed && *m_pError == 0)
        Fail(kErrWrite);
    if (!m_hTarget.Close() && *m_pError == 0)
        Fail(kErrWrite);
    m_hTarget = INVALID_HANDLE_VALUE;
    // Assigning an empty vector gives the memory back; clear would keep it for the life of the
    // object.
    m_OldBytes = std::vector<BYTE>();
    // Gone once it took the target's place; else (or when it was copied in place) removed.
    if (GetFileAttributesW(m_Staging.c_str()) != INVALID_FILE_ATTRIBUTES)
        DeleteFileW(m_Staging.c_str());
    m_Target.clear();
    m_Staging.clear();
}

// Puts the staged file in the target's place, on the disk.
bool CRedIO::PlaceStaged() {
    // m_hTarget is open only when OpenInPlace chose the rewrite, so it tells the two ways of
    // saving apart.
    if (m_hTarget != INVALID_HANDLE_VALUE)
        return CopyIntoTarget();
    // An existing file keeps its access rights; a new one gets those of a fresh file.
    if (GetFileAttributesW(m_Target.c_str()) != INVALID_FILE_ATTRIBUTES)
        return ReplaceFileW(m_Target.c_str(), m_Staging.c_str(), nullptr, REPLACEFILE_WRITE_THROUGH,
                            nullptr, nullptr);
    // The target did not exist a moment ago, but one that has appeared since is replaced and does
    // not fail the save.
    return MoveFileExW(m_Staging.c_str(), m_Target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// The rewrite in place: the staged bytes over the target's, which are put back when any step
// fails.
bool CRedIO::CopyIntoTarget() {
    HANDLE staged = CreateFileW(m_Staging.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (staged == INVALID_HANDLE_VALUE)
        return false;
    // The target's pointer stands at its end, where OpenInPlace finished reading the old bytes.
    // The call returns the new position, so 0 means success.
    bool copied = SetFilePointer(m_hTarget, 0, nullptr, FILE_BEGIN) == 0;
    // got starts at the full size only to enter the loop; a block shorter than kBufferSize is the
    // last one. m_pBuffer was allocated by OpenInPlace.
    for (DWORD got = kBufferSize; copied && got == kBufferSize;) {
        DWORD written = 0;
        copied = ReadFile(staged, m_pBuffer.get(), kBufferSize, &got, nullptr) &&
                 (got == 0 || (WriteFile(m_hTarget, m_pBuffer.get(), got, &written, nullptr) &&
                               written == got));
    }
    CloseHandle(staged);
    // Cuts off what is left of a longer old file: 600 new bytes over 1000 old ones end at 600.
    copied = copied && SetEndOfFile(m_hTarget) && FlushFileBuffers(m_hTarget);
    if (!copied)
        RestoreTarget();
    return copied;
}

// Needs the old bytes complete, which OpenInPlace ensured. It returns nothing, because the save is
// reported as failed whether or not the bytes could be put back.
void CRedIO::RestoreTarget() {
    DWORD written = 0;
    if (SetFilePointer(m_hTarget, 0, nullptr, FILE_BEGIN) == 0 &&
        WriteFile(m_hTarget, m_OldBytes.data(), static_cast<DWORD>(m_OldBytes.size()), &written,
                  nullptr) &&
        SetEndOfFile(m_hTarget))
        FlushFileBuffers(m_hTarget);
}

void CRedIO::CloseUrl() {
    // The handles go in the reverse order of their making: the request and the connection before
    // the session they belong to.
    m_hRequest.Close();
    m_hConnect.Close();
    m_hInternet.Close();
}

void CRedIO::RemoveTempFile() {
    // The file is closed before it is removed, since Windows does not delete a file opened this
    // way. Clearing the pointer and the name makes a second call do nothing.
    if (m_pTempFile)
        std::fclose(m_pTempFile);
    m_pTempFile = nullptr;
    if (m_TempPath[0])
        _wremove(m_TempPath);
    m_TempPath[0] = 0;
}

void CRedIO::CloseFind() {
    if (m_hFind != INVALID_HANDLE_VALUE)
        FindClose(m_hFind);
    m_hFind = INVALID_HANDLE_VALUE;
}

// Sends the temporary file with a PUT. Each call opens its own request and reads the file from the
// start, so Close can simply call it again after a failure.
BOOL CRedIO::Upload() {
    if (!m_hConnect || !m_TempPath[0])
        return 0;
    const DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | (m_Secure ? INTERNET_FLAG_SECURE : 0u);
    InetHandle request(
        HttpOpenRequestW(m_hConnect, u"PUT", m_UrlPath, nullptr, nullptr, nullptr, flags, 0));
    if (!request)
        return 0;
    FilePtr file(_wfopen(m_TempPath, u"rb"));
    if (!file || fseeko(file.get(), 0, SEEK_END) != 0)
        return 0;
    const off_t size = ftello(file.get());
    // The request takes its total length in 32 bits, so a larger file is refused and not sent with
    // a wrong length.
    if (size < 0 || uint64_t(size) > 0xFFFFFFFFu || fseeko(file.get(), 0, SEEK_SET) != 0)
        return 0;
    INTERNET_BUFFERSW buffers = {};
    buffers.dwStructSize = sizeof(buffers);
    buffers.dwBufferTotal = static_cast<DWORD>(size);
    if (!HttpSendRequestExW(request.get(), &buffers, nullptr, 0, 0))
        return 0;
    BYTE piece[kUploadPiece];
    uint64_t sent = 0;
    for (;;) {
        const size_t got = std::fread(piece, 1, sizeof(piece), file.get());
        DWORD written = 0;
        if (got > 0 &&
            (!InternetWriteFile(request.get(), piece, static_cast<DWORD>(got), &written) ||
             written != got))
            break;
        sent += got;
        // A short read ends the loop. When the size is an exact multiple of the piece, one more
        // read gives 0 bytes, which sends nothing and ends it too.
        if (got < sizeof(piece))
            break;
    }
    // Catches a failed send, a read error and a file whose length is not the one announced.
    const bool complete = sent == uint64_t(size) && !std::ferror(file.get());
    file.reset();
    // The request is ended even when the body is incomplete, as this call comes first in the
    // condition.
    if (!HttpEndRequestW(request.get(), nullptr, 0, 0) || !complete)
        return 0;
    // Only a 2xx answer means the server kept the file.
    DWORD status = 0;
    DWORD length = sizeof(status);
    if (!HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                        &length, nullptr))
        return 0;
    return status >= 200 && status <= 299;
}

// ---- Path helpers ----

BOOL CRedIO::SplitPath(LPCWSTR path) {
    // Emptied first, so a path that is refused leaves no parts of an earlier one behind.
    m_Drive[0] = m_Dir[0] = m_Name[0] = m_Ext[0] = 0;
    m_DirSeparator = 0;
    const size_t length = WideLength(path);
    if (!path || length >= MAX_PATH)
        return 0;
    const std::u16string text(path, length);
    size_t start = 0;
    std::u16string drive;
    if (length >= 2 && text[1] == u':') {
        drive = text.substr(0, 2);
        start = 2;
    }
    const size_t cut = text.find_last_of(u"/\\");
    // A separator inside the drive part does not count: in "/:a" the last one is at 0, before
    // start, so the name begins at 2.
    const size_t nameStart = (cut == std::u16string::npos || cut < start) ? start : cut + 1;
    std::u16string dir = text.substr(start, nameStart - start);
    const std::u16string rest = text.substr(nameStart);
    // The last dot splits: "C:\docs\a.tar.gz" gives drive "C:", folder "\docs", name "a.tar" and
    // extension ".gz". A name such as ".cfg" is all extension.
    const size_t dot = rest.rfind(u'.');
    const std::u16string name = dot == std::u16string::npos ? rest : rest.substr(0, dot);
    const std::u16string ext = dot == std::u16string::npos ? std::u16string() : rest.substr(dot);
    if (dir.size() > kMaxComponent || name.size() > kMaxComponent || ext.size() > kMaxComponent)
        return 0;
    // The separator is kept apart in the form the caller used. For "\a" the folder becomes empty,
    // and m_DirSeparator alone tells it from "a".
    if (!dir.empty() && IsSeparator(dir.back())) {
        m_DirSeparator = dir.back();
        dir.pop_back();
    }
    std::memcpy(m_Drive, drive.c_str(), (drive.size() + 1) * sizeof(WCHAR));
    std::memcpy(m_Dir, dir.c_str(), (dir.size() + 1) * sizeof(WCHAR));
    std::memcpy(m_Name, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    std::memcpy(m_Ext, ext.c_str(), (ext.size() + 1) * sizeof(WCHAR));
    return 1;
}

BOOL CRedIO::MakeSiblingName(LPCWSTR source, LPWSTR destination, LPCWSTR suffix,
                             size_t destinationSize) {
    const std::u16string copy = source ? std::u16string(source) : std::u16string();
    if (!SplitPath(copy.c_str())) {
        CopyBounded(std::u16string(), destination, destinationSize);
        return 0;
    }
    // Rebuilds the path with another extension: "C:\docs\a.txt" and "bak" give "C:\docs\a.bak".
    // The suffix comes without its dot, and a null one leaves the name ending in the dot.
    std::u16string result = std::u16string(m_Drive) + m_Dir;
    if (m_DirSeparator)
        result += m_DirSeparator;
    result += std::u16string(m_Name) + u"." + (suffix ? suffix : u"");
    return CopyBounded(result, destination, destinationSize) ? 1 : 0;
}

BOOL CRedIO::MakeUniqueName(LPWSTR path, INT namingMode, size_t pathSize) {
    static const char16_t kDigits[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (!path)
        return 0;
    // path is both input and output, and the first attempt overwrites it, so each attempt starts
    // from this copy.
    const std::u16string base(path);
    // Mode 1 runs from "000" to "999". Other modes run from "X00" to "X9Z": 360 is 10 times 36,
    // which keeps the middle place a decimal digit. Number 47 gives "047" or "X1B".
    const int count = namingMode == 1 ? 1000 : 360;
    for (int i = 0; i < count; ++i) {
        WCHAR suffix[4] = {};
        if (namingMode == 1) {
            suffix[0] = kDigits[i / 100];
            suffix[1] = kDigits[i / 10 % 10];
            suffix[2] = kDigits[i % 10];
        } else {
            suffix[0] = u'X';
            suffix[1] = kDigits[i / 36];
            suffix[2] = kDigits[i % 36];
        }
        if (!MakeSiblingName(base.c_str(), path, suffix, pathSize))
            return 0;
        if (!Exists(path))
            return 1;
    }
    // Every name was taken; path then holds the last one tried, which exists.
    return 0;
}

// A folder counts as existing too, so MakeUniqueName avoids the names of folders as well.
BOOL CRedIO::Exists(LPCWSTR path) {
    return path && *path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

BOOL CRedIO::Remove(LPCWSTR path) {
    return path && *path && DeleteFileW(path) ? 1 : 0;
}

// The first call takes the pattern from path and each call writes the name it found back there, so
// later calls need first to be 0 and the search state kept in m_hFind and m_FindPrefix.
BOOL CRedIO::FindFiles(BOOL first, LPWSTR path, size_t pathSize) {
    BOOL found = 0;
    if (first) {
        CloseFind();
        if (!path || !SplitPath(path))
            return 0;
        // The files are named drive + folder + separator + entry; a path without a folder
        // enumerates the current folder.
        m_FindPrefix = std::u16string(m_Drive) + m_Dir;
        if (m_DirSeparator)
            m_FindPrefix += m_DirSeparator;
        // The extension given is ignored: "docs/a.txt" lists entries matching "docs/a.*".
        const std::u16string pattern = m_FindPrefix + m_Name + u".*";
        m_hFind = FindFirstFileW(pattern.c_str(), &m_FindData);
        found = m_hFind != INVALID_HANDLE_VALUE;
    } else if (m_hFind != INVALID_HANDLE_VALUE) {
        found = FindNextFileW(m_hFind, &m_FindData);
    }
    while (found) {
        // An entry's name never leads out of the folder it was found in.
        if (IsPlainName(m_FindData.cFileName) &&
            CopyBounded(m_FindPrefix + m_FindData.cFileName, path, pathSize))
            return 1;
        // An entry that is not a plain name or does not fit into path is passed over, and the
        // search goes on with the next one.
        found = FindNextFileW(m_hFind, &m_FindData);
    }
    // Closing at the end makes further calls with first 0 return 0 until a new search begins.
    CloseFind();
    return 0;
}
