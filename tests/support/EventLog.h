// An event sink that records (dispatch id, handle) of every event it receives; an event with
// other than one argument records the handle as 0xFFFFFFFF. The test owns it.
#pragma once

#include "support/FakeDispatch.h"
#include "vellmark/IKvRed.h"

#include <cstdint>
#include <utility>
#include <vector>

class EventLog final : public FakeDispatch<IDispatch> {
public:
    EventLog() : FakeDispatch(DIID__IKvRedEvents, FakeLifetime::Owner) {}

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        const LONG handle = (p != nullptr && p->cArgs == 1) ? p->rgvarg[0].lVal : -1;
        calls.emplace_back(id, static_cast<uint32_t>(handle));
        return S_OK;
    }
    // How many events of one id it received.
    int Count(DISPID id) const {
        int n = 0;
        for (const auto& c : calls)
            n += c.first == id ? 1 : 0;
        return n;
    }

    std::vector<std::pair<DISPID, uint32_t>> calls;
};
