#include "platform/com/MemoryStream.h"
#include "vellmark/CComPtr.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

LARGE_INTEGER Move(LONGLONG v) {
    LARGE_INTEGER li;
    li.QuadPart = v;
    return li;
}

ULONGLONG Position(IStream* s) {
    ULARGE_INTEGER pos;
    s->Seek(Move(0), STREAM_SEEK_CUR, &pos);
    return pos.QuadPart;
}

} // namespace

TEST(ComMemoryStream, WriteSeekReadAndStat) {
    CComPtr<IStream> s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    ULONG n = 0;
    ASSERT_EQ(s->Write("abcdef", 6, &n), S_OK);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(Position(s), 6u);
    ULARGE_INTEGER pos;
    ASSERT_EQ(s->Seek(Move(-4), STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 2u);
    char buf[16] = {};
    ASSERT_EQ(s->Read(buf, 16, &n), S_OK); // short read at the end is still S_OK
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::memcmp(buf, "cdef", 4), 0);
    ASSERT_EQ(s->Read(buf, 16, &n), S_OK);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s->Seek(Move(-1), STREAM_SEEK_SET, &pos), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->Seek(Move(0), 7, &pos), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(Position(s), 6u); // a refused seek moves nothing
    STATSTG st;
    ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.type, static_cast<DWORD>(STGTY_STREAM));
    EXPECT_EQ(st.cbSize.QuadPart, 6u);
    EXPECT_EQ(st.pwcsName, nullptr);
}

TEST(ComMemoryStream, WritePastTheEndFillsTheGapAndSetSizeKeepsThePosition) {
    CComPtr<IStream> s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    s->Write("ab", 2, nullptr);
    ASSERT_EQ(s->Seek(Move(3), STREAM_SEEK_CUR, nullptr), S_OK);
    s->Write("z", 1, nullptr);
    std::vector<BYTE> bytes;
    ASSERT_EQ(GetStreamBytes(s, &bytes), S_OK);
    EXPECT_EQ(bytes, (std::vector<BYTE>{'a', 'b', 0, 0, 0, 'z'}));
    EXPECT_EQ(Position(s), 6u); // GetStreamBytes keeps the position
    ULARGE_INTEGER size;
    size.QuadPart = 3;
    ASSERT_EQ(s->SetSize(size), S_OK);
    EXPECT_EQ(Position(s), 6u);
    ULONG n = 9;
    char c;
    EXPECT_EQ(s->Read(&c, 1, &n), S_OK);
    EXPECT_EQ(n, 0u);
    ASSERT_EQ(GetStreamBytes(s, &bytes), S_OK);
    EXPECT_EQ(bytes.size(), 3u);
    size.QuadPart = 0x100000000ull;
    EXPECT_EQ(s->SetSize(size), STG_E_MEDIUMFULL);
}

TEST(ComMemoryStream, CloneSharesBytesAndCopyToCopiesFromThePosition) {
    CComPtr<IStream> s;
    ASSERT_EQ(CreateMemoryStream("0123456789", 10, &s), S_OK);
    s->Seek(Move(4), STREAM_SEEK_SET, nullptr);
    CComPtr<IStream> clone;
    ASSERT_EQ(s->Clone(&clone), S_OK);
    EXPECT_EQ(Position(clone), 4u);
    clone->Write("X", 1, nullptr);
    char c = 0;
    s->Read(&c, 1, nullptr);
    EXPECT_EQ(c, 'X');

    CComPtr<IStream> target;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &target), S_OK);
    ULARGE_INTEGER cb, read, written;
    cb.QuadPart = 3;
    ASSERT_EQ(s->CopyTo(target, cb, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 3u);
    EXPECT_EQ(written.QuadPart, 3u);
    std::vector<BYTE> bytes;
    GetStreamBytes(target, &bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "567");
    EXPECT_EQ(s->Commit(0), S_OK);
    EXPECT_EQ(s->LockRegion(cb, cb, 0), STG_E_INVALIDFUNCTION);
    CComQIPtr<ISequentialStream> seq(s.p);
    EXPECT_TRUE(seq != nullptr);
}

TEST(ComMemoryStream, RefusesGlobalMemoryHandlesForNow) {
    IStream* s = reinterpret_cast<IStream*>(1);
    int dummy = 0;
    EXPECT_EQ(CreateStreamOnHGlobal(&dummy, FALSE, &s), E_NOTIMPL);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
}
