#include "io/CWriteBehind.h"

#include <exception>

#include "platform/sys/FileFaults.h"

CWriteBehind::~CWriteBehind() {
    Finish(nullptr, 0);
}

BYTE* CWriteBehind::Begin(HANDLE file, FileBufferSet* buffers) {
    Finish(nullptr, 0);
    m_pBuffers = buffers;
    m_pBuffers->Ensure(1);
    m_File = file;
    m_Begun = true;
    m_Threadless = false;
    m_Head = m_Count = 0;
    m_Stop = m_Failed = false;
    m_Unstarted = 0;
    m_Next = 1;
    return m_pBuffers->At(0);
}

bool CWriteBehind::StartThread() {
    // The thread's file calls consult the faults a test set for this one.
    FileFaults* const faults = SetFileFaults(nullptr);
    SetFileFaults(faults);
    try {
        m_pBuffers->Ensure(kBuffers);
        m_Thread = std::thread(&CWriteBehind::Run, this, faults);
        return true;
    } catch (const std::exception&) {
        // no thread or no memory to spare: Submit writes
        m_Threadless = true;
        return false;
    }
}

BYTE* CWriteBehind::Submit(BYTE* filled, DWORD length) {
    if (m_Threadless || (!m_Thread.joinable() && (length == 0 || !StartThread()))) {
        m_Failed = m_Failed || (length != 0 && !WriteOne(Job{filled, length}));
        return m_Failed ? nullptr : filled;
    }
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The buffer handed out next must not be queued: with all the others queued, wait.
    m_Changed.wait(lock, [this] { return m_Count < kBuffers - 1 || m_Failed; });
    if (m_Failed)
        return nullptr;
    if (length == 0)
        return filled;
    m_Queue[(m_Head + m_Count) % kBuffers] = Job{filled, length};
    ++m_Count;
    m_Changed.notify_all();
    BYTE* const next = m_pBuffers->At(m_Next);
    m_Next = (m_Next + 1) % kBuffers;
    return next;
}

bool CWriteBehind::Drain() {
    if (!m_Thread.joinable())
        return !m_Failed;
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_Count == 0; });
    return !m_Failed;
}

bool CWriteBehind::Finish(const BYTE* last, DWORD length) {
    if (!m_Begun)
        return true;
    m_Begun = false;
    if (m_Thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
            m_Changed.notify_all();
        }
        m_Thread.join();
    }
    if (!m_Failed && length != 0)
        m_Failed = !WriteOne(Job{last, length});
    m_File = INVALID_HANDLE_VALUE;
    return !m_Failed;
}

void CWriteBehind::Run(FileFaults* faults) {
    SetFileFaults(faults);
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        m_Changed.wait(lock, [this] { return m_Count > 0 || m_Stop; });
        if (m_Count == 0)
            return;
        const Job job = m_Queue[m_Head];
        const bool skip = m_Failed;
        lock.unlock();
        const bool written = skip || WriteOne(job);
        lock.lock();
        m_Failed = m_Failed || !written;
        m_Head = (m_Head + 1) % kBuffers;
        --m_Count;
        m_Changed.notify_all();
    }
}

bool CWriteBehind::WriteOne(const Job& job) {
    DWORD written = 0;
    if (!WriteFile(m_File, job.data, job.length, &written, nullptr) || written != job.length)
        return false;
    m_Unstarted += written;
    if (m_Unstarted >= kWriteBackStep) {
        StartWriteBack(m_File);
        m_Unstarted = 0;
    }
    return true;
}
