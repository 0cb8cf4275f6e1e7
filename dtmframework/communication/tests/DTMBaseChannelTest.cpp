// Channels that the DTM base creates: owned by the base, their properties in its data set.
#include "dtmframework/base/tests/DTMBaseTestSupport.h"
#include "dtmframework/communication/Channel.h"
#include "dtmframework/communication/tests/ErrorCode.h"
#include "dtmframework/documents/PersistenceManager.h"

#include <gtest/gtest.h>

namespace {

// Creates a process channel through the DTM, gives it an id, a protocol and an FDT parameter
// document, and reads the result back two ways: from the repository of the persistence manager and
// from the channel's own XML. A second creation that passes a handler has to be refused.
TEST(DTMBaseChannels, AProcessChannelOfTheBaseKeepsItsPropertiesInTheDataSet)
{
    // The inner block ends before CoUninitialize, so the smart pointers and the DTM are gone while
    // COM is still up.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        Testing::ScopedCapturingLogger logger;
        Testing::FakeFactory factory;
        Testing::TestDtm dtm(factory);
        ASSERT_TRUE(dtm.Initialize(nullptr, nullptr));

        CComPtr<IUnknown> created;
        dtm.CreateChannel(created, ChannelTypeProcess, &dtm, nullptr, nullptr, nullptr);
        CComQIPtr<IChannelConfiguration> channel(created.p);
        ASSERT_TRUE(channel);
        CComPtr<IUnknown> communication;
        EXPECT_EQ(created->QueryInterface(IID_IFdtCommunication, reinterpret_cast<void**>(&communication)),
                  E_NOINTERFACE);
        // The id set here becomes the middle part of the repository keys, as in
        // ChannelProperty::PV_Id::tag.
        channel->SetChannelId(_bstr_t(L"PV_Id").GetBSTR());
        channel->AddSupportedProtocol(_bstr_t(L"036D1498-387B-11D4-86E1-00E0987270B9").GetBSTR(),
                                      _bstr_t(L"HART").GetBSTR());
        ASSERT_EQ(channel->SetParameterXML(_bstr_t(L"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><FDTChannel "
                                                   L"fdt:tag='PT 7' fdt:id='PV_Id'/></FDT>")
                                               .GetBSTR()),
                  S_OK);
        CComVariant tag = dtm.GetPersistenceManager()->GetRepository().GetItem(L"ChannelProperty::PV_Id::tag");
        ASSERT_EQ(tag.vt, VT_BSTR);
        EXPECT_EQ(platform::ToWString(tag.bstrVal), L"PT 7");
        BSTR text = nullptr;
        channel->GetParameterXML(&text);
        // Passing false makes _bstr_t take over the returned string, which it then frees.
        EXPECT_NE(_bstr_t(text, false).wstr().find(L"fdt:tag=\"PT 7\" fdt:id=\"PV_Id\""), std::wstring::npos);
        CComVariant flag = dtm.GetPersistenceManager()->GetRepository().GetItem(
            L"ChannelProperty::PV_Id::protectedByChannelAssignment");
        // The document did not set this attribute, yet the repository holds it as the text 0.
        EXPECT_EQ(platform::ToWString(flag.bstrVal), L"0");

        // Handlers are C++ objects of a channel's creator: the base has none to give.
        CComPtr<IUnknown> refused;
        EXPECT_EQ(comm_test::ErrorCodeOf(
                      [&] { dtm.CreateChannel(refused, ChannelTypeProcess, &dtm, created, nullptr, nullptr); }),
                  551);
        EXPECT_FALSE(refused);
        // Both references to the channel are released before Terminate.
        channel = nullptr;
        created = nullptr;
        dtm.Terminate();
    }
    CoUninitialize();
}

} // namespace
