#include "dtmframework/base/DTMBaseCallback.h"
#include "dtmframework/documents/DocumentHelpers.h"
#include "dtmframework/documents/FunctionActiveX.h"
#include "dtmframework/documents/FunctionBase.h"
#include "dtmframework/documents/FunctionManagerImpl.h"
#include "dtmframework/documents/XMLTagFilter.h"
#include "dtmframework/documents/tests/DocumentsTestSupport.h"
#include "dtmframework/documents/tests/FunctionsTestSupport.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"
#include "platform/com/Guid.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

using namespace documents_test;
using namespace functions_test;

namespace {

// Registration, the set of registered controls and the expected results share this text. The
// registry test spells the same ProgId out inside its key path, so the two have to change
// together.
const wchar_t* const kOnlineProgId = L"ZELK_HART_PELTO_Online.UICtrl";

// Builds the document that GetXML and GetOperationPhase take. The phase is pasted in unescaped and
// unchecked, which lets a test pass a value such as "Runtime" that matches no phase.
_bstr_t OperationState(const wchar_t* phase)
{
    // The first literal has to be a _bstr_t: two wchar_t pointers cannot be added, while _bstr_t's
    // + joins strings.
    return _bstr_t(L"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml' operationPhase='") + phase + L"'/>";
}

// Builds a function call document. The id is text rather than a number so that tests can send
// values that do not parse, and it is pasted in unescaped, so a quote in it ends the attribute
// early.
_bstr_t FunctionCall(const wchar_t* id)
{
    return _bstr_t(L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' xmlns:func='x-schema:DTMFunctionsSchema.xml'>"
                   L"<FDTFunctionCall func:functionId='") +
           id + L"'/></FDT>";
}

// The device-specific DTM's hook as this device has it: the print functions never reach the frame.
class DeviceCallback : public IDTMBaseCallback {
public:
    // Records the call, then answers as the flags below say. The recording comes before the throw,
    // so a failing call still shows up in executed.
    bool Callback_ExecuteFunction(LONG functionId, const _bstr_t& invokeId, const _bstr_t&, bool& isHandled) override
    {
        executed.push_back(functionId);
        lastInvokeId = invokeId.wstr();
        isHandled = handled;
        if (raise)
            throw std::runtime_error("device busy");
        return result;
    }
    // Receives the functions document during GetXML and takes 14 and 16 out of it. Only the
    // document changes here; the manager's own entries are not touched.
    void Callback_GetFunctionInfo(IXMLDOMDocument2* functions, LONG phase) override
    {
        phases.push_back(phase);
        for (const wchar_t* query : {L"//Function[@functionId='14']", L"//Function[@functionId='16']"}) {
            // The null check matters in tests that register neither 14 nor 16, where the hook
            // still runs on each GetXML.
            CComPtr<IXMLDOMNode> node = documents_detail::SelectFirst(functions, query);
            if (node)
                CXMLUtilities::RemoveXMLElement(node);
        }
    }

    // Ids in call order, including calls that ended in a throw.
    std::vector<LONG> executed;
    // One entry for each GetXML that reached the hook, as the number GetOperationPhase gives, so 3
    // for "runtime".
    std::vector<LONG> phases;
    std::wstring lastInvokeId;
    // Returned by the hook; the manager passes it to the sink as the success of the call.
    bool result = false;
    // True means that the hook reports the end itself, and the manager then leaves the sink alone.
    bool handled = false;
    // Makes the hook throw a std::runtime_error instead of returning, whatever result says.
    bool raise = false;
};

// Google Test makes a new object of this class for each test, so the manager and its fakes start
// fresh. The language texts are held elsewhere and have to be added and removed around each test.
class FunctionManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Schemas and texts go in before the manager is used, because documents are checked
        // against the schemas and an application's name is looked up at the moment of the Add.
        LoadSchemas();
        for (const auto& [key, text] : kTexts)
            Language().AddText(key, text);
        // The manager works on these objects by address: a test that later changes status.state or
        // controls.registered sees the effect at the next GetXML.
        manager.Initialize(&status, &sink, &controls, &callback);
    }
    void TearDown() override
    {
        for (const auto& [key, text] : kTexts)
            Language().RemoveText(key);
    }

    // The functions of this device, in the order in which the DTM registers them.
    void RegisterDeviceFunctions()
    {
        // The fourth argument decides which state a function needs. With 2 (functions 3 and 10) it
        // is enabled in DtmStateConfigured; with 0 (11, 12 and 13) it is still off there and on in
        // DtmStateCommunicationSet. The last argument marks it as printable, which the
        // availability check can ask for.
        manager.AddStandardFunction(3, 12, kOnlineProgId, 2, true);
        manager.AddStandardFunction(11, 8, L"ZELK_HART_PELTO_Observe.UICtrl", 0, false);
        manager.AddStandardFunction(12, 5, L"ZELK_HART_PELTO_Diagnosis.UICtrl", 0, false);
        manager.AddStandardFunction(13, 6, L"ZELK_HART_PELTO_Simulation.UICtrl", 0, false);
        // Document functions are registered under a text instead of a number. A call document with
        // id 251 therefore does not lead to this entry and is refused with 530.
        manager.AddDocumentFunction(L"UINT251", L"DATA_SHEET_DOCUMENT_LABEL", L"DATA_SHEET_DOCUMENT_HELP",
                                    L"DATA_SHEET_DOCUMENT_PATH", L"PDF_DOCUMENT_EXE", L"C:\\Zelk\\Pelto");
        manager.AddDocumentFunction(L"UINT252", L"MANUAL_DOCUMENT_LABEL", L"MANUAL_DOCUMENT_HELP",
                                    L"MANUAL_DOCUMENT_PATH", L"PDF_DOCUMENT_EXE", L"C:\\Zelk\\Pelto");
        manager.AddActiveXFunction(10, L"DTMCOREIMPL_ABOUTDTM_FUNCTION_LABEL", L"ZELK_HART_PELTO_About.UICtrl", 2,
                                   false);
        // These two are the ones the hook removes, so they are registered here but absent from the
        // document after GetXML.
        manager.AddActiveXFunction(14, L"", L"ZELK_HART_PELTO_PRINT", 0, false);
        manager.AddActiveXFunction(16, L"", L"ZELK_HART_PELTO_PRINT_DATA_SET", 2, false);
    }

    // Reads the enabled mark of a function as text, "0" or "1". The path matches any element name
    // because some functions are StandardFunction elements and others Function elements.
    // GetDocument makes the document if there is none, so this also works before the first GetXML.
    _bstr_t Enabled(LONG functionId)
    {
        return CXMLUtilities::GetNodeValue(
            manager.GetDocument(),
            _bstr_t(L"//*[@functionId='") + std::to_wstring(functionId).c_str() + L"']/Status/@enabled", true);
    }

    // SetUp and TearDown walk the same table, so each text added is removed again. The fdt keys
    // name the applications of standard functions; the others are labels, help texts and paths
    // that the Add calls refer to by key.
    static constexpr std::pair<const wchar_t*, const wchar_t*> kTexts[] = {
        {L"fdtOnlineParameterize", L"Online parameterization"},
        {L"fdtObserve", L"Observe"},
        {L"fdtDiagnosis", L"Diagnosis"},
        {L"fdtForce", L"Simulation"},
        {L"DTMCOREIMPL_ABOUTDTM_FUNCTION_LABEL", L"About"},
        {L"DATA_SHEET_DOCUMENT_LABEL", L"Data sheet"},
        {L"DATA_SHEET_DOCUMENT_HELP", L"Opens the data sheet"},
        {L"DATA_SHEET_DOCUMENT_PATH", L"Documents\\DataSheet.pdf"},
        {L"MANUAL_DOCUMENT_LABEL", L"Manual"},
        {L"MANUAL_DOCUMENT_HELP", L"Opens the manual"},
        {L"MANUAL_DOCUMENT_PATH", L"Documents\\Manual.pdf"},
        {L"PDF_DOCUMENT_EXE", L"PDF reader"},
    };

    // Members are destroyed in reverse order, so the manager, declared last, goes before the
    // objects whose addresses it was given.
    StateStatus status;
    FinishedSink sink;
    ControlsManager controls;
    DeviceCallback callback;
    CFunctionManagerImpl manager;
};

} // namespace

// With nothing registered, GetDocument yields the bare template. The label is expected with its
// brace placeholder still in place.
TEST_F(FunctionManagerTest, FreshDocumentIsTheTemplate)
{
    const _bstr_t xml = documents_detail::NodeXml(manager.GetDocument());
    EXPECT_EQ(xml,
              _bstr_t(L"<FDT xmlns=\"x-schema:DTMFunctionsSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
                      L"xmlns:appId=\"x-schema:FDTApplicationIdSchema.xml\"><Functions label=\"{dtmFunctions}\" "
                      L"fdt:name=\"\" help=\"\"/></FDT>"));
    EXPECT_TRUE(Validates(xml));
}

TEST_F(FunctionManagerTest, FunctionsDocumentOfThisDeviceMatchesTheGoldenDocument)
{
    // Checked first, so that a schema that did not load is reported as such instead of as a wrong
    // document.
    ASSERT_TRUE(HasSchema(L"x-schema:DTMFunctionsSchema.xml"));
    ASSERT_TRUE(HasSchema(L"x-schema:FDTApplicationIdSchema.xml"));
    RegisterDeviceFunctions();
    // Has to be set before GetXML, which works out the enabled marks from the state at that
    // moment.
    status.state = DtmStateOnline;
    const _bstr_t xml = manager.GetXML(OperationState(L"runtime"));
    EXPECT_EQ(xml, ReadGolden("FunctionsOfThisDevice.xml"));
    EXPECT_TRUE(Validates(xml));
    // One GetXML calls the hook exactly once, with the phase already turned from "runtime" into 3.
    EXPECT_EQ(callback.phases, (std::vector<LONG>{3}));
}

// Walks one manager through several states to show that GetXML works the marks out afresh each
// time, from the DTM state and from the controls that are registered.
TEST_F(FunctionManagerTest, EnabledMarksFollowStateAndRegisteredControls)
{
    RegisterDeviceFunctions();
    // Until the first refresh every mark reads "0".
    EXPECT_EQ(Enabled(3), _bstr_t(L"0"));
    EXPECT_EQ(Enabled(10), _bstr_t(L"0"));

    status.state = DtmStateConfigured;
    manager.GetXML(OperationState(L"engineering"));
    EXPECT_EQ(Enabled(3), _bstr_t(L"1"));
    EXPECT_EQ(Enabled(10), _bstr_t(L"1"));
    for (LONG id : {11, 12, 13})
        EXPECT_EQ(Enabled(id), _bstr_t(L"0")) << id;

    // Function 3 goes off although the state has moved on, because its control is now registered
    // under the pair of ProgId and function id. The three functions that needed more than a
    // configured DTM come on.
    status.state = DtmStateCommunicationSet;
    controls.registered.insert({kOnlineProgId, 3});
    manager.GetXML(OperationState(L"engineering"));
    EXPECT_EQ(Enabled(3), _bstr_t(L"0"));
    for (LONG id : {11, 12, 13})
        EXPECT_EQ(Enabled(id), _bstr_t(L"1")) << id;

    // Removing the pair brings function 3 back with no change of state, so the earlier "0" was not
    // kept.
    controls.registered.clear();
    manager.GetXML(OperationState(L"engineering"));
    EXPECT_EQ(Enabled(3), _bstr_t(L"1"));
}

// The four phase names map to 1 to 4. Anything else gives 0 without an error: another case such as
// "Runtime", the value "notSupported", or no attribute at all.
TEST_F(FunctionManagerTest, OperationPhaseOfTheOperationStateDocument)
{
    const struct {
        _bstr_t state;
        LONG phase;
    } cases[] = {
        {OperationState(L"engineering"), 1},
        {OperationState(L"commissioning"), 2},
        {OperationState(L"runtime"), 3},
        {OperationState(L"service"), 4},
        {OperationState(L"Runtime"), 0},
        {OperationState(L"notSupported"), 0},
        {L"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml'/>", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager.GetOperationPhase(c.state), c.phase) << c.state.utf8();

    // This text is well formed but lacks the namespace, so it is refused before the phase is read.
    // The message names the schema that was expected.
    const CBaseException error = CatchFramework([&] { manager.GetOperationPhase(L"<FDT operationPhase='runtime'/>"); });
    EXPECT_EQ(error.GetErrorCode(), 526);
    EXPECT_EQ(error.GetMessage(), _bstr_t(L"x-schema:FDTOperationPhaseSchema.xml"));
    EXPECT_NE(error.GetLocation().wstr().find(L"CFunctionManagerImpl::GetOperationPhase"), std::wstring::npos);
    // GetXML reads the phase on its way, so it refuses the same input with the same code, and also
    // text that is not well formed.
    EXPECT_EQ(CatchFramework([&] { manager.GetXML(L"<FDT operationPhase='runtime'/>"); }).GetErrorCode(), 526);
    EXPECT_EQ(CatchFramework([&] { manager.GetXML(L"<FDT"); }).GetErrorCode(), 526);
}

TEST_F(FunctionManagerTest, GetXmlBeforeInitializeIsNotInitialized)
{
    CFunctionManagerImpl fresh;
    const CBaseException error = CatchFramework([&] { fresh.GetXML(OperationState(L"runtime")); });
    EXPECT_EQ(error.GetErrorCode(), 528);
    EXPECT_NE(error.GetLocation().wstr().find(L"CFunctionManagerImpl::GetXML"), std::wstring::npos);
    // AddFunction lets a plain _com_error through here rather than a framework exception, hence
    // the try block in place of CatchFramework. ADD_FAILURE covers the case in which nothing is
    // thrown.
    try {
        fresh.AddFunction(20, L"", 2, false);
        ADD_FAILURE() << "added without a document";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
    // A check that fails on the way is logged and reads as not available.
    CapturingLogger logger;
    EXPECT_EQ(CatchFramework([&] { fresh.CheckFunctionAvailable(3, false); }).GetErrorCode(), 530);
    ASSERT_EQ(logger.Errors().size(), 1u);
    EXPECT_EQ(logger.Errors()[0].message, L"COM exception");
}

// CheckFunctionAvailable decides by the id's element in the document and, when its second argument
// is true, also by whether the function is printable. A refusal is error 530 with the id as its
// message.
TEST_F(FunctionManagerTest, AvailabilityReadsTheDocument)
{
    CapturingLogger logger;
    RegisterDeviceFunctions();
    CBaseException error = CatchFramework([&] { manager.CheckFunctionAvailable(3, false); });
    EXPECT_EQ(error.GetErrorCode(), 530);
    EXPECT_EQ(error.GetMessage(), _bstr_t(L"3"));

    status.state = DtmStateConfigured;
    manager.GetXML(OperationState(L"runtime"));
    EXPECT_NO_THROW(manager.CheckFunctionAvailable(3, false));
    EXPECT_NO_THROW(manager.CheckFunctionAvailable(3, true)); // printable standard function
    EXPECT_NO_THROW(manager.CheckFunctionAvailable(10, false));
    // Function 10 is available, as the line above shows; it fails only when asked for as
    // printable, since it was registered with false.
    EXPECT_EQ(CatchFramework([&] { manager.CheckFunctionAvailable(10, true); }).GetErrorCode(), 530);
    EXPECT_EQ(CatchFramework([&] { manager.CheckFunctionAvailable(11, false); }).GetErrorCode(), 530);
    // Document functions carry no function id in the document.
    EXPECT_EQ(CatchFramework([&] { manager.CheckFunctionAvailable(251, true); }).GetErrorCode(), 530);
    // The hook removed function 16 from the document although its entry stays registered.
    EXPECT_EQ(CatchFramework([&] { manager.CheckFunctionAvailable(16, false); }).GetErrorCode(), 530);
    // An ordinary refusal is not logged, unlike the check on a manager without a document, which
    // logs its COM failure.
    EXPECT_TRUE(logger.Errors().empty());
}

// The refusal concerns the second entry only. Its element is already on the way into the document,
// so the document ends up with two elements of id 3.
TEST_F(FunctionManagerTest, DuplicateIdIsRefusedAfterItsElementWasAppended)
{
    manager.AddStandardFunction(3, 12, kOnlineProgId, 2, true);
    const CBaseException error =
        CatchFramework([&] { manager.AddStandardFunction(3, 8, L"ZELK_HART_PELTO_Observe.UICtrl", 0, false); });
    EXPECT_EQ(error.GetErrorCode(), 523);
    EXPECT_EQ(error.GetMessage(), _bstr_t(L""));
    CComPtr<IXMLDOMNodeList> elements;
    manager.GetDocument()->selectNodes(_bstr_t(L"//StandardFunction[@functionId='3']").GetBSTR(), &elements);
    LONG count = 0;
    elements->get_length(&count);
    EXPECT_EQ(count, 2);
    // The first element is the one that counts; the first entry keeps the id.
    manager.GetXML(OperationState(L"runtime"));
    // Shows which element counts: the first was added as printable and the second was not, so this
    // check passes only on the first.
    EXPECT_NO_THROW(manager.CheckFunctionAvailable(3, true));
    EXPECT_EQ(manager.FindActiveXProgId(FunctionCall(L"3")), _bstr_t(kOnlineProgId));
}

// Covers how labels and names are filled in when a key has no text or an application number has no
// name.
TEST_F(FunctionManagerTest, LabelsOfAddedFunctions)
{
    CFunctionBase* plain = manager.AddFunction(20, L"FUNCTION_TEST_UNKNOWN_KEY", 2, true);
    ASSERT_NE(plain, nullptr);
    // Application 0 is written as not supported, with the ##fdtNotSupported name and no
    // application id to read. Number 99, which has no name, appears as its own digits.
    manager.AddStandardFunction(21, 0, L"Zelk.None", 2, false);
    manager.AddStandardFunction(22, 99, L"Zelk.Other", 2, false);
    // Fetched once and read again after each GetXML below, which works because GetXML updates this
    // same document.
    IXMLDOMDocument2* document = manager.GetDocument();
    EXPECT_EQ(CXMLUtilities::GetNodeValue(document, L"//Function[@functionId='20']/@label", true), _bstr_t(L""));
    EXPECT_EQ(CXMLUtilities::GetNodeValue(document, L"//Function[@functionId='20']/@hasGUI", true), _bstr_t(L"0"));
    EXPECT_EQ(CXMLUtilities::GetNodeValue(document, L"//StandardFunction[@functionId='21']/@fdt:name", true),
              _bstr_t(L"##fdtNotSupported"));
    EXPECT_EQ(CXMLUtilities::GetNodeValue(document,
                                          L"//StandardFunction[@functionId='21']/appId:ApplicationId/"
                                          L"@applicationId",
                                          true),
              _bstr_t(L""));
    EXPECT_EQ(CXMLUtilities::GetNodeValue(document, L"//StandardFunction[@functionId='22']/@fdt:name", true),
              _bstr_t(L"99"));

    // The label is empty until GetXML looks the key up. Without a text the key itself is shown;
    // once a text is added, the next GetXML replaces the key with it.
    manager.GetXML(OperationState(L"runtime"));
    EXPECT_EQ(CXMLUtilities::GetNodeValue(document, L"//Function[@functionId='20']/@label", true),
              _bstr_t(L"FUNCTION_TEST_UNKNOWN_KEY"));
    Language().AddText(L"FUNCTION_TEST_UNKNOWN_KEY", L"Reset totalizer");
    manager.GetXML(OperationState(L"runtime"));
    EXPECT_EQ(CXMLUtilities::GetNodeValue(document, L"//Function[@functionId='20']/@label", true),
              _bstr_t(L"Reset totalizer"));
    // The name keeps the key given at the Add.
    EXPECT_EQ(CXMLUtilities::GetNodeValue(document, L"//Function[@functionId='20']/@fdt:name", true),
              _bstr_t(L"FUNCTION_TEST_UNKNOWN_KEY"));
    // This key is not in kTexts, so TearDown would leave it behind.
    Language().RemoveText(L"FUNCTION_TEST_UNKNOWN_KEY");
}

// ExecuteFunction carries out only functions without a user interface. Function 3 is refused both
// before and after it is enabled, with the same code.
TEST_F(FunctionManagerTest, InvokingAFunctionWithAUserInterfaceIsRefused)
{
    RegisterDeviceFunctions();
    // Before the first refresh nothing is enabled.
    EXPECT_EQ(CatchFramework([&] { manager.ExecuteFunction(L"i1", FunctionCall(L"3")); }).GetErrorCode(), 530);

    manager.GetXML(OperationState(L"runtime"));
    const CBaseException error = CatchFramework([&] { manager.ExecuteFunction(L"i2", FunctionCall(L"3")); });
    EXPECT_EQ(error.GetErrorCode(), 530);
    // The note in the message tells this refusal apart from that of a function that is merely not
    // available, where the message is the bare id.
    EXPECT_EQ(error.GetMessage(), _bstr_t(L"3 (is user interface!)"));
    EXPECT_EQ(CatchFramework([&] { manager.ExecuteFunction(L"i3", FunctionCall(L"251")); }).GetErrorCode(), 530);
    // The refusal comes before any effect: no end is reported, no control is opened and the hook
    // is not asked.
    EXPECT_TRUE(sink.finished.empty());
    EXPECT_TRUE(controls.opened.empty());
    EXPECT_TRUE(callback.executed.empty());
}

// Takes function 20 through the four ways a hook can end: returning false, returning true,
// reporting the end itself, and throwing.
TEST_F(FunctionManagerTest, InvokingAPlainFunctionGoesToTheHookAndFinishes)
{
    manager.AddFunction(20, L"", 2, false);
    manager.GetXML(OperationState(L"runtime"));

    manager.ExecuteFunction(L"i1", FunctionCall(L"20"));
    ASSERT_EQ(sink.finished.size(), 1u);
    EXPECT_EQ(sink.finished[0].invokeId, L"i1");
    // The hook's false result is not an error: ExecuteFunction returns normally and the sink hears
    // of a call without success.
    EXPECT_FALSE(sink.finished[0].success);
    EXPECT_EQ(callback.executed, (std::vector<LONG>{20}));
    EXPECT_EQ(callback.lastInvokeId, L"i1");

    callback.result = true;
    manager.ExecuteFunction(L"i2", FunctionCall(L"20"));
    ASSERT_EQ(sink.finished.size(), 2u);
    EXPECT_TRUE(sink.finished[1].success);

    // A hook that reports the end itself.
    callback.handled = true;
    manager.ExecuteFunction(L"i3", FunctionCall(L"20"));
    // Still two entries, although result is still true: handled alone decides whether the manager
    // reports the end.
    EXPECT_EQ(sink.finished.size(), 2u);

    // A failing hook: the frame still hears of the end, then the failure goes on.
    callback.handled = false;
    callback.raise = true;
    const CBaseException error = CatchFramework([&] { manager.ExecuteFunction(L"i4", FunctionCall(L"20")); });
    // The std::runtime_error reaches the caller as a framework exception with code 550 and the
    // original text as its message.
    EXPECT_EQ(error.GetErrorCode(), 550);
    EXPECT_EQ(error.GetMessage(), _bstr_t(L"device busy"));
    EXPECT_NE(error.GetLocation().wstr().find(L"CFunctionManagerImpl::ExecuteFunction"), std::wstring::npos);
    ASSERT_EQ(sink.finished.size(), 3u);
    EXPECT_EQ(sink.finished[2].invokeId, L"i4");
    // False although result is still true, because the hook threw before it could return it.
    EXPECT_FALSE(sink.finished[2].success);
}

TEST_F(FunctionManagerTest, HostileFunctionIdsNeverReachAFunction)
{
    RegisterDeviceFunctions();
    manager.AddFunction(20, L"", 2, false);
    // The DTM is online and the document refreshed, so the refusals below come from the ids and
    // not from functions that are switched off.
    status.state = DtmStateOnline;
    manager.GetXML(OperationState(L"runtime"));
    // The entries fail at different stages. The one with quotes ends the attribute early and
    // leaves text that is not well formed XML; the one with brackets is a valid attribute value
    // but no number; 99999999999 is above 2147483647, the largest 32-bit value.
    const wchar_t* const hostile[] = {
        L"..\\..\\Windows\\System32\\cmd.exe",
        L"/etc/passwd",
        L"3' or '1'='1",
        L"20]|//*[@functionId",
        L"ZELK_HART_PELTO_Online.UICtrl",
        L"99999999999",
        L"",
    };
    for (const wchar_t* id : hostile) {
        const _bstr_t call = FunctionCall(id);
        // Only a nonzero code is asked for, since the code depends on the stage at which the id is
        // refused.
        EXPECT_NE(CatchFramework([&] { manager.ExecuteFunction(L"i", call); }).GetErrorCode(), 0) << id;
        EXPECT_NE(CatchFramework([&] { manager.FindActiveXProgId(call); }).GetErrorCode(), 0) << id;
        EXPECT_NE(CatchFramework([&] { manager.FindActiveXClassId(call); }).GetErrorCode(), 0) << id;
    }
    // A number that names no registered function.
    const CBaseException unknown = CatchFramework([&] { manager.FindActiveXProgId(FunctionCall(L"77")); });
    EXPECT_EQ(unknown.GetErrorCode(), 530);
    // The lookup reports the whole call document as its message, where CheckFunctionAvailable
    // reports just the id.
    EXPECT_EQ(unknown.GetMessage(), FunctionCall(L"77"));
    EXPECT_TRUE(sink.finished.empty());
    EXPECT_TRUE(callback.executed.empty());
    EXPECT_TRUE(controls.opened.empty());
}

TEST_F(FunctionManagerTest, FunctionCallDocumentsOfTheFrameAreChecked)
{
    RegisterDeviceFunctions();
    EXPECT_EQ(manager.GetFunctionId(FunctionCall(L"13")), 13);
    // GetFunctionId only reads and converts the id. It does not ask whether such a function is
    // registered, so -4 comes back as it stands.
    EXPECT_EQ(manager.GetFunctionId(FunctionCall(L"-4")), -4);
    // The schema asks for the function call and its id.
    EXPECT_EQ(CatchFramework([&] {
                  manager.GetFunctionId(L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml'/>");
              }).GetErrorCode(),
              526);

    // The id attribute is in its right namespace here but the root element is not, and that alone
    // is enough for a refusal. The message names the schema the root should belong to.
    const CBaseException wrongNamespace = CatchFramework(
        [&] { manager.GetFunctionId(L"<FDT xmlns:func='x-schema:DTMFunctionsSchema.xml' func:functionId='3'/>"); });
    EXPECT_EQ(wrongNamespace.GetErrorCode(), 526);
    EXPECT_EQ(wrongNamespace.GetMessage(), _bstr_t(L"x-schema:DTMFunctionCallSchema.xml"));
    // A document that the schema refuses.
    EXPECT_EQ(CatchFramework([&] {
                  manager.GetFunctionId(
                      L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml'><Unknown/><FDTFunctionCall/></FDT>");
              }).GetErrorCode(),
              526);
    // Code 549 rather than 526: the document itself is accepted, and the failure comes when "x3"
    // is turned into a number.
    EXPECT_EQ(CatchFramework([&] { manager.GetFunctionId(FunctionCall(L"x3")); }).GetErrorCode(), 549);
}

// Points the registry at a file in a temporary folder, writes one class there and resolves a
// function to its ProgId and from there to its class id.
TEST_F(FunctionManagerTest, ProgIdAndClassIdOfAFunctionsControl)
{
    // The process id in the name keeps test processes that run side by side out of each other's
    // registry file.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelk-functions-registry-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const char* old = std::getenv(platform::kRegistryFileVariable);
    // Copied at once, because the pointer from getenv may no longer hold after setenv. The
    // optional keeps a variable that was not set apart from one set to an empty text, so that the
    // end of the test can restore either.
    const std::optional<std::string> previous = old ? std::optional<std::string>(old) : std::nullopt;
    // Has to come before the first registry call of the test, so that the key goes into the
    // temporary file.
    setenv(platform::kRegistryFileVariable, (folder / "registry").c_str(), 1);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"ZELK_HART_PELTO_Online.UICtrl\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring clsid = L"{5E1C0DE5-0000-4000-8000-0000000000A3}";
    // COM keeps a class id in the unnamed value of the ProgId's CLSID key, hence the null name.
    // The size is in bytes and includes the closing zero: 38 characters plus 1 makes 39 wide
    // characters.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                   static_cast<DWORD>((clsid.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);

    RegisterDeviceFunctions();
    // No availability check is made.
    EXPECT_EQ(manager.FindActiveXProgId(FunctionCall(L"3")), _bstr_t(kOnlineProgId));
    EXPECT_EQ(manager.FindActiveXProgId(FunctionCall(L"14")), _bstr_t(L"ZELK_HART_PELTO_PRINT"));
    // The registry holds the class id with braces; the result comes without them.
    EXPECT_EQ(manager.FindActiveXClassId(FunctionCall(L"3")), _bstr_t(L"5E1C0DE5-0000-4000-8000-0000000000A3"));

    // Function 11 is registered with the manager, but its ProgId has no key in the registry file.
    // That gives 535 with the ProgId, not the 530 of an unknown function.
    const CBaseException notRegistered = CatchFramework([&] { manager.FindActiveXClassId(FunctionCall(L"11")); });
    EXPECT_EQ(notRegistered.GetErrorCode(), 535);
    EXPECT_EQ(notRegistered.GetMessage(), _bstr_t(L"ZELK_HART_PELTO_Observe.UICtrl"));
    const CBaseException document = CatchFramework([&] { manager.FindActiveXProgId(FunctionCall(L"251")); });
    EXPECT_EQ(document.GetErrorCode(), 530);
    EXPECT_EQ(document.GetMessage(), FunctionCall(L"251"));

    if (previous)
        setenv(platform::kRegistryFileVariable, previous->c_str(), 1);
    else
        unsetenv(platform::kRegistryFileVariable);
    std::filesystem::remove_all(folder);
}

TEST_F(FunctionManagerTest, BuiltFunctionCallDocuments)
{
    ASSERT_TRUE(HasSchema(L"x-schema:DTMFunctionCallSchema.xml"));
    // The arguments are the id, whether to check availability, the phase and the application.
    // Function 14 is not registered yet, which is allowed because the check is off. Phase 0
    // becomes "notSupported", and application 0 leaves out the ApplicationId element.
    const _bstr_t print = manager.GetFunctionCall(14, false, 0, 0);
    EXPECT_EQ(print, _bstr_t(L"<?xml version=\"1.0\"?>\r\n<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\" "
                             L"xmlns:func=\"x-schema:DTMFunctionsSchema.xml\" "
                             L"xmlns:appId=\"x-schema:FDTApplicationIdSchema.xml\" "
                             L"xmlns:ops=\"x-schema:FDTOperationPhaseSchema.xml\"><FDTFunctionCall "
                             L"func:functionId=\"14\" ops:operationPhase=\"notSupported\"/></FDT>"))
        << print.utf8();
    EXPECT_TRUE(Validates(print));

    // Phase 3 is written as "runtime" and application 6 as a child element with fdtForce.
    const _bstr_t force = manager.GetFunctionCall(13, false, 3, 6);
    EXPECT_NE(force.wstr().find(L"<FDTFunctionCall func:functionId=\"13\" ops:operationPhase=\"runtime\">"
                                L"<appId:ApplicationId applicationId=\"fdtForce\"/></FDTFunctionCall>"),
              std::wstring::npos)
        << force.utf8();
    EXPECT_TRUE(Validates(force));
    // A built call can be read back by the manager: 13 goes in and 13 comes out.
    EXPECT_EQ(manager.GetFunctionId(force), 13);
    // Phase 9 is outside 1 to 4 and is written like 0 instead of being refused.
    EXPECT_NE(manager.GetPrintFunctionCall(2, false, 9, 0).wstr().find(L"ops:operationPhase=\"notSupported\""),
              std::wstring::npos);

    // With the check, the function must be available.
    RegisterDeviceFunctions();
    EXPECT_EQ(CatchFramework([&] { manager.GetFunctionCall(3, true, 0, 0); }).GetErrorCode(), 530);
    manager.GetXML(OperationState(L"runtime"));
    EXPECT_NO_THROW(manager.GetFunctionCall(3, true, 0, 0));
    EXPECT_NO_THROW(manager.GetPrintFunctionCall(3, true, 0, 0));
    // Function 10 is enabled at this point, so it is the demand for a printable function that
    // refuses it.
    EXPECT_EQ(CatchFramework([&] { manager.GetPrintFunctionCall(10, true, 0, 0); }).GetErrorCode(), 530);
}

// LoadTemplate replaces a key in braces with its text, makes the result the manager's document and
// reports text that does not parse as 526.
TEST_F(FunctionManagerTest, LoadedTemplatesAreTranslated)
{
    Language().AddText(L"FUNCTION_TEST_LIST", L"Device functions");
    manager.LoadTemplate(L"<FDT xmlns='x-schema:DTMFunctionsSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                         L"<Functions label='{FUNCTION_TEST_LIST}' fdt:name='' help='{}'/></FDT>");
    EXPECT_EQ(CXMLUtilities::GetNodeValue(manager.GetDocument(), L"//Functions/@label", true),
              _bstr_t(L"Device functions"));
    // Adds go into the loaded document.
    manager.AddFunction(20, L"", 2, false);
    EXPECT_NE(documents_detail::SelectFirst(manager.GetDocument(), L"//Functions/Function[@functionId='20']"), nullptr);
    Language().RemoveText(L"FUNCTION_TEST_LIST");

    const CBaseException error = CatchFramework([&] { manager.LoadTemplate(L"<FDT><Functions></FDT>"); });
    EXPECT_EQ(error.GetErrorCode(), 526);
    EXPECT_NE(error.GetLocation().wstr().find(L"CFunctionManagerImpl::LoadTemplate"), std::wstring::npos);
    // A file that cannot be loaded gives the same code as a template that does not parse.
    EXPECT_EQ(CatchFramework([&] { manager.LoadTemplateFromFile(L".\\no\\such\\functions.xml"); }).GetErrorCode(), 526);
}

// Adding functions makes no document yet: it is made at its first use from the steps in their
// order, with the texts of the moment of each step, and reads as the document made step by step.
TEST_F(FunctionManagerTest, DocumentIsMadeAtItsFirstUseAsTheStepsWouldHaveMadeIt)
{
    RegisterDeviceFunctions();
    EXPECT_FALSE(manager.HasDocument());
    // The application's name is taken in the language of the Add.
    Language().AddText(L"fdtObserve", L"Watch");
    status.state = DtmStateOnline;
    const _bstr_t xml = manager.GetXML(OperationState(L"runtime"));
    EXPECT_TRUE(manager.HasDocument());
    EXPECT_EQ(xml, ReadGolden("FunctionsOfThisDevice.xml"));
    Language().AddText(L"fdtObserve", L"Observe");

    // Each case is one way of using a manager for the first time, and each must make the document
    // by itself.
    struct Case {
        const char* what;
        std::function<void(CFunctionManagerImpl&)> use;
    };
    const std::vector<Case> uses = {
        {"document", [](CFunctionManagerImpl& m) { m.GetDocument(); }},
        {"xml", [&](CFunctionManagerImpl& m) { m.GetXML(OperationState(L"runtime")); }},
        {"check", [](CFunctionManagerImpl& m) { CatchFramework([&] { m.CheckFunctionAvailable(3, true); }); }},
    };
    for (const Case& use : uses) {
        SCOPED_TRACE(use.what);
        CFunctionManagerImpl later;
        // Initialized without a hook, which the uses below accept.
        later.Initialize(&status, &sink, &controls, nullptr);
        later.AddStandardFunction(3, 12, kOnlineProgId, 2, true);
        // The default function is held back like the Adds and appears later as an attribute of the
        // root element.
        later.SetDefaultFunctionId(3);
        later.AddActiveXFunction(10, L"DTMCOREIMPL_ABOUTDTM_FUNCTION_LABEL", L"Zelk.About", 2, false);
        // A template that does not load leaves the steps; they go into the document made later.
        EXPECT_EQ(CatchFramework([&] { later.LoadTemplate(L"<FDT><Functions></FDT>"); }).GetErrorCode(), 526);
        EXPECT_FALSE(later.HasDocument());
        use.use(later);
        ASSERT_TRUE(later.HasDocument());
        IXMLDOMDocument2* document = later.GetDocument();
        EXPECT_EQ(CXMLUtilities::GetNodeValue(document, L"/FDT/@defaultFunctionId", true), _bstr_t(L"3"));
        const std::vector<CComPtr<IXMLDOMNode>> functions = documents_detail::SelectAll(document, L"/FDT/Functions/*");
        // Exactly two, in the order of the Adds: the failed template neither dropped a step nor
        // caused one to be written twice.
        ASSERT_EQ(functions.size(), 2u);
        EXPECT_EQ(CXMLUtilities::GetNodeValue(functions[0], L"@functionId", true), _bstr_t(L"3"));
        EXPECT_EQ(CXMLUtilities::GetNodeValue(functions[1], L"@functionId", true), _bstr_t(L"10"));
        EXPECT_NO_THROW(later.CheckFunctionAvailable(3, true));
    }

    // A template that loads replaces the steps not yet written.
    CFunctionManagerImpl replaced;
    replaced.Initialize(&status, &sink, &controls, nullptr);
    replaced.AddFunction(20, L"", 2, false);
    // Loading the manager's own template gives a document at once, and function 20, added before
    // it, is not in it.
    replaced.LoadTemplate(CFunctionManagerImpl::Template());
    EXPECT_TRUE(replaced.HasDocument());
    EXPECT_EQ(documents_detail::SelectFirst(replaced.GetDocument(), L"//Function"), nullptr);
}

// Checks a document against two sets of schemas: the 1.2 set refuses it as GetXML returns it and
// accepts it after CXMLTagFilter_1_2 has worked on it.
TEST_F(FunctionManagerTest, FdtOneTwoFrameAcceptsTheFilteredDocument)
{
    RegisterDeviceFunctions();
    // Application 13 and the default function below put two things into the document that the
    // filter is expected to take out.
    manager.AddStandardFunction(30, 13, L"Zelk.Identify", 2, false);
    manager.SetDefaultFunctionId(3);
    _bstr_t xml = manager.GetXML(OperationState(L"runtime"));
    EXPECT_TRUE(Validates(xml));
    EXPECT_NE(xml.wstr().find(L"defaultFunctionId=\"3\""), std::wstring::npos);

    // The cache is emptied first so that the document's schema names are answered by the 1.2
    // folder and not by the schemas already loaded.
    GetXMLLoader()->ResetSchemaCache();
    ASSERT_TRUE(GetXMLLoader()->AddSchemasFromFolder(_bstr_t((SchemaFolder() + "/fdt12").c_str()), false));
    // Both outcomes are taken while the 1.2 schemas are loaded and judged further down, after the
    // usual ones are back for the tests that follow.
    const bool refused = !Validates(xml);
    StateStatus filterStatus;
    CXMLTagFilter_1_2 filter(&filterStatus);
    // Changes xml in place, so the unfiltered text has to be validated before this call.
    filter.FilterFunctionsDocument(xml);
    const ::testing::AssertionResult accepted = Validates(xml);
    GetXMLLoader()->ResetSchemaCache();
    ASSERT_TRUE(GetXMLLoader()->AddSchemasFromFolder(_bstr_t(SchemaFolder().c_str()), false));

    EXPECT_TRUE(refused);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(xml.wstr().find(L"defaultFunctionId"), std::wstring::npos);
    EXPECT_EQ(xml.wstr().find(L"applicationId=\"fdtIdentify\""), std::wstring::npos) << xml.utf8();
}
