// The one guard between the host and the engine: a member's work runs inside it, and an
// exception that the work lets out ends as the member's HRESULT instead of crossing into the
// host. Running out of memory answers E_OUTOFMEMORY, anything else E_FAIL; the engine's last
// error then holds that HRESULT, a value no routine of the engine leaves there itself.
#pragma once

#include "shared/EngineState.h"
#include "vellmark/HResult.h"

#include <new>

// The answer to the exception being handled: E_OUTOFMEMORY when memory ran out, else E_FAIL.
// Call it only inside a catch block.
inline HRESULT AnswerToException() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

inline HRESULT InterfaceFailure(EngineState& state, HRESULT hr) noexcept {
    state.m_LastError = static_cast<INT>(hr);
    return hr;
}

template <class Work> HRESULT GuardInterfaceCall(EngineState& state, Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return InterfaceFailure(state, AnswerToException());
    }
}

// The same guard for the entry points that run before there is an engine to hold the error: the
// library's exports and the class factory.
template <class Work> HRESULT GuardEntryPoint(Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return AnswerToException();
    }
}
