// Writes a local file's buffers on a thread of its own, in the order they were filled, so that
// their copy into the system's cache, and the disk's work on them, overlap the filling of the
// next ones. Every megabyte written the file is started on its way to the disk, so that the flush
// that ends a save has little left to wait for.
//
// The owner fills the buffer that Begin or Submit handed out and gives it back with Submit, or
// with Finish for the last one, which the owner's thread writes itself once the others are done.
// The thread starts with the first Submit: a file that fits in one buffer is written without it,
// and so is every file when no thread can be started. After a failed write no more are made: the
// file is incomplete whatever follows, and its owner discards it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/sys/Files.h"
#include "shared/FileBufferSet.h"

class FileFaults;

class CWriteBehind {
public:
    CWriteBehind() = default;
    ~CWriteBehind();
    CWriteBehind(const CWriteBehind&) = delete;
    CWriteBehind& operator=(const CWriteBehind&) = delete;

    // Starts writing to file from buffers (both must outlive Finish); the first buffer to fill.
    BYTE* Begin(HANDLE file, FileBufferSet* buffers);
    // Queues the first length bytes of filled, the buffer last handed out, for writing; the next
    // buffer to fill, once one is free. Null when a write has failed.
    BYTE* Submit(BYTE* filled, DWORD length);
    // Waits for the queued writes; true when every write since Begin was whole.
    bool Drain();
    // Waits for the queued writes, stops the thread and writes the first length bytes of last;
    // true when every write since Begin was whole (also when nothing was begun).
    bool Finish(const BYTE* last, DWORD length);

private:
    static constexpr int kBuffers = FileBufferSet::kCount;
    static constexpr uint64_t kWriteBackStep = 1024 * 1024;

    struct Job {
        const BYTE* data = nullptr;
        DWORD length = 0;
    };

    bool StartThread();
    void Run(FileFaults* faults);
    bool WriteOne(const Job& job);

    FileBufferSet* m_pBuffers = nullptr;
    HANDLE m_File = INVALID_HANDLE_VALUE;
    bool m_Begun = false;
    bool m_Threadless = false; // no thread could be started: Submit writes
    int m_Next = 0;            // the buffer handed out next
    std::thread m_Thread;

    std::mutex m_Mutex; // guards what follows, while the thread runs
    std::condition_variable m_Changed;
    Job m_Queue[kBuffers]; // in the order submitted, m_Head first; the head is being written
    int m_Head = 0;
    int m_Count = 0;
    bool m_Stop = false;
    bool m_Failed = false;
    uint64_t m_Unstarted = 0; // bytes written since the disk was last started on them
};
