// The device work of the online and observe controls' live views on the worker thread: single
// reads and writes, the linearisation table, the PV chart samples and the dashboard values, and
// the DashboardData element built from the online data set.
#include "DeviceModel/commands/CommandIdentifier.h"
#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/commands/CommunicationRequest.h"
#include "DeviceModel/commands/HARTCommunicationService.h"
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/IndexPathEntry.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "DeviceModel/uidescription/DocumentationService.h"
#include "DeviceModel/uidescription/UIServiceBase.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmframework/base/ControlNotifications.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "dtmframework/base/EditSessionOperations.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UserDialog.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/BinaryData.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/XmlBuilder.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

namespace Op = EditSessionOperation;

// Raised by the HART service after it aborted a connection whose exchanges kept failing.
constexpr WORD kConnectionAborted = 588;
// The same number that UIKindToDataSource answers for UI kinds 0, 2, 4 and 12.
constexpr LONG kOnlineDataSet = 2;
// Start of the two index paths that BuildDashboardData follows to the primary variable's value and
// unit.
constexpr LONG kDynamicVariables = 46008;
// Takes one of the three table modes below. Changing it in the data set does not reach the device
// until command 181 is sent.
constexpr LONG kWriteMode = 302;
constexpr LONG kPointsToUse = 303;
constexpr LONG kMaxPoints = 300;
using device_parameters::kLowerRangeValue;
using device_parameters::kUpperRangeValue;
using device_parameters::kWriteProtect;
constexpr LONG kDragPointerUnit = 398;
constexpr LONG kDragPointerMin = 399;
constexpr LONG kDragPointerMax = 400;
using device_parameters::kLinearisationFirstX;
// Upper bound for the points of one transfer whatever the device reports, so kLinearisationFirstX
// + point stays within the x values, 90000 to 90031.
constexpr LONG kTablePoints = 32;
// Sent last, after the points, to end a complete transfer.
constexpr BYTE kTableInUse = 1;
constexpr BYTE kTableWriting = 2;
// Ends a transfer that was stopped or failed. Reading the table also sets it, but there in the
// data set alone.
constexpr BYTE kTableClosed = 3;

// Null without a model, without a communication service, or when the service is of another type.
// The callers then leave without an exchange.
CHARTCommunicationService* HartService(CZelkPeltoDeviceModel* model)
{
    return model ? dynamic_cast<CHARTCommunicationService*>(model->GetCommunicationService()) : nullptr;
}

// Guarantees a value wrapper as well as the parameter, so callers can chain GetValueWrapper()
// without a check. A null data set is treated like an unknown id: both throw 551 with the id as
// text.
CPrimitiveParameter& Required(IVirtualMemory* dataSet, LONG id)
{
    CPrimitiveParameter* parameter = dataSet ? dataSet->GetPrimitiveParameter(id) : nullptr;
    if (!parameter || !parameter->GetValueWrapper())
        throw CBaseException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::ExecuteManageEditSessionFromOnlineView"), 551,
                             CConversions::to_string(static_cast<long>(id)));
    return *parameter;
}

// Nothing is returned: callers that need a value look it up in the online data set afterwards.
void Read(CHARTCommunicationService& service, int command, int transaction = 0)
{
    CCommandIdentifier identifier(command, transaction);
    service.ExecuteReadCommand(identifier);
}

// The translated description of an enumeration's current value.
_bstr_t Description(CParameterBase* parameter)
{
    // The cast also gives null for a null parameter, so an unresolved reference yields an empty
    // text instead of an exception.
    auto* enumeration = dynamic_cast<CEnumParameter*>(parameter);
    return enumeration ? GetLanguageText(enumeration->GetValueDescription()) : _bstr_t(L"");
}

_bstr_t EngineeringValue(CParameterBase* parameter)
{
    auto* primitive = dynamic_cast<CPrimitiveParameter*>(parameter);
    return primitive ? primitive->GetEngineeringValue() : _bstr_t(L"");
}

} // namespace

// False means the operation was not carried out here: the identity check has not passed, or the
// operation is unknown. True does not mean success, because failures caught below are kept in the
// local error and the answer stays true.
bool CDTMCoreImpl::ExecuteManageEditSessionFromOnlineView(LONG operation, const _bstr_t& text, CommandRequest& request)
{
    // This operation and printing are answered before PrepareOnlineAccess, so neither depends on
    // the identity check.
    if (operation == Op::CancelConsistencyUpload)
        return true;
    if (operation == Op::Print) {
        if (IDocumentationService* documentation = m_pDeviceModel->GetDocumentationService())
            documentation->RequestPrinting(CConversions::to_long(text.GetBSTR()));
        return true;
    }
    PrepareOnlineAccess();
    // State 1 is required before the switch below sends anything.
    if (m_identityCheckState != 1)
        return false;
    // Filled by the capturing catches below. The lambda holds it by reference and so sees the
    // error of the operation that has just run.
    CBaseException error;
    const wchar_t* const method = L"CDTMCoreImpl::ExecuteManageEditSessionFromOnlineView";
    // A connection given up after repeated failures: the requests of the operation still queued
    // would fail too.
    auto afterRepeatedFailures = [&](LONG failed) {
        // Other error codes leave the queue alone, since the next request may still succeed. The
        // optimizer is reset together with the removal because PostOptimizedRead noted the queued
        // ids as pending; kept, they would stand for reads that no longer wait in the queue.
        if (error.IsSet() && error.GetErrorCode() == kConnectionAborted && m_workerQueue.IsRunning()) {
            m_workerQueue.RemoveIf(CManageEditSessionPredicate(failed));
            ResetReadOptimizer();
        }
    };
    switch (operation) {
    case Op::ReadParameter:
        try {
            // RequestParameterRead sends the id as unsigned decimal text, and this is the way
            // back.
            const LONG parameterId = static_cast<LONG>(CConversions::to_ulong(text.GetBSTR()));
            const CommunicationRequest read(CommunicationRequest::Read, parameterId, _bstr_t(L""));
            if (ICommunication* communication = m_pDeviceModel->GetCommunicationService())
                communication->HandleCommunicationRequest(&read);
        }
        FRAMEWORK_CATCH_CAPTURE(method, error)
        afterRepeatedFailures(Op::ReadParameter);
        return true;
    case Op::ApplyValue:
        // The parameter id travels in the request itself, as the text carries the new value. The
        // method does its own error handling, because a failed write must also restore the old
        // value.
        WriteAppliedValue(request);
        return true;
    case Op::RunCommand: {
        const CommunicationRequest command(CommunicationRequest::Command, text, _bstr_t(L""));
        if (ICommunication* communication = m_pDeviceModel->GetCommunicationService())
            communication->HandleCommunicationRequest(&command);
        return true;
    }
    case Op::ReadLinearisationTable:
        try {
            ReadLinearisationTable();
        }
        FRAMEWORK_CATCH_CAPTURE(method, error)
        afterRepeatedFailures(Op::ReadLinearisationTable);
        return true;
    // Both charts share one path; the operation is passed on because it selects the store and the
    // reply statuses that count. A failed sample leaves the queued requests in place.
    case Op::OnlineChart:
    case Op::ObserveChart:
        try {
            TakePVChartSample(operation);
        }
        FRAMEWORK_CATCH_CAPTURE(method, error)
        return true;
    case Op::WriteLinearisationTable:
        WriteLinearisationTable();
        return true;
    case Op::Dashboard:
        try {
            ReadDashboardValues();
        }
        FRAMEWORK_CATCH_CAPTURE(method, error)
        return true;
    default:
        return false;
    }
}

// Saves the current bytes, checks and sets the new value, commits it, sends it and looks at the
// outcome. Any exception after the bytes were saved leads to the restore at the end.
void CDTMCoreImpl::WriteAppliedValue(CommandRequest& request)
{
    const LONG parameterId = request.m_parameterId;
    IVirtualMemory* online = DataSet(kOnlineDataSet);
    // Declared outside the try block because the restore needs both. Null or empty tells it that
    // the failure came before there was anything to put back.
    CPrimitiveParameter* parameter = nullptr;
    std::vector<BYTE> previous;
    CBaseException error;
    try {
        parameter = &Required(online, parameterId);
        {
            // Held for the copy alone and taken again for the commit and the restore, so this
            // block does not keep the data set locked during the device exchange.
            CAutoLock lock(online->GetLock());
            const BYTE* bytes = parameter->GetValueWrapper()->GetData();
            // Raw bytes rather than the engineering text, so the restore involves no conversion or
            // rounding.
            previous.assign(bytes, bytes + parameter->GetSize());
        }
        // An empty text means accepted. The handling is checked first, so a read-only parameter
        // never reaches SetEngineeringValue; the linearisation points are exempt from that check.
        _bstr_t refusal = HandlingRefusal(kOnlineDataSet, parameterId);
        if (refusal.length() == 0)
            refusal = UIService().SetEngineeringValue(kOnlineDataSet, parameterId, request.m_text);
        if (refusal.length() != 0) {
            // A value the parameter refuses is not sent: the device keeps what it holds, and the
            // user learns why.
            GetLogger().Log(LOG_LEVEL_WARNING, GetTag(), FRAMEWORK_LOCATION(L"CDTMCoreImpl::WriteAppliedValue"),
                            refusal, CConversions::to_string(parameterId));
            SignalError(refusal);
            // Nothing has been committed yet, so there is no old value to restore.
            return;
        }
        // The value lands in the edit buffer, while the write command is assembled from the data
        // set's values: the applied value is taken over first, the other edits stay pending.
        {
            CAutoLock lock(online->GetLock());
            parameter->GetValueWrapper()->CommitValue();
        }
        // The request carries no value text: the value comes from the data set, which is why the
        // commit has to precede it.
        const CommunicationRequest write(CommunicationRequest::Write, parameterId, _bstr_t(L""));
        if (ICommunication* communication = m_pDeviceModel->GetCommunicationService())
            communication->HandleCommunicationRequest(&write);
        // A write the device refused marks the values of its reply as not up to date.
        if (!parameter->IsValueUpToDate())
            throw CBaseException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::WriteAppliedValue"), 512,
                                 _bstr_t(L"The device did not take the value"));
        // Reached only when the parameter is still up to date after the write.
        SetDataSetState(1);
    }
    // The exception stops here so that the restore can run. For an unknown id, Required throws
    // before the pointer is set and the method just returns.
    FRAMEWORK_CATCH_CAPTURE(L"CDTMCoreImpl::ExecuteManageEditSessionFromOnlineView", error)
    if (!error.IsSet() || !parameter || previous.empty())
        return;
    // The device did not get the value: the online data set shows what it held before, marked
    // as not up to date.
    try {
        {
            CAutoLock lock(online->GetLock());
            parameter->GetValueWrapper()->SetData(previous.data());
            parameter->SetValueUpToDate(false);
        }
        // Sent after the lock is released, when the old bytes and the flag are both in place.
        online->Notify(ControlNotification::NotUpToDate, parameterId);
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::WriteAppliedValue", GetTag())
}

void CDTMCoreImpl::ReadLinearisationTable()
{
    CHARTCommunicationService* service = HartService(m_pDeviceModel.get());
    if (!service)
        return;
    // Changes the data set only; no command 181 follows, so the device's mode is untouched.
    Required(DataSet(kOnlineDataSet), kWriteMode).GetValueWrapper()->SetUInt8(kTableClosed);
    // Command 180 comes first, then transactions 0 to 3 of command 183. An exception in one of
    // them skips the rest and is captured by the caller.
    Read(*service, 180);
    for (int transaction = 0; transaction < 4; ++transaction)
        Read(*service, 183, transaction);
}

void CDTMCoreImpl::WriteLinearisationTable()
{
    CHARTCommunicationService* service = HartService(m_pDeviceModel.get());
    if (!service) {
        // Cleared on this way out too, or an old abort would stop the next transfer before its
        // first point.
        m_abortLinearisationWrite = false;
        return;
    }
    IVirtualMemory* online = DataSet(kOnlineDataSet);
    // A write command the device took stores its echo, which marks the echoed value up to date;
    // a refused one marks the values of its reply as not up to date.
    auto write = [&](int command, int transaction, LONG echoed) {
        // The echoed id must belong to the reply of this very transaction. Point 4, for example,
        // is sent as transaction 4 and checked at 90004.
        CCommandIdentifier identifier(command, transaction);
        service->ExecuteWriteCommand(identifier);
        if (!Required(online, echoed).IsValueUpToDate())
            throw CBaseException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::WriteLinearisationTable"), 512,
                                 _bstr_t(L"The device refused command ") +
                                     CConversions::to_string(static_cast<long>(command)));
    };
    // Sets the data set value only; the write of command 181 that follows each call carries it to
    // the device.
    auto setMode = [&](BYTE mode) { Required(online, kWriteMode).GetValueWrapper()->SetUInt8(mode); };
    // The three flags steer the clean-up: writing means the device has to be taken out of write
    // mode, complete means the table is in use, and refused means the user has already been told
    // why nothing was sent.
    bool writing = false;
    bool complete = false;
    bool refused = false;
    CBaseException error;
    try {
        // Refreshes the write protection first, so that the test does not rely on an older value
        // in the data set.
        Read(*service, 15);
        if (Required(online, kWriteProtect).GetValueWrapper()->GetUInt8() != 0) {
            refused = true;
            CUserDialog dialog(this);
            dialog.ShowDialog(CUserDialog::MessageInformation, GetLanguageText(L"WARNING"),
                              GetLanguageText(L"meth_check_write_protect_mode_1"), CUserDialog::ButtonsOk,
                              CUserDialog::ButtonOk);
        } else {
            // Command 184 has one transaction per point: more points than the device's table holds
            // are not written at all.
            const LONG points = Required(online, kPointsToUse).GetValueWrapper()->GetUInt8();
            // The smaller bound wins: a device reporting 21 gives 21, one reporting 40 gives 32.
            // With a limit of 21, 21 points pass and 22 are refused.
            const LONG limit = std::min<LONG>(
                kTablePoints, CConversions::to_long(Required(online, kMaxPoints).GetEngineeringValue().GetBSTR()));
            if (points > limit) {
                // Set before any write command, so the device's table is unchanged and the general
                // failure message is left out.
                refused = true;
                SignalError(FillPlaceholders(GetLanguageText(L"LINEARISATION_TABLE_TOO_MANY_POINTS"),
                                             {CConversions::to_string(static_cast<long>(points)),
                                              CConversions::to_string(static_cast<long>(limit))}));
            } else {
                setMode(kTableWriting);
                write(181, 0, kWriteMode);
                // Set only once the device has accepted write mode. If command 181 itself is
                // refused, write throws first and no closing command is sent.
                writing = true;
                write(182, 0, kPointsToUse);
                // The abort flag is looked at between points, so a command under way is finished.
                // With zero points the loop sends nothing and the table goes straight to the
                // closing steps.
                for (LONG point = 0; point < points && !m_abortLinearisationWrite; ++point)
                    write(184, static_cast<int>(point), kLinearisationFirstX + point);
                // Checked again because an abort during the last point ends the loop like a normal
                // finish; the table must not be put in use then.
                if (!m_abortLinearisationWrite) {
                    setMode(kTableInUse);
                    write(181, 0, kWriteMode);
                    complete = true;
                }
            }
        }
    }
    FRAMEWORK_CATCH_CAPTURE(L"CDTMCoreImpl::WriteLinearisationTable", error)
    if (!complete && !refused) {
        // An abort by the flag leaves no error, so nothing is logged, but the device is still
        // closed and the message still shown.
        if (error.IsSet())
            LogException(error, GetTag());
        if (writing) {
            // The device leaves write mode without taking the points written so far.
            try {
                // Has its own try block: if closing fails as well, for instance on a lost
                // connection, that is logged and the user still gets the message below.
                setMode(kTableClosed);
                write(181, 0, kWriteMode);
            }
            FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::WriteLinearisationTable", GetTag())
        }
        SignalError(GetLanguageText(L"LINEARISATION_TABLE_NOT_WRITTEN"));
    }
    // Last step, because the loop and the check after it depend on the flag.
    m_abortLinearisationWrite = false;
}

void CDTMCoreImpl::TakePVChartSample(LONG operation)
{
    CHARTCommunicationService* service = HartService(m_pDeviceModel.get());
    if (!service)
        return;
    // Sent raw, so the reply comes back as hex text together with its status and is decoded here.
    CCommandIdentifier identifier(9, 1);
    CDataExchangeStatus status;
    const _bstr_t reply = service->ExecuteRawCommand(identifier, status);
    // The online chart also takes a reply with the warning "update failure".
    const bool accepted = status.m_code == 0 || (operation == Op::OnlineChart && status.m_code == 8);
    // The sample is dropped without a message. With status 8, the observe chart leaves here while
    // the online chart goes on.
    if (!accepted)
        return;
    CBinaryData bytes;
    // HART sends multi-byte numbers with the most significant byte first, so swapping is switched
    // on before the reply is loaded.
    bytes.SetSwapBytes(1);
    bytes.SetFromHexString(reply, false);
    // The two charts keep separate stores; GetPVChartParameters answers from the online one.
    CPVChartDataPreparator& store = operation == Op::OnlineChart ? *m_pOnlinePVChartData : *m_pObservePVChartData;
    // Each reply gets a new sample object, whose ownership passes to the store.
    store.SetParametersFromByteArray(bytes, std::make_unique<PVChartSample>());
}

void CDTMCoreImpl::ReadDashboardValues()
{
    CHARTCommunicationService* service = HartService(m_pDeviceModel.get());
    if (!service)
        return;
    // The four reads run in this order, and an exception skips those after it. BuildDashboardData
    // later takes its values from the data set without a device exchange.
    Read(*service, 50);
    Read(*service, 150);
    Read(*service, 15);
    Read(*service, 9, 1);
}

_bstr_t CDTMCoreImpl::BuildDashboardData()
{
    IVirtualMemory* online = DataSet(kOnlineDataSet);
    if (!online)
        throw CBaseException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::BuildDashboardData"), 528,
                             _bstr_t(L"There is no device model"));
    // Held until the document is finished, so that the values and units belong together. The null
    // check has to come first because the lock belongs to the data set.
    CAutoLock lock(online->GetLock());
    // The device-variable record that primary_variable links, and in it the value and the unit.
    const IndexPath value{{0, false}, {34, false}, {0, false}};
    // Differs from the value's path in the last index alone: 0 leads to the value, 1 to the unit.
    const IndexPath unit{{0, false}, {34, false}, {1, false}};
    CXmlBuilder document;
    document.AddElement(L"DashboardData");
    document.SetAttribute(L"PvUnit",
                          _variant_t(Description(ResolveParameterReference(online, kDynamicVariables, unit))));
    document.SetAttribute(L"PvValue",
                          _variant_t(EngineeringValue(ResolveParameterReference(online, kDynamicVariables, value))));
    // Unlike the two attributes above, which stay empty when the reference leads to no fitting
    // parameter, a missing parameter here throws 551 and no document is returned.
    document.SetAttribute(L"PvUrv", _variant_t(Required(online, kUpperRangeValue).GetEngineeringValue()));
    document.SetAttribute(L"PvLrv", _variant_t(Required(online, kLowerRangeValue).GetEngineeringValue()));
    document.SetAttribute(L"PvDragUnit", _variant_t(Description(&Required(online, kDragPointerUnit))));
    document.SetAttribute(L"PvDragLow", _variant_t(Required(online, kDragPointerMin).GetEngineeringValue()));
    document.SetAttribute(L"PvDragHigh", _variant_t(Required(online, kDragPointerMax).GetEngineeringValue()));
    document.CloseElement();
    return document.GetXML();
}

HRESULT CDTMCoreImpl::GetPVChartParameters(BSTR* parameters)
{
    // On success the caller receives its own copy of the text and has to free it.
    if (!parameters)
        return E_POINTER;
    *parameters = m_pOnlinePVChartData->GetParametersXml().copy();
    return S_OK;
}
