#include "io/CReadAhead.h"

#include <exception>

CReadAhead::~CReadAhead() {
    Stop();
}

void CReadAhead::Begin(HANDLE file, FileBufferSet* buffers) {
    Stop();
    m_File = file;
    m_pBuffers = buffers;
    m_First = true;
    m_Threadless = false;
    m_Head = m_Filled = 0;
    m_Held = -1;
    m_End = m_Stop = false;
}

bool CReadAhead::StartThread() {
    try {
        m_pBuffers->Ensure(kBuffers);
        m_Thread = std::thread(&CReadAhead::Run, this);
        return true;
    } catch (const std::exception&) {
        // no thread or no memory to spare: Next reads
        m_Threadless = true;
        return false;
    }
}

bool CReadAhead::Take(int index, const BYTE*& data, DWORD& length) {
    m_Held = index;
    data = m_pBuffers->At(index);
    length = m_Slots[index].length;
    return m_Slots[index].read;
}

bool CReadAhead::Next(const BYTE*& data, DWORD& length) {
    data = nullptr;
    length = 0;
    if (m_File == INVALID_HANDLE_VALUE)
        return false;
    if (m_First || m_Threadless) {
        if (m_End)
            return true; // past the end: nothing more
        m_pBuffers->Ensure(1);
        const int index = 0; // read here and now: the buffer given back is the one to fill
        m_First = false;
        m_Slots[index] = ReadInto(index);
        m_End = !m_Slots[index].read || m_Slots[index].length < m_pBuffers->Size();
        m_Head = (index + 1) % kBuffers;
        const bool read = Take(index, data, length);
        if (!m_End && !m_Threadless)
            StartThread(); // after the last access that the thread's lock does not guard
        return read;
    }
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Held = -1; // given back: the thread may fill it (it is not waiting while none is filled)
    m_Changed.wait(lock, [this] { return m_Filled > 0 || m_End; });
    if (m_Filled == 0)
        return true; // past the end: nothing more
    const int index = m_Head;
    m_Head = (m_Head + 1) % kBuffers;
    --m_Filled;
    m_Changed.notify_all();
    return Take(index, data, length);
}

void CReadAhead::Stop() {
    if (m_Thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
            m_Changed.notify_all();
        }
        m_Thread.join();
    }
    m_File = INVALID_HANDLE_VALUE;
}

void CReadAhead::Run() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        m_Changed.wait(lock, [this] {
            return m_Stop || (!m_End && m_Filled + (m_Held >= 0 ? 1 : 0) < kBuffers);
        });
        if (m_Stop)
            return;
        const int index = (m_Head + m_Filled) % kBuffers;
        lock.unlock();
        const Slot slot = ReadInto(index);
        lock.lock();
        m_Slots[index] = slot;
        m_End = !slot.read || slot.length < m_pBuffers->Size();
        ++m_Filled;
        m_Changed.notify_all();
    }
}

CReadAhead::Slot CReadAhead::ReadInto(int index) {
    Slot slot;
    slot.read =
        ReadFile(m_File, m_pBuffers->At(index), m_pBuffers->Size(), &slot.length, nullptr) != FALSE;
    return slot;
}
