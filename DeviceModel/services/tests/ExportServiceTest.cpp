/*
 * Tests how parameters of the offline data set are written as FDT variables into the frame's
 * parameter document, and how such variables are read back. The fixture fills the online and the
 * offline data set with the same parameters and gives start values to the offline one only. A test
 * registers ids with AddVariable where it needs an export, wraps XML text in a ParameterDocument
 * and passes it to ExportVariables or ReadExportedParameters. The service works on the document's
 * own DOM, so results are checked either by querying that DOM or by reading the bench's data sets.
 * Registration must come before ExportVariables, while the import works without it.
 */
#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/services/ExportServiceBase.h"
#include "DeviceModel/services/tests/ServicesTestBench.h"
#include "dtmframework/documents/DTMParameterDocumentImpl.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"

#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/StringParameter.h"
#include "platform/com/Text.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using services_test::ServicesTestBench;

// The frame's parameter document with the selection namespaces the parameter document sets.
class ParameterDocument : public CDTMParameterDocumentImpl {
public:
    // Queries may use the fdt prefix only because SelectionNamespaces binds it here; MSXML does
    // not take prefixes for a query from the document's own declarations.
    explicit ParameterDocument(const std::wstring& text)
    {
        m_document = GetXMLLoader()->LoadFromString(_bstr_t(text.c_str()), false, &g_NullNamespaceManager);
        _variant_t namespaces(L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'");
        m_document->setProperty(CComBSTR(L"SelectionNamespaces"), namespaces);
    }
    CComPtr<IXMLDOMDocument2> GetDocument() override { return m_document; }

    // Gives the markup of the first match in document order. No match gives an empty string, so a
    // missing node shows up as a failed comparison and not as a null access.
    std::wstring Xml(const wchar_t* query)
    {
        CComPtr<IXMLDOMNode> node;
        m_document->selectSingleNode(CComBSTR(query), &node);
        if (!node) {
            return L"";
        }
        CComBSTR xml;
        node->get_xml(&xml);
        return std::wstring(xml.m_str, xml.Length());
    }

    // GetDocument hands out this same DOM and not a copy, so Xml sees whatever an export has
    // changed.
    CComPtr<IXMLDOMDocument2> m_document;
};

// Both macros are plain wide literals, so they join with the literals next to them at compile
// time. A run-time string between them needs operator+, as in FailingVariableTest.
#define DOCUMENT_START                                                                                                 \
    L"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DtmDevice>"
#define DOCUMENT_END L"</DtmDevice></FDT>"

class ExportServiceTest : public ::testing::Test {
protected:
    ExportServiceTest() : m_service(&m_bench.m_common, &m_bench.m_parameters)
    {
        // Both data sets get the same ids, names and types, so that a value landing in the wrong
        // one can be noticed. Only the online factory is given the common services.
        for (CVirtualMemory* dataSet : {&m_bench.m_online, &m_bench.m_offline}) {
            CParameterFactory factory(dataSet, dataSet == &m_bench.m_online ? &m_bench.m_common : nullptr);
            // The cast is needed to reach the AddPossibleValue that takes a one-byte value. The
            // enumeration keeps 1 and 7, with a gap, so an index cannot be mistaken for a position
            // in the list.
            auto* unit = dynamic_cast<CEnum8Parameter*>(factory.CreateEnumParameter(210, L"Unit", 60));
            unit->AddPossibleValue(BYTE{1}, L"UNIT_BAR", L"");
            unit->AddPossibleValue(BYTE{7}, L"UNIT_PSI", L"");
            auto* flags = factory.CreateBitEnumParameter(211, L"Flags", 70);
            flags->AddBit(1, L"FLAG_A", L"");
            flags->AddBit(4, L"FLAG_C", L"");
            factory.CreateStringParameter(212, L"Text", 81, 4);
            // This value type has no form as an exported variable: the export leaves parameter 213
            // out, and an import that names it is refused.
            factory.CreateEnumParameter(213, L"Wide", 61);
            factory.CreateStringParameter(214, L"Secret", 81, 4)->SetPassword(true);
            // Parameter 203 is not created here, so the bench must have added it before this
            // constructor body runs.
            dataSet->GetPrimitiveParameter(203)->SetHandling(0);
        }
        // The tests count on these start values: 7 selects UNIT_PSI, 4 sets FLAG_C alone, and the
        // "<" in the text has to come out escaped as "&lt;".
        m_bench.SetOffline(200, L"42");
        m_bench.SetOffline(210, L"7");
        m_bench.SetOffline(211, L"4");
        m_bench.SetOffline(212, L"ab<");
        m_bench.SetOffline(214, L"pw12");
    }

    // The value of the offline data set's applied configuration (its main buffer).
    std::wstring Applied(LONG id)
    {
        CVirtualMemory& offline = m_bench.m_offline;
        // Offline reads the working copy while there is one, so the applied value is only visible
        // after the working copy has been refilled from the main buffer. The edits are therefore
        // saved first and put back at the end. With 212 edited to "edit" over an applied "ab<",
        // this returns "ab<" and a later Offline(212) still gives "edit".
        const bool editing = offline.HasWorkingCopy();
        // This has to be a copy: CreateWorkingCopy overwrites the buffer it is taken from.
        const CBinaryBuffer working(*offline.GetBuffer(true));
        if (editing) {
            offline.CreateWorkingCopy();
        }
        const std::wstring value = m_bench.Offline(id);
        if (editing) {
            offline.GetBuffer(true)->Assign(working);
        }
        return value;
    }

    // Must stay declared before m_service, which is constructed with addresses of the bench's
    // members.
    ServicesTestBench m_bench;
    CExportServiceBase m_service;
};

TEST_F(ExportServiceTest, WritesTheRegisteredParametersOfTheOfflineDataSetInRegistrationOrder)
{
    // Registration does not check the id: 213 and 999 are accepted as well, but the export writes
    // nothing for either of them.
    for (ULONG id : {212u, 200u, 210u, 211u, 213u, 999u}) {
        EXPECT_TRUE(m_service.AddVariable(id));
    }
    // A second registration is refused, so Mode appears once in the output, at its first position.
    EXPECT_FALSE(m_service.AddVariable(200));
    ParameterDocument document(DOCUMENT_START L"<ExportedVariables><Stale/></ExportedVariables>" DOCUMENT_END);

    m_service.ExportVariables(&document);

    // Every exported variable carries this block. Its writeAccess of 0 is what makes an import
    // pass over the variable later.
    const std::wstring status =
        L"<fdt:StatusInformation readAccess=\"1\" writeAccess=\"0\"><fdt:EnumeratorEntry index=\"0\" name=\"\"/>"
        L"</fdt:StatusInformation>";
    // The order Text, Mode, Unit, Flags follows the registration 212, 200, 210, 211 and not the
    // ids. The byteLength of Text is 4, the declared length, although "ab<" has three characters.
    // Enumerations carry the current entry first and then the full list of possible entries. The
    // Stale element is gone because the section is replaced and not extended.
    EXPECT_EQ(
        document.Xml(L"//ExportedVariables"),
        L"<ExportedVariables><fdt:DtmVariables name=\"DTM Variables\">"
        L"<fdt:DtmVariable name=\"Text\"><fdt:Value><fdt:Variant dataType=\"ascii\" byteLength=\"4\">"
        L"<fdt:StringData string=\"ab&lt;\"/></fdt:Variant></fdt:Value>" +
            status +
            L"</fdt:DtmVariable>"
            L"<fdt:DtmVariable name=\"Mode\"><fdt:Value><fdt:Variant dataType=\"int\" byteLength=\"1\">"
            L"<fdt:NumberData number=\"42\"/></fdt:Variant></fdt:Value>" +
            status +
            L"</fdt:DtmVariable>"
            L"<fdt:DtmVariable name=\"Unit\"><fdt:Value><fdt:Variant dataType=\"enumerator\" byteLength=\"1\">"
            L"<fdt:EnumeratorVariable><fdt:Variable><fdt:EnumeratorEntry index=\"7\" name=\"UNIT_PSI\"/>"
            L"</fdt:Variable><fdt:EnumeratorEntries><fdt:EnumeratorEntry index=\"1\" name=\"UNIT_BAR\"/>"
            L"<fdt:EnumeratorEntry index=\"7\" name=\"UNIT_PSI\"/></fdt:EnumeratorEntries>"
            L"</fdt:EnumeratorVariable></fdt:Variant></fdt:Value>" +
            status +
            L"</fdt:DtmVariable>"
            L"<fdt:DtmVariable name=\"Flags\"><fdt:Value><fdt:Variant dataType=\"bitEnumerator\" byteLength=\"1\">"
            L"<fdt:BitEnumeratorVariable><fdt:BitVariable><fdt:EnumeratorEntry index=\"4\" name=\"FLAG_C\"/>"
            L"</fdt:BitVariable><fdt:EnumeratorEntries><fdt:EnumeratorEntry index=\"1\" name=\"FLAG_A\"/>"
            L"<fdt:EnumeratorEntry index=\"4\" name=\"FLAG_C\"/></fdt:EnumeratorEntries>"
            L"</fdt:BitEnumeratorVariable></fdt:Variant></fdt:Value>" +
            status + L"</fdt:DtmVariable></fdt:DtmVariables></ExportedVariables>");
    // The values come from the offline data set, yet data set 2 has to be the active one when the
    // export returns.
    EXPECT_EQ(m_bench.m_parameters.GetActiveDataSetId(), 2);
}

// With nothing registered, not even an empty ExportedVariables element is written, which leaves
// DtmDevice without children.
TEST_F(ExportServiceTest, WithoutRegisteredVariablesTheExportOnlyRemovesAStaleSection)
{
    ParameterDocument document(DOCUMENT_START L"<ExportedVariables><Stale/></ExportedVariables>" DOCUMENT_END);
    m_service.ExportVariables(&document);
    EXPECT_EQ(document.Xml(L"/FDT"), L"<FDT xmlns=\"x-schema:DTMParameterSchema.xml\" "
                                     L"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DtmDevice/></FDT>");
}

TEST_F(ExportServiceTest, ImportsWritableVariablesOfTheExportSectionIntoTheOfflineDataSet)
{
    // Four cases in one document: Count lies outside the export section, Mode is marked writable,
    // Unit has no status and counts as writable, and Alarm is marked as not writable and is
    // skipped. The skip comes before the parameter is looked at, since Alarm without a status
    // makes the import fail.
    ParameterDocument document(
        DOCUMENT_START L"<fdt:DtmVariable name='Count'><fdt:StatusInformation writeAccess='1'/><fdt:Value><fdt:Variant>"
                       L"<fdt:NumberData number='5'/></fdt:Variant></fdt:Value></fdt:DtmVariable>"
                       L"<ExportedVariables><fdt:DtmVariables>"
                       L"<fdt:DtmVariable name='Mode'><fdt:StatusInformation writeAccess='1'/><fdt:Value><fdt:Variant>"
                       L"<fdt:NumberData number='17'/></fdt:Variant></fdt:Value></fdt:DtmVariable>"
                       L"<fdt:DtmVariable name='Unit'><fdt:Value><fdt:Variant><fdt:EnumeratorVariable><fdt:Variable>"
                       L"<fdt:EnumeratorEntry "
                       L"index='1'/></fdt:Variable></fdt:EnumeratorVariable></fdt:Variant></fdt:Value>"
                       L"</fdt:DtmVariable>"
                       L"<fdt:DtmVariable name='Alarm'><fdt:StatusInformation writeAccess='0'/></fdt:DtmVariable>"
                       L"</fdt:DtmVariables></ExportedVariables>" DOCUMENT_END);

    // Opens an editing session, so that the import has to reach both the working copy and the
    // applied values beneath it.
    m_bench.m_offline.CreateWorkingCopy();
    m_bench.m_offline.ClearModified();
    m_bench.SetOffline(212, L"edit"); // an edit of the offline control, not applied

    // The result tells whether a value changed: true here, and false below when the same document
    // is read again.
    EXPECT_TRUE(m_service.ReadExportedParameters(&document));

    EXPECT_EQ(m_bench.Offline(200), L"17");
    EXPECT_EQ(m_bench.Offline(210), L"1");
    // Applied, so that the next publish saves them; the control's edit stays an edit.
    EXPECT_EQ(Applied(200), L"17");
    EXPECT_EQ(Applied(210), L"1");
    EXPECT_EQ(Applied(212), L"ab<");
    EXPECT_EQ(m_bench.Offline(212), L"edit");
    EXPECT_TRUE(m_bench.m_offline.IsModified());
    // Clears the flag left by the first import, so that the check after the second one speaks for
    // that one alone.
    m_bench.m_offline.ClearModified();
    EXPECT_FALSE(m_service.ReadExportedParameters(&document)) << "the same values change nothing";
    EXPECT_FALSE(m_bench.m_offline.IsModified());
    EXPECT_EQ(m_bench.Offline(201), L"0") << "a variable outside the export section is not read";
    EXPECT_EQ(m_bench.Online(200), L"0") << "the frame's values belong to the offline data set";
    EXPECT_EQ(m_bench.m_parameters.GetActiveDataSetId(), 2);
}

// A number that does not parse is remembered by its parameter as rejected input; a refused
// document leaves no such trace either.
TEST_F(ExportServiceTest, ARefusedImportLeavesTheValuesAndTheirInputStateAsTheyWere)
{
    m_bench.m_offline.CreateWorkingCopy();
    // The unreadable number stands last on purpose: Mode and Unit are valid and come first, so the
    // import has something to take back when Count fails.
    ParameterDocument document(
        DOCUMENT_START L"<ExportedVariables><fdt:DtmVariables>"
                       L"<fdt:DtmVariable name='Mode'><fdt:Value><fdt:Variant><fdt:NumberData number='9'/>"
                       L"</fdt:Variant></fdt:Value></fdt:DtmVariable>"
                       L"<fdt:DtmVariable name='Unit'><fdt:Value><fdt:Variant><fdt:EnumeratorVariable>"
                       L"<fdt:Variable><fdt:EnumeratorEntry index='1'/></fdt:Variable></fdt:EnumeratorVariable>"
                       L"</fdt:Variant></fdt:Value></fdt:DtmVariable>"
                       L"<fdt:DtmVariable name='Count'><fdt:Value><fdt:Variant><fdt:NumberData number='many'/>"
                       L"</fdt:Variant></fdt:Value></fdt:DtmVariable>"
                       L"</fdt:DtmVariables></ExportedVariables>" DOCUMENT_END);
    // Taken before the import, as byte copies of the working and the applied buffer, so that a
    // change in either is found even where no parameter is read back.
    const std::vector<BYTE> working = m_bench.OfflineWorking();
    const std::vector<BYTE> applied = m_bench.OfflineValue();

    EXPECT_THROW(m_service.ReadExportedParameters(&document), CBaseException);

    EXPECT_EQ(m_bench.OfflineWorking(), working);
    EXPECT_EQ(m_bench.OfflineValue(), applied);
    EXPECT_EQ(m_bench.Offline(200), L"42");
    EXPECT_EQ(m_bench.Offline(210), L"7");
    auto* count = dynamic_cast<CNumericParameter*>(m_bench.m_offline.GetParameter(201));
    ASSERT_NE(count, nullptr);
    EXPECT_FALSE(count->IsInputRejected());
    EXPECT_EQ(m_bench.Offline(201), L"0");
}

// The exported variables are documents of the FDT data types: the test frame's schemas take them.
TEST_F(ExportServiceTest, TheExportedSectionIsValidForTheFrame)
{
    // A static local, so the schemas are loaded into the shared loader once per process even if
    // the test is repeated. A failed load is kept too and ends the test at the assertion.
    static const bool loaded = GetXMLLoader()->AddSchemasFromFolder(
        _bstr_t((std::filesystem::path(ZELK_SOURCE_DIR) / "tools/testframe/schemas").wstring().c_str()),
        false);
    ASSERT_TRUE(loaded);
    // 214 is included so that the blank form of a secret is validated as well.
    for (ULONG id : {212u, 200u, 210u, 211u, 214u}) {
        m_service.AddVariable(id);
    }
    ParameterDocument document(DOCUMENT_START DOCUMENT_END);
    m_service.ExportVariables(&document);
    _bstr_t text(document.Xml(L"/FDT").c_str());
    // Without this check an export that wrote nothing could pass the validation.
    ASSERT_NE(text.wstr().find(L"fdt:DtmVariable"), std::wstring::npos);
    EXPECT_NO_THROW(GetXMLLoader()->Validate(_bstr_t(L"ExportServiceTest"), text, true))
        << platform::ToUtf8(text.wstr());
}

// A password leaves the DTM blank: the device holds it.
TEST_F(ExportServiceTest, ASecretIsExportedBlank)
{
    m_service.AddVariable(214);
    ParameterDocument document(DOCUMENT_START DOCUMENT_END);
    m_service.ExportVariables(&document);
    EXPECT_EQ(document.Xml(L"//fdt:DtmVariable[@name='Secret']//fdt:StringData"), L"<fdt:StringData string=\"\"/>");
    EXPECT_EQ(m_bench.Offline(214), L"pw12") << "the DTM itself keeps the value";
}

// The secret is offered with write access and still passed over without an error, and Mode, which
// follows it, is set. An exported secret is blank, so taking it back would wipe the stored value.
TEST_F(ExportServiceTest, AnImportNeverSetsASecret)
{
    ParameterDocument document(
        DOCUMENT_START L"<ExportedVariables><fdt:DtmVariables>"
                       L"<fdt:DtmVariable name='Secret'><fdt:StatusInformation writeAccess='1'/><fdt:Value>"
                       L"<fdt:Variant><fdt:StringData string='open'/></fdt:Variant></fdt:Value></fdt:DtmVariable>"
                       L"<fdt:DtmVariable name='Mode'><fdt:StatusInformation writeAccess='1'/><fdt:Value><fdt:Variant>"
                       L"<fdt:NumberData number='17'/></fdt:Variant></fdt:Value></fdt:DtmVariable>"
                       L"</fdt:DtmVariables></ExportedVariables>" DOCUMENT_END);
    EXPECT_NO_THROW(m_service.ReadExportedParameters(&document));
    EXPECT_EQ(m_bench.Offline(214), L"pw12");
    EXPECT_EQ(m_bench.Offline(200), L"17") << "the other variables are imported";
}

// The export marks its variables with writeAccess 0, and the import skips those. The value is
// changed from 42 to 3 in between because otherwise reading the 42 back would go unnoticed.
TEST_F(ExportServiceTest, ImportingAnExportedDocumentSetsNothing)
{
    m_service.AddVariable(200);
    ParameterDocument document(DOCUMENT_START DOCUMENT_END);
    m_service.ExportVariables(&document);
    m_bench.SetOffline(200, L"3");
    EXPECT_NO_THROW(m_service.ReadExportedParameters(&document));
    EXPECT_EQ(m_bench.Offline(200), L"3");
}

// One refused variable: "what" becomes part of the test name and so may hold only letters, digits
// and underscores, "variable" is the XML put into the section, and errorText must match exactly,
// also where it is empty.
struct FailingVariable {
    const char* what;
    const wchar_t* variable;
    const wchar_t* errorText;
};

class FailingVariableTest : public ExportServiceTest, public ::testing::WithParamInterface<FailingVariable> {};

TEST_P(FailingVariableTest, StopsTheImportWithItsErrorText)
{
    // The failing variable stands between two valid ones. Mode before it would become 9 if the
    // import were not taken back, and Count after it would become 8 if the import went on.
    ParameterDocument document(
        DOCUMENT_START L"<ExportedVariables><fdt:DtmVariables>"
                       L"<fdt:DtmVariable name='Mode'><fdt:Value><fdt:Variant><fdt:NumberData number='9'/>"
                       L"</fdt:Variant></fdt:Value></fdt:DtmVariable>" +
        std::wstring(GetParam().variable) +
        L"<fdt:DtmVariable name='Count'><fdt:Value><fdt:Variant><fdt:NumberData number='8'/>"
        L"</fdt:Variant></fdt:Value></fdt:DtmVariable>"
        L"</fdt:DtmVariables></ExportedVariables>" DOCUMENT_END);
    // Caught by hand because EXPECT_THROW would check the type only, while the code and the text
    // matter here too.
    try {
        m_service.ReadExportedParameters(&document);
        ADD_FAILURE() << "no exception";
    } catch (const CBaseException& error) {
        EXPECT_EQ(error.GetErrorCode(), 512);
        EXPECT_EQ(error.GetErrorText().wstr(), GetParam().errorText);
    }
    EXPECT_EQ(m_bench.Offline(200), L"42") << "a refused document changes no value, not those before";
    EXPECT_EQ(m_bench.Offline(201), L"0") << "the import stops at the failing variable";
    EXPECT_FALSE(m_bench.m_offline.IsModified());
}

// Alarm has no status here, so the import tries to set it and is refused, unlike the Alarm with
// writeAccess 0 that is skipped. The Unit case lacks the index attribute, which is reported as an
// empty enumeration value.
INSTANTIATE_TEST_SUITE_P(
    Variables, FailingVariableTest,
    ::testing::Values(
        FailingVariable{"unreadable_write_access",
                        L"<fdt:DtmVariable name='Limit'><fdt:StatusInformation writeAccess='yes'/></fdt:DtmVariable>",
                        L"Setting failed."},
        FailingVariable{"unknown_name", L"<fdt:DtmVariable name='Nothing'/>", L"Unknown parameter Nothing"},
        FailingVariable{"read_only_parameter", L"<fdt:DtmVariable name='Alarm'/>", L""},
        FailingVariable{"value_type_without_form", L"<fdt:DtmVariable name='Wide'/>", L""},
        FailingVariable{"enumeration_entry_without_index",
                        L"<fdt:DtmVariable name='Unit'><fdt:Value><fdt:Variant><fdt:EnumeratorVariable><fdt:Variable>"
                        L"<fdt:EnumeratorEntry/></fdt:Variable></fdt:EnumeratorVariable></fdt:Variant></fdt:Value>"
                        L"</fdt:DtmVariable>",
                        L"##ENUMPARAMETER_EMPTY_STRING"}),
    [](const ::testing::TestParamInfo<FailingVariable>& info) { return std::string(info.param.what); });

} // namespace
