#include "engine/InterfaceGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

TEST(InterfaceGuardTest, AnExceptionBecomesTheAnswerAndTheLastError) {
    struct Case {
        const char* name;
        std::function<HRESULT()> work;
        HRESULT answer;
        INT lastError;
    };
    const Case cases[] = {
        {"answer passes", [] { return S_FALSE; }, S_FALSE, 7},
        {"failure passes", [] { return E_INVALIDARG; }, E_INVALIDARG, 7},
        {"out of memory", []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY,
         static_cast<INT>(E_OUTOFMEMORY)},
        {"array too long", []() -> HRESULT { throw std::bad_array_new_length(); }, E_OUTOFMEMORY,
         static_cast<INT>(E_OUTOFMEMORY)},
        {"other exception", []() -> HRESULT { throw std::length_error("x"); }, E_FAIL,
         static_cast<INT>(E_FAIL)},
        {"not an exception class", []() -> HRESULT { throw 3; }, E_FAIL, static_cast<INT>(E_FAIL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineState state;
        state.m_LastError = 7; // the work's own code stays when nothing is thrown
        EXPECT_EQ(GuardInterfaceCall(state, c.work), c.answer);
        EXPECT_EQ(state.m_LastError, c.lastError);
        EXPECT_EQ(GuardEntryPoint(c.work), c.answer);
    }
}

} // namespace
