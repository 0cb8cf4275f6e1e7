/*
 * Gives a device method its run frame and the helpers its steps are written with. DoExecute builds
 * a parameter factory over the run's local variables and passes it to RunSteps, which the derived
 * method supplies. The value helpers go through Parameter, which finds an entry in the run's data
 * set or throws; the integer, float and text setters then change it under the data set's lock and
 * commit it. Sends, pages and assignments go through the run's library, and a refused assignment
 * or entry leads to EndRefused, which logs and aborts.
 */
#include "dtmcore/DtmSpecific/methods/GeneratedMethod.h"

#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/methods/MethodValue.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/MethodVariableVM.h"
#include "DeviceModel/parameters/ParameterFactory.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/DeviceModelLogger.h"
#include "platform/com/Text.h"

#include <cstring>
#include <vector>

namespace {

// Bits that survive the AND in DeviceStatusCheck: 0xAF is 1010 1111, so 0x10 and 0x40 drop out. A
// status of 0x50 becomes 0 and shows no page, while 0x51 becomes 0x01 and shows one.
constexpr BYTE kIgnoredDeviceStatusBits = 0xAF;

} // namespace

CGeneratedMethod::CGeneratedMethod(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label)
    : CHARTMethodBase(environment, id, name, label, _bstr_t(L""), false)
{
}

_bstr_t CGeneratedMethod::DoExecute(const _bstr_t&, IMethod*)
{
    // The caller is kept by the run (GetCaller).
    CMethodVariableVM* locals = GetLocalVariableStore();
    CParameterFactory factory(locals, GetEnvironment() != nullptr ? GetEnvironment()->GetCommonServices() : nullptr);
    RunSteps(factory);
    return _bstr_t(L"");
}

IVirtualMemory* CGeneratedMethod::SelectRunDataSet(IParameters* parameters) const
{
    // A null result is carried on: ValuesLock then returns null and Parameter throws its
    // CBaseException.
    return parameters != nullptr ? parameters->GetDataSet(kDeviceDataSet) : nullptr;
}

_bstr_t CGeneratedMethod::MethodText(const wchar_t* key)
{
    return GetLanguageText(_bstr_t(key));
}

_bstr_t CGeneratedMethod::Dict(const wchar_t* key, LONG n)
{
    // One byte more than the n handed to the library, all zero, so the text stays terminated even
    // when n bytes are filled. n must not be negative.
    std::vector<BYTE> buffer(static_cast<std::size_t>(n) + 1, 0);
    Library().GetDictionaryString(_bstr_t(key), buffer.data(), n);
    const auto* bytes = reinterpret_cast<const char*>(buffer.data());
    // n counts UTF-8 bytes, not characters, so a text with accented letters reaches the limit
    // sooner than its length suggests.
    return _bstr_t(platform::FromUtf8(bytes, strnlen(bytes, static_cast<std::size_t>(n))).c_str());
}

CGeneratedMethod::Status CGeneratedMethod::Send(WORD command, BYTE transaction)
{
    // The library fills three bytes; the middle one is not passed on to the caller.
    BYTE status[3] = {0, 0, 0};
    Library().Send(CCommandIdentifier(command, transaction), status);
    return Status{status[0], status[2]};
}

void CGeneratedMethod::SendCommand(WORD command, BYTE transaction)
{
    Library().SendCommand(CCommandIdentifier(command, transaction));
}

void CGeneratedMethod::ResponseCheck(WORD command, const Status& status)
{
    // Code 0 means there is nothing to show. The method returns either way, so the steps after it
    // still run.
    if (status.responseCode != 0) {
        Library().DisplayResponseStatus(command, status.responseCode);
    }
}

void CGeneratedMethod::DeviceStatusCheck(const Status& status)
{
    const BYTE masked = status.deviceStatus & kIgnoredDeviceStatusBits;
    if (masked != 0) {
        Library().DisplayDeviceStatus(masked);
    }
}

void CGeneratedMethod::CheckWriteProtectMode()
{
    using device_parameters::kWriteProtect;
    // Sent before the test so that kWriteProtect is looked at after the exchange with the device,
    // not as an earlier run left it.
    SendCommand(15);
    if (Integer(kWriteProtect) != 0) {
        Library().PutMessage(MethodText(L"meth_check_write_protect_mode_1"));
        MethodAbort();
    }
}

CRITICAL_SECTION* CGeneratedMethod::ValuesLock() const
{
    IVirtualMemory* dataSet = GetDataSet();
    return dataSet != nullptr ? dataSet->GetLock() : nullptr;
}

CPrimitiveParameter& CGeneratedMethod::Parameter(LONG id) const
{
    // The one place where a missing data set, parameter or value wrapper is caught. The other
    // helpers dereference the wrapper without a test and rely on this throw.
    IVirtualMemory* dataSet = GetDataSet();
    CPrimitiveParameter* parameter = dataSet != nullptr ? dataSet->GetPrimitiveParameter(id) : nullptr;
    if (parameter == nullptr || parameter->GetValueWrapper() == nullptr) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CGeneratedMethod::Parameter"), 528,
                             _bstr_t(L"The data set has no parameter ") + _bstr_t(std::to_wstring(id).c_str()));
    }
    return *parameter;
}

LONG CGeneratedMethod::Integer(LONG id) const
{
    CPrimitiveParameter& parameter = Parameter(id);
    CValueWrapper& value = *parameter.GetValueWrapper();
    // Signed types are chosen by declared type so that the sign is kept; what remains is read
    // unsigned by its size. The byte 0xFF gives -1 as EInt8 but 255 as another one-byte type.
    switch (parameter.GetValueType()) {
    case EInt8:
        return value.GetInt8();
    case EInt16:
        return value.GetInt16();
    case EInt24:
    case EInt32:
        return value.GetInt32();
    default:
        break;
    }
    switch (value.GetSize()) {
    case 1:
        return value.GetUInt8();
    case 2:
        return value.GetUInt16();
    default:
        // Four-byte values above 2147483647 come out negative, since LONG has 32 bits on Windows.
        return static_cast<LONG>(value.GetUInt32());
    }
}

float CGeneratedMethod::Float(LONG id) const
{
    return Parameter(id).GetValueWrapper()->GetFloat();
}

void CGeneratedMethod::SetInteger(LONG id, LONG value)
{
    // Taken before the lookup, so that finding the parameter, changing it and committing it form
    // one step for other users of the lock.
    CAutoLock lock(ValuesLock());
    CPrimitiveParameter& parameter = Parameter(id);
    CValueWrapper& wrapper = *parameter.GetValueWrapper();
    // The size alone picks the setter. A negative value keeps its bit pattern, so -1 in one byte
    // is stored as 0xFF and Integer reads it as -1 again for EInt8. Larger values are cut: 300 in
    // one byte becomes 44.
    switch (wrapper.GetSize()) {
    case 1:
        wrapper.SetUInt8(static_cast<BYTE>(value));
        break;
    case 2:
        wrapper.SetUInt16(static_cast<WORD>(value));
        break;
    default:
        wrapper.SetUInt32(static_cast<DWORD>(value));
        break;
    }
    MethodValue::Commit(parameter);
}

void CGeneratedMethod::SetFloat(LONG id, float value)
{
    CAutoLock lock(ValuesLock());
    CPrimitiveParameter& parameter = Parameter(id);
    parameter.GetValueWrapper()->SetFloat(value);
    MethodValue::Commit(parameter);
}

bool CGeneratedMethod::SetText(LONG id, const _bstr_t& text)
{
    CAutoLock lock(ValuesLock());
    _bstr_t reason;
    CPrimitiveParameter& parameter = Parameter(id);
    // A refused text returns before Commit; the reason is dropped, so the caller learns just that
    // it failed.
    if (!parameter.SetFromEngineeringValue(text, reason)) {
        return false;
    }
    MethodValue::Commit(parameter);
    return true;
}

void CGeneratedMethod::Copy(LONG from, LONG to)
{
    CAutoLock lock(ValuesLock());
    CValueWrapper& source = *Parameter(from).GetValueWrapper();
    CValueWrapper& target = *Parameter(to).GetValueWrapper();
    // SetData gets a pointer without a length, so equal sizes are a precondition for the copy
    // below.
    if (source.GetSize() != target.GetSize()) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CGeneratedMethod::Copy"), 528,
                             _bstr_t(L"The parameters differ in size"));
    }
    target.SetData(source.GetData());
}

bool CGeneratedMethod::Differs(LONG first, LONG second) const
{
    CValueWrapper& a = *Parameter(first).GetValueWrapper();
    CValueWrapper& b = *Parameter(second).GetValueWrapper();
    // Compares bytes, not numbers: 0.0f and -0.0f differ although they are equal as floats. The
    // size test comes first so that memcmp never reads past the shorter value.
    return a.GetSize() != b.GetSize() || std::memcmp(a.GetData(), b.GetData(), a.GetSize()) != 0;
}

void CGeneratedMethod::AssignInt(LONG id, LONG value)
{
    // The assignment built-ins report a refusal with 0; the two entry pages further down report it
    // with a value other than 0. Keep the tests apart when adding a helper.
    if (Library().AssignInt(id, value) == 0) {
        EndRefused(L"An integer assignment was refused");
    }
}

void CGeneratedMethod::AssignFloat(LONG id, float value)
{
    if (Library().AssignFloat(id, value) == 0) {
        EndRefused(L"A float assignment was refused");
    }
}

void CGeneratedMethod::AssignVar(LONG destination, LONG source)
{
    if (Library().AssignVar(destination, source) == 0) {
        EndRefused(L"A variable assignment was refused");
    }
}

void CGeneratedMethod::GetDevVarValue(const _bstr_t& prompt, LONG id, const VariableIdList* ids)
{
    if (Library().GetDevVarValue(prompt, ids, id) != 0) {
        EndRefused(L"The entered value was refused");
    }
}

void CGeneratedMethod::GetLocalVarValue(const _bstr_t& prompt, const wchar_t* variableName)
{
    if (Library().GetLocalVarValue(prompt, nullptr, _bstr_t(variableName)) != 0) {
        EndRefused(L"The entered value was refused");
    }
}

ULONG CGeneratedMethod::MenuDisplay(LONG menuId, const wchar_t* optionsKey)
{
    ULONG selection = 0;
    Library().MenuDisplay(menuId, MethodText(optionsKey), selection);
    return selection;
}

void CGeneratedMethod::EndRefused(const wchar_t* what)
{
    // Logged first, because MethodAbort does not return. The text names the kind of refusal, not
    // the value.
    LogInfo(_bstr_t(what) + _bstr_t(L"; the method ends without sending it"));
    MethodAbort();
}

void CGeneratedMethod::LogInfo(const _bstr_t& message) const
{
    // EndRefused calls this before it aborts, so an exception escaping from the logger would
    // replace the abort.
    try {
        ICommonServices* services = GetEnvironment() != nullptr ? GetEnvironment()->GetCommonServices() : nullptr;
        if (services != nullptr && services->GetLogger() != nullptr) {
            services->GetLogger()->LogInfo(message, GetName());
        }
    } catch (...) {
        // A failing diagnostic changes nothing.
    }
}
