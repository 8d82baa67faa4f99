// A byte stream that is never opened: what the XML writers write into it (UTF-8) collects as wide
// text in m_Text, which the interface members that answer with XML take afterwards.
#pragma once

#include "io/CRedIO.h"
#include "platform/atl/CStringW.h"

class CStringWrite : public CRedIO {
public:
    explicit CStringWrite(EngineState* pOwner) : CRedIO(pOwner) {}
    ~CStringWrite() override = default;

    // Appends the bytes converted from UTF-8 (each call holds whole sequences; a broken one
    // becomes U+FFFD). 0, with the write error 4, when no memory could be had.
    BOOL Write(const void* pBuffer, DWORD length) override;

    CStringW m_Text;
};
