// The parameter set: the data sets by id, the active one, and the lock under which callers on
// different threads touch them. As an IVirtualMemory it hands every call to the active data set.
#pragma once

#include "DeviceModel/parameters/DataSetInterfaces.h"

#include <map>

constexpr LONG DATA_SET_OFFLINE = 1;
constexpr LONG DATA_SET_ONLINE = 2;

class CParameters : public IParameters, public IVirtualMemory {
public:
    CParameters();
    CParameters(const CParameters&) = delete;
    CParameters& operator=(const CParameters&) = delete;
    ~CParameters() override;

    // IParameters. The look-ups of a data set that is not registered throw a std::runtime_error
    // with the translated "UNKNOWN_VIRTUAL_MEMORY"; the active data set is then unchanged.
    bool AddDataSet(IVirtualMemory* dataSet, LONG id) override;
    void SetActiveDataSet(LONG id) override;
    void SetActiveDataSetByName(IVirtualMemory* dataSet) override;
    IVirtualMemory* GetDataSet(LONG id) const override;
    IVirtualMemory* GetActiveDataSet() const override;
    LONG GetActiveDataSetId() const override;
    CRITICAL_SECTION* GetLock() override { return &m_lock; }
    bool IsDataSetModified(LONG id);

    // IVirtualMemory, forwarded to the active data set.
    void AddParameter(CParameterBase* parameter, LONG id) override;
    bool HasParameter(LONG id) const override;
    CParameterBase* GetParameter(LONG id) const override;
    CParameterBase* LookupParameter(LONG id) const override;
    LONG GetAddedCount() const override;
    const CPrimitiveParameter* GetPrimitiveParameter(LONG id) const override;
    CPrimitiveParameter* GetPrimitiveParameter(LONG id) override;
    const CNumericParameter* GetNumericParameter(LONG id) const override;
    const CEnumParameter* GetEnumerationParameter(LONG id) const override;
    CNumericParameter* GetNumericParameter(LONG id) override;
    CEnumParameter* GetEnumerationParameter(LONG id) override;
    void SetBuffer(CBinaryBuffer* buffer) override;
    CBinaryBuffer* GetBuffer(bool workingCopy) const override;
    void NotifyValueChanged(LONG id) override;
    void SetParameterData(LONG id, const BYTE* bytes) override;
    void SetNotificationSink(CUIManager* sink) override;
    CUIManager* GetNotificationSink() const override;
    _bstr_t GetName() const override;
    IParameterBufferAdministration* GetBufferAdministration() override;
    void SetOwner(IParameters*) override {}
    bool IsOnline() const override;
    ParameterIdList GetDifferingParameters(IVirtualMemory* other) override;
    ParameterIdList GetModifiedParameters() override;
    ParameterIdList GetParameterIds() const override;
    void RunUpdatersWithContext(LONG context) override;
    void RunAllUpdaters(bool firstEntryPoint) override;
    bool IsRunningAllUpdaters() const override;
    void SetMenuBuilder(IMenuBuilder* menuBuilder) override;
    ParameterIdList GetParametersWithUpdaters() const override;
    ParameterIdList GetReadableParameters() const override;
    void Notify(LONG code, LONG id) override;
    void NotifyByText(LONG code, const _bstr_t& id) override;
    void SetDataSetId(LONG id) override;
    LONG GetDataSetId() const override;
    void AddNotificationTarget(const _bstr_t& target) override;
    NotificationTargetList GetNotificationTargets() const override;
    void SetNotificationFilter(INotificationFilter* filter) override;

private:
    [[noreturn]] static void ThrowUnknownDataSet();
    // The active data set; a forwarded call without one is refused like an unknown data set.
    IVirtualMemory& Active() const;

    std::map<LONG, IVirtualMemory*> m_dataSets;
    IVirtualMemory* m_active = nullptr;
    mutable CRITICAL_SECTION m_lock;
};
