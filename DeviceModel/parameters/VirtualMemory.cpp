/*
 * Keeps the parameters of one data set in a vector sorted by id and manages the buffer that holds
 * their values, plus an optional working copy for edits. Lookups by id go through FindEntry, and
 * the checked getters add kind and type tests on top. A changed value arrives in
 * NotifyValueChanged, where the parameter answers with a scope; the scope becomes a code, and
 * Notify sends it to the targets that the filter accepts. An edit session starts with
 * CreateWorkingCopy and ends with CommitWorkingCopy, which overwrites the main buffer, or
 * RevertWorkingCopy, which copies the main buffer afresh. Parameters given to AddParameter belong
 * to the data set.
 */
#include "DeviceModel/parameters/VirtualMemory.h"

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UIManager.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/StringUtilities.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <set>
#include <stdexcept>

namespace {

constexpr LONG LOG_ERROR = 0;
constexpr LONG LOG_WARNING = 1;
// Several parameters may share this id, so AddParameter logs its repetition as a warning, while a
// repeated id of another value is logged as an error.
constexpr LONG UNKNOWN_ADDRESS_ID = -1;

_bstr_t FormatWithId(const wchar_t* key, LONG id)
{
    // The braces refuse a narrowing conversion, so this compiles only where an int can hold every
    // LONG.
    return CStringUtilities::Format(GetLanguageText(key), L"%d", CConversions::to_string(int{id}));
}

} // namespace

CVirtualMemory::CVirtualMemory(CBinaryBuffer* mainBuffer, ICommonServices* commonServices, const _bstr_t& name,
                               bool online)
    : m_mainBuffer(mainBuffer), m_name(name), m_commonServices(commonServices), m_online(online)
{
    // After construction m_mainBuffer points to a buffer in both cases. SetBuffer can replace it
    // later, even with null, which is why the buffer methods below still test it.
    if (m_mainBuffer == nullptr) {
        m_ownedBuffer = std::make_unique<CBinaryBuffer>();
        m_mainBuffer = m_ownedBuffer.get();
    }
}

CVirtualMemory::~CVirtualMemory()
{
    // Each object once, whether it is reachable under one id, several ids or was displaced.
    std::set<CParameterBase*> deleted;
    // The second member of insert's result is true only for a pointer not seen before: a parameter
    // entered under ids 5 and 9 is deleted at 5 and skipped at 9. The set also carries over to the
    // displaced list, so an object found in both is deleted once.
    for (auto& [id, parameter] : m_parameters) {
        if (deleted.insert(parameter).second) {
            delete parameter;
        }
    }
    for (CParameterBase* parameter : m_displaced) {
        if (deleted.insert(parameter).second) {
            delete parameter;
        }
    }
}

void CVirtualMemory::Log(LONG level, const _bstr_t& message, const _bstr_t& context) const noexcept
{
    try {
        if (m_commonServices != nullptr && m_commonServices->GetLogger() != nullptr) {
            m_commonServices->GetLogger()->Log(level, message, context);
        }
    } catch (...) {
        // Diagnostics never change what the data set answers.
    }
}

_bstr_t CVirtualMemory::NotFoundText(LONG id) const
{
    return FormatWithId(L"PARAMETER_ID_NOT_FOUND", id);
}

void CVirtualMemory::ReserveParameters(size_t count)
{
    // reserve takes a total, not an increment, so the present size is added: with 200 parameters
    // entered and a count of 50, room is made for 250.
    m_parameters.reserve(m_parameters.size() + count);
    m_idsInOrder.reserve(m_idsInOrder.size() + count);
}

// Takes ownership of the parameter, even when the call throws. A null parameter is logged and
// changes nothing. A repeated id replaces the entry, so lookups find the newest parameter, but it
// is still appended to m_idsInOrder and counted: adding id 7 twice gives one entry, two listed ids
// and a count of 2.
void CVirtualMemory::AddParameter(CParameterBase* parameter, LONG id)
{
    if (parameter == nullptr) {
        Log(LOG_ERROR, L"Access violation!", NotFoundText(id));
        return;
    }
    try {
        const auto found = FindEntry(id);
        if (found != m_parameters.end() && found->first == id) {
            // FindEntry returns a const iterator; the same distance from begin() gives one through
            // which the entry can be changed.
            const auto existing = m_parameters.begin() + (found - m_parameters.cbegin());
            // Nothing below adds to the data set, so the entry stays where it is.
            const _bstr_t context = FormatWithId(L"PARAMETER_ID_DUPLICATE", id);
            if (id == UNKNOWN_ADDRESS_ID) {
                Log(LOG_WARNING, L"Parameter with unknwon address used. Is this is a local varisble in a method?",
                    context);
            } else {
                Log(LOG_ERROR, L"Access violation!", context);
            }
            // The old parameter is stored before its entry is overwritten. If push_back throws,
            // the old one is still in the table and will be deleted with it. Entering the same
            // object again displaces nothing, since it stays reachable.
            if (existing->second != parameter) {
                m_displaced.push_back(existing->second);
            }
            existing->second = parameter;
        } else {
            // The tables give their parameters mostly in ascending order: most go to the end.
            m_parameters.insert(found, ParameterEntry{id, parameter});
        }
        m_idsInOrder.push_back(id);
        ++m_addedCount;
    } catch (...) {
        // A parameter that could not be entered is not leaked.
        const bool entered = std::any_of(m_parameters.begin(), m_parameters.end(),
                                         [parameter](const auto& e) { return e.second == parameter; });
        if (!entered) {
            delete parameter;
        }
        throw;
    }
}

// Returns the first entry whose id is not below the wanted one, so callers must compare the id
// themselves. With ids 10, 20 and 30, looking for 20 gives its entry, 25 gives the entry of 30,
// and 40 gives the end.
std::vector<CVirtualMemory::ParameterEntry>::const_iterator CVirtualMemory::FindEntry(LONG id) const
{
    // An id above the last one needs no search, which keeps filling in ascending order cheap.
    if (m_parameters.empty() || m_parameters.back().first < id)
        return m_parameters.end();
    return std::lower_bound(m_parameters.begin(), m_parameters.end(), id,
                            [](const ParameterEntry& entry, LONG wanted) { return entry.first < wanted; });
}

bool CVirtualMemory::HasParameter(LONG id) const
{
    return LookupParameter(id) != nullptr;
}

// Logs an unknown id before returning null; use LookupParameter or HasParameter where a missing id
// is an ordinary answer.
CParameterBase* CVirtualMemory::GetParameter(LONG id) const
{
    CParameterBase* parameter = LookupParameter(id);
    if (parameter == nullptr) {
        Log(LOG_ERROR, L"Access violation!", NotFoundText(id));
        return nullptr;
    }
    return parameter;
}

// Null means only that the id is absent, because AddParameter refuses null parameters.
CParameterBase* CVirtualMemory::LookupParameter(LONG id) const
{
    const auto found = FindEntry(id);
    return found != m_parameters.end() && found->first == id ? found->second : nullptr;
}

// Throws for an unknown id and for a parameter of another kind, each after logging it.
const CPrimitiveParameter* CVirtualMemory::GetPrimitiveParameter(LONG id) const
{
    CParameterBase* parameter = GetParameter(id);
    if (parameter == nullptr) {
        throw std::runtime_error("Parameter is unknown");
    }
    if (parameter->GetKind() != PARAMETER_KIND_PRIMITIVE) {
        Log(LOG_ERROR, L"Type violation!", NotFoundText(id));
        throw std::runtime_error("Parameter is not of type primitive");
    }
    return dynamic_cast<const CPrimitiveParameter*>(parameter);
}

CPrimitiveParameter* CVirtualMemory::GetPrimitiveParameter(LONG id)
{
    // The cast selects the const overload; without it this method would call itself without end.
    // Removing const from the result is allowed because the table holds pointers to non-const
    // parameters.
    const CPrimitiveParameter* parameter = static_cast<const CVirtualMemory*>(this)->GetPrimitiveParameter(id);
    if (parameter == nullptr) {
        throw std::runtime_error("Parameter is unknown");
    }
    return const_cast<CPrimitiveParameter*>(parameter);
}

const CNumericParameter* CVirtualMemory::GetNumericParameter(LONG id) const
{
    return const_cast<CVirtualMemory*>(this)->GetNumericParameter(id);
}

// Looks up quietly, so a failure throws without a log entry. The kind and the class alone are not
// enough: the parameter must also have a wrapper, and that wrapper must report itself numeric.
CNumericParameter* CVirtualMemory::GetNumericParameter(LONG id)
{
    CParameterBase* parameter = LookupParameter(id);
    if (parameter == nullptr || parameter->GetKind() != PARAMETER_KIND_PRIMITIVE) {
        throw std::exception();
    }
    auto* numeric = dynamic_cast<CNumericParameter*>(parameter);
    if (numeric == nullptr || numeric->GetValueWrapper() == nullptr || !numeric->GetValueWrapper()->IsNumeric()) {
        throw std::exception();
    }
    return numeric;
}

const CEnumParameter* CVirtualMemory::GetEnumerationParameter(LONG id) const
{
    return const_cast<CVirtualMemory*>(this)->GetEnumerationParameter(id);
}

// Fails by exception and without a log entry, as the numeric getter does. Both ends of the value
// type range belong to it: 60 and 63 pass, 59 and 64 throw.
CEnumParameter* CVirtualMemory::GetEnumerationParameter(LONG id)
{
    CParameterBase* parameter = LookupParameter(id);
    if (parameter == nullptr || parameter->GetKind() != PARAMETER_KIND_PRIMITIVE) {
        throw std::exception();
    }
    auto* enumeration = dynamic_cast<CEnumParameter*>(parameter);
    // The unsigned wrappers the enumerations share carry their unsigned type code, so the
    // enumeration test is the parameter's own value type.
    if (enumeration == nullptr || enumeration->GetValueType() < 60 || enumeration->GetValueType() > 63) {
        throw std::exception();
    }
    return enumeration;
}

// Asking for the working copy when none exists gives the main buffer, so callers can read and
// write through one path inside and outside an edit session.
CBinaryBuffer* CVirtualMemory::GetBuffer(bool workingCopy) const
{
    if (workingCopy && m_workingCopy != nullptr) {
        return m_workingCopy.get();
    }
    return m_mainBuffer;
}

LONG CVirtualMemory::GetUpdateNotificationCode(LONG scope)
{
    switch (scope) {
    case 2:
        return 122;
    case 3:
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

// An id that is unknown is logged by GetParameter and then ignored, as is a parameter that is not
// primitive; nothing is thrown to the setter that reported the change.
void CVirtualMemory::NotifyValueChanged(LONG id)
{
    CParameterBase* parameter = GetParameter(id);
    if (parameter == nullptr || parameter->GetKind() != PARAMETER_KIND_PRIMITIVE) {
        return;
    }
    auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter);
    if (primitive == nullptr) {
        return;
    }
    const UpdateScope scope = primitive->OnValueChanged();
    // The test is on the scope, not on the code: scope 0 sends nothing, scope 5 sends code 124.
    if (scope != 0) {
        Notify(GetUpdateNotificationCode(scope), id);
    }
}

// The caller must supply at least GetSize() bytes, since that many are compared. The value and its
// time stamp are stored even when there is no sink to notify.
void CVirtualMemory::SetParameterData(LONG id, const BYTE* bytes)
{
    CPrimitiveParameter* parameter = GetPrimitiveParameter(id);
    CValueWrapper* wrapper = parameter->GetValueWrapper();
    if (wrapper == nullptr || bytes == nullptr) {
        throw std::invalid_argument("Parameter without value");
    }
    // Must come before SetData, which overwrites the bytes compared here; afterwards every value
    // would look unchanged.
    const bool unchanged = std::memcmp(wrapper->GetData(), bytes, wrapper->GetSize()) == 0;
    parameter->SetData(bytes);
    parameter->SetTimeStamp(CParameterBase::CurrentTimeStamp());
    if (m_notificationSink == nullptr) {
        return;
    }
    // The parameter itself is reported on each call, even with equal bytes, while its dependents
    // are reported only when the bytes differ.
    Notify(NOTIFICATION_VALUE_READ, id);
    if (!unchanged) {
        for (CPrimitiveParameter* dependent : parameter->GetDependentParameters()) {
            if (dependent != nullptr) {
                Notify(NOTIFICATION_VALUE_READ, dependent->GetId());
            }
        }
    }
}

CRITICAL_SECTION* CVirtualMemory::GetLock()
{
    return m_owner != nullptr ? m_owner->GetLock() : nullptr;
}

// Compares the values in the main buffers and returns the differing ids in ascending order. A
// parameter without a value here is skipped; one whose counterpart has no value counts as
// different. The other data set is asked with GetPrimitiveParameter, so if it is a CVirtualMemory
// lacking one of the ids, the comparison ends with an exception.
ParameterIdList CVirtualMemory::GetDifferingParameters(IVirtualMemory* other)
{
    ParameterIdList ids;
    if (other == nullptr) {
        return ids;
    }
    for (const auto& [id, parameter] : m_parameters) {
        auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter);
        if (primitive == nullptr || primitive->GetValueWrapper() == nullptr) {
            continue;
        }
        CPrimitiveParameter* counterpart = other->GetPrimitiveParameter(id);
        if (counterpart->GetValueWrapper() == nullptr ||
            !primitive->GetValueWrapper()->IsEqualTo(*counterpart->GetValueWrapper())) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Lists, in ascending order, the ids whose bytes differ between main buffer and working copy.
// RevertWorkingCopy relies on it to know which values it discards.
ParameterIdList CVirtualMemory::GetModifiedParameters()
{
    ParameterIdList ids;
    for (const auto& [id, parameter] : m_parameters) {
        auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter);
        if (primitive != nullptr && primitive->GetValueWrapper() != nullptr &&
            !primitive->GetValueWrapper()->IsEqualToWorkingCopy()) {
            ids.push_back(id);
        }
    }
    return ids;
}

void CVirtualMemory::RunUpdaters(bool firstEntryPoint)
{
    // A run inside a run (a rule that re-evaluates the data set) leaves the flag to the outer one.
    const bool outer = !m_runningAllUpdaters;
    m_runningAllUpdaters = true;
    struct EndOfRun {
        bool& running;
        bool outer;
        ~EndOfRun()
        {
            if (outer) {
                running = false;
            }
        }
    } endOfRun{m_runningAllUpdaters, outer};
    // The walk holds iterators into m_parameters, so a rule must not add parameters to this data
    // set while it runs.
    for (const auto& [id, parameter] : m_parameters) {
        auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter);
        if (primitive == nullptr || !primitive->AreUpdatersEnabled() || !primitive->HasUpdaters()) {
            continue;
        }
        UpdateScope largest = 0;
        for (const auto& updater : primitive->GetUpdaters()) {
            // One failing rule (a value the device should not have sent) leaves the others of the
            // data set to run: it is logged with its parameter and the walk goes on.
            _bstr_t failure(L"");
            try {
                largest =
                    std::max(largest, firstEntryPoint ? updater->OnParameterUpdated() : updater->OnParameterChanged());
                // Skips the log entry below, which is reached only after one of the handlers has
                // filled in the failure text.
                continue;
            } catch (const CBaseException& error) {
                failure = error.GetErrorText();
            } catch (const std::exception& error) {
                failure = _bstr_t(error.what());
            } catch (...) {
                failure = _bstr_t(L"unknown error");
            }
            Log(LOG_ERROR,
                _bstr_t(L"Update rule of parameter ") + CConversions::to_string(static_cast<int>(id)) + L" failed: " +
                    failure,
                GetName());
        }
        // One notification covers all rules of the parameter, with the largest scope they
        // returned: scopes 3 and 5 give a single code 124. A rule that threw adds nothing to the
        // scope.
        if (largest != 0) {
            Notify(GetUpdateNotificationCode(largest), id);
        }
    }
}

void CVirtualMemory::RunAllUpdaters(bool firstEntryPoint)
{
    RunUpdaters(firstEntryPoint);
}

// Reaches the rules of all primitive parameters, enabled or not. Unlike in RunUpdaters, an
// exception from a rule is not caught here and ends the walk.
void CVirtualMemory::SetMenuBuilder(IMenuBuilder* menuBuilder)
{
    for (const auto& [id, parameter] : m_parameters) {
        auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter);
        if (primitive == nullptr) {
            continue;
        }
        UpdateScope largest = 0;
        for (const auto& updater : primitive->GetUpdaters()) {
            largest = std::max(largest, updater->SetMenuBuilder(menuBuilder));
        }
        if (largest != 0) {
            Notify(GetUpdateNotificationCode(largest), id);
        }
    }
}

void CVirtualMemory::RunUpdatersWithContext(LONG context)
{
    // Every rule gets the context before the first one runs, so a rule that is triggered by
    // another does not work with the previous context.
    for (const auto& [id, parameter] : m_parameters) {
        auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter);
        if (primitive == nullptr) {
            continue;
        }
        for (const auto& updater : primitive->GetUpdaters()) {
            updater->SetContext(context);
        }
    }
    RunUpdaters(true);
}

ParameterIdList CVirtualMemory::GetParametersWithUpdaters() const
{
    std::vector<std::pair<LONG, LONG>> ordered; // (update order, id)
    for (const auto& [id, parameter] : m_parameters) {
        auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter);
        if (primitive != nullptr && primitive->HasUpdaters()) {
            ordered.emplace_back(primitive->GetUpdateOrder(), id);
        }
    }
    // The vector was filled in ascending id order and the sort is stable, so equal update orders
    // stay sorted by id: (2, 10), (1, 20), (1, 30) gives the ids 20, 30, 10.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ParameterIdList ids;
    for (const auto& entry : ordered) {
        ids.push_back(entry.second);
    }
    return ids;
}

ParameterIdList CVirtualMemory::GetReadableParameters() const
{
    ParameterIdList ids;
    for (const auto& [id, parameter] : m_parameters) {
        auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter);
        if (primitive != nullptr && (primitive->GetHandling() == PARAMETER_HANDLING_READ ||
                                     primitive->GetHandling() == PARAMETER_HANDLING_READ_WRITE)) {
            ids.push_back(id);
        }
    }
    return ids;
}

void CVirtualMemory::Notify(LONG code, LONG id)
{
    if (m_notificationSink == nullptr) {
        return;
    }
    // The id is written as an unsigned number, so -1 is sent as 4294967295; NotifyByText casts
    // such a text back to the same LONG.
    const _bstr_t idText = CConversions::to_string(static_cast<unsigned int>(id));
    for (const _bstr_t& target : m_notificationTargets) {
        // Without a filter every target is notified; with one, each target is decided separately
        // for this id.
        if (m_notificationFilter != nullptr && !m_notificationFilter->Accept(id, target)) {
            continue;
        }
        m_notificationSink->NotifyControl(target, code, idText);
    }
}

void CVirtualMemory::NotifyByText(LONG code, const _bstr_t& id)
{
    Notify(code, static_cast<LONG>(CConversions::to_uint(id.c_str(), 10)));
}

// Discards an existing working copy together with its uncommitted edits, and pointers into it
// become invalid. Without a main buffer no copy is left.
void CVirtualMemory::CreateWorkingCopy()
{
    m_workingCopy.reset();
    if (m_mainBuffer != nullptr) {
        m_workingCopy = std::make_unique<CBinaryBuffer>(*m_mainBuffer);
    }
}

bool CVirtualMemory::HasChanges() const
{
    const bool hasMain = m_mainBuffer != nullptr;
    const bool hasWorking = m_workingCopy != nullptr;
    // With a main buffer but no working copy there is no edit session, so nothing counts as
    // changed.
    if (hasMain != hasWorking) {
        return false;
    }
    if (!hasMain) {
        return true;
    }
    return !m_mainBuffer->IsEqual(*m_workingCopy);
}

bool CVirtualMemory::CommitWorkingCopy()
{
    if (m_mainBuffer == nullptr || m_workingCopy == nullptr) {
        return false;
    }
    // Has to be asked before Assign, after which both buffers are equal and the answer would be
    // false. The working copy stays in place, so editing can go on after a commit.
    const bool changed = HasChanges();
    m_mainBuffer->Assign(*m_workingCopy);
    if (changed) {
        m_modified = true;
    }
    return changed;
}

bool CVirtualMemory::RevertWorkingCopy()
{
    // The second test is needed because HasChanges also answers true when neither buffer exists.
    if (!HasChanges() || m_workingCopy == nullptr) {
        return false;
    }
    // Collected before the new copy is made, since afterwards no parameter differs from the main
    // buffer.
    const ParameterIdList modified = GetModifiedParameters();
    CreateWorkingCopy();
    for (LONG id : modified) {
        auto* primitive = dynamic_cast<CPrimitiveParameter*>(LookupParameter(id));
        // The rules last ran on the discarded values, so they run again on the restored ones, but
        // only for parameters that are visible and have rules.
        if (primitive != nullptr && primitive->IsVisible() && primitive->HasUpdaters()) {
            primitive->RunUpdaters();
        }
    }
    return true;
}

// Gives the edited state when a working copy exists, otherwise the main buffer; with neither, the
// caller's buffer is emptied rather than left with its old bytes.
CBinaryBuffer& CVirtualMemory::CopyBufferTo(CBinaryBuffer& buffer) const
{
    const CBinaryBuffer* source = GetBuffer(true);
    if (source != nullptr) {
        buffer.Assign(*source);
    } else {
        buffer.Assign(CBinaryBuffer());
    }
    return buffer;
}

// During an edit session the bytes go into the working copy, and the main buffer keeps its values
// until a commit. No parameter is notified, so callers must refresh dependent displays themselves.
CBinaryBuffer& CVirtualMemory::CopyBufferFrom(const CBinaryBuffer& buffer)
{
    CBinaryBuffer* target = GetBuffer(true);
    if (target == nullptr) {
        throw std::logic_error("Data set without buffer");
    }
    target->Assign(buffer);
    return *target;
}
