// Reads a local file ahead of its reader, on a thread of its own, so that the copy of the next
// buffers out of the system's cache (or their way from the disk) overlaps the decoding of this
// one. Next hands the file out in order, one buffer at a time; a buffer stays valid until the
// next call of Next or Stop.
//
// The first buffer is read by the reader's own thread, and the thread starts only once that one
// came full: a file that fits in one buffer is read without it, and so is every file when no
// thread can be started. A failed read ends the file there: Next reports it in the buffer's place.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/sys/Files.h"
#include "shared/FileBufferSet.h"

class CReadAhead {
public:
    CReadAhead() = default;
    ~CReadAhead();
    CReadAhead(const CReadAhead&) = delete;
    CReadAhead& operator=(const CReadAhead&) = delete;

    // Reads from the file's position on, into buffers (the file and the buffers must outlive
    // Stop).
    void Begin(HANDLE file, FileBufferSet* buffers);
    // The next piece of the file: length 0 at its end; false when the read failed.
    bool Next(const BYTE*& data, DWORD& length);
    // Stops reading; the file's position is then past what was read ahead.
    void Stop();

private:
    static constexpr int kBuffers = FileBufferSet::kCount;

    struct Slot {
        DWORD length = 0;
        bool read = false;
    };

    bool StartThread();
    void Run();
    Slot ReadInto(int index);
    bool Take(int index, const BYTE*& data, DWORD& length);

    FileBufferSet* m_pBuffers = nullptr;
    HANDLE m_File = INVALID_HANDLE_VALUE;
    bool m_Threadless = false; // no thread could be started: Next reads
    bool m_First = true;       // nothing was read since Begin
    std::thread m_Thread;

    std::mutex m_Mutex; // guards what follows, while the thread runs
    std::condition_variable m_Changed;
    Slot m_Slots[kBuffers];
    int m_Head = 0;     // the oldest filled buffer
    int m_Filled = 0;   // filled buffers the reader has not taken
    int m_Held = -1;    // the buffer the reader holds (-1: none)
    bool m_End = false; // the last buffer of the file (short, or failed) is filled
    bool m_Stop = false;
};
