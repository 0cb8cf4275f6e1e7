/*
 * Replaces the references in a message by the current texts of parameters and local variables.
 * ExpandMessage scans the message once from left to right and sends each key to NumberedValue or
 * LocalValue; both get the text from ShownValue, which decides how a value may appear. One bad
 * reference fails the whole message, since the exceptions of the two lookups pass through the
 * scan.
 */
#include "DeviceModel/methods/BuiltInEmbedVarBase.h"

#include "DeviceModel/methods/LocalVariableAccess.h"
#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/LogSecret.h"

#include <string>

namespace {

// The text a parameter shows in a message.
_bstr_t ShownValue(CParameterBase& parameter)
{
    // This test comes first so that neither the description nor the value of a secret parameter
    // reaches the message.
    if (parameter.IsSecret()) {
        return _bstr_t(kSecretMaskText);
    }
    if (auto* primitive = dynamic_cast<CPrimitiveParameter*>(&parameter)) {
        const LONG valueType = primitive->GetValueType();
        // The range test relies on the enumeration types lying side by side in the value type's
        // order. A parameter in the range that is no CEnumParameter falls through to its
        // engineering value.
        if (valueType >= EEnum8 && valueType <= EEnum32) {
            if (auto* enumeration = dynamic_cast<CEnumParameter*>(primitive)) {
                return enumeration->GetValueDescriptionText();
            }
        }
    }
    return parameter.GetEngineeringValue();
}

} // namespace

CBuiltInEmbedVarBase::CBuiltInEmbedVarBase(CMethodEnvironment* environment, ILocalVariableAccess* localVariables,
                                           const VariableIdList* variableIds, IVirtualMemory* dataSet)
    : m_pEnvironment(environment), m_pLocalVariables(localVariables), m_pVariableIds(variableIds), m_pDataSet(dataSet)
{
}

CBuiltInEmbedVarBase::~CBuiltInEmbedVarBase() = default;

// Everything before position is already in the result. For "A%{0}B" the scan finds '%' at 1, '{'
// at 2 and '}' at 4, appends "A" and the value of entry 0, and goes on at 5; the "B" follows after
// the loop.
_bstr_t CBuiltInEmbedVarBase::ExpandMessage(const _bstr_t& message) const
{
    const std::wstring text = message.wstr();
    std::wstring expanded;
    std::size_t position = 0;
    for (;;) {
        const std::size_t percent = text.find(L'%', position);
        if (percent == std::wstring::npos) {
            break;
        }
        const std::size_t open = text.find(L'{', percent + 1);
        if (open == std::wstring::npos) {
            break;
        }
        const std::size_t close = text.find(L'}', open + 1);
        if (close == std::wstring::npos) {
            break;
        }
        const std::wstring format = text.substr(percent + 1, open - percent - 1);
        // In "50% or %{0}" the first '%' and the '{' enclose " or %", so "50%" is copied as text
        // and the search starts again behind it, where it finds the real reference.
        if (format.find(L'%') != std::wstring::npos) {
            // This '%' is text: the reference, if any, begins at a later one.
            expanded += text.substr(position, percent + 1 - position);
            position = percent + 1;
            continue;
        }
        expanded += text.substr(position, percent - position);
        const std::wstring key = text.substr(open + 1, close - open - 1);
        bool numbered = false;
        unsigned long index = 0;
        try {
            // A failed conversion is no error here: the exception is what marks the key as a
            // variable name.
            index = CConversions::to_uint(key.c_str(), 10);
            numbered = true;
        } catch (...) {
            numbered = false;
        }
        // The value goes into the result and is not scanned again, so a '%' within a value stays
        // as it is.
        expanded += (numbered ? NumberedValue(index) : LocalValue(_bstr_t(key.c_str()))).wstr();
        position = close + 1;
    }
    // Adds what follows the last reference, which is the whole message if there was none, and an
    // unfinished reference with it.
    expanded += text.substr(position);
    return _bstr_t(expanded.c_str());
}

_bstr_t CBuiltInEmbedVarBase::NumberedValue(unsigned long index) const
{
    // This check stands outside the try block, so its exception reaches the caller with its code
    // and is not turned into invalid_message_exception.
    if (m_pEnvironment == nullptr) {
        throw CBaseException(
            FormatLocation(L"CBuiltInPutMessage::ExpandMessage", L"..\\..\\..\\DeviceModel\\BuiltInEmbedVarBase", 115),
            528, _bstr_t(L"CBuiltInEmbedVarBase"));
    }
    // The list carries its length: a number beyond it names nothing.
    if (m_pVariableIds == nullptr || index >= m_pVariableIds->size()) {
        throw invalid_message_exception();
    }
    try {
        IVirtualMemory* dataSet = m_pDataSet;
        // The environment's data set is used only when the caller gave none.
        if (dataSet == nullptr && m_pEnvironment->GetParameters() != nullptr) {
            dataSet = m_pEnvironment->GetParameters()->GetDataSet(2);
        }
        if (dataSet == nullptr) {
            throw invalid_message_exception();
        }
        CPrimitiveParameter* parameter = dataSet->GetPrimitiveParameter((*m_pVariableIds)[index]);
        if (parameter == nullptr) {
            throw invalid_message_exception();
        }
        return ShownValue(*parameter);
    } catch (...) {
        // Also catches the exceptions thrown in the block itself, so callers see one type whatever
        // failed.
        throw invalid_message_exception();
    }
}

_bstr_t CBuiltInEmbedVarBase::LocalValue(const _bstr_t& name) const
{
    CParameterBase* variable = m_pLocalVariables != nullptr ? m_pLocalVariables->GetLocalVariable(name) : nullptr;
    if (variable == nullptr) {
        throw invalid_message_exception();
    }
    try {
        return ShownValue(*variable);
    } catch (...) {
        throw invalid_message_exception();
    }
}
