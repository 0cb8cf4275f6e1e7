// The FDT version extenders: what differs between FDT 1.2 and FDT 1.2.1 frames, namely the
// version number, the tag filter of the outgoing documents and which outgoing frame calls and
// events each life-cycle state permits.
#pragma once

#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/documents/XMLTagFilter.h"

#include <memory>

// The outgoing frame calls and events that the DTM base checks before they reach the frame.
enum FdtCondition : LONG {
    FdtConditionGetXMLSchemaPath = 0,
    FdtConditionLockDataSet = 1,
    FdtConditionSaveRequest = 2,
    FdtConditionUnlockDataSet = 3,
    FdtConditionOnApplicationClosed = 4,
    FdtConditionOnDownloadFinished = 5,
    FdtConditionOnErrorMessage = 6,
    FdtConditionOnFunctionChanged = 7,
    FdtConditionOnChannelFunctionChanged = 8,
    FdtConditionOnInvokedFunctionFinished = 9,
    FdtConditionOnNavigation = 10,
    FdtConditionOnOnlineStateChanged = 11,
    FdtConditionOnParameterChanged = 12,
    FdtConditionOnPreparedToRelease = 13,
    FdtConditionOnPreparedToReleaseCommunication = 14,
    FdtConditionOnPrint = 15,
    FdtConditionOnProgress = 16,
    FdtConditionOnScanResponse = 17,
    FdtConditionOnUploadFinished = 18,
    FdtConditionAuditTrailEvents = 19,
    FdtConditionActiveX = 20,
    FdtConditionActiveX2 = 21,
    FdtConditionBulkData = 22,
    FdtConditionDialog = 23,
    FdtConditionTopology = 24,
    FdtConditionOnItemListResponse = 25,
    FdtConditionOnDeviceItemListChanged = 26,
    FdtConditionOnReadResponse = 27,
    FdtConditionOnWriteResponse = 28,
    FdtConditionSingleInstanceDataAccessEvents = 29,
};
constexpr LONG FdtConditionCount = 30;

class CFdtVersionExtenderBase {
public:
    explicit CFdtVersionExtenderBase(IDTMStatus* status) : m_pStatus(status) {}
    virtual ~CFdtVersionExtenderBase() = default;
    // 0 FDT 1.2, 1 FDT 1.2.1.
    virtual LONG GetFdtVersion() { return 0; }
    // The first filter of the version's chain; the extender keeps it.
    virtual CXMLTagFilterBase& GetTagFilter() = 0;
    virtual bool IsConditionAllowed(FdtCondition condition);
    // "? Unknown Condition ?" outside the table.
    virtual _bstr_t GetConditionName(FdtCondition condition);

    // The outgoing check of the DTM base: error 525 with the condition's name and the current
    // state when the condition is not allowed.
    void VerifyCondition(FdtCondition condition);

    // The extender of an FDT version number: FDT 1.2.1 for 1, FDT 1.2 for 0 and, with a warning
    // record, for any other number.
    static std::unique_ptr<CFdtVersionExtenderBase> Create(LONG version, IDTMStatus* status);

protected:
    IDTMStatus* m_pStatus;
};

class CFdtVersionExtender_1_2 : public CFdtVersionExtenderBase {
public:
    explicit CFdtVersionExtender_1_2(IDTMStatus* status) : CFdtVersionExtenderBase(status), m_filter(status) {}
    CXMLTagFilterBase& GetTagFilter() override { return m_filter; }

private:
    CXMLTagFilter_1_2 m_filter;
};

class CFdtVersionExtender_1_2_1 : public CFdtVersionExtender_1_2 {
public:
    explicit CFdtVersionExtender_1_2_1(IDTMStatus* status) : CFdtVersionExtender_1_2(status), m_filter(status) {}
    LONG GetFdtVersion() override { return 1; }
    CXMLTagFilterBase& GetTagFilter() override { return m_filter; }
    // The permission table's entry for the condition and the current state.
    bool IsConditionAllowed(FdtCondition condition) override;

private:
    CXMLTagFilter_1_2_1 m_filter;
};

// The name of a life-cycle state ("Configured"); "Unknown" outside the twelve states.
_bstr_t DtmStateToText(LONG state);
