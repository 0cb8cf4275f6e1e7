// The UI service as the DTM's controls reach it: parameter descriptions of the requested data set,
// edited values stored with their error texts, the edit actions of the parameters a view shows,
// and the empty answers of what this service cannot serve.
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "DeviceModel/uidescription/UIService.h"

#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/uidescription/ParameterDescriptionBuilder.h"
#include "DeviceModel/uidescription/tests/UIServiceTestSupport.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "dtmframework/foundation/tests/CapturingLogger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace uiservice_test;

namespace {

// Drives a menu-building service through its base interface over two data sets, 1 offline and 2
// online. Both hold the same parameter ids, so the value in an answer shows which set it came
// from. Refusals come back as language texts, which the fixture registers first. Two logs are
// checked: Errors() reads the device-model logger of the common services, Logged() the framework's
// log. Descriptions and views share one builder, which is pointed to the data set of the latest
// request. A second fixture adds edit actions to the offline parameters and reads the calls they
// leave behind.
constexpr LONG kPressure = 120;
constexpr LONG kDescriptor = 511;

// An attribute of the root element of an XML text; "<missing>" when it has none.
std::wstring RootAttribute(const _bstr_t& xml, const wchar_t* name)
{
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(xml, false, &g_NullNamespaceManager);
    CComPtr<IXMLDOMElement> root;
    document->get_documentElement(&root);
    VARIANT value;
    VariantInit(&value);
    // getAttribute answers S_FALSE, which is a success code, for an attribute that is not there.
    // The comparison has to be with S_OK, as FAILED() would let the missing one through.
    if (root->getAttribute(_bstr_t(name), &value) != S_OK)
        return L"<missing>";
    // A null BSTR stands for an empty text, but a std::wstring must not be built from a null
    // pointer.
    const std::wstring text = value.bstrVal ? value.bstrVal : L"";
    // The text is already copied, so freeing the variant's string here does not touch the result.
    VariantClear(&value);
    return text;
}

class UIServiceBaseTest : public ::testing::Test {
protected:
    UIServiceBaseTest()
    {
        // The keys of the service's general answers. The tests compare with the texts on the
        // right, so a key that was not looked up would show as a difference.
        static const wchar_t* const texts[][2] = {
            {L"UISERVICE_NONEXISTENT_PARAM", L"No such parameter"},
            {L"UISERVICE_UNKNOWN_FAIL", L"Value not accepted"},
            {L"UISERVICE_NONEXISTENT_VIEW", L"No such view"},
            {L"UISERVICE_UNKNOWN_ERROR", L"Unknown error"},
        };
        for (const auto& text : texts)
            GetLanguageSupport().AddText(_bstr_t(text[0]), _bstr_t(text[1]));
        // Both sets get the same two ids. The length of 4 given to the descriptor leaves room for
        // "ON" and "OFF", while the eight characters of "too long" are refused.
        for (CVirtualMemory* dataSet : {&m_sets.online, &m_sets.offline}) {
            CParameterFactory factory(dataSet, nullptr);
            factory.CreateNumericParameter(kPressure, L"pressureValue", 50);
            factory.CreateStringParameter(kDescriptor, L"descriptor", 81, 4);
        }
        m_service = std::make_unique<CMenuBuilder>(Collaborators());
        // What the setup itself logged is dropped from both logs, so that a test which expects no
        // error sees its own requests only.
        m_sets.services.logger.records.clear();
        m_logger.Clear();
    }

    // The service gets pointers into m_sets, which therefore has to outlive it. No operations are
    // set, so this service works without a method layer.
    UIServiceCollaborators Collaborators()
    {
        UIServiceCollaborators collaborators;
        collaborators.parameters = &m_sets.parameters;
        collaborators.commonServices = &m_sets.services;
        return collaborators;
    }
    static void Set(IVirtualMemory& dataSet, LONG id, const wchar_t* text)
    {
        _bstr_t message;
        ASSERT_TRUE(dataSet.GetPrimitiveParameter(id)->SetFromEngineeringValue(_bstr_t(text), message));
    }
    static std::wstring Value(IVirtualMemory& dataSet, LONG id)
    {
        return dataSet.GetPrimitiveParameter(id)->GetEngineeringValue().wstr();
    }
    // The messages and details of the device-model logger's error records.
    std::vector<std::pair<std::wstring, std::wstring>> Errors() const
    {
        // Pairs of message and context, oldest first. The tests look at back(), the record of the
        // latest failure.
        std::vector<std::pair<std::wstring, std::wstring>> errors;
        for (const auto& record : m_sets.services.logger.records)
            if (record.level == DeviceModelLogError)
                errors.emplace_back(record.message, record.context);
        return errors;
    }
    // The whole message has to match, not a part of it.
    bool Logged(const std::wstring& message) const
    {
        for (const auto& record : m_logger.Records())
            if (record.message == message)
                return true;
        return false;
    }

    // The order of these members matters: the capturing logger exists before the data sets and the
    // service are built, and the service, declared last, is destroyed before the data sets it
    // points to.
    Testing::ScopedCapturingLogger m_logger;
    TwoDataSets m_sets;
    std::unique_ptr<CUIServiceBase> m_service;
};

} // namespace

TEST_F(UIServiceBaseTest, ADescriptionShowsTheParameterOfTheRequestedDataSetWithItsKind)
{
    Set(m_sets.online, kPressure, L"1.5");
    Set(m_sets.offline, kPressure, L"2.5");

    // Starts at a value that is none of the expected kinds, so a kind the service did not write
    // would be noticed.
    LONG kind = -1;
    const _bstr_t offline = m_service->GetParameterDescription(1, 0, kPressure, &kind);
    EXPECT_EQ(kind, CONTROL_KIND_NUMERIC);
    EXPECT_EQ(RootAttribute(offline, L"tag"), L"120") << offline.wstr();
    // Compared as a number, so the test does not depend on how many decimals the parameter writes.
    EXPECT_EQ(std::stod(RootAttribute(offline, L"value")), 2.5) << offline.wstr();

    // The kind may be left out altogether; that is not the same as passing a null pointer for it,
    // which is refused.
    const _bstr_t online = m_service->GetParameterDescription(2, 0, kPressure);
    EXPECT_EQ(std::stod(RootAttribute(online, L"value")), 1.5) << online.wstr();
    EXPECT_EQ(RootAttribute(online, L"enabled"), L"1");

    kind = -1;
    m_service->GetParameterDescription(2, 0, kDescriptor, &kind);
    EXPECT_EQ(kind, CONTROL_KIND_STRING);
    EXPECT_TRUE(Errors().empty());

    // 3 is neither of the two data sets. The description lets the exception out, whereas
    // SetEngineeringValue turns the same mistake into the text "Unknown error".
    EXPECT_THROW(m_service->GetParameterDescription(3, 0, kPressure, &kind), std::runtime_error)
        << "an unknown data set is the caller's failure";
}

TEST_F(UIServiceBaseTest, EditedValuesAreStoredInTheRequestedDataSetOrAnsweredWithTheirErrorText)
{
    // Taken before the edit, since the test does not know what a new parameter holds.
    const std::wstring before = Value(m_sets.online, kPressure);
    EXPECT_EQ(m_service->SetEngineeringValue(1, kPressure, L"7.25").wstr(), L"");
    EXPECT_EQ(std::stod(Value(m_sets.offline, kPressure)), 7.25);
    EXPECT_EQ(Value(m_sets.online, kPressure), before) << "the other data set keeps its value";
    EXPECT_TRUE(Errors().empty());

    _bstr_t ownText;
    // The refusal text is fetched from the parameter directly, so the test holds for any wording
    // of it.
    ASSERT_FALSE(m_sets.online.GetPrimitiveParameter(kDescriptor)->SetFromEngineeringValue(L"too long", ownText));
    // Without a text of its own the parameter would be answered with the general "Value not
    // accepted", and the comparison below would prove nothing.
    ASSERT_GT(ownText.length(), 0u);
    EXPECT_EQ(m_service->SetEngineeringValue(2, kDescriptor, L"too long"), ownText)
        << "a parameter's own refusal text is answered as it is";

    // One refused edit: the text it is answered with and the context of the last error record.
    // Empty details mean that no error may be logged.
    struct Case {
        LONG dataSet;
        LONG id;
        Conversion conversion;
        std::wstring answer;
        std::wstring details;
    };
    // An unknown id is logged with its number. A silent refusal gets the general text and no
    // record. The reason of an invalid_argument reaches the user, but the "conversion failed" of
    // the runtime_error does not: it is replaced by "Unknown error".
    const Case cases[] = {
        {2, 4711, Conversion::Store, L"No such parameter", L"ParameterID: 4711"},
        {3, kPressure, Conversion::Store, L"Unknown error", L"Unknown error"},
        {2, TwoDataSets::kScripted, Conversion::RefuseSilently, L"Value not accepted", L""},
        {2, TwoDataSets::kScripted, Conversion::ThrowInvalidArgument, L"rejected text", L"rejected text"},
        {2, TwoDataSets::kScripted, Conversion::ThrowRuntimeError, L"Unknown error", L"Unknown error"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.answer + L" " + std::to_wstring(test.id));
        // Set for each row, because the script stays on the parameter from one row to the next.
        // The rows with another id or data set never reach it.
        m_sets.Scripted(m_sets.online).conversion = test.conversion;
        m_sets.Scripted(m_sets.online).reason = "rejected text";
        m_sets.services.logger.records.clear();
        EXPECT_EQ(m_service->SetEngineeringValue(test.dataSet, test.id, L"3").wstr(), test.answer);
        const auto errors = Errors();
        if (test.details.empty()) {
            EXPECT_TRUE(errors.empty());
        } else {
            // A fatal check, since back() on an empty vector is undefined.
            ASSERT_FALSE(errors.empty());
            EXPECT_EQ(errors.back().second, test.details);
        }
    }
    // A text that the packed-ASCII set cannot hold is refused with the parameter's text; the stored
    // value stays.
    CParameterFactory(&m_sets.online, nullptr).CreateStringParameter(140, L"tag", EPackedAscii, 8);
    EXPECT_EQ(m_service->SetEngineeringValue(2, 140, L"PT-1").wstr(), L"");
    EXPECT_EQ(Value(m_sets.online, 140), L"PT-1");
    // Packed ASCII covers the codes 0x20 to 0x5F, and both '~' (0x7E) and the accented letter
    // (0xE9) lie beyond them.
    EXPECT_EQ(m_service->SetEngineeringValue(2, 140, L"pt~1\u00e9").wstr(),
              GetLanguageText(L"EDMERROR_INVALID_PACKED_ASCII_STRING").wstr());
    EXPECT_EQ(Value(m_sets.online, 140), L"PT-1");
    EXPECT_EQ(Value(m_sets.offline, kPressure), L"7.25") << "the other data set's value is where it was";

    // A refusal by throwing without a reason of its own.
    m_sets.Scripted(m_sets.online).conversion = Conversion::ThrowInvalidArgument;
    m_sets.Scripted(m_sets.online).reason = "";
    EXPECT_EQ(m_service->SetEngineeringValue(2, TwoDataSets::kScripted, L"3").wstr(), L"Value not accepted");
}

TEST_F(UIServiceBaseTest, WithoutBuildersEveryQueryIsAnsweredEmpty)
{
    LONG kind = -1;
    // An explicit null pointer for the kind is an error of its own, although a builder is there
    // and the parameter exists.
    EXPECT_EQ(m_service->GetParameterDescription(2, 0, kPressure, nullptr).wstr(), L"<ControlData />");
    EXPECT_EQ(Errors().back().first,
              L"Error in CUIServiceBase::GetParameterDescription - the pointer for ParameterType is NULL");

    // Null is accepted and takes the shared builder away. From here on descriptions fail for want
    // of a builder, not because of the arguments.
    m_service->SetParameterDescriptionBuilder(nullptr);
    EXPECT_EQ(m_service->GetParameterDescriptionBuilder(), nullptr);
    EXPECT_EQ(m_service->GetParameterDescription(2, 0, kPressure, &kind).wstr(), L"<ControlData />");
    // The kind is written even when there is nothing to describe, so a caller need not preset it.
    EXPECT_EQ(kind, CONTROL_KIND_NOT_PRIMITIVE);
    EXPECT_EQ(m_service->GetParameterDescription(2, 0, kPressure).wstr(), L"<ControlData />");
    EXPECT_EQ(Errors().back().first, L"Error in CUIServiceBase::GetParameterDescription - there is no parameter "
                                     L"description builder available");

    // Two services without parameters and common services, the second with the path of a layout
    // that is not there. Their requests have to come back with an answer and not with an
    // exception.
    CUIServiceBase* bare[] = {new CMenuBuilder(UIServiceCollaborators{}),
                              new CUIService(UIServiceCollaborators{}, L"/nowhere/layout.xml")};
    for (CUIServiceBase* service : bare) {
        // The array holds plain pointers; each service is owned from here and deleted at the end
        // of its round.
        std::unique_ptr<CUIServiceBase> owned(service);
        kind = -1;
        EXPECT_EQ(service->GetParameterDescription(2, 0, kPressure, &kind).wstr(), L"<ControlData />");
        EXPECT_EQ(kind, CONTROL_KIND_NOT_PRIMITIVE);
        EXPECT_EQ(service->SetEngineeringValue(2, kPressure, L"1").wstr(), L"Unknown error");
        EXPECT_EQ(service->GetLayoutDescription(nullptr, L"ZELK_HART_PELTO_Online.UICtrl", 2).wstr(),
                  L"<UILayoutDescription />");
        EXPECT_EQ(service->GetMenuLayoutDescription(nullptr, L"ZELK_HART_PELTO_Online.UICtrl", 2, 1005010).wstr(),
                  L"<UILayoutDescription />");
        // The space before the slash marks the fixed answer of a request that could not be served.
        // A view that was built but holds no control is serialized as "<ViewData/>".
        EXPECT_EQ(service->GetViewData(nullptr, L"ZELK_HART_PELTO_Online.UICtrl", 2, 1005010).wstr(), L"<ViewData />");
        EXPECT_EQ(service->GetViewDataForControls(2, 0, L"<ListOfControls/>").wstr(), L"<ViewData />");

        // Without a view builder to share it, an offered builder stays the caller's.
        std::unique_ptr<IParameterDescriptionBuilder> offered =
            std::make_unique<CParameterDescriptionBuilder>(&m_sets.online);
        // The service must not keep the pointer: the unique_ptr still deletes the builder, and a
        // second owner would delete it again.
        service->SetParameterDescriptionBuilder(offered.get());
        EXPECT_EQ(service->GetParameterDescriptionBuilder(), nullptr);
        EXPECT_NE(offered->GetParameterDescription(0, kPressure, true).wstr(), L"<ControlData />");
    }
}

TEST_F(UIServiceBaseTest, AnOfferedBuilderIsTakenAndServesTheViewsToo)
{
    // A builder of the device's own that marks what it describes.
    class MarkingBuilder : public CParameterDescriptionBuilder {
    public:
        // Starts without a data set, so the one it has later can only come from the service.
        MarkingBuilder() : CParameterDescriptionBuilder(nullptr) {}
        _bstr_t GetParameterDescription(LONG, LONG parameterId, bool) override
        {
            return _bstr_t((L"<ControlData tag='" + std::to_wstring(parameterId) + L"' marked='1'/>").c_str());
        }
        // The counterpart for views, which writes into the parent's document instead of answering
        // a text. Both methods set the mark, so it shows whichever of them a request goes through.
        void AppendParameterDescription(IXMLDOMElement* parent, LONG, LONG parameterId, bool) override
        {
            CComPtr<IXMLDOMElement> element = dom_calls::Append(parent, L"ControlData");
            dom_calls::SetAttribute(element, L"tag", _bstr_t(std::to_wstring(parameterId).c_str()));
            dom_calls::SetAttribute(element, L"marked", _bstr_t(L"1"));
        }
    };
    // Created with new and never deleted here, because the service takes it over.
    auto* offered = new MarkingBuilder;
    m_service->SetParameterDescriptionBuilder(offered);
    EXPECT_EQ(m_service->GetParameterDescriptionBuilder(), offered) << "the service owns it from now on";
    EXPECT_EQ(RootAttribute(m_service->GetParameterDescription(1, 0, kPressure), L"marked"), L"1");
    // Has to be checked before the view is asked for: that request is for data set 2 and points
    // the same builder to the online set.
    EXPECT_EQ(offered->GetDataSet(), &m_sets.offline) << "re-pointed to the data set of the request";
    const _bstr_t view =
        m_service->GetViewDataForControls(2, 0, L"<ListOfControls><Control tag='120'/></ListOfControls>");
    // Double quotes, as the view is written by the XML document and not copied from the builder's
    // text.
    EXPECT_NE(view.wstr().find(L"marked=\"1\""), std::wstring::npos) << view.wstr();
    EXPECT_EQ(offered->GetDataSet(), &m_sets.online);
}

TEST_F(UIServiceBaseTest, AViewOfTheMenuLayoutIsAnsweredFromTheRequestedDataSet)
{
    // The menu builder answers an empty layout: the view holds no control, and says so.
    EXPECT_EQ(m_service->GetViewData(nullptr, L"ZELK_HART_PELTO_Online.UICtrl", 1, 1005010).wstr(), L"<ViewData/>");
    Set(m_sets.offline, kDescriptor, L"OFF");
    Set(m_sets.online, kDescriptor, L"ON");
    const wchar_t* list = L"<ListOfControls><Control tag='511'/></ListOfControls>";
    EXPECT_NE(m_service->GetViewDataForControls(1, 0, list).wstr().find(L"value=\"OFF\""), std::wstring::npos);
    EXPECT_NE(m_service->GetViewDataForControls(2, 0, list).wstr().find(L"value=\"ON\""), std::wstring::npos);
    EXPECT_THROW(m_service->GetViewDataForControls(3, 0, list), std::runtime_error)
        << "an unknown data set is the caller's failure";
}

TEST_F(UIServiceBaseTest, TheAgeLimitChangesTheSharedBuilderOnly)
{
    // The service hands out the interface; the data set and the age limit are read from the
    // concrete builder.
    auto* shared = dynamic_cast<CParameterDescriptionBuilder*>(m_service->GetParameterDescriptionBuilder());
    auto* offline = dynamic_cast<CParameterDescriptionBuilder*>(m_service->GetOfflineParameterDescriptionBuilder());
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(offline, nullptr);
    EXPECT_EQ(shared->GetDataSet(), &m_sets.online) << "built over the active data set";
    EXPECT_EQ(offline->GetDataSet(), &m_sets.offline);
    EXPECT_EQ(shared->GetValueAgeLimit(), 10u);

    m_service->SetValueAgeLimit(-1);
    // The limit is unsigned, so -1 wraps to 4294967296 - 1 = 4294967295, the largest value it can
    // hold.
    EXPECT_EQ(shared->GetValueAgeLimit(), 4294967295u);
    EXPECT_EQ(offline->GetValueAgeLimit(), 10u);
    m_service->SetValueAgeLimit(240);
    EXPECT_EQ(m_service->GetValueAgeLimit(), 240u);
}

namespace {

// Gives the offline parameters actions whose numbers tell both kind and parameter: 20120 is the
// pre-edit action of 120, 21511 the post-edit action of 511. The online parameters stay without,
// so a request for data set 2 runs nothing.
class EditActionTest : public UIServiceBaseTest {
protected:
    EditActionTest()
    {
        for (LONG id : {kPressure, kDescriptor}) {
            m_sets.offline.GetPrimitiveParameter(id)->SetPreEditAction(20000 + id, &m_operations);
            m_sets.offline.GetPrimitiveParameter(id)->AddPostEditAction(21000 + id, &m_operations);
        }
    }
    RecordingOperations m_operations;
};

} // namespace

TEST_F(EditActionTest, TheControlsOfOneViewGetTheirPreEditActions)
{
    // View 7 holds one usable tag, inside a group: -254 names no parameter here, and the others
    // are not numbers. 511 belongs to view 8 and must not run.
    const wchar_t* layout = L"<UILayoutDescription><ApplicationArea>"
                            L"<GenericView viewId='7'><Group><Control tag='120'/><Control tag='-254'/>"
                            L"<Control tag='abc'/><Control tag=''/></Group></GenericView>"
                            L"<GenericView viewId='8'><Control tag='511'/></GenericView>"
                            L"</ApplicationArea></UILayoutDescription>";
    m_service->ExecutePreEditActions(1, layout, 7);
    EXPECT_EQ(m_operations.called, std::vector<LONG>{20120});
    // The recorded calls add up over the test, so an unchanged list means that nothing more ran.
    m_service->ExecutePreEditActions(1, layout, 9);
    EXPECT_EQ(m_operations.called, std::vector<LONG>{20120}) << "a view the layout does not have runs nothing";
    EXPECT_FALSE(Logged(L"Error in ExecutePreEditActions()"));

    // The element is never closed, so the text does not load. That is logged and not thrown.
    m_service->ExecutePreEditActions(1, L"<UILayoutDescription>", 7);
    EXPECT_TRUE(Logged(L"Error in ExecutePreEditActions()"));
    EXPECT_EQ(m_operations.called.size(), 1u);
}

TEST_F(EditActionTest, AControlWithoutATagIsSkippedAndTheRestOfTheListGetsItsPreEditActions)
{
    // Without a view id the text is a plain list of controls. The actions run in the order of the
    // list, 511 before 120.
    m_service->ExecutePreEditActions(
        1, L"<ListOfControls><Control tag='511'/><Control tag='x'/><Control/><Control tag='120'/></ListOfControls>");
    EXPECT_EQ(m_operations.called, (std::vector<LONG>{20511, 20120}));
    EXPECT_FALSE(Logged(L"Error in ExecutePreEditActions()"));

    m_service->ExecutePreEditActions(1, L"<ListOfControls><Control tag='511'>");
    EXPECT_TRUE(Logged(L"Error in ExecutePreEditActions()")) << "a list that does not load";

    // The broken list above left its error in the log, which would spoil the check for none below.
    m_logger.Clear();
    m_operations.called.clear();
    m_service->ExecutePreEditActions(3, L"<ListOfControls><Control tag='120'/></ListOfControls>");
    EXPECT_TRUE(m_operations.called.empty());
    EXPECT_FALSE(Logged(L"Error in ExecutePreEditActions()")) << "an unknown data set skips the control only";
}

TEST_F(EditActionTest, APostEditActionRunsForAPrimitiveParameterOfTheDataSet)
{
    m_service->ExecutePostEditAction(1, kDescriptor);
    EXPECT_EQ(m_operations.called, std::vector<LONG>{21511});
    m_service->ExecutePostEditAction(2, kDescriptor);
    m_service->ExecutePostEditAction(1, 4711);
    EXPECT_EQ(m_operations.called.size(), 1u) << "the online parameter has no action, 4711 does not exist";
    // Unlike the pre-edit actions, which pass over an unknown data set, the single post-edit
    // action reports it by throwing.
    EXPECT_THROW(m_service->ExecutePostEditAction(3, kDescriptor), std::runtime_error);
}
