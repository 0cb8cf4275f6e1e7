// The DTM library installed and driven by the test frame through its documents and persistence:
// the values the frame writes back in the parameter document, the saved instance loaded again,
// a saved instance whose device-model text is damaged, and the DTM information it hands out.
#include "dtmcore/tests/threading/FrameDocuments.h"
#include "dtmcore/DTMCoreIdentifiers.h"
#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/win32/FilePaths.h"
#include "tools/testframe/TestFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

using namespace testframe;

namespace {

using frame_documents::kDeviceType;
using frame_documents::kMaintenance;

constexpr LONG kOfflineUIKind = 1;
constexpr LONG kLongTag = 501;
constexpr LONG kDescriptor = 511;

std::string Narrow(const std::wstring& text)
{
    return platform::ToSystemPath(text);
}

// A DTM variable the frame writes back, in the form of the FDT data types.
std::wstring Variable(const std::wstring& name, const std::wstring& text)
{
    return L"<fdt:DtmVariable name=\"" + name + L"\"><fdt:Value><fdt:Variant><fdt:StringData string=\"" + text +
           L"\"/></fdt:Variant></fdt:Value><fdt:StatusInformation readAccess=\"1\" writeAccess=\"1\"/>"
           L"</fdt:DtmVariable>";
}

// The DTM's parameter document with the variables in its export section.
std::wstring WithVariables(std::wstring document, const std::wstring& variables)
{
    const std::size_t end = document.find(L"</DtmDevice>");
    if (end == std::wstring::npos)
        return document;
    document.insert(end, L"<ExportedVariables><fdt:DtmVariables name=\"DTM Variables\">" + variables +
                             L"</fdt:DtmVariables></ExportedVariables>");
    return document;
}

// The bytes of a text as the stream strings of the saved instance hold it (UTF-16LE).
std::string Utf16(const std::wstring& text)
{
    std::string bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return bytes;
}

std::wstring FromUtf16(const std::string& bytes)
{
    std::wstring text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return text;
}

// The saved instance with its last stream string, the device model's document, changed: the
// text runs to the end of the saved bytes behind its byte count.
std::string WithDeviceModelText(const std::string& saved, const std::function<std::wstring(std::wstring)>& change)
{
    const std::size_t element = saved.find(Utf16(L"<DeviceModel"));
    if (element == std::string::npos)
        return std::string();
    for (std::size_t start = element; start >= 4 && element - start < 400; start -= 2) {
        std::uint32_t count = 0;
        std::memcpy(&count, saved.data() + start - 4, 4);
        if (count != saved.size() - start)
            continue;
        const std::string text = Utf16(change(FromUtf16(saved.substr(start))));
        const auto length = static_cast<std::uint32_t>(text.size());
        std::string changed = saved.substr(0, start - 4);
        changed.append(reinterpret_cast<const char*>(&length), 4);
        return changed + text;
    }
    return std::string();
}

class FrameDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override { CreateNewDtm(); }

    void CreateNewDtm()
    {
        ASSERT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        ASSERT_EQ(m_frame.InitNewPersistence(), S_OK);
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(m_frame.Environment(&result), S_OK);
        ASSERT_EQ(result, VARIANT_TRUE);
        ASSERT_TRUE(Call([](IDtm* dtm, VARIANT_BOOL* done) { return dtm->InitNew(_bstr_t(kDeviceType), done); }));
        ASSERT_TRUE(Call([](IDtm* dtm, VARIANT_BOOL* done) { return dtm->Config(_bstr_t(kMaintenance), done); }));
        m_frame.Thread().Drain();
    }

    bool Call(const std::function<HRESULT(IDtm*, VARIANT_BOOL*)>& call)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(m_frame.CallDtm<IDtm>([&](IDtm* dtm) { return call(dtm, &result); }), S_OK);
        return result == VARIANT_TRUE;
    }

    std::wstring Parameters()
    {
        std::wstring text;
        EXPECT_EQ(m_frame.CallDtm<IDtmParameter>([&](IDtmParameter* dtm) {
            BSTR answer = nullptr;
            const HRESULT hr = dtm->GetParameters(nullptr, &answer);
            text = answer ? answer : L"";
            SysFreeString(answer);
            return hr;
        }),
                  S_OK);
        return text;
    }

    bool SetParameters(const std::wstring& document)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(m_frame.CallDtm<IDtmParameter>([&](IDtmParameter* dtm) {
            return dtm->SetParameters(nullptr, _bstr_t(document.c_str()), &result);
        }),
                  S_OK);
        m_frame.Thread().Drain();
        return result == VARIANT_TRUE;
    }

    // The value of a parameter of the configuration as the offline control reads it.
    std::wstring Value(LONG id)
    {
        std::wstring text;
        EXPECT_EQ(m_frame.CallDtm<IZelkParameterAccess>([&](IZelkParameterAccess* access) {
            BSTR answer = nullptr;
            LONG kind = 0;
            const HRESULT hr = access->GetParameterDescription(kOfflineUIKind, 0, id, &kind, &answer);
            text = answer ? answer : L"";
            SysFreeString(answer);
            return hr;
        }),
                  S_OK);
        std::wsmatch found;
        return std::regex_search(text, found, std::wregex(L"\\svalue=\"([^\"]*)\"")) ? found[1].str()
                                                                                     : L"<no value> " + text;
    }

    std::vector<std::wstring> Messages()
    {
        std::vector<std::wstring> messages;
        for (const FrameCall& call : m_frame.Recorder().CallsOf(L"IDtmEvents::OnErrorMessage"))
            messages.push_back(call.arguments.at(1));
        return messages;
    }

    void ReleaseDtm()
    {
        const std::size_t released = m_frame.Recorder().CallsOf(L"IDtmEvents::OnPreparedToRelease").size();
        ASSERT_TRUE(Call([](IDtm* dtm, VARIANT_BOOL* result) { return dtm->PrepareToRelease(result); }));
        ASSERT_TRUE(m_frame.Recorder().WaitFor(L"IDtmEvents::OnPreparedToRelease", released + 1, 30000));
        m_frame.Thread().Drain();
        m_frame.ReleaseDtm();
    }

    // A second DTM loaded from the saved bytes; the answer of its Load.
    HRESULT LoadSecondDtm()
    {
        EXPECT_EQ(m_frame.CreateDtm(kDTMCoreIndependentProgId), S_OK);
        const HRESULT loaded = m_frame.Load();
        if (loaded != S_OK)
            return loaded;
        VARIANT_BOOL result = VARIANT_FALSE;
        EXPECT_EQ(m_frame.Environment(&result), S_OK);
        EXPECT_EQ(result, VARIANT_TRUE);
        EXPECT_TRUE(Call([](IDtm* dtm, VARIANT_BOOL* done) { return dtm->Config(_bstr_t(kMaintenance), done); }));
        m_frame.Thread().Drain();
        return loaded;
    }

    CTestFrame m_frame{CFrameInstallation::RealDtm()};
};

} // namespace

// The frame writes a value back through the parameter document: the document is accepted, the
// frame is asked to save, and the saved instance holds the value.
TEST_F(FrameDocumentsTest, AValueWrittenThroughTheParameterDocumentIsSavedAndLoadedAgain)
{
    const std::wstring document = WithVariables(Parameters(), Variable(L"descriptor", L"TANK 4"));
    const std::size_t saveRequests = m_frame.Recorder().CallsOf(L"IFdtContainer::SaveRequest").size();
    ASSERT_TRUE(SetParameters(document)) << Narrow(m_frame.Recorder().Format());
    EXPECT_TRUE(Messages().empty()) << Narrow(m_frame.Recorder().Format());
    EXPECT_EQ(Value(kDescriptor), L"TANK 4");
    EXPECT_GT(m_frame.Recorder().CallsOf(L"IFdtContainer::SaveRequest").size(), saveRequests);
    EXPECT_NE(Parameters().find(L"fdt:dataSetState=\"validModified\""), std::wstring::npos);
    ASSERT_EQ(m_frame.Save(), S_OK);
    ReleaseDtm();

    ASSERT_EQ(LoadSecondDtm(), S_OK);
    EXPECT_EQ(Value(kDescriptor), L"TANK 4");
}

// One value of the document is refused (a long tag of 33 characters): the document is refused
// and the valid value before it is not taken either.
TEST_F(FrameDocumentsTest, ADocumentWithARefusedValueChangesNothing)
{
    const std::wstring descriptor = Value(kDescriptor);
    const std::wstring longTag = Value(kLongTag);
    const std::wstring document =
        WithVariables(Parameters(), Variable(L"descriptor", L"TANK 5") + Variable(L"longTag", std::wstring(33, L'L')));
    EXPECT_FALSE(SetParameters(document));
    const std::vector<std::wstring> messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), L"The parameter document was not accepted");
    EXPECT_EQ(Value(kDescriptor), descriptor);
    EXPECT_EQ(Value(kLongTag), longTag);
    EXPECT_EQ(Parameters().find(L"validModified"), std::wstring::npos);
}

// A saved instance whose device-model text is damaged does not load: the DTM does not start
// with default values that its next save would store in place of the data set.
TEST_F(FrameDocumentsTest, ASavedInstanceWithADamagedDeviceModelTextDoesNotLoad)
{
    ASSERT_TRUE(SetParameters(WithVariables(Parameters(), Variable(L"descriptor", L"TANK 4"))));
    ASSERT_EQ(m_frame.Save(), S_OK);
    const std::string saved = m_frame.SavedBytes();
    ReleaseDtm();

    const struct {
        const char* what;
        std::function<std::wstring(std::wstring)> change;
    } damages[] = {
        {"a digit that is not hexadecimal",
         [](std::wstring text) {
             const std::size_t at = text.find(L"<OfflineData>");
             if (at != std::wstring::npos)
                 text[at + 13] = L'Z';
             return text;
         }},
        {"another version",
         [](std::wstring text) {
             const std::size_t at = text.find(L"version=\"2\"");
             if (at != std::wstring::npos)
                 text[at + 9] = L'3';
             return text;
         }},
        {"the text cut in half", [](std::wstring text) { return text.substr(0, text.size() / 2); }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        const std::string damaged = WithDeviceModelText(saved, damage.change);
        ASSERT_FALSE(damaged.empty());
        ASSERT_NE(damaged, saved);
        m_frame.SetSavedBytes(damaged);
        EXPECT_EQ(LoadSecondDtm(), E_FAIL);
        m_frame.ReleaseDtm();
    }
    // The undamaged instance still loads, with its value.
    m_frame.SetSavedBytes(saved);
    ASSERT_EQ(LoadSecondDtm(), S_OK);
    EXPECT_EQ(Value(kDescriptor), L"TANK 4");
}
