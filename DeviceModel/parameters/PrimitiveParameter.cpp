/*
 * Implements the value side of a parameter: raw bytes live in a value wrapper, and a change to
 * them runs update rules, a validator and observers. Device data enters through SetData, which
 * compares, stores and calls OnValueStored; OnValueChanged is the counterpart for typed writes and
 * also marks dependents as out of date. Rules return a scope, and after a device change the
 * largest one becomes a notification to the owner. Rarely used settings sit in a block that
 * EditLinks creates on demand, while ReadLinks lets readers go without it.
 */
#include "DeviceModel/parameters/PrimitiveParameter.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/IntegerValueWrappers.h"
#include "DeviceModel/parameters/Operations.h"
#include "DeviceModel/parameters/ParameterObserver.h"
#include "DeviceModel/parameters/ParameterValidator.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

CPrimitiveParameter::CPrimitiveParameter(IVirtualMemory* owner, LONG id)
    : CParameterBase(PARAMETER_KIND_PRIMITIVE, owner, id)
{
}

CPrimitiveParameter::~CPrimitiveParameter()
{
    // The rules go first, the wrapper after them, as the members were destroyed before.
    m_links.reset();
    // The wrapper is held by a plain pointer, so no member destructor would release it.
    ReleaseValueWrapper();
}

// A wrapper built in the room by placement new must only be destroyed in place, since its memory
// belongs to the parameter; deleting it would corrupt the heap. Clearing both fields makes a
// second call harmless, because delete accepts null.
void CPrimitiveParameter::ReleaseValueWrapper() noexcept
{
    if (m_wrapperInRoom) {
        m_valueWrapper->~CValueWrapper();
    } else {
        delete m_valueWrapper;
    }
    m_valueWrapper = nullptr;
    m_wrapperInRoom = false;
}

// The wrapper must come from new, because the release clears the room flag and the next release
// will use delete. Setting the pointer already held does nothing; otherwise it would be deleted
// and then kept.
void CPrimitiveParameter::SetValueWrapper(CValueWrapper* wrapper)
{
    if (wrapper != m_valueWrapper) {
        ReleaseValueWrapper();
        m_valueWrapper = wrapper;
    }
}

void CPrimitiveParameter::EmplaceUnsignedValueWrapper(DWORD width, LONG parameterId, IVirtualMemory* dataSet)
{
    // Without this check a wrapper too large for the room would still compile, as
    // EmplaceValueWrapper would quietly move it to the heap.
    static_assert(sizeof(CUInt32ValueWrapper) <= sizeof(m_wrapperRoom), "the enumerations' wrappers fit the room");
    switch (width) {
    case 1:
        EmplaceValueWrapper<CUInt8ValueWrapper>(parameterId, dataSet);
        break;
    case 2:
        EmplaceValueWrapper<CUInt16ValueWrapper>(parameterId, dataSet);
        break;
    case 3:
        EmplaceValueWrapper<CUInt24ValueWrapper>(parameterId, dataSet);
        break;
    default:
        EmplaceValueWrapper<CUInt32ValueWrapper>(parameterId, dataSet);
        break;
    }
}

CPrimitiveParameter::Links& CPrimitiveParameter::EditLinks()
{
    if (!m_links)
        m_links = std::make_unique<Links>();
    return *m_links;
}

// The const block is returned instead of creating one, so a getter on a plain parameter costs no
// allocation and sees the defaults: empty lists, zeros and null pointers.
const CPrimitiveParameter::Links& CPrimitiveParameter::ReadLinks() const
{
    static const Links none;
    return m_links ? *m_links : none;
}

void CPrimitiveParameter::SetData(const BYTE* bytes)
{
    CValueWrapper* wrapper = m_valueWrapper;
    if (wrapper == nullptr || bytes == nullptr) {
        throw std::invalid_argument("Parameter without value");
    }
    // The old flag is kept because equal bytes still need the rules when the value was out of
    // date, for example after InvalidateDependents. The flag is set before the rules run, so they
    // already see a current value.
    const bool wasUpToDate = m_valueUpToDate;
    m_valueUpToDate = true;
    const DWORD size = GetSize();
    const bool equal = std::memcmp(wrapper->GetData(), bytes, size) == 0;
    if (equal) {
        if (!wasUpToDate) {
            // The bytes did not change, so the scope is dropped and the owner gets no
            // notification.
            OnValueStored();
        }
    } else {
        wrapper->SetData(bytes);
        const UpdateScope scope = OnValueStored();
        // With rules returning 2 and 5 the scope is 5, and the owner is notified with code 124 and
        // this parameter's id. Scope 0 means that no rule asked for an update.
        if (scope != 0 && GetOwner() != nullptr) {
            GetOwner()->Notify(GetUpdateNotificationCode(scope), GetId());
        }
    }
    m_status = PARAMETER_STATUS_SET_FROM_DEVICE;
}

// Goes through the virtual GetValueWrapper, so a derived class can supply another wrapper;
// GetRawData reads the member directly.
BYTE* CPrimitiveParameter::GetData()
{
    CValueWrapper* wrapper = GetValueWrapper();
    if (wrapper == nullptr) {
        throw std::invalid_argument("Parameter without value");
    }
    return wrapper->GetData();
}

DWORD CPrimitiveParameter::GetWrapperSize() const
{
    CValueWrapper* wrapper = GetValueWrapper();
    if (wrapper == nullptr) {
        throw std::logic_error("Parameter without value");
    }
    return wrapper->GetSize();
}

BYTE* CPrimitiveParameter::GetRawData()
{
    if (m_valueWrapper == nullptr) {
        throw std::invalid_argument("Parameter without value");
    }
    return m_valueWrapper->GetData();
}

// Null is dropped here because the loops over the rules dereference each entry unchecked.
void CPrimitiveParameter::AddUpdater(CUpdaterBase* updater)
{
    if (updater != nullptr) {
        EditLinks().updaters.emplace_back(updater);
    }
}

void CPrimitiveParameter::SetValidator(IParameterValidator* validator)
{
    // Clearing the validator of a parameter without a links block would otherwise allocate one
    // just to hold null.
    if (validator != nullptr || m_links) {
        EditLinks().validator.reset(validator);
    }
}

// Every rule runs, even after a large result; results 2, 5 and 3 give 5. An exception from a rule
// leaves the loop and reaches the caller, unlike in OnValueStored.
UpdateScope CPrimitiveParameter::RunRules(bool firstEntryPoint)
{
    if (!m_updatersEnabled) {
        return 0;
    }
    UpdateScope largest = 0;
    for (const auto& updater : ReadLinks().updaters) {
        largest = std::max(largest, firstEntryPoint ? updater->OnParameterUpdated() : updater->OnParameterChanged());
    }
    return largest;
}

UpdateScope CPrimitiveParameter::RunUpdaters()
{
    return RunRules(true);
}

// Reaches direct dependents only. Clearing the flag makes the next SetData on a dependent run its
// rules even if the device sends the same bytes.
void CPrimitiveParameter::InvalidateDependents()
{
    for (CPrimitiveParameter* dependent : ReadLinks().dependents) {
        if (dependent != nullptr && dependent->IsDeviceParameter()) {
            dependent->SetValueUpToDate(false);
        }
    }
}

LONG CPrimitiveParameter::OwnerDataSetId() const
{
    return GetOwner() != nullptr ? GetOwner()->GetDataSetId() : 0;
}

void CPrimitiveParameter::NotifyObservers(bool updated)
{
    const LONG dataSetId = OwnerDataSetId();
    for (IParameterObserver* observer : ReadLinks().observers) {
        if (updated) {
            observer->ParameterUpdated(GetId(), dataSetId);
        } else {
            observer->ParameterChanged(GetId(), dataSetId);
        }
    }
}

// Observers come last, so they see the value after rules and validation. The validator's verdict
// and message are not passed on; the caller gets only the scope.
UpdateScope CPrimitiveParameter::OnValueChanged()
{
    const UpdateScope scope = RunRules(true);
    InvalidateDependents();
    if (Validator() != nullptr) {
        _bstr_t message = SharedTexts::Empty();
        Validate(message);
    }
    NotifyObservers(true);
    return scope;
}

// Codes do not rise with the scope (4 gives 120, 2 gives 122), so scopes must be compared before
// they are mapped.
LONG CPrimitiveParameter::GetUpdateNotificationCode(UpdateScope scope) const
{
    switch (scope) {
    case 2:
        return 122;
    case 3:
        return 123;
    case 4:
        return 120;
    case 5:
        return 124;
    case 6:
        return 125;
    case 7:
        return 130;
    default:
        return 0;
    }
}

UpdateScope CPrimitiveParameter::OnValueStored()
{
    // A value the device sent is stored whatever the rules make of it: a rule that fails on it
    // (a code the rule has no entry for) is logged, and the other rules still run.
    UpdateScope scope = 0;
    if (m_updatersEnabled) {
        for (const auto& updater : ReadLinks().updaters) {
            try {
                scope = std::max(scope, updater->OnParameterChanged());
            } catch (...) {
                LogCurrentException(_bstr_t(L"CPrimitiveParameter::OnValueStored"), GetName());
            }
        }
    }
    if (Validator() != nullptr) {
        _bstr_t message = SharedTexts::Empty();
        // A rejected value stays stored; only the message is logged.
        if (!Validate(message)) {
            GetLogger().LogDirect(message);
        }
    }
    NotifyObservers(false);
    return scope;
}

// The second question is put only after a rejection and only when enabled. If it succeeds the
// result is true, even if the first call has already written to the message.
bool CPrimitiveParameter::Validate(_bstr_t& message)
{
    IParameterValidator* validator = Validator();
    if (validator == nullptr || !m_validationEnabled) {
        return true;
    }
    if (validator->Validate(*this, message)) {
        return true;
    }
    return m_askValidatorAgain && validator->ValidateAgain(*this);
}

// A constant unit wins over the unit parameter. For value types 60 to 63 the unit is the
// enumeration's description text, or empty if the object is not a CEnumParameter.
_bstr_t CPrimitiveParameter::GetUnitText()
{
    if (ConstantUnitKey().length() != 0) {
        return GetLanguageText(ConstantUnitKey());
    }
    if (m_unitParameter == nullptr) {
        return _bstr_t(L"");
    }
    switch (m_unitParameter->GetValueType()) {
    case 60:
    case 61:
    case 62:
    case 63: {
        auto* enumeration = dynamic_cast<CEnumParameter*>(m_unitParameter);
        return enumeration != nullptr ? enumeration->GetValueDescriptionText() : _bstr_t(L"");
    }
    default:
        return m_unitParameter->GetEngineeringValue();
    }
}

void CPrimitiveParameter::SetPreEditAction(LONG methodId, IOperations* operations)
{
    Links& links = EditLinks();
    links.preEditAction = methodId;
    // This one pointer is also written by AddPostEditAction, so the later call decides which
    // object ExecutePreEditAction uses.
    links.operations = operations;
    ReportAttributeChanged();
}

void CPrimitiveParameter::RemoveDependentParameter(CPrimitiveParameter* dependent)
{
    if (m_links)
        std::erase(m_links->dependents, dependent);
}

void CPrimitiveParameter::AddPostEditAction(LONG methodId, IOperations* operations)
{
    Links& links = EditLinks();
    links.postEditActions.emplace_back(methodId, operations);
    // The list keeps every action, while this field holds just the latest id for
    // GetPostEditAction.
    links.postEditAction = methodId;
    links.operations = operations;
    ReportAttributeChanged();
}

_bstr_t CPrimitiveParameter::FirstNotificationTarget() const
{
    if (GetOwner() == nullptr) {
        return _bstr_t(L"");
    }
    const NotificationTargetList targets = GetOwner()->GetNotificationTargets();
    return targets.empty() ? _bstr_t(L"") : targets.front();
}

bool CPrimitiveParameter::ExecutePreEditAction()
{
    try {
        const Links& links = ReadLinks();
        // No configured action counts as success, so the edit may go ahead.
        if (links.operations == nullptr || links.preEditAction == 0) {
            return true;
        }
        return links.operations->CallMethod(links.preEditAction, FirstNotificationTarget());
    }
    FRAMEWORK_CATCH_LOG(L"CPrimitiveParameter::ExecutePreEditAction")
    return false;
}

// The target is fetched once for all actions; if that fails, they run with an empty target. A
// failing action turns the result false but does not stop those after it.
bool CPrimitiveParameter::ExecutePostEditAction()
{
    bool allSucceeded = true;
    _bstr_t target(L"");
    try {
        target = FirstNotificationTarget();
    }
    FRAMEWORK_CATCH_LOG(L"CPrimitiveParameter::ExecutePostEditAction")
    for (const auto& [methodId, operations] : ReadLinks().postEditActions) {
        if (operations == nullptr || methodId == 0) {
            continue;
        }
        try {
            if (!operations->CallMethod(methodId, target)) {
                allSucceeded = false;
            }
        } catch (...) {
            LogCurrentException(FRAMEWORK_LOCATION(L"CPrimitiveParameter::ExecutePostEditAction"));
            allSucceeded = false;
        }
    }
    return allSucceeded;
}

// Like the other reporting setters, it stores first, so that code reacting to the report reads the
// new value.
void CPrimitiveParameter::SetHandling(LONG handling)
{
    m_handling = handling;
    ReportAttributeChanged();
}

void CPrimitiveParameter::SetVisible(bool visible)
{
    m_visible = visible;
    ReportAttributeChanged();
}

void CPrimitiveParameter::SetUnitParameter(CPrimitiveParameter* unitParameter)
{
    m_unitParameter = unitParameter;
    ReportAttributeChanged();
}

void CPrimitiveParameter::SetConstantUnit(const _bstr_t& unitKey)
{
    SetConstantUnit(CSharedText(unitKey));
}

void CPrimitiveParameter::SetConstantUnit(const CSharedText& unitKey)
{
    EditTexts().constantUnit = unitKey.Get();
    ReportAttributeChanged();
}

void CPrimitiveParameter::SetDynamic(bool dynamic)
{
    m_dynamic = dynamic;
    ReportAttributeChanged();
}

// Duplicates and null are accepted: InvalidateDependents skips null, and RemoveDependentParameter
// erases every occurrence.
void CPrimitiveParameter::AddDependentParameter(CPrimitiveParameter* dependent)
{
    EditLinks().dependents.push_back(dependent);
}

void CPrimitiveParameter::AddObserver(IParameterObserver* observer)
{
    // NotifyObservers calls each entry without a null check.
    if (observer != nullptr) {
        EditLinks().observers.push_back(observer);
    }
}
