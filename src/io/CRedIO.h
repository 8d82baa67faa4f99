// The byte stream every load, save and export goes through: a local file, a host's COM stream, or
// an http or https address (read with one GET; written into a temporary file that one PUT uploads
// at Close). Also the path helpers of the markup file naming rules.
//
// Failures leave their code in the owner's last-error word: 4 write failed, 5 read failed or came
// short, 6 open for reading failed, 7 open for writing failed. While the word is nonzero, Read and
// Write refuse without touching the target, so a writer issues all its writes and tests the word
// once after Close. Every open sets the word to 0 first.
//
// Local files are read and written through a buffer, so that readers taking one field at a time
// cost few system calls. A file's buffers are read ahead of the reader (CReadAhead) and written
// behind the writer (CWriteBehind), on a thread of their own, so a failed write shows a few
// buffers later, at the latest at Close. A local file opened for writing is written into a staging
// file beside its target (the file a symbolic link leads to), put on the disk, and takes the
// target's place at Close only when every write succeeded: a failed save leaves the old file.
// Staging files that a save killed on its way left behind are removed by the next save of the same
// target. Only a folder that refuses new files (no right to create them) has an existing file
// rewritten in place: the new bytes are staged in the temporary folder first, and the old ones are
// put back when the rewrite fails.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/CReadAhead.h"
#include "io/CWriteBehind.h"
#include "io/ZlibCoder.h"
#include "platform/inet/InternetHandle.h"
#include "platform/sys/FileHandle.h"
#include "shared/EngineState.h"
#include "vellmark/CComPtr.h"
#include "vellmark/ComTypes.h"

class CRedIO {
public:
    static constexpr DWORD kErrWrite = 4;
    static constexpr DWORD kErrRead = 5;
    static constexpr DWORD kErrOpenRead = 6;
    static constexpr DWORD kErrOpenWrite = 7;
    // Limits of the split fields: a component holds at most 255 characters, a path 259.
    static constexpr size_t kMaxComponent = 255;
    static constexpr size_t kUrlPathSize = 2048;
    static constexpr size_t kMaxUrlPart = 1023;
    static constexpr size_t kMaxCredential = 127;
    static constexpr DWORD kUploadPiece = 1024;

    explicit CRedIO(EngineState* pOwner);
    virtual ~CRedIO();
    CRedIO(const CRedIO&) = delete;
    CRedIO& operator=(const CRedIO&) = delete;

    // Returns 1 when the bytes were handed on (for a local file: into the buffer, whose later
    // flush reports a failure with code 4 as well).
    virtual BOOL Write(const void* pBuffer, DWORD length) {
        BYTE* next = m_pWriteNext;
        if (length <= static_cast<size_t>(m_pWriteEnd - next) && *m_pError == 0 &&
            CopyField(next, pBuffer, length)) {
            m_pWriteNext = next + length;
            m_BytesDone = length;
            m_Position += length;
            return 1;
        }
        return WriteSlow(pBuffer, length);
    }
    // Returns 1 when the whole length arrived.
    virtual BOOL Read(void* pBuffer, DWORD length) {
        const BYTE* next = m_pReadNext;
        if (length <= static_cast<size_t>(m_pReadEnd - next) && *m_pError == 0 &&
            CopyField(pBuffer, next, length)) {
            m_pReadNext = next + length;
            m_BytesDone = length;
            m_Position += length;
            return 1;
        }
        return ReadSlow(pBuffer, length);
    }
    // The next length bytes where they lie in the read buffer, the stream moved past them, when
    // the buffer holds them all and no failure is pending; otherwise null and nothing is read
    // (the caller then takes them with Read). They stay valid until the next read or seek.
    const BYTE* ReadInPlace(DWORD length) {
        const BYTE* next = m_pReadNext;
        if (length > static_cast<size_t>(m_pReadEnd - next) || *m_pError != 0)
            return nullptr;
        m_pReadNext = next + length;
        m_BytesDone = length;
        m_Position += length;
        return next;
    }
    // origin: 0 start, 1 current position, 2 end. From the current position or the end the
    // offset counts as signed, so that a reader can step back.
    virtual void Seek(DWORD offset, DWORD origin);
    virtual BOOL OpenStreamRead(IStream* pStream);
    virtual BOOL OpenRead(LPCWSTR path);
    virtual BOOL OpenStreamWrite(IStream* pStream);
    virtual BOOL OpenWrite(LPCWSTR path);
    virtual void Close();

    // Path helpers. Results longer than their fields are refused (empty result, 0), never cut:
    // a cut name would name another file.
    BOOL SplitPath(LPCWSTR path);
    BOOL MakeSiblingName(LPCWSTR source, LPWSTR destination, LPCWSTR suffix,
                         size_t destinationSize = MAX_PATH);
    BOOL MakeUniqueName(LPWSTR path, INT namingMode, size_t pathSize = MAX_PATH);
    BOOL Exists(LPCWSTR path);
    BOOL FindFiles(BOOL first, LPWSTR path, size_t pathSize = MAX_PATH);
    BOOL Remove(LPCWSTR path);

    // Sends the temporary file with one PUT; 1 when the server answered with a 2xx status.
    BOOL Upload();

    EngineState* m_pOwner;
    FileHandle m_hFile;
    DWORD m_BytesDone = 0;
    HANDLE m_hFind = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW m_FindData = {};
    BOOL m_StreamMode = 0;
    BOOL m_UrlMode = 0;
    InternetHandle m_hInternet;
    InternetHandle m_hConnect;
    InternetHandle m_hRequest;
    CComPtr<IStream> m_pStream;
    BOOL m_ForReading = 0;
    FILE* m_pTempFile = nullptr;
    WCHAR m_TempPath[MAX_PATH] = {};
    WCHAR m_UrlPath[kUrlPathSize] = {};
    BOOL m_Secure = 0;
    DWORD m_Position = 0;
    WCHAR m_Dir[MAX_PATH] = {};
    WCHAR m_Name[MAX_PATH] = {};
    WCHAR m_Ext[MAX_PATH] = {};
    WCHAR m_Drive[3] = {};
    // The compressed blocks of one load or save share one zlib stream each way.
    ZlibCoder m_Zlib;

private:
    // Local files are read and written in pieces this large: a load of many small records makes
    // few system calls, and the thread that reads ahead or writes behind is woken seldom.
    static constexpr DWORD kPieceSize = 1024 * 1024;
    // A file rewritten in place is copied in pieces this large.
    static constexpr DWORD kBufferSize = 256 * 1024;

    // Fields are mostly 1, 2, 4 or 8 bytes. Those are copied inline, without a call and so without
    // a stack frame; other lengths take the general path.
    static bool CopyField(void* to, const void* from, DWORD length) {
        switch (length) {
        case 1:
            std::memcpy(to, from, 1);
            return true;
        case 2:
            std::memcpy(to, from, 2);
            return true;
        case 4:
            std::memcpy(to, from, 4);
            return true;
        case 8:
            std::memcpy(to, from, 8);
            return true;
        default:
            return false;
        }
    }
    DWORD Pending() const {
        return m_pWriteNext ? static_cast<DWORD>(m_pWriteNext - m_pWriteStart) : 0;
    }

    BOOL ReadSlow(void* pBuffer, DWORD length);
    BOOL WriteSlow(const void* pBuffer, DWORD length);
    BOOL ReadLocal(BYTE* out, DWORD length);
    BOOL WriteLocal(const BYTE* data, DWORD length);
    BOOL ReadUrl(BYTE* out, DWORD length);
    BOOL ReadStream(BYTE* out, DWORD length);
    BOOL WriteStream(const BYTE* data, DWORD length);
    BOOL FlushWrite();
    BOOL OpenLocal(LPCWSTR path, bool forReading);
    BOOL OpenLocalWrite(LPCWSTR path);
    enum StagingResult { STAGING_MADE, STAGING_FOLDER_CLOSED, STAGING_FAILED };
    StagingResult CreateStaging();
    BOOL OpenInPlace();
    bool PlaceStaged();
    bool CopyIntoTarget();
    void RestoreTarget();
    BOOL OpenUrlRead(LPCWSTR address);
    BOOL OpenUrlWrite(LPCWSTR address);
    void SeekLocal(int64_t offset, DWORD origin);
    void CloseLocal();
    void CloseUrl();
    void RemoveTempFile();
    void CloseFind();
    // Ends whatever target is bound before another is opened; nothing is uploaded.
    void Detach();
    void Fail(DWORD code) { *m_pError = static_cast<INT>(code); }
    FileBufferSet* Pieces();
    uint64_t LogicalPosition() const;

    INT m_OwnError = 0;                 // the word used when no owner is given
    INT* m_pError;                      // the owner's last-error word
    std::unique_ptr<BYTE[]> m_pBuffer;  // for a file rewritten in place
    const BYTE* m_pReadStart = nullptr; // the read buffer
    const BYTE* m_pReadNext = nullptr;  // its next byte
    const BYTE* m_pReadEnd = nullptr;   // its end (the same pointer unless a local file is read)
    BYTE* m_pWriteStart = nullptr;      // the write buffer being filled
    BYTE* m_pWriteNext = nullptr;       // where the next written byte goes in it
    BYTE* m_pWriteEnd = nullptr;        // the buffer's end (null unless a local file is written)
    DWORD m_WriteCap = 0; // room of the write buffer (0 unless a local file is written)
    // The offset just past the bytes handed to the buffers: the system's position in m_hFile only
    // when nothing is read ahead or queued for writing.
    uint64_t m_FileOffset = 0;
    std::unique_ptr<FileBufferSet> m_pPieces; // taken from the owner's spare set, given back
    CReadAhead m_Reader;
    CWriteBehind m_Writer;
    std::u16string m_Target;      // local file that the written file replaces at Close
    std::u16string m_Staging;     // where a local file is written until then
    FileHandle m_hTarget;         // the target rewritten in place (or none)
    std::vector<BYTE> m_OldBytes; // its bytes before, put back if the rewrite fails
    std::u16string m_FindPrefix;  // drive and folder of the enumeration, with its separator
    WCHAR m_DirSeparator = 0;     // the separator SplitPath took off m_Dir (0: none)
};

// The part of a path behind its last backslash, colon or slash; the whole path when it holds none.
LPCWSTR GetFileNamePart(LPCWSTR path);
