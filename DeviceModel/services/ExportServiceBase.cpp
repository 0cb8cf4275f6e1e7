/*
 * Turns registered parameters of the offline data set into FDT variable elements of the parameter
 * document and reads such elements back. On export, ExportVariables rebuilds the section and
 * WriteVariable builds one element per parameter, attached only when WriteValue could fill it. On
 * import, ReadExportedParameters holds the parameter lock, copies the working buffer, sets the
 * values one by one and then commits the differences or restores the copy. Both directions pick
 * the format through FormOf, so a new form needs a case in WriteValue and in ReadValue.
 */
#include "DeviceModel/services/ExportServiceBase.h"

#include "dtmframework/foundation/DomCalls.h"

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/NumericRange.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/documents/DTMParameterDocument.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/FdtEnumerationTexts.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <limits>

namespace {

// The extremes of double stand for an open side of a range. They are compared exactly, so any
// other number, however large, counts as a limit.
constexpr double kNoLowerLimit = -std::numeric_limits<double>::max();
constexpr double kNoUpperLimit = std::numeric_limits<double>::max();

using dom_calls::Check;
using dom_calls::Select;
using dom_calls::SetAttribute;

// The element the query selects below the node, as an element.
CComPtr<IXMLDOMElement> SelectElement(IXMLDOMNode* node, const wchar_t* query)
{
    // The interface query gives null both for a missing node and for one that is not an element,
    // such as an attribute, so a single test covers both.
    CComQIPtr<IXMLDOMElement> element(Select(node, query));
    if (!element) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CExportServiceBase::SelectElement"), 512, _bstr_t(query));
    }
    return CComPtr<IXMLDOMElement>(element.p);
}

// One row of the value-type table: how a value type is written and read.
enum class ValueForm { Number, Enumerator, BitEnumerator, PackedAscii, Ascii, Date, None };

// Both the writing and the reading side branch on this result. Codes outside the table give None:
// 12 and 50 are Number, 71 is BitEnumerator, 14 is None.
ValueForm FormOf(LONG valueType)
{
    if ((valueType >= 10 && valueType <= 13) || (valueType >= 18 && valueType <= 21) || valueType == 50 ||
        valueType == 51) {
        return ValueForm::Number;
    }
    switch (valueType) {
    case 60:
        return ValueForm::Enumerator;
    case 70:
    case 71:
    case 73:
        return ValueForm::BitEnumerator;
    case 80:
        return ValueForm::PackedAscii;
    case 81:
        return ValueForm::Ascii;
    case 90:
        return ValueForm::Date;
    default:
        return ValueForm::None;
    }
}

// Gives the code that WriteDataType turns into the dataType text. Numbers are split further: 50
// gives 2, 51 gives 3, and the other number types, such as 10, give 4.
LONG FdtDataTypeOf(LONG valueType)
{
    switch (FormOf(valueType)) {
    case ValueForm::Number:
        return valueType == 50 ? 2 : (valueType == 51 ? 3 : 4);
    case ValueForm::Enumerator:
        return 6;
    case ValueForm::BitEnumerator:
        return 7;
    case ValueForm::PackedAscii:
        return 10;
    case ValueForm::Ascii:
        return 9;
    case ValueForm::Date:
        return 14;
    default:
        return 0;
    }
}

} // namespace

// The namespace starts with the default; ExportVariables replaces it when the document root
// declares its own.
CExportServiceBase::CExportServiceBase(ICommonServices* commonServices, IParameters* parameters)
    : m_pCommonServices(commonServices), m_pParameters(parameters), m_fdtNamespace(kFdtNamespace)
{
}

CExportServiceBase::~CExportServiceBase() = default;

bool CExportServiceBase::AddVariable(ULONG parameterId)
{
    // The set refuses duplicates, while the vector keeps the order of registration, which becomes
    // the order of the variables in the document.
    if (!m_registered.insert(parameterId).second) {
        return false;
    }
    m_exportOrder.push_back(parameterId);
    return true;
}

// Export and import both get their data set here, so the buffer that is copied and restored is the
// one ReadExportedVariable writes to.
IVirtualMemory* CExportServiceBase::ExportedDataSet()
{
    return m_pParameters->GetDataSet(DATA_SET_OFFLINE);
}

CComPtr<IXMLDOMElement> CExportServiceBase::NewElement(IXMLDOMNode* anyNode, const wchar_t* name)
{
    CComPtr<IXMLDOMDocument> document;
    Check(anyNode->get_ownerDocument(&document));
    // A document node has no owner document. This happens when ExportVariables passes the document
    // itself, which is then asked for its own interface.
    if (!document) {
        Check(anyNode->QueryInterface(&document));
    }
    // A DOM node gets its namespace at creation and cannot change it later, so the prefix decides
    // here: fdt: names get the FDT namespace, others an empty one.
    const bool fdt = std::wstring_view(name).starts_with(L"fdt:");
    CComPtr<IXMLDOMNode> node;
    Check(document->createNode(_variant_t(static_cast<int>(NODE_ELEMENT)), CComBSTR(name),
                               CComBSTR(fdt ? m_fdtNamespace : _bstr_t(L"")), &node));
    CComQIPtr<IXMLDOMElement> element(node);
    return CComPtr<IXMLDOMElement>(element.p);
}

// Hands the child back so that nested elements can be built step by step, each result serving as
// the parent of the next.
CComPtr<IXMLDOMElement> CExportServiceBase::Append(IXMLDOMNode* parent, IXMLDOMElement* child, bool first)
{
    CXMLUtilities::AppendChild(parent, child, false, first);
    return CComPtr<IXMLDOMElement>(child);
}

// Takes out the whole section, so that variables of an earlier export do not linger. Without a
// document or a section it does nothing.
void CExportServiceBase::RemoveExportedVariables(CDTMParameterDocument* document)
{
    CComPtr<IXMLDOMDocument2> dom = document->GetDocument();
    if (!dom) {
        return;
    }
    if (CComPtr<IXMLDOMNode> exported = Select(dom, L"//ExportedVariables")) {
        CXMLUtilities::RemoveXMLElement(exported);
    }
}

// Removes the old section, learns the namespace, creates the new section and then writes the
// variables. Both handlers log and swallow the error, so after a failure the document keeps
// whatever had been changed up to that point.
void CExportServiceBase::ExportVariables(CDTMParameterDocument* document)
{
    // The offline data set is read by its id: the active data set stays as it is for every other user.
    IVirtualMemory* dataSet = ExportedDataSet();
    CBaseException error;
    try {
        RemoveExportedVariables(document);
        CComPtr<IXMLDOMDocument2> dom = document->GetDocument();
        // With nothing registered, the old section is gone by now and no empty one takes its
        // place.
        if (dom && !m_exportOrder.empty()) {
            CComPtr<IXMLDOMElement> root;
            Check(dom->get_documentElement(&root));
            if (root) {
                // Has to come before any element is created, because NewElement uses the member.
                // Without a declaration the member keeps its value.
                const _bstr_t declared = CXMLUtilities::GetAttributeValue(root, L"", L"xmlns:fdt", false);
                if (declared.length() != 0) {
                    m_fdtNamespace = declared;
                }
            }
            CComQIPtr<IXMLDOMElement> exported(Select(dom, L"//ExportedVariables"));
            if (!exported) {
                CComBSTR rootNamespace;
                if (root) {
                    // The section takes the namespace of the root; with a different one, the saved
                    // element would need a namespace declaration of its own.
                    Check(root->get_namespaceURI(&rootNamespace));
                }
                CComPtr<IXMLDOMNode> node;
                Check(dom->createNode(_variant_t(static_cast<int>(NODE_ELEMENT)), CComBSTR(L"ExportedVariables"),
                                      rootNamespace, &node));
                exported = node;
                CComPtr<IXMLDOMNode> device = Select(dom, L"/FDT/DtmDevice");
                // Without the device element the section has no parent. The exception goes no
                // further than the handler below, which logs it.
                if (!device) {
                    throw CBaseException(FRAMEWORK_LOCATION(L"CExportServiceBase::ExportVariables"), 512,
                                         _bstr_t(L"/FDT/DtmDevice"));
                }
                CXMLUtilities::AppendChild(device, exported, false, false);
                Append(exported, NewElement(dom, L"fdt:DtmVariables"), true);
            }
            CComQIPtr<IXMLDOMElement> variables(Select(dom, L"//ExportedVariables/fdt:DtmVariables"));
            if (!variables) {
                variables = Append(exported, NewElement(dom, L"fdt:DtmVariables"), true).p;
            }
            if (!Select(variables, L"./@name")) {
                SetAttribute(variables, L"name", L"DTM Variables");
            }
            for (ULONG id : m_exportOrder) {
                // A null result is skipped, so one parameter the data set does not deliver does
                // not stop the others.
                if (CParameterBase* parameter = dataSet->GetParameter(static_cast<LONG>(id))) {
                    WriteVariable(variables, parameter);
                }
            }
        }
    } catch (const CBaseException& failure) {
        m_pCommonServices->GetLogger()->Log(0, _bstr_t(L"Error during export variables in parameter document."),
                                            failure.GetMessage());
    } catch (...) {
        m_pCommonServices->GetLogger()->Log(0, _bstr_t(L"Error during export variables in parameter document."),
                                            _bstr_t(L""));
    }
}

// Builds the element detached and appends it to the list at the very end, so a parameter that
// cannot be written leaves nothing half filled in the document. The children come in the order
// Value, Unit, Ranges if there are limits, StatusInformation.
void CExportServiceBase::WriteVariable(IXMLDOMElement* variables, CParameterBase* parameter)
{
    if (variables == nullptr || parameter == nullptr) {
        return;
    }
    CComPtr<IXMLDOMElement> variable = NewElement(variables, L"fdt:DtmVariable");
    SetAttribute(variable, L"name", parameter->GetName());
    // Value and Variant must exist before WriteValue runs: the writers find them by path, and
    // SelectElement throws when the path leads nowhere.
    CComPtr<IXMLDOMElement> value = Append(variable, NewElement(variables, L"fdt:Value"));
    Append(value, NewElement(variables, L"fdt:Variant"));
    const _bstr_t unit = parameter->GetUnitText();
    if (unit.length() != 0) {
        // A unit is expressed as an enumerator with a single current entry, whose index is fixed
        // at 1 and whose name is the unit text.
        CComPtr<IXMLDOMElement> unitElement = Append(variable, NewElement(variables, L"fdt:Unit"));
        CComPtr<IXMLDOMElement> enumerator = Append(unitElement, NewElement(variables, L"fdt:EnumeratorVariable"));
        CComPtr<IXMLDOMElement> inner = Append(enumerator, NewElement(variables, L"fdt:Variable"));
        CComPtr<IXMLDOMElement> entry = Append(inner, NewElement(variables, L"fdt:EnumeratorEntry"));
        SetAttribute(entry, L"index", L"1");
        SetAttribute(entry, L"name", unit);
    }
    // Other kinds never reach WriteValue. The call has to stay ahead of the status element,
    // because it may add Ranges, which would otherwise end up behind it.
    const bool written = parameter->GetKind() == PARAMETER_KIND_PRIMITIVE && WriteValue(parameter, variable);
    CComPtr<IXMLDOMElement> status = Append(variable, NewElement(variables, L"fdt:StatusInformation"));
    SetAttribute(status, L"readAccess", L"1");
    // Each variable goes out readable but not writable. ReadExportedVariable passes over a
    // variable whose writeAccess is false, so an export read back untouched changes nothing; the
    // receiver has to raise the attribute for a value to be taken.
    SetAttribute(status, L"writeAccess", L"0");
    CComPtr<IXMLDOMElement> statusEntry = Append(status, NewElement(variables, L"fdt:EnumeratorEntry"), true);
    SetAttribute(statusEntry, L"index", L"0");
    SetAttribute(statusEntry, L"name", L"");
    if (written) {
        Append(variables, variable);
    }
}

// Lets the writer for the form fill the Variant element, then adds the data type and length to the
// same element. The result is that of the writer; on false the caller discards the element
// together with these attributes.
bool CExportServiceBase::WriteValue(CParameterBase* parameter, IXMLDOMElement* variable)
{
    auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter);
    if (primitive == nullptr) {
        return false;
    }
    const LONG valueType = primitive->GetValueType();
    const DWORD size = parameter->GetSize();
    const ValueForm form = FormOf(valueType);
    // A secret (a password) leaves the DTM blank, as text, or not at all: the device holds it.
    if (parameter->IsSecret() && form != ValueForm::PackedAscii && form != ValueForm::Ascii) {
        return false;
    }
    bool written = false;
    switch (form) {
    case ValueForm::Number:
        written = WriteNumberData(variable, parameter);
        break;
    case ValueForm::Enumerator:
        written = WriteEnumeratorVariable(variable, parameter);
        break;
    case ValueForm::BitEnumerator:
        written = WriteBitEnumeratorVariable(variable, parameter);
        break;
    case ValueForm::PackedAscii:
    case ValueForm::Ascii:
        written = WriteStringData(variable, parameter);
        break;
    case ValueForm::Date:
        written = WriteTimeData(variable, parameter);
        break;
    case ValueForm::None:
        return false;
    }
    WriteDataType(variable, FdtDataTypeOf(valueType));
    // A size of 0 leaves the attribute out; a size of 4 gives byteLength 4.
    if (size > 0) {
        SetAttribute(SelectElement(variable, L"./fdt:Value/fdt:Variant"), L"byteLength",
                     CConversions::to_string(static_cast<int>(size)));
    }
    return written;
}

void CExportServiceBase::WriteDataType(IXMLDOMElement* variable, LONG fdtDataType)
{
    const _bstr_t text = FdtDataTypeToText(fdtDataType);
    // A code without a text leaves the attribute out instead of writing it empty.
    if (text.length() != 0) {
        SetAttribute(SelectElement(variable, L"./fdt:Value/fdt:Variant"), L"dataType", text);
    }
}

// One limited side is enough: a range from 0 to the upper extreme counts. An empty list gives
// false, so WriteNumberData then adds no Ranges element.
bool CExportServiceBase::HasLimitedRange(const CNumericRange* ranges)
{
    for (const CNumericRange* range = ranges; range != nullptr; range = range->GetNext()) {
        if (range->GetMinimum() != kNoLowerLimit || range->GetMaximum() != kNoUpperLimit) {
            return true;
        }
    }
    return false;
}

bool CExportServiceBase::WriteNumberData(IXMLDOMElement* variable, CParameterBase* parameter)
{
    auto* numeric = dynamic_cast<CNumericParameter*>(parameter);
    if (variable == nullptr || numeric == nullptr) {
        return false;
    }
    _bstr_t reason;
    // An invalid value does not stop the export. The variable is written with the number 0 and the
    // statusFlag invalid, which tells this 0 from a real one.
    const bool valid = numeric->ValidateWithMessage(reason);
    CComPtr<IXMLDOMElement> number = NewElement(variable, L"fdt:NumberData");
    if (valid) {
        SetAttribute(number, L"number", numeric->GetEngineeringValue());
    } else {
        SetAttribute(number, L"number", L"0");
        SetAttribute(variable, L"statusFlag", L"invalid");
    }
    Append(SelectElement(variable, L"./fdt:Value/fdt:Variant"), number);
    const CNumericRange* ranges = numeric->GetRanges();
    if (HasLimitedRange(ranges)) {
        CComPtr<IXMLDOMElement> rangesElement = Append(variable, NewElement(variable, L"fdt:Ranges"));
        for (const CNumericRange* range = ranges; range != nullptr; range = range->GetNext()) {
            // The same test as in HasLimitedRange, now for the single range: a list of one limited
            // and one open range yields one Range element.
            if (range->GetMinimum() == kNoLowerLimit && range->GetMaximum() == kNoUpperLimit) {
                continue;
            }
            CComPtr<IXMLDOMElement> rangeElement = Append(rangesElement, NewElement(variable, L"fdt:Range"));
            const struct {
                const wchar_t* name;
                _bstr_t text;
            } bounds[] = {{L"fdt:LowerRange", numeric->GetMinimumText()},
                          {L"fdt:UpperRange", numeric->GetMaximumText()}};
            for (const auto& bound : bounds) {
                CComPtr<IXMLDOMElement> boundElement = Append(rangeElement, NewElement(variable, bound.name));
                CComPtr<IXMLDOMElement> boundNumber = Append(boundElement, NewElement(variable, L"fdt:NumberData"));
                SetAttribute(boundNumber, L"number", bound.text);
            }
        }
    }
    return true;
}

bool CExportServiceBase::WriteStringData(IXMLDOMElement* variable, CParameterBase* parameter)
{
    CComPtr<IXMLDOMElement> data = NewElement(variable, L"fdt:StringData");
    // The blank cannot come back as a value, because ReadExportedVariable passes over secrets
    // before it reads any text.
    SetAttribute(data, L"string", parameter->IsSecret() ? _bstr_t(L"") : parameter->GetEngineeringValue());
    Append(SelectElement(variable, L"./fdt:Value/fdt:Variant"), data);
    return true;
}

bool CExportServiceBase::WriteTimeData(IXMLDOMElement* variable, CParameterBase* parameter)
{
    CComPtr<IXMLDOMElement> data = NewElement(variable, L"fdt:TimeData");
    // The engineering text is written as it stands, and ReadValue hands the same attribute back as
    // it stands, so neither side converts the date here.
    SetAttribute(data, L"time", parameter->GetEngineeringValue());
    Append(SelectElement(variable, L"./fdt:Value/fdt:Variant"), data);
    return true;
}

// The current value goes below Variable and the possible values below EnumeratorEntries. ReadValue
// takes only the index of the current entry; the names and the list are there for the receiver.
bool CExportServiceBase::WriteEnumeratorVariable(IXMLDOMElement* variable, CParameterBase* parameter)
{
    auto* enumeration = dynamic_cast<CEnumParameter*>(parameter);
    if (enumeration == nullptr) {
        return false;
    }
    CComPtr<IXMLDOMElement> enumerator =
        Append(SelectElement(variable, L"./fdt:Value/fdt:Variant"), NewElement(variable, L"fdt:EnumeratorVariable"));
    CComPtr<IXMLDOMElement> inner = Append(enumerator, NewElement(variable, L"fdt:Variable"));
    CComPtr<IXMLDOMElement> current = Append(inner, NewElement(variable, L"fdt:EnumeratorEntry"));
    CComPtr<IXMLDOMElement> entries = Append(enumerator, NewElement(variable, L"fdt:EnumeratorEntries"));
    SetAttribute(current, L"index", enumeration->GetEngineeringValue());
    SetAttribute(current, L"name", enumeration->GetValueDescription());
    for (const auto& possible : enumeration->GetPossibleValues()) {
        CComPtr<IXMLDOMElement> entry = Append(entries, NewElement(variable, L"fdt:EnumeratorEntry"));
        // Enumerator values are treated as one byte. The same byte gives the index and selects the
        // description, so the two belong together in each entry.
        const auto value = static_cast<BYTE>(possible.GetValue());
        SetAttribute(entry, L"index", CConversions::to_string(static_cast<unsigned int>(value)));
        SetAttribute(entry, L"name", enumeration->GetDescriptionForValue(value));
    }
    return true;
}

bool CExportServiceBase::WriteBitEnumeratorVariable(IXMLDOMElement* variable, CParameterBase* parameter)
{
    auto* bits = dynamic_cast<CBitEnumParameter*>(parameter);
    if (bits == nullptr) {
        return false;
    }
    const LONG valueType = bits->GetValueType();
    CComPtr<IXMLDOMElement> enumerator =
        Append(SelectElement(variable, L"./fdt:Value/fdt:Variant"), NewElement(variable, L"fdt:BitEnumeratorVariable"));
    CComPtr<IXMLDOMElement> inner = Append(enumerator, NewElement(variable, L"fdt:BitVariable"));
    CComPtr<IXMLDOMElement> current = Append(inner, NewElement(variable, L"fdt:EnumeratorEntry"));
    CComPtr<IXMLDOMElement> entries = Append(enumerator, NewElement(variable, L"fdt:EnumeratorEntries"));
    // Of the three types with this form, 70 and 73 are written. Type 71 ends here with false, and
    // WriteVariable drops the variable along with the elements just added.
    if (valueType != 70 && valueType != 73) {
        return false;
    }
    const _bstr_t value = bits->GetEngineeringValue();
    // The engineering text is decimal. For type 70 only the low 8 bits select the description, for
    // type 73 all 32.
    DWORD mask = CConversions::to_ulong(value.c_str(), 10);
    if (valueType == 70) {
        mask &= 0xFF;
    }
    SetAttribute(current, L"index", value);
    SetAttribute(current, L"name", bits->GetDescriptionForBit(mask));
    for (LONG index = 0; index < bits->GetBitCount(); ++index) {
        // The index of an entry is the value of the bit in decimal, not its place in the loop: a
        // bit 0x80 is written as 128.
        DWORD bit = bits->GetBitAtIndex(index);
        if (valueType == 70) {
            bit &= 0xFF;
        }
        CComPtr<IXMLDOMElement> entry = Append(entries, NewElement(variable, L"fdt:EnumeratorEntry"));
        SetAttribute(entry, L"index", CConversions::to_string(static_cast<unsigned int>(bit)));
        SetAttribute(entry, L"name", bits->GetDescriptionForBit(bits->GetBitAtIndex(index)));
    }
    return true;
}

// Sets all variables in the working buffer first and decides afterwards between commit and
// restore. A failure reaches the caller as an exception, so false means just that no stored value
// changed, which includes a document without an export section.
bool CExportServiceBase::ReadExportedParameters(CDTMParameterDocument* document)
{
    CBaseException error;
    bool changed = false;
    try {
        CComPtr<IXMLDOMDocument2> dom = document->GetDocument();
        CComPtr<IXMLDOMNode> exported = dom ? Select(dom, L"//ExportedVariables") : CComPtr<IXMLDOMNode>();
        if (exported) {
            // Only the variables of the export section count, not others elsewhere in the document.
            CComPtr<IXMLDOMNodeList> variables;
            Check(exported->selectNodes(CComBSTR(L".//fdt:DtmVariable"), &variables));
            LONG count = 0;
            Check(variables->get_length(&count));
            // The values go in together or not at all; nobody else writes the data set meanwhile.
            CAutoLock lock(m_pParameters->GetLock());
            IVirtualMemory* dataSet = ExportedDataSet();
            // The helpers below dereference the working buffer without a test of their own, so a
            // missing one has to be refused here.
            if (dataSet == nullptr || dataSet->GetBuffer(true) == nullptr) {
                throw CBaseException(FRAMEWORK_LOCATION(L"CExportServiceBase::ReadExportedParameters"), 512,
                                     _bstr_t(L"The offline data set holds no values"));
            }
            // This must be a copy, because the variables are written into the buffer itself.
            // Unapplied edits are part of it, so a restore brings them back as well.
            const CBinaryBuffer before(*dataSet->GetBuffer(true));
            // States left from an earlier import would otherwise be put back by RestoreValues too.
            m_inputStates.clear();
            try {
                for (LONG index = 0; index < count; ++index) {
                    CComPtr<IXMLDOMNode> variable;
                    Check(variables->get_item(index, &variable));
                    ReadExportedVariable(variable);
                }
            } catch (...) {
                // Still under the lock, so nobody else who takes it sees a half-finished import.
                // RestoreValues logs its own errors, which lets the original exception go on from
                // here.
                RestoreValues(dataSet, before);
                throw;
            }
            changed = CommitValues(dataSet, before);
        }
    }
    FRAMEWORK_CATCH_CAPTURE(L"CExportServiceBase::ReadExportedParameters", error)
    if (error.IsSet()) {
        // The lock lived inside the try block and is released by now, so logging and rethrowing do
        // not hold it.
        LogException(error);
        error.Rethrow(FRAMEWORK_LOCATION(L"CExportServiceBase::ReadExportedParameters"));
    }
    return changed;
}

// Finds changes by comparing buffers rather than by noting what was set, so values altered as a
// side effect are found too. Parameters without a wrapper or a position are passed over; the
// position test must stand before SameBytes, which uses it as an offset.
std::vector<CPrimitiveParameter*> CExportServiceBase::ChangedValues(IVirtualMemory* dataSet,
                                                                    const CBinaryBuffer& before)
{
    const CBinaryBuffer& after = *dataSet->GetBuffer(true);
    std::vector<CPrimitiveParameter*> changed;
    for (LONG id : dataSet->GetParameterIds()) {
        auto* parameter = dynamic_cast<CPrimitiveParameter*>(dataSet->LookupParameter(id));
        const CValueWrapper* value = parameter != nullptr ? parameter->GetValueWrapper() : nullptr;
        if (value != nullptr && value->GetPosition() != NO_POSITION &&
            !SameBytes(before, after, value->GetPosition(), parameter->GetSize())) {
            changed.push_back(parameter);
        }
    }
    return changed;
}

// Undoes a failed import: first the bytes, then the rejected-input states, then the notifications.
// Errors are logged and not thrown, because the caller is already handling the exception that has
// to reach the outside.
void CExportServiceBase::RestoreValues(IVirtualMemory* dataSet, const CBinaryBuffer& before)
{
    try {
        CBinaryBuffer& working = *dataSet->GetBuffer(true);
        // Must be collected before the bytes are written back. Afterwards nothing would differ,
        // and the list is needed again for the notifications.
        const std::vector<CPrimitiveParameter*> changed = ChangedValues(dataSet, before);
        for (CPrimitiveParameter* parameter : changed) {
            const DWORD position = parameter->GetValueWrapper()->GetPosition();
            if (position < before.GetSize()) {
                // The write stops at the end of the old copy: with a copy of 10 bytes, position 8
                // and size 4, min(4, 2) puts back 2 bytes.
                const DWORD size = std::min(parameter->GetSize(), before.GetSize() - position);
                working.WriteBytes(size, before.GetData() + position, position);
            }
        }
        // Runs backwards because a parameter that occurs twice is noted twice. The later entry
        // holds the state after the first assignment, the earlier one the original state, which
        // therefore has to be put back last.
        for (auto state = m_inputStates.rbegin(); state != m_inputStates.rend(); ++state) {
            state->parameter->RestoreInputState(state->rejected, state->text);
        }
        // The rules and the controls see the values as they were.
        for (CPrimitiveParameter* parameter : changed) {
            dataSet->NotifyValueChanged(parameter->GetId());
        }
    }
    FRAMEWORK_CATCH_LOG(L"CExportServiceBase::RestoreValues")
}

bool CExportServiceBase::CommitValues(IVirtualMemory* dataSet, const CBinaryBuffer& before)
{
    const CBinaryBuffer* working = dataSet->GetBuffer(true);
    const CBinaryBuffer* main = dataSet->GetBuffer(false);
    bool changed = false;
    // Every value the import changed (a rule may have changed others than the variables) is applied
    // as a whole; edits of other values in the working copy stay unapplied.
    for (CPrimitiveParameter* parameter : ChangedValues(dataSet, before)) {
        CValueWrapper* value = parameter->GetValueWrapper();
        // Without a separate main buffer there is nothing to commit.
        if (working == main || main == nullptr) {
            changed = true; // written into the values themselves
            continue;
        }
        // Compared before the commit, which would wipe out the difference. With 5 stored, an
        // unapplied edit of 7 and an imported 5, the value is committed but does not count as
        // changed, because the stored value stays 5.
        changed = changed || !SameBytes(*working, *main, value->GetPosition(), parameter->GetSize());
        value->CommitValue();
    }
    // Importing the values that are already stored leaves the data set unmodified.
    if (changed) {
        dataSet->GetBufferAdministration()->MarkModified();
    }
    return changed;
}

// Copes with buffers of different length: an offset beyond both ends counts as equal, one inside
// only one buffer as different. For lengths 10 and 12 and size 2, position 10 gives false and
// position 12 gives true.
bool CExportServiceBase::SameBytes(const CBinaryBuffer& first, const CBinaryBuffer& second, DWORD position, DWORD size)
{
    for (DWORD offset = 0; offset < size; ++offset) {
        const DWORD at = position + offset;
        const bool inFirst = at < first.GetSize();
        const bool inSecond = at < second.GetSize();
        if (inFirst != inSecond) {
            return false;
        }
        if (inFirst && first.GetData()[at] != second.GetData()[at]) {
            return false;
        }
    }
    return true;
}

// True means that the variable was applied or deliberately passed over. Apart from a null node,
// every other outcome collects its text in errorText and leaves through the throw at the end,
// which makes the caller restore all values.
bool CExportServiceBase::ReadExportedVariable(IXMLDOMNode* node)
{
    if (node == nullptr) {
        return false;
    }
    bool result = false;
    _bstr_t errorText(L"");
    try {
        // Absent and false are different cases. False passes over the variable, true admits it
        // whatever the handling of the parameter, and without the attribute the handling decides
        // further down.
        const bool hasWriteAccess = Select(node, L"./fdt:StatusInformation/@writeAccess") != nullptr;
        if (hasWriteAccess && !CConversions::to_bool(CXMLUtilities::GetAttributeValue(node, L"./fdt:StatusInformation",
                                                                                      L"writeAccess", false))) {
            return true;
        }
        const _bstr_t name = CXMLUtilities::GetAttributeValue(node, L"", L"name", true);
        LONG id = 0;
        bool known = true;
        CBaseException lookupError;
        // The lookup has its own capture so that an unknown name gets its own message instead of
        // the general one from the handlers below.
        try {
            id = m_pCommonServices->GetLookup()->GetIDForName(name);
        }
        FRAMEWORK_CATCH_CAPTURE(L"CExportServiceBase::ReadExportedVariable", lookupError)
        if (lookupError.IsSet()) {
            known = false;
            errorText = GetLanguageText(L"EXPORT_SERVICE_UNKNOWN_PARAM") + _bstr_t(L" ") + name;
        }
        if (known) {
            CPrimitiveParameter* parameter = ExportedDataSet()->GetPrimitiveParameter(id);
            const LONG handling = parameter->GetHandling();
            // A secret (an access level, a PIN) is never taken from a document.
            if (parameter->IsSecret()) {
                return true;
            }
            // If neither condition holds, the result stays false and the import as a whole fails.
            if (hasWriteAccess || handling == PARAMETER_HANDLING_WRITE || handling == PARAMETER_HANDLING_READ_WRITE) {
                if (auto* numeric = dynamic_cast<CNumericParameter*>(parameter)) {
                    // Noted before ReadValue, because setting a value can change this state and
                    // RestoreValues needs the earlier one. It is not part of the buffer, so the
                    // byte copy does not cover it.
                    m_inputStates.push_back({numeric, numeric->IsInputRejected(), numeric->GetRejectedInputText()});
                }
                result = ReadValue(parameter, node, errorText);
            }
        }
    } catch (const CBaseException& failure) {
        errorText = GetLanguageText(L"EXPORT_SERVICE_ERROR_SETTING_PARAM") + _bstr_t(L" ") + failure.GetMessage();
    } catch (...) {
        errorText = GetLanguageText(L"EXPORT_SERVICE_ERROR_SETTING_PARAM_UNKNOWN_REASON");
    }
    if (!result) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CExportServiceBase::ReadExportedVariable"), errorText, _bstr_t(L""));
    }
    return true;
}

// The counterpart of WriteValue: each form reads the attribute its writer fills. The enumerator
// paths go through Variable or BitVariable, since the entries of the list of possible values bear
// the same element name. None gives false without a reason.
bool CExportServiceBase::ReadValue(CPrimitiveParameter* parameter, IXMLDOMNode* node, _bstr_t& reason)
{
    switch (FormOf(parameter->GetValueType())) {
    case ValueForm::Number:
        // WriteVariable places Value ahead of Ranges, so the first NumberData of an exported
        // variable is the value and not a range bound.
        return ReadAttributeValue(parameter, node, L".//fdt:NumberData", L"number", L"Error setting numeric parameter",
                                  reason);
    case ValueForm::Enumerator:
        return ReadAttributeValue(parameter, node,
                                  L".//fdt:Value/fdt:Variant/fdt:EnumeratorVariable/fdt:Variable/fdt:EnumeratorEntry",
                                  L"index", L"Error setting enum parameter", reason);
    case ValueForm::BitEnumerator:
        return ReadAttributeValue(
            parameter, node, L".//fdt:Value/fdt:Variant/fdt:BitEnumeratorVariable/fdt:BitVariable/fdt:EnumeratorEntry",
            L"index", L"Error setting bit enum parameter", reason);
    case ValueForm::PackedAscii:
    case ValueForm::Ascii:
        return ReadAttributeValue(parameter, node, L".//fdt:Value/fdt:Variant/fdt:StringData", L"string",
                                  L"Error setting string parameter", reason);
    case ValueForm::Date:
        return ReadAttributeValue(parameter, node, L".//fdt:Value/fdt:Variant/fdt:TimeData", L"time",
                                  L"Error setting date parameter", reason);
    case ValueForm::None:
        break;
    }
    return false;
}

// The common last step of all forms. The reason filled in by the parameter goes to the log and,
// through the reference, into the exception that ReadExportedVariable throws.
bool CExportServiceBase::ReadAttributeValue(CPrimitiveParameter* parameter, IXMLDOMNode* node, const wchar_t* query,
                                            const wchar_t* attribute, const wchar_t* logMessage, _bstr_t& reason)
{
    const _bstr_t text = CXMLUtilities::GetAttributeValue(node, query, attribute, false);
    const bool result = SetEngineeringText(parameter, text, reason);
    if (!result) {
        m_pCommonServices->GetLogger()->Log(0, _bstr_t(logMessage), reason);
    }
    return result;
}

// Every imported value passes through here. The parameter judges the text itself, and one refusal
// undoes the whole import.
bool CExportServiceBase::SetEngineeringText(CPrimitiveParameter* parameter, const _bstr_t& text, _bstr_t& reason)
{
    return parameter->SetFromEngineeringValue(text, reason);
}
