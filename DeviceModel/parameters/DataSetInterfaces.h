// The interfaces through which parameters, value wrappers, data sets and the parameter set refer to
// one another.
//
// A data set keeps the values of all its parameters in one main buffer: each value wrapper appends
// a zero value of its width while its parameter is created and keeps the returned position, so the
// buffer holds the values in creation order without gaps. Filling a data set with the same
// parameter definitions gives the same layout, so whole buffers can be copied between data sets.
//
// GetBuffer(true) is the working copy when one exists, otherwise the main buffer. Typed values are
// read and written there; raw bytes are read from the main buffer and written into both.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"
#include "platform/win32/CriticalSection.h"

#include <vector>

class CBinaryBuffer;
class CParameterBase;
class CPrimitiveParameter;
class CNumericParameter;
class CEnumParameter;
class CUIManager;
class IParameters;
class IParameterBufferAdministration;
class IMenuBuilder;

using ParameterIdList = std::vector<LONG>;
using NotificationTargetList = std::vector<_bstr_t>;

// Decides whether a notification about a parameter goes to one user-interface control.
class INotificationFilter {
public:
    virtual ~INotificationFilter() = default;
    virtual bool Accept(LONG parameterId, const _bstr_t& target) = 0;
};

// One data set: its parameters, its buffers, notifications and id lists.
class IVirtualMemory {
public:
    virtual ~IVirtualMemory() = default;
    // Takes ownership of the parameter.
    virtual void AddParameter(CParameterBase* parameter, LONG id) = 0;
    virtual bool HasParameter(LONG id) const = 0;
    // Null after an error record when the id is unknown.
    virtual CParameterBase* GetParameter(LONG id) const = 0;
    // Null without a record when the id is unknown.
    virtual CParameterBase* LookupParameter(LONG id) const = 0;
    virtual LONG GetAddedCount() const = 0;
    virtual const CPrimitiveParameter* GetPrimitiveParameter(LONG id) const = 0;
    virtual CPrimitiveParameter* GetPrimitiveParameter(LONG id) = 0;
    virtual const CNumericParameter* GetNumericParameter(LONG id) const = 0;
    virtual const CEnumParameter* GetEnumerationParameter(LONG id) const = 0;
    virtual CNumericParameter* GetNumericParameter(LONG id) = 0;
    virtual CEnumParameter* GetEnumerationParameter(LONG id) = 0;
    // Replaces the main buffer pointer; ownership does not change.
    virtual void SetBuffer(CBinaryBuffer* buffer) = 0;
    virtual CBinaryBuffer* GetBuffer(bool workingCopy) const = 0;
    // Run by the value wrappers after each typed write.
    virtual void NotifyValueChanged(LONG id) = 0;
    // Stores a value read from the device (as many bytes as the parameter's size).
    virtual void SetParameterData(LONG id, const BYTE* bytes) = 0;
    virtual void SetNotificationSink(CUIManager* sink) = 0;
    virtual CUIManager* GetNotificationSink() const = 0;
    virtual _bstr_t GetName() const = 0;
    virtual IParameterBufferAdministration* GetBufferAdministration() = 0;
    // The lock of the owning parameter set, null without owner.
    virtual CRITICAL_SECTION* GetLock() = 0;
    virtual void SetOwner(IParameters* owner) = 0;
    virtual bool IsOnline() const = 0;
    virtual ParameterIdList GetDifferingParameters(IVirtualMemory* other) = 0;
    virtual ParameterIdList GetModifiedParameters() = 0;
    virtual ParameterIdList GetParameterIds() const = 0;
    virtual void RunUpdatersWithContext(LONG context) = 0;
    virtual void RunAllUpdaters(bool firstEntryPoint) = 0;
    // True while the rules of the whole data set run (RunAllUpdaters, RunUpdatersWithContext), also
    // for the rules that the writes of those rules run: no parameter was changed by its user then.
    virtual bool IsRunningAllUpdaters() const = 0;
    // Hands the menu builder (may be null) to every update rule and posts the notification of each
    // parameter whose rules answer a scope other than 0.
    virtual void SetMenuBuilder(IMenuBuilder* menuBuilder) = 0;
    virtual ParameterIdList GetParametersWithUpdaters() const = 0;
    virtual ParameterIdList GetReadableParameters() const = 0;
    virtual void Notify(LONG code, LONG id) = 0;
    virtual void NotifyByText(LONG code, const _bstr_t& id) = 0;
    virtual void SetDataSetId(LONG id) = 0;
    virtual LONG GetDataSetId() const = 0;
    virtual void AddNotificationTarget(const _bstr_t& target) = 0;
    virtual NotificationTargetList GetNotificationTargets() const = 0;
    virtual void SetNotificationFilter(INotificationFilter* filter) = 0;
};

// A data set's working copy and modified flag.
class IParameterBufferAdministration {
public:
    virtual ~IParameterBufferAdministration() = default;
    virtual void CreateWorkingCopy() = 0;
    virtual bool RevertWorkingCopy() = 0;
    virtual bool CommitWorkingCopy() = 0;
    virtual bool HasChanges() const = 0;
    // Copies the working copy (or the main buffer) into the given buffer and returns it.
    virtual CBinaryBuffer& CopyBufferTo(CBinaryBuffer& buffer) const = 0;
    // Copies the given buffer into the working copy (or the main buffer) and returns the one written.
    virtual CBinaryBuffer& CopyBufferFrom(const CBinaryBuffer& buffer) = 0;
    virtual bool IsModified() const = 0;
    // Marks the data set modified, for a caller that applied values into the main buffer itself.
    virtual void MarkModified() = 0;
    virtual void ClearModified() = 0;
};

// The parameter set: the data sets by id, the active one, and the lock callers take around
// sequences of data-set accesses.
class IParameters {
public:
    virtual ~IParameters() = default;
    virtual bool AddDataSet(IVirtualMemory* dataSet, LONG id) = 0;
    virtual void SetActiveDataSet(LONG id) = 0;
    virtual void SetActiveDataSetByName(IVirtualMemory* dataSet) = 0;
    virtual IVirtualMemory* GetDataSet(LONG id) const = 0;
    virtual IVirtualMemory* GetActiveDataSet() const = 0;
    virtual LONG GetActiveDataSetId() const = 0;
    virtual CRITICAL_SECTION* GetLock() = 0;
};
