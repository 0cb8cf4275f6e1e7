/*
 * Exercises the in-memory IStream through its public COM calls and checks contents through
 * platform::GetMemoryStreamBytes. The tests build a stream of their own, so no state passes
 * between them; within a test the order matters, because writes, reads and seeks share one
 * position. The last two tests also use the platform's own additions: a stream that starts from
 * given bytes, and a fault setting that makes writes, reads or seeks fail on demand.
 */
#include "platform/com/Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {
// A null handle asks for fresh memory, and TRUE ties that memory to the last release of the
// stream. The check is an EXPECT because the ASSERT macros return without a value and so cannot
// stand in a function that returns one.
CComPtr<IStream> NewStream()
{
    CComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    return stream;
}

// Callers that expect a failure pass its code and ignore the result, since the position is then
// only what the failed call left in a variable that started at 0.
ULONGLONG Seek(IStream* stream, LONGLONG move, DWORD origin, HRESULT expected = S_OK)
{
    LARGE_INTEGER distance{};
    distance.QuadPart = move;
    ULARGE_INTEGER position{};
    EXPECT_EQ(stream->Seek(distance, origin, &position), expected);
    return position.QuadPart;
}
} // namespace

TEST(MemoryStream, WritesReadsAndSeeks)
{
    CComPtr<IStream> stream = NewStream();
    ULONG written = 0;
    ASSERT_EQ(stream->Write("hello", 5, &written), S_OK);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(Seek(stream, 0, STREAM_SEEK_CUR), 5u);
    EXPECT_EQ(Seek(stream, 1, STREAM_SEEK_SET), 1u);
    // Asks for 8 bytes from position 1 of 5, so 4 arrive and the call still succeeds. The second
    // read then starts at the end and reports success with 0 bytes.
    char buffer[8] = {};
    ULONG read = 0;
    ASSERT_EQ(stream->Read(buffer, 8, &read), S_OK);
    EXPECT_EQ(read, 4u) << "reading at the end gives fewer bytes";
    EXPECT_EQ(std::string(buffer, read), "ello");
    ASSERT_EQ(stream->Read(buffer, 8, &read), S_OK);
    EXPECT_EQ(read, 0u);
    // The end is 5, so -2 gives 3. Going back 10 from there would give -7, which lies before the
    // start and is refused.
    EXPECT_EQ(Seek(stream, -2, STREAM_SEEK_END), 3u);
    Seek(stream, -10, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION);
    EXPECT_EQ(Seek(stream, 0, STREAM_SEEK_CUR), 3u) << "a failed seek does not move";

    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 5u);
    EXPECT_EQ(platform::GetMemoryStreamBytes(stream), "hello");
    // Shrinking cuts the contents from the back: of "hello" the first 2 bytes stay.
    ULARGE_INTEGER size{};
    size.QuadPart = 2;
    ASSERT_EQ(stream->SetSize(size), S_OK);
    EXPECT_EQ(platform::GetMemoryStreamBytes(stream), "he");
}

TEST(MemoryStream, SeeksOutsideTheRangeOfPositionsFail)
{
    CComPtr<IStream> stream = NewStream();
    ULONG written = 0;
    ASSERT_EQ(stream->Write("hello", 5, &written), S_OK);
    // From position 5 the smallest 64-bit distance leads below 0, and from the end at 5 the
    // largest one leads past the signed 64-bit maximum. Both must be refused rather than wrap
    // round to a valid position.
    Seek(stream, std::numeric_limits<LONGLONG>::min(), STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION);
    Seek(stream, std::numeric_limits<LONGLONG>::max(), STREAM_SEEK_END, STG_E_INVALIDFUNCTION);
    EXPECT_EQ(Seek(stream, 0, STREAM_SEEK_CUR), 5u) << "a failed seek does not move";
    EXPECT_EQ(Seek(stream, std::numeric_limits<LONGLONG>::max(), STREAM_SEEK_SET),
              static_cast<ULONGLONG>(std::numeric_limits<LONGLONG>::max()));
    char buffer[4];
    // Starts at 7 so that the 0 expected below must have been stored by the call itself.
    ULONG read = 7;
    EXPECT_EQ(stream->Read(buffer, 4, &read), S_OK);
    EXPECT_EQ(read, 0u) << "nothing to read far past the end";
}

TEST(MemoryStream, AnswersItsInterfaces)
{
    CComPtr<IStream> stream = NewStream();
    CComQIPtr<ISequentialStream> sequential(stream.p);
    EXPECT_TRUE(sequential != nullptr);
    CComQIPtr<IUnknown> unknown(stream.p);
    EXPECT_TRUE(unknown != nullptr);
    void* other = nullptr;
    // An interface the stream does not have must also null the out pointer, so a caller that looks
    // only at the pointer does not use a stale one.
    EXPECT_EQ(stream->QueryInterface(platform::make_guid("12345678-1234-1234-1234-123456789ABC"), &other),
              E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    IStream* raw = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(reinterpret_cast<HGLOBAL>(0x1), TRUE, &raw), E_INVALIDARG);
    EXPECT_EQ(raw, nullptr);
}

TEST(MemoryStream, InjectedFaults)
{
    CComPtr<IStream> stream = NewStream();
    platform::MemoryStreamFaults faults;
    // Lets one write through and fails the next, which must report 0 bytes written and leave "ab"
    // as it was.
    faults.writesBeforeFailure = 1;
    faults.writeResult = STG_E_WRITEFAULT;
    ASSERT_EQ(platform::SetMemoryStreamFaults(stream, faults), S_OK);
    ULONG written = 0;
    EXPECT_EQ(stream->Write("ab", 2, &written), S_OK);
    EXPECT_EQ(stream->Write("cd", 2, &written), STG_E_WRITEFAULT);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(platform::GetMemoryStreamBytes(stream), "ab");

    // Clearing the structure first drops the earlier write fault. With 2 bytes held and a limit of
    // 3, only 1 byte of "cd" fits, and the call still answers S_OK.
    faults = {};
    faults.sizeLimit = 3;
    ASSERT_EQ(platform::SetMemoryStreamFaults(stream, faults), S_OK);
    EXPECT_EQ(stream->Write("cd", 2, &written), S_OK) << "a silent short write";
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(platform::GetMemoryStreamBytes(stream), "abc");

    faults = {};
    faults.readResult = STG_E_READFAULT;
    faults.seekResult = E_FAIL;
    ASSERT_EQ(platform::SetMemoryStreamFaults(stream, faults), S_OK);
    char buffer[4];
    ULONG read = 7;
    EXPECT_EQ(stream->Read(buffer, 4, &read), STG_E_READFAULT);
    EXPECT_EQ(read, 0u);
    LARGE_INTEGER zero{};
    EXPECT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), E_FAIL);

    // Default faults switch the injection off again, so the same seek now succeeds.
    faults = {};
    ASSERT_EQ(platform::SetMemoryStreamFaults(stream, faults), S_OK);
    EXPECT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
}

TEST(MemoryStream, StartsFromGivenBytesAndCopiesToAnother)
{
    CComPtr<IStream> source;
    ASSERT_EQ(platform::CreateMemoryStreamOnBytes("\x01\x02\x03", 3, &source), S_OK);
    CComPtr<IStream> target = NewStream();
    ULARGE_INTEGER count{};
    // Asks for 2 of the 3 source bytes, so the target must stop before the third.
    count.QuadPart = 2;
    ULARGE_INTEGER read{}, written{};
    ASSERT_EQ(source->CopyTo(target, count, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 2u);
    EXPECT_EQ(written.QuadPart, 2u);
    EXPECT_EQ(platform::GetMemoryStreamBytes(target), std::string("\x01\x02", 2));
    EXPECT_EQ(platform::SetMemoryStreamFaults(nullptr, {}), E_INVALIDARG);
}
