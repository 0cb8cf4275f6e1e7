// A data set: the store of one complete set of device parameters, their values in one buffer,
// an optional working copy for edit sessions, and the notifications to the user interfaces.
#pragma once

#include "DeviceModel/parameters/DataSetInterfaces.h"

#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class ICommonServices;

// Notification codes a data set sends.
constexpr LONG NOTIFICATION_VALUE_READ = 100;

class CVirtualMemory : public IVirtualMemory, public IParameterBufferAdministration {
public:
    // With a null buffer the data set creates and owns an empty one; a given buffer is not owned.
    CVirtualMemory(CBinaryBuffer* mainBuffer, ICommonServices* commonServices, const _bstr_t& name, bool online);
    CVirtualMemory(const CVirtualMemory&) = delete;
    CVirtualMemory& operator=(const CVirtualMemory&) = delete;
    ~CVirtualMemory() override;

    // IVirtualMemory
    void AddParameter(CParameterBase* parameter, LONG id) override;
    bool HasParameter(LONG id) const override;
    CParameterBase* GetParameter(LONG id) const override;
    CParameterBase* LookupParameter(LONG id) const override;
    LONG GetAddedCount() const override { return m_addedCount; }
    const CPrimitiveParameter* GetPrimitiveParameter(LONG id) const override;
    CPrimitiveParameter* GetPrimitiveParameter(LONG id) override;
    const CNumericParameter* GetNumericParameter(LONG id) const override;
    const CEnumParameter* GetEnumerationParameter(LONG id) const override;
    CNumericParameter* GetNumericParameter(LONG id) override;
    CEnumParameter* GetEnumerationParameter(LONG id) override;
    void SetBuffer(CBinaryBuffer* buffer) override { m_mainBuffer = buffer; }
    CBinaryBuffer* GetBuffer(bool workingCopy) const override;
    void NotifyValueChanged(LONG id) override;
    void SetParameterData(LONG id, const BYTE* bytes) override;
    void SetNotificationSink(CUIManager* sink) override { m_notificationSink = sink; }
    CUIManager* GetNotificationSink() const override { return m_notificationSink; }
    _bstr_t GetName() const override { return m_name; }
    IParameterBufferAdministration* GetBufferAdministration() override { return this; }
    CRITICAL_SECTION* GetLock() override;
    void SetOwner(IParameters* owner) override { m_owner = owner; }
    bool IsOnline() const override { return m_online; }
    ParameterIdList GetDifferingParameters(IVirtualMemory* other) override;
    ParameterIdList GetModifiedParameters() override;
    ParameterIdList GetParameterIds() const override { return m_idsInOrder; }
    void RunUpdatersWithContext(LONG context) override;
    void RunAllUpdaters(bool firstEntryPoint) override;
    bool IsRunningAllUpdaters() const override { return m_runningAllUpdaters; }
    void SetMenuBuilder(IMenuBuilder* menuBuilder) override;
    ParameterIdList GetParametersWithUpdaters() const override;
    ParameterIdList GetReadableParameters() const override;
    void Notify(LONG code, LONG id) override;
    void NotifyByText(LONG code, const _bstr_t& id) override;
    void SetDataSetId(LONG id) override { m_dataSetId = id; }
    LONG GetDataSetId() const override { return m_dataSetId; }
    void AddNotificationTarget(const _bstr_t& target) override { m_notificationTargets.push_back(target); }
    NotificationTargetList GetNotificationTargets() const override { return m_notificationTargets; }
    void SetNotificationFilter(INotificationFilter* filter) override { m_notificationFilter = filter; }

    // IParameterBufferAdministration
    void CreateWorkingCopy() override;
    bool RevertWorkingCopy() override;
    bool CommitWorkingCopy() override;
    bool HasChanges() const override;
    CBinaryBuffer& CopyBufferTo(CBinaryBuffer& buffer) const override;
    CBinaryBuffer& CopyBufferFrom(const CBinaryBuffer& buffer) override;
    bool IsModified() const override { return m_modified.load(); }
    void MarkModified() override { m_modified = true; }
    void ClearModified() override { m_modified = false; }

    bool HasWorkingCopy() const { return m_workingCopy != nullptr; }
    // Room for that many parameters more, so that a data set filled from tables of a known size
    // holds its parameter lists without the slack of their growth.
    void ReserveParameters(size_t count);
    // The data set's code for an update scope: 2 -> 122, 3 and 4 -> 120, 5 -> 124, 6 -> 125,
    // 7 -> 130, any other 0.
    static LONG GetUpdateNotificationCode(LONG scope);

private:
    void Log(LONG level, const _bstr_t& message, const _bstr_t& context) const noexcept;
    _bstr_t NotFoundText(LONG id) const;
    // Runs the rules of every primitive parameter that has enabled rules and reports each scope; a
    // rule that throws is logged and the others still run.
    void RunUpdaters(bool firstEntryPoint);

    using ParameterEntry = std::pair<LONG, CParameterBase*>;
    // The entry of the id, or where it would stand.
    std::vector<ParameterEntry>::const_iterator FindEntry(LONG id) const;

    // By id, in ascending order: one block for all of them instead of a node per parameter.
    std::vector<ParameterEntry> m_parameters;
    ParameterIdList m_idsInOrder;
    LONG m_addedCount = 0;
    CBinaryBuffer* m_mainBuffer;
    std::unique_ptr<CBinaryBuffer> m_ownedBuffer;
    CUIManager* m_notificationSink = nullptr;
    _bstr_t m_name;
    std::unique_ptr<CBinaryBuffer> m_workingCopy;
    ICommonServices* m_commonServices;
    IParameters* m_owner = nullptr;
    bool m_online;
    // Set by the threads that change the data set and read and cleared by the one that publishes
    // it, under locks of their own.
    std::atomic<bool> m_modified{false};
    NotificationTargetList m_notificationTargets;
    LONG m_dataSetId = 0;
    INotificationFilter* m_notificationFilter = nullptr;
    bool m_runningAllUpdaters = false;
    // Parameters that a later one with the same id displaced: unreachable, deleted with the data set.
    std::vector<CParameterBase*> m_displaced;
};
