/*
 * Decides whether an outgoing frame call or event is permitted in the DTM's current life-cycle
 * state, with the rule set picked by FDT version number. Create builds the extender;
 * VerifyCondition then asks the virtual IsConditionAllowed and turns a refusal into an exception.
 * The base rule permits everything, and the 1.2.1 extender replaces it with a table lookup. The
 * status pointer is borrowed and read again at each check, so it must outlive the extender.
 */
#include "dtmframework/documents/FdtVersionExtender.h"

#include "dtmframework/foundation/FdtEnumerationTexts.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"

namespace {

constexpr WORD ErrorStateMachine = 525;

// Indexed by FdtCondition, so the order has to follow the enumeration and the rows of the
// permission table: index 13 is OnPreparedToRelease in all three. A missing last name would still
// compile and leave a null pointer at the end.
const wchar_t* const kConditionNames[FdtConditionCount] = {
    L"IFdtContainer::GetXMLSchemaPath",
    L"IFdtContainer::LockDataSet",
    L"IFdtContainer::SaveRequest",
    L"IFdtContainer::UnlockDataSet",
    L"IDtmEvents::OnApplicationClosed",
    L"IDtmEvents::OnDownloadFinished",
    L"IDtmEvents::OnErrorMessage",
    L"IDtmEvents::OnFunctionChanged",
    L"IDtmEvents::OnChannelFunctionChanged",
    L"IDtmEvents::OnInvokedFunctionFinished",
    L"IDtmEvents::OnNavigation",
    L"IDtmEvents::OnOnlineStateChanged",
    L"IDtmEvents::OnParameterChanged",
    L"IDtmEvents::OnPreparedToRelease",
    L"IDtmEvents::OnPreparedToReleaseCommunication",
    L"IDtmEvents::OnPrint",
    L"IDtmEvents::OnProgress",
    L"IDtmEvents::OnScanResponse",
    L"IDtmEvents::OnUploadFinished",
    L"IDtmAuditTrailEvents",
    L"IFdtActiveX",
    L"IFdtActiveX2",
    L"IFdtBulkData",
    L"IFdtDialog",
    L"IFdtTopology",
    L"IDtmSingleDeviceDataAccessEvents::OnItemListResponse",
    L"IDtmSingleDeviceDataAccessEvents::OnDeviceItemListChanged",
    L"IDtmSingleDeviceDataAccessEvents::OnReadResponse",
    L"IDtmSingleDeviceDataAccessEvents::OnWriteResponse",
    L"IDtmSingleInstanceDataAccessEvents",
};

// One row per condition, one byte per state (Up .. Zombie): 1 the call is allowed.
// clang-format off
const unsigned char kConditionPermissionTable[FdtConditionCount][DtmStateCount] = {
    //Up NC NE EC Ru Co GOf On GOn De CS Zo
    {0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0}, // GetXMLSchemaPath
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}, // LockDataSet
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}, // SaveRequest
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}, // UnlockDataSet
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}, // OnApplicationClosed
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, // OnDownloadFinished
    {0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0}, // OnErrorMessage
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}, // OnFunctionChanged
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}, // OnChannelFunctionChanged
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}, // OnInvokedFunctionFinished
    {0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0}, // OnNavigation
    {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0}, // OnOnlineStateChanged
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}, // OnParameterChanged
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, // OnPreparedToRelease
    {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0}, // OnPreparedToReleaseCommunication
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}, // OnPrint
    {0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0}, // OnProgress
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, // OnScanResponse
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, // OnUploadFinished
    {0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0}, // IDtmAuditTrailEvents
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}, // IFdtActiveX
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}, // IFdtActiveX2
    {0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0}, // IFdtBulkData
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}, // IFdtDialog
    {0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0}, // IFdtTopology
    {0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0}, // OnItemListResponse
    {0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0}, // OnDeviceItemListChanged
    {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0}, // OnReadResponse
    {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0}, // OnWriteResponse
    {0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0}, // IDtmSingleInstanceDataAccessEvents
};
// clang-format on

const wchar_t* const kStateNames[DtmStateCount] = {
    L"Up",           L"NewCreated", L"NewEnabled",  L"ExistingCreated", L"Running",          L"Configured",
    L"GoingOffline", L"Online",     L"GoingOnline", L"Destroyed",       L"CommunicationSet", L"Zombie",
};

} // namespace

// The range is tested before the array is indexed: 7 gives "Online", while -1 and 12 give
// "Unknown". This lets VerifyCondition build its message even from a state number the table does
// not know.
_bstr_t DtmStateToText(LONG state)
{
    return state >= 0 && state < DtmStateCount ? kStateNames[state] : L"Unknown";
}

// Permits any number, even one outside the enumeration. The 1.2 extender inherits this, so
// VerifyCondition does not throw there, whatever the state is.
bool CFdtVersionExtenderBase::IsConditionAllowed(FdtCondition)
{
    return true;
}

_bstr_t CFdtVersionExtenderBase::GetConditionName(FdtCondition condition)
{
    // The enumeration's underlying type is LONG, so a cast can bring in any number; both ends are
    // checked before the lookup.
    if (condition < 0 || condition >= FdtConditionCount)
        return L"? Unknown Condition ?";
    return kConditionNames[condition];
}

void CFdtVersionExtenderBase::VerifyCondition(FdtCondition condition)
{
    if (IsConditionAllowed(condition))
        return;
    // Without a status the message names the Up state. The 1.2.1 rule refuses each condition in
    // that case, so this branch is reached with a null pointer too.
    const LONG state = m_pStatus ? m_pStatus->GetState() : DtmStateUp;
    // The message joins both names, for example "IFdtBulkData [State:ExistingCreated]", a pair
    // whose table entry is 0.
    throw CBaseException(FRAMEWORK_LOCATION(L"CDTMBaseImpl::VerifyCondition (outgoing)"), ErrorStateMachine,
                         GetConditionName(condition) + L" [State:" + DtmStateToText(state) + L"]");
}

std::unique_ptr<CFdtVersionExtenderBase> CFdtVersionExtenderBase::Create(LONG version, IDTMStatus* status)
{
    const _bstr_t location = FRAMEWORK_LOCATION(L"CDTMBaseImpl::SetFdtVersion");
    // A null status is accepted here and leaves the log records with an empty tag.
    const _bstr_t tag = status ? status->GetTag() : _bstr_t(L"");
    std::unique_ptr<CFdtVersionExtenderBase> extender;
    if (version == 1) {
        extender = std::make_unique<CFdtVersionExtender_1_2_1>(status);
    } else {
        if (version != 0)
            GetLogger().Log(LOG_LEVEL_WARNING, tag, location, L"Unknown Fdt Version, fall back to 1.2", L"");
        extender = std::make_unique<CFdtVersionExtender_1_2>(status);
    }
    // The version is asked of the finished extender, so the trace shows the one in effect and not
    // the one requested: a request for 5 writes the warning and then a trace for version 0.
    GetLogger().Log(LOG_LEVEL_LIBRARY_TRACE, tag, location,
                    L"Running in " + FdtVersionToText(extender->GetFdtVersion()), L"");
    return extender;
}

bool CFdtVersionExtender_1_2_1::IsConditionAllowed(FdtCondition condition)
{
    // A missing status or a number out of range counts as not allowed, which also keeps the table
    // lookup below within its bounds.
    if (condition < 0 || condition >= FdtConditionCount || !m_pStatus)
        return false;
    const LONG state = m_pStatus->GetState();
    if (state < 0 || state >= DtmStateCount)
        return false;
    // The row is the condition and the column the state: OnDownloadFinished (5) in Online (7)
    // reads 1 and is allowed, in Configured (5) it reads 0 and is refused.
    return kConditionPermissionTable[condition][state] == 1;
}
