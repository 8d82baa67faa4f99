// A host vector block for tests: answers IVBlock, IVBlockD, both or neither, and writes every
// call it receives as one line of text, so a test compares the sequence an export produced.
//
// Lines are the member's name and its arguments separated by spaces; calls that come through
// IVBlockD start with "D:". Whole numbers print as they are, doubles in their shortest form
// ("10.5", "20"), colours as "r,g,b", point lists as "(x,y)" items, filled flags as "filled" or
// "outline", texts in double quotes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vellmark/VBlock.h"

class FakeVBlock {
public:
    enum class Answers { Integer, Double, Both, Neither };

    explicit FakeVBlock(Answers answers = Answers::Integer);
    ~FakeVBlock();
    FakeVBlock(const FakeVBlock&) = delete;
    FakeVBlock& operator=(const FakeVBlock&) = delete;

    // What the export receives: the object's identity.
    IUnknown* Unknown();
    IVBlock* Integer();
    IVBlockD* Double();

    const std::vector<std::string>& Calls() const { return m_Calls; }
    // All calls, one a line, each ended with "\n".
    std::string Log() const;
    void Clear() { m_Calls.clear(); }
    // The bytes of the last bitmap received (a packed DIB), empty when none came.
    const std::vector<BYTE>& LastBitmap() const { return m_LastBitmap; }
    // References handed out and not yet given back.
    ULONG References() const { return m_References; }

private:
    struct IntegerBlock;
    struct DoubleBlock;
    friend struct IntegerBlock;
    friend struct DoubleBlock;

    HRESULT Query(REFIID riid, void** ppv);
    void Record(std::string line) { m_Calls.push_back(std::move(line)); }
    void KeepBitmap(const BYTE* bytes, LONG count) {
        if (bytes != nullptr && count > 0)
            m_LastBitmap.assign(bytes, bytes + count);
        else
            m_LastBitmap.clear();
    }

    Answers m_Answers;
    ULONG m_References = 0;
    std::vector<std::string> m_Calls;
    std::vector<BYTE> m_LastBitmap;
    std::unique_ptr<IntegerBlock> m_Integer;
    std::unique_ptr<DoubleBlock> m_Double;
};
