/*
 * Loads device lists into CDtmDeviceList and checks that its device objects and its document stay
 * in step. Loading validates the text, so the fixture first makes sure that the schemas are in the
 * shared loader. An accepted text replaces the earlier devices, an edit of a device's node shows
 * up in GetXML, and a refused text leaves neither devices nor a document.
 */
#include "dtmframework/documents/DtmDeviceList.h"
#include "dtmframework/documents/tests/DocumentsTestSupport.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <gtest/gtest.h>

using namespace documents_test;

namespace {

class DtmDeviceListTest : public ::testing::Test {
protected:
    void SetUp() override { LoadSchemas(); }
};

const wchar_t* const kDefaultNamespace = L"<FDT xmlns=\"x-schema:DTMDeviceListSchema.xml\"><DeviceList>"
                                         L"<Device systemTag=\"A\"/><Device systemTag=\"B\"/></DeviceList></FDT>";

} // namespace

TEST_F(DtmDeviceListTest, FindsDevicesWithAndWithoutPrefix)
{
    CDtmDeviceList list;
    list.LoadFromXML(kDefaultNamespace);
    ASSERT_EQ(list.GetDevices().size(), 2u);
    // Devices are held in document order, so index 1 is the second element, B.
    EXPECT_EQ(CXMLUtilities::GetAttributeValue(list.GetDevices()[1]->GetNode(), L"", L"systemTag", true).wstr(), L"B");

    // A second load drops the devices of the first.
    list.LoadFromXML(L"<devList:FDT xmlns:devList='x-schema:DTMDeviceListSchema.xml'><devList:DeviceList>"
                     L"<devList:Device systemTag='C'/></devList:DeviceList></devList:FDT>");
    ASSERT_EQ(list.GetDevices().size(), 1u);
    EXPECT_EQ(CXMLUtilities::GetAttributeValue(list.GetDevices()[0]->GetNode(), L"", L"systemTag", true).wstr(), L"C");
}

TEST_F(DtmDeviceListTest, ChangesThroughTheDevicesShowInTheText)
{
    CDtmDeviceList list;
    list.LoadFromXML(kDefaultNamespace);
    // The node belongs to the list's own document. The new attribute therefore appears in GetXML
    // without any step that writes it back.
    CXMLUtilities::SetAttributeValue(list.GetDevices()[0]->GetNode(), L"", L"busAddress", L"3");
    EXPECT_EQ(list.GetXML().wstr(), L"<FDT xmlns=\"x-schema:DTMDeviceListSchema.xml\"><DeviceList>"
                                    L"<Device systemTag=\"A\" busAddress=\"3\"/><Device systemTag=\"B\"/>"
                                    L"</DeviceList></FDT>");
}

TEST_F(DtmDeviceListTest, EmptyListKeepsTheDocument)
{
    const wchar_t* empty = L"<FDT xmlns=\"x-schema:DTMDeviceListSchema.xml\"><DeviceList/></FDT>";
    CDtmDeviceList list;
    list.LoadFromXML(empty);
    // A list without devices is valid and not an error.
    EXPECT_TRUE(list.GetDevices().empty());
    EXPECT_EQ(list.GetXML().wstr(), empty);
}

TEST_F(DtmDeviceListTest, RefusedTextLeavesNoDocument)
{
    ASSERT_TRUE(HasSchema(L"x-schema:DTMDeviceListSchema.xml"));
    CDtmDeviceList list;
    // Filling the list first shows that the refused load below also discards what was there before
    // it.
    list.LoadFromXML(kDefaultNamespace);
    // A device without its required systemTag does not validate.
    EXPECT_EQ(CatchFramework([&] {
                  list.LoadFromXML(L"<FDT xmlns='x-schema:DTMDeviceListSchema.xml'><DeviceList><Device/>"
                                   L"</DeviceList></FDT>");
              }).GetErrorCode(),
              526);
    EXPECT_TRUE(list.GetDevices().empty());
    CBaseException error = CatchFramework([&] { list.GetXML(); });
    EXPECT_EQ(error.GetErrorCode(), 528);
    EXPECT_NE(error.GetLocation().wstr().find(L"CDtmDeviceList::GetXML"), std::wstring::npos);
    // A null device is reported as 551, although the list has no document at this point either,
    // which GetXML reports as 528.
    EXPECT_EQ(CatchFramework([&] { list.AddDtmDevice(nullptr); }).GetErrorCode(), 551);
}
