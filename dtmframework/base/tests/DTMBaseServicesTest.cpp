// The base's handlers of the language, function, control and channel calls and of the satellite
// services, driven as the frame and the controls drive them.
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/tests/DTMBaseTestSupport.h"
#include "dtmframework/foundation/XMLLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace Testing;

namespace {

// Calls the base's COM entry points directly and checks what comes back: the HRESULT, the out
// value, the log and what the fakes recorded. The fixture builds a TestDtm over a fake factory and
// a fake container in state Up, and Reach moves it on to NewEnabled or Configured with the calls a
// frame makes. Tests that skip Reach exercise the answers given before the DTM has an environment.
// Out values are mostly preset to the opposite of the expected answer, so that a call which writes
// nothing is noticed.
const wchar_t* const kDeviceType =
    L"<fdt:DtmDeviceType xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" manufacturerId=\"33\" deviceTypeId=\"9\" "
    L"dtmDevTypeID=\"ZELK_HART_PELTO\" dtmDevTypeIDVersion=\"1\"><fdt:VersionInformation name=\"ZELK PELTO\" "
    L"vendor=\"Zelk\" version=\"1.0.0\" date=\"2024-03-01\"/><fdt:BusCategories><fdt:BusCategory "
    L"busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\" busCategoryName=\"HART\"><fdt:CommunicationTypeEntry "
    L"communicationType=\"required\"/></fdt:BusCategory></fdt:BusCategories></fdt:DtmDeviceType>";
const wchar_t* const kMaintenance =
    L"<FDT xmlns=\"x-schema:FDTUserInformationSchema.xml\"><UserInformation userLevel=\"maintenance\"/></FDT>";

class DTMBaseServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        platform::CreateComObject<FakeContainer>(&containerInterface);
        // The raw pointer is the same object seen as its fake class and holds no reference of its
        // own. It is valid only as long as containerInterface is.
        container = static_cast<FakeContainer*>(containerInterface.p);
        const char* data = std::getenv("ZELK_TEST_DATA");
        // Each byte becomes one wide character, so the path has to be plain ASCII. Without the
        // variable the schemas are looked for below the working directory.
        const std::wstring folder = data ? std::wstring(data, data + std::strlen(data)) : std::wstring(L".");
        container->schemaPath = folder + L"/schemas";
        dtm = std::make_unique<TestDtm>(factory);
        ASSERT_TRUE(dtm->Initialize(nullptr, nullptr));
    }
    void TearDown() override
    {
        // The DTM goes first, because it may still hold the container, and the container reference
        // goes before CoUninitialize, since COM objects must be released while COM is still up.
        dtm->Terminate();
        dtm.reset();
        containerInterface = nullptr;
        CoUninitialize();
    }
    // Any state other than NewEnabled ends in Configured. A failed ASSERT here leaves only this
    // helper and not the test that called it.
    void Reach(DtmState state)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        // The overload without arguments is the persistence call. The one below with a device type
        // is the IDtm call, and it needs the environment first.
        ASSERT_EQ(dtm->_InitNew(), S_OK);
        ASSERT_EQ(dtm->_Environment(_bstr_t(L"system-1"), containerInterface, &result), S_OK);
        if (state == DtmStateNewEnabled)
            return;
        ASSERT_EQ(dtm->_InitNew(_bstr_t(kDeviceType), &result), S_OK);
        ASSERT_EQ(dtm->_Config(_bstr_t(kMaintenance), &result), S_OK);
        ASSERT_EQ(dtm->GetState(), DtmStateConfigured);
    }
    std::vector<LogRecord> Errors()
    {
        // Copies keep the order of logging, so back() is the newest error.
        std::vector<LogRecord> errors;
        for (const LogRecord& record : logger.Records())
            if (record.level == LOG_LEVEL_ERROR)
                errors.push_back(record);
        return errors;
    }

    ScopedCapturingLogger logger;
    CComPtr<IFdtContainer> containerInterface;
    FakeContainer* container = nullptr;
    FakeFactory factory;
    std::unique_ptr<TestDtm> dtm;
};

TEST_F(DTMBaseServicesTest, SetLanguageGivesTheDecimalIdToTheCallbackAndKeepsIt)
{
    Reach(DtmStateConfigured);
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(dtm->_SetLanguage(1031, &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    // Only the last entry is compared, because reaching Configured has already handed the callback
    // a language.
    EXPECT_EQ(dtm->languages.back(), L"1031");
    EXPECT_EQ(dtm->GetCurrentLanguage(), _bstr_t(L"1031"));
    // The null out pointer is rejected before the language is touched: 1031 stays and 1033 is not
    // stored.
    EXPECT_EQ(dtm->_SetLanguage(1033, nullptr), E_POINTER);
    EXPECT_EQ(dtm->GetCurrentLanguage(), _bstr_t(L"1031"));
}

TEST_F(DTMBaseServicesTest, RefusedCallsAnswerFalseOrEmptyAndLogTheState)
{
    // There is no Reach here, so the DTM is still in state Up. The count taken now shows later
    // that the callback was left out.
    const std::size_t languages = dtm->languages.size();
    VARIANT_BOOL result = VARIANT_TRUE;
    ASSERT_EQ(dtm->_SetLanguage(1031, &result), S_OK) << "state Up";
    EXPECT_EQ(result, VARIANT_FALSE);
    EXPECT_EQ(dtm->languages.size(), languages) << "the callback is not called";
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back().details, L"IDtm::SetLanguage [State:Up]");

    BSTR text = nullptr;
    ASSERT_EQ(dtm->_GetFunctions(_bstr_t(L""), &text), S_OK);
    // The false makes _bstr_t take over the BSTR without copying it, so the text is freed at the
    // end of the expression.
    EXPECT_EQ(_bstr_t(text, false), _bstr_t(L""));
    EXPECT_EQ(dtm->_GetFunctions(_bstr_t(L""), nullptr), E_POINTER);
    // A non-null start value proves that the refused call writes null itself. The pointer is only
    // compared, not followed.
    IChannelCollection* channels = reinterpret_cast<IChannelCollection*>(1);
    ASSERT_EQ(dtm->_GetChannels(&channels), S_OK);
    EXPECT_EQ(channels, nullptr);
}

TEST_F(DTMBaseServicesTest, FunctionCallsGoToTheBasesFunctionManagerAndFailWith528WithoutIt)
{
    Reach(DtmStateConfigured);
    CFunctionManager* functions = dtm->GetFunctionManager();
    ASSERT_NE(functions, nullptr);
    functions->AddActiveXFunction(3, _bstr_t(L"Online"), _bstr_t(L"Zelk.OnlineControl"), 0, false);
    // The manager builds the call text for function 3, so the test does not depend on its form.
    const _bstr_t call = functions->GetFunctionCall(3, false, 0, 0);
    BSTR progId = nullptr;
    ASSERT_EQ(dtm->_GetActiveXProgId(call, &progId), S_OK);
    EXPECT_EQ(_bstr_t(progId, false), _bstr_t(L"Zelk.OnlineControl"));
    EXPECT_TRUE(Errors().empty());

    // Terminate takes the function manager away. The call text that worked above now ends in a
    // logged error and the answer false.
    dtm->Terminate();
    EXPECT_EQ(dtm->GetFunctionManager(), nullptr);
    VARIANT_BOOL result = VARIANT_TRUE;
    ASSERT_EQ(dtm->_InvokeFunctionRequest(_bstr_t(L"id-1"), call, &result), S_OK);
    EXPECT_EQ(result, VARIANT_FALSE);
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back().message, L"Class is not initialized");
}

TEST_F(DTMBaseServicesTest, PrivateDialogFlagChangesOnlyForTrueAndNotifiesOnce)
{
    Reach(DtmStateConfigured);
    VARIANT_BOOL result = VARIANT_FALSE;
    // VARIANT_TRUE is -1. The value 1 is answered with true but leaves the flag off.
    ASSERT_EQ(dtm->_PrivateDialogEnabled(1, &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_FALSE(dtm->IsPrivateDialogEnabled()) << "only -1 counts as true";
    // Reaching Configured may have sent texts already, so the test counts from here. Two enabling
    // calls must add exactly one.
    const std::size_t before = factory.uiManager->notifications.size();
    dtm->_PrivateDialogEnabled(VARIANT_TRUE, &result);
    dtm->_PrivateDialogEnabled(VARIANT_TRUE, &result);
    EXPECT_EQ(result, VARIANT_TRUE);
    ASSERT_EQ(factory.uiManager->notifications.size(), before + 1);
    EXPECT_EQ(factory.uiManager->notifications.back(), L"1:<DTMInfo isPrivateDialogEnabled='1' />");
}

TEST_F(DTMBaseServicesTest, DTMInfoHasItsEightAttributesOrFailsWithTheFallback)
{
    BSTR info = nullptr;
    // The call fails and still writes a text, so a caller has a BSTR to free even after this
    // error.
    EXPECT_EQ(dtm->_GetDTMInfo(&info), static_cast<HRESULT>(0x80040210)) << "no device type yet";
    EXPECT_EQ(_bstr_t(info, false), _bstr_t(L"<DTMInfo/>"));
    EXPECT_EQ(dtm->_GetDTMInfo(nullptr), E_POINTER);

    Reach(DtmStateConfigured);
    ASSERT_EQ(dtm->_GetDTMInfo(&info), S_OK);
    EXPECT_EQ(_bstr_t(info, false),
              _bstr_t(L"<DTMInfo state=\"Configured\" dataSetState=\"default\" tag=\"PT-101\" deviceDescription=\"\" "
                      L"name=\"ZELK PELTO\" userLevel=\"maintenance\" isPrivateDialogEnabled=\"0\" "
                      L"modifiedInDevice=\"0\"/>"));
}

TEST_F(DTMBaseServicesTest, ItemsOfTheBaseAloneAndTheLockWithoutRequest)
{
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(dtm->_GetItem(_bstr_t(L"CompanyLogoPath"), &value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
    VARIANT_BOOL result = VARIANT_FALSE;
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    // The value 5 is accepted in state Up, before any environment exists.
    number.lVal = 5;
    EXPECT_EQ(dtm->_SetItem(_bstr_t(L"CyclicTimeInterval"), number, &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);

    Reach(DtmStateNewEnabled);
    ASSERT_EQ(dtm->_UnlockDataSet(&result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE) << "no level held is no failure";
    // The fourth argument is 1 and not VARIANT_TRUE, so the control is registered without a
    // LockDataSet call to the frame.
    ASSERT_EQ(dtm->_RegisterActiveXControl(_bstr_t(L"P.UICtrl"), _bstr_t(L"id-1"), nullptr, 1, &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(container->Count(L"LockDataSet"), 0u) << "only -1 asks for a lock level";
    ASSERT_EQ(dtm->_UnregisterActiveXControl(_bstr_t(L"ID-1"), VARIANT_FALSE, &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_FALSE(dtm->GetUIManager()->IsControlRegistered(L"P.UICtrl", -1)) << "invoke ids match without case";
}

TEST_F(DTMBaseServicesTest, LanguageTextIsServedInEveryState)
{
    BSTR text = nullptr;
    ASSERT_EQ(dtm->_GetLanguageText(_bstr_t(L"SERVICES_TEST_KEY"), &text), S_OK);
    // Comparing with the global lookup keeps the test independent of whether the key has a
    // translation.
    EXPECT_EQ(_bstr_t(text, false), GetLanguageText(L"SERVICES_TEST_KEY"));
    EXPECT_EQ(dtm->_GetLanguageText(_bstr_t(L"K"), nullptr), E_POINTER);
}

} // namespace
