/*
 * Checks CStreamWrapper against in-memory COM streams: the exact bytes it writes, the values it
 * reads back and the errors it raises. The wrapper and the test share one IStream and therefore
 * one seek position, so SeekTo and PositionOf can move or inspect it from outside between wrapper
 * calls. Stream failures are expected as framework error 522 with the HRESULT in signed decimal as
 * the message, which RaisedError turns into a comparable pair. A null stream gives 528, 522 or a
 * _com_error, depending on the call.
 */
#include "dtmframework/foundation/StreamWrapper.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"
#include "platform/com/ComError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Passing the size explicitly lets the bytes contain zeros. A failed creation is recorded as a
// test failure but doesn't stop the test.
CComPtr<IStream> StreamOn(const std::string& bytes)
{
    CComPtr<IStream> stream;
    EXPECT_EQ(platform::CreateMemoryStreamOnBytes(bytes.data(), bytes.size(), &stream), S_OK);
    return stream;
}

// A move of zero from the current position reports where the stream stands without disturbing it.
ULONGLONG PositionOf(IStream* stream)
{
    LARGE_INTEGER zero{};
    ULARGE_INTEGER position{};
    stream->Seek(zero, STREAM_SEEK_CUR, &position);
    return position.QuadPart;
}

// Positions are absolute. This goes past the wrapper, so a position it has stored stays as it was,
// which the restore checks depend on.
void SeekTo(IStream* stream, LONGLONG position)
{
    LARGE_INTEGER move{};
    move.QuadPart = position;
    stream->Seek(move, STREAM_SEEK_SET, nullptr);
}

// The framework error code and message of the call, or 0 when it raised none.
std::pair<WORD, std::wstring> RaisedError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CBaseException& e) {
        // Only framework exceptions become a pair. Any other type, such as _com_error, passes
        // through to the caller.
        return {e.GetErrorCode(), e.GetMessage().wstr()};
    }
    return {0, L""};
}

// E_FAIL, 0x80004005, as the signed decimal text that the error messages carry.
const std::wstring eFail = L"-2147467259";

} // namespace

TEST(StreamWrapper, WritesTypedValuesByteForByte)
{
    CComPtr<IStream> stream = CStreamWrapper::CreateMemoryStream();
    CStreamWrapper wrapper(stream);
    wrapper.WriteDWORD(0x04030201);
    // Adds 8 bytes: a 4-byte length counted in bytes, not characters, then two UTF-16 units
    // without a terminator. With the DWORD before it that makes 12.
    wrapper.WriteString(L"ab");
    EXPECT_EQ(wrapper.GetDataSizeInBytes(), 12u);
    EXPECT_EQ(CStreamWrapper::GetDataSizeInBytes(stream), 12u);
    wrapper.WriteVariant(CComVariant(5));
    wrapper.WriteVariant(CComVariant(L"IStream"));
    // The explicit 40 is needed because the text contains zeros. It adds up as 12 bytes so far, 6
    // for the integer variant (2-byte type, 4-byte value) and 22 for the text variant: type,
    // length 16, then seven characters plus terminator. Unlike WriteString, a text variant stores
    // its terminator and counts it.
    EXPECT_EQ(platform::GetMemoryStreamBytes(stream), std::string("\x01\x02\x03\x04"
                                                                  "\x04\x00\x00\x00"
                                                                  "a\0b\0"
                                                                  "\x03\x00\x05\x00\x00\x00"
                                                                  "\x08\x00\x10\x00\x00\x00"
                                                                  "I\0S\0t\0r\0e\0a\0m\0\0\0",
                                                                  40));

    // Writing left the position at the end, so it must return to 0 before the values are read back
    // in the order written.
    wrapper.ResetSeekPointer();
    EXPECT_EQ(wrapper.ReadDWORD(), 0x04030201u);
    EXPECT_EQ(wrapper.ReadString(), _bstr_t(L"ab"));
    EXPECT_TRUE(wrapper.ReadVariant() == CComVariant(5));
    EXPECT_TRUE(wrapper.ReadVariant() == CComVariant(L"IStream"));
}

TEST(StreamWrapper, NullAndEmptyTextVariants)
{
    CComPtr<IStream> stream = CStreamWrapper::CreateMemoryStream();
    CStreamWrapper wrapper(stream);
    // A null BSTR is stored with length 0 and nothing after it, while an empty one has length 2
    // for its terminator, so the two stay distinguishable in the stream.
    wrapper.WriteVariant(CComVariant(_bstr_t()));
    wrapper.WriteVariant(CComVariant(L""));
    EXPECT_EQ(platform::GetMemoryStreamBytes(stream), std::string("\x08\x00\x00\x00\x00\x00"
                                                                  "\x08\x00\x02\x00\x00\x00\x00\x00",
                                                                  14));
}

TEST(StreamWrapper, DecimalVariantsAreStoredAsText)
{
    CComPtr<IStream> stream = CStreamWrapper::CreateMemoryStream();
    CStreamWrapper wrapper(stream);
    VARIANT value;
    VariantInit(&value);
    value.decVal.scale = 3;
    value.decVal.sign = DECIMAL_NEG;
    value.decVal.Lo64 = 1500;
    // decVal overlays the whole VARIANT, including vt, so the type is set once the decimal fields
    // are in place.
    value.vt = VT_DECIMAL;
    wrapper.WriteVariant(value);
    // The type, the byte length with the terminator, "-1.500" in UTF-16LE, the terminator.
    std::string expected("\x0E\x00\x0E\x00\x00\x00", 6);
    for (char c : std::string("-1.500"))
        expected += std::string{c, '\0'};
    expected += std::string(2, '\0');
    EXPECT_EQ(platform::GetMemoryStreamBytes(stream), expected);
    wrapper.ResetSeekPointer();
    const CComVariant back = wrapper.ReadVariant();
    ASSERT_EQ(back.vt, VT_DECIMAL);
    // The trailing zeros in "-1.500" carry the scale: 1500 with scale 3 must not come back as 15
    // with scale 1.
    EXPECT_EQ(back.decVal.scale, 3);
    EXPECT_EQ(back.decVal.sign, DECIMAL_NEG);
    EXPECT_EQ(back.decVal.Hi32, 0u);
    EXPECT_EQ(back.decVal.Lo64, 1500u);
}

TEST(StreamWrapper, ValueWithoutStreamFormLeavesTheStreamAsItWas)
{
    CComPtr<IStream> stream = CStreamWrapper::CreateMemoryStream();
    CStreamWrapper wrapper(stream);
    wrapper.WriteDWORD(1);
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    EXPECT_EQ(RaisedError([&] { wrapper.WriteVariant(null); }).first, 522);
    CComVariant object(static_cast<IUnknown*>(nullptr));
    EXPECT_EQ(RaisedError([&] { wrapper.WriteVariant(object); }).first, 522);
    // Neither rejected variant may leave even its 2-byte type behind; only the DWORD remains.
    EXPECT_EQ(platform::GetMemoryStreamBytes(stream), std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(wrapper.GetDataSizeInBytes(), 4u);
}

TEST(StreamWrapper, MalformedInputIsAStreamError)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::function<void(CStreamWrapper&)> read;
        std::wstring message;
    };
    // Strings start with a 4-byte byte count, so a count of 8 followed by 2 bytes is cut short,
    // and a count of 1 cannot hold a whole UTF-16 unit. Variants start with a 2-byte type. The
    // over-long text declares 0x00100002 bytes, 2 over 1 MiB, and expects E_ACCESSDENIED instead
    // of E_FAIL. Type 0x0D is VT_UNKNOWN, and type 5 is a double with only 2 of its 8 bytes
    // present.
    const Case cases[] = {
        {"short DWORD", std::string("\x01\x02", 2), [](CStreamWrapper& w) { w.ReadDWORD(); }, eFail},
        {"string cut short", std::string("\x08\x00\x00\x00\x61\x00", 6), [](CStreamWrapper& w) { w.ReadString(); },
         eFail},
        {"string odd count", std::string("\x01\x00\x00\x00\x61", 5), [](CStreamWrapper& w) { w.ReadString(); }, eFail},
        {"string giant count", std::string("\xFF\xFF\xFF\x7F\x61\x00", 6), [](CStreamWrapper& w) { w.ReadString(); },
         eFail},
        {"variant text length 1", std::string("\x08\x00\x01\x00\x00\x00\x00", 7),
         [](CStreamWrapper& w) { w.ReadVariant(); }, eFail},
        {"variant text too long", std::string("\x08\x00\x02\x00\x10\x00", 6),
         [](CStreamWrapper& w) { w.ReadVariant(); }, L"-2147024891"},
        {"variant object", std::string("\x0D\x00", 2) + std::string(16, '\0'),
         [](CStreamWrapper& w) { w.ReadVariant(); }, eFail},
        {"variant cut short", std::string("\x05\x00\x00\x00", 4), [](CStreamWrapper& w) { w.ReadVariant(); }, eFail},
    };
    for (const Case& c : cases) {
        CComPtr<IStream> stream = StreamOn(c.bytes);
        CStreamWrapper wrapper(stream);
        const auto [code, message] = RaisedError([&] { c.read(wrapper); });
        EXPECT_EQ(code, 522) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
}

TEST(StreamWrapper, StreamResultBecomesTheMessage)
{
    CComPtr<IStream> stream = StreamOn(std::string(8, '\0'));
    platform::MemoryStreamFaults faults;
    faults.readResult = STG_E_READFAULT;
    faults.writeResult = STG_E_WRITEFAULT;
    faults.seekResult = STG_E_INVALIDFUNCTION;
    // Faults belong to the stream, so they can be replaced later while the same wrapper stays in
    // use.
    platform::SetMemoryStreamFaults(stream, faults);
    CStreamWrapper wrapper(stream);
    EXPECT_EQ(RaisedError([&] { wrapper.ReadDWORD(); }), std::make_pair(WORD{522}, std::wstring(L"-2147287010")));
    EXPECT_EQ(RaisedError([&] { wrapper.WriteDWORD(1); }), std::make_pair(WORD{522}, std::wstring(L"-2147287011")));
    EXPECT_EQ(RaisedError([&] { wrapper.WriteString(L"a"); }), std::make_pair(WORD{522}, std::wstring(L"-2147287011")));
    EXPECT_EQ(RaisedError([&] { wrapper.ReadString(); }), std::make_pair(WORD{522}, std::wstring(L"-2147287010")));
    EXPECT_EQ(RaisedError([&] { wrapper.StoreSeekPointer(); }),
              std::make_pair(WORD{522}, std::wstring(L"-2147287039")));
    EXPECT_EQ(RaisedError([&] { wrapper.FindInitialReadPosition(); }).first, 522);

    faults = {};
    // S_FALSE is a success code to the SUCCEEDED macro, so this fails if the wrapper tests with
    // that instead of comparing with S_OK.
    faults.readResult = S_FALSE;
    platform::SetMemoryStreamFaults(stream, faults);
    EXPECT_EQ(RaisedError([&] { wrapper.ReadDWORD(); }), std::make_pair(WORD{522}, std::wstring(L"1")))
        << "a result other than S_OK is a stream error with that result";
    EXPECT_EQ(RaisedError([&] { wrapper.ReadString(); }), std::make_pair(WORD{522}, std::wstring(L"1")));

    faults = {};
    faults.sizeLimit = 10;
    platform::SetMemoryStreamFaults(stream, faults);
    // Starting at 8 with a limit of 10 leaves room for 2 of the DWORD's 4 bytes. Clearing the
    // faults first matters, since the earlier seek fault would affect this move too.
    SeekTo(stream, 8);
    EXPECT_EQ(RaisedError([&] { wrapper.WriteDWORD(1); }).first, 522) << "a short write is a stream error";
}

TEST(StreamWrapper, MissingStream)
{
    CStreamWrapper wrapper(nullptr);
    const std::function<void()> notInitialised[] = {
        [&] { wrapper.WriteDWORD(1); },
        [&] { wrapper.ReadDWORD(); },
        [&] { wrapper.WriteString(L"a"); },
        [&] { wrapper.ReadString(); },
        [&] { wrapper.StoreSeekPointer(); },
        [&] { wrapper.RestoreSeekPointer(); },
        [&] { wrapper.FindInitialReadPosition(); },
    };
    for (const auto& call : notInitialised)
        EXPECT_EQ(RaisedError(call), std::make_pair(WORD{528}, std::wstring()));
    // The variant calls report a null stream differently from the list above: a stream error
    // carrying E_INVALIDARG, not 528 with an empty message.
    EXPECT_EQ(RaisedError([&] { wrapper.WriteVariant(CComVariant(1)); }),
              std::make_pair(WORD{522}, std::wstring(L"-2147024809")));
    EXPECT_EQ(RaisedError([&] { wrapper.ReadVariant(); }), std::make_pair(WORD{522}, std::wstring(L"-2147024809")));
    // These two raise _com_error, which RaisedError doesn't catch, so they need their own handler.
    for (const std::function<void()>& call : {std::function<void()>([&] { wrapper.ResetSeekPointer(); }),
                                              std::function<void()>([&] { wrapper.GetDataSizeInBytes(); })}) {
        try {
            call();
            ADD_FAILURE() << "no COM error";
        } catch (const _com_error& e) {
            EXPECT_EQ(e.Error(), E_POINTER);
        }
    }
}

TEST(StreamWrapper, SeekPointers)
{
    CComPtr<IStream> stream = StreamOn(std::string(16, 'x'));
    CStreamWrapper wrapper(stream);
    SeekTo(stream, 6);
    EXPECT_EQ(wrapper.StoreSeekPointer(), 6u);
    // Moving away first proves that the restore really seeks back to 6.
    SeekTo(stream, 11);
    wrapper.RestoreSeekPointer();
    EXPECT_EQ(PositionOf(stream), 6u);
    wrapper.ResetSeekPointer();
    EXPECT_EQ(PositionOf(stream), 0u);
}

TEST(StreamWrapper, FindInitialReadPosition)
{
    struct Case {
        LONGLONG start;
        ULONGLONG position;
        std::vector<std::wstring> warnings;
    };
    // On a 16-byte stream, a start at 16 is the end, so it warns twice and rewinds to 0. A start
    // at 5 warns once but stays there, and 0 is silent.
    const Case cases[] = {
        {0, 0, {}},
        {16, 0, {L"Stream pointer is not 0!", L"Stream pointer was at the end of the stream. Set pointer to 0!"}},
        {5, 5, {L"Stream pointer is not 0!"}},
    };
    for (const Case& c : cases) {
        // A new logger for each case keeps warnings from an earlier case out of the count.
        Testing::ScopedCapturingLogger logger;
        CComPtr<IStream> stream = StreamOn(std::string(16, 'x'));
        CStreamWrapper wrapper(stream);
        SeekTo(stream, c.start);
        wrapper.FindInitialReadPosition();
        EXPECT_EQ(PositionOf(stream), c.position);
        const auto records = logger.Records();
        // Must be fatal, because the loop below indexes the expected warnings by the number of
        // records.
        ASSERT_EQ(records.size(), c.warnings.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].level, LOG_LEVEL_WARNING);
            EXPECT_EQ(records[i].message, c.warnings[i]);
            EXPECT_TRUE(records[i].location.starts_with(L"CStreamWrapper::FindInitialReadPosition ("));
        }
        SeekTo(stream, 1);
        wrapper.RestoreSeekPointer();
        EXPECT_EQ(PositionOf(stream), c.position) << "the found position is stored";
    }
}

TEST(StreamWrapper, CopyStreamBytes)
{
    // 70000 bytes is more than 64 KiB, so a copy limited to a 16-bit size would show. The pattern
    // repeats only every 256 bytes, which exposes most misplaced blocks.
    std::string data(70000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    struct Case {
        ULONG count;
        ULONG copied;
    };
    // Asking for 100000 bytes reaches the end of the source and returns the 70000 actually copied,
    // without an error.
    const Case cases[] = {{10, 10}, {70000, 70000}, {100000, 70000}, {0, 0}};
    for (const Case& c : cases) {
        CComPtr<IStream> source = StreamOn(data);
        CComPtr<IStream> target = CStreamWrapper::CreateMemoryStream();
        EXPECT_EQ(CStreamWrapper::CopyStreamBytes(source, target, c.count), c.copied);
        EXPECT_EQ(platform::GetMemoryStreamBytes(target), data.substr(0, c.copied));
    }
    CComPtr<IStream> target = CStreamWrapper::CreateMemoryStream();
    EXPECT_THROW(CStreamWrapper::CopyStreamBytes(nullptr, target, 1), _com_error);
    EXPECT_THROW(CStreamWrapper::CopyStreamBytes(target, nullptr, 1), _com_error);
}
