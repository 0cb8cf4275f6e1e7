// Device methods and user questions of the controls: a method is queued by name for the worker,
// which asks for the loop or drag-pointer confirmation its name calls for and runs it for the
// control; the control answers its pages and aborts it on its own thread. Messages and questions
// go through the frame's user dialog.
#include "DeviceModel/parameters/EnumParameter.h"
#include "DeviceModel/parameters/Operations.h"
#include "dtmcore/DTMCoreImpl.h"
#include "dtmcore/DtmSpecific/parameters/DtmParameterIds.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/base/UserDialog.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/StringUtilities.h"

#include <iterator>
#include <memory>

namespace {

constexpr LONG kMethodEnded = 5001;
using device_parameters::kLoopWarningMethods;
using device_parameters::kWithoutLoopWarningMethods;
// The text key that names what a method of the second list resets, by its value there.
constexpr const wchar_t* kResetTexts[] = {L"HourCounterText", L"PVDragpointerText", L"PressureDragpointerText",
                                          L"TemperatureDragpointerText", L"AllDragpointerText"};

_bstr_t Text(BSTR text)
{
    return text ? _bstr_t(text) : _bstr_t(L"");
}

// The value of the list whose description is the method's name (compared exactly); -1 for none.
LONG FindInList(IVirtualMemory* online, LONG listId, const _bstr_t& methodName)
{
    auto* list = online ? dynamic_cast<CEnumParameter*>(online->LookupParameter(listId)) : nullptr;
    if (!list)
        return -1;
    const LONG count = list->GetPossibleValueCount();
    for (LONG value = 0; value < count; ++value)
        if (list->GetDescriptionForValue(static_cast<DWORD>(value)) == methodName)
            return value;
    return -1;
}

} // namespace

HRESULT CDTMCoreImpl::ExecuteMethodRequest(BSTR control, BSTR methodName, VARIANT_BOOL* posted)
{
    if (!posted)
        return E_POINTER;
    *posted = VARIANT_FALSE;
    try {
        auto request = std::make_unique<CommandRequest>(CommandRequestType::ExecuteMethod, _bstr_t(L""),
                                                        Text(methodName), Text(control));
        if (PostRequestFirst(request.get())) {
            request.release();
            *posted = VARIANT_TRUE;
        }
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::ExecuteMethodRequest", GetTag())
    return S_OK;
}

HRESULT CDTMCoreImpl::AbortMethod(LONG /*reserved*/, VARIANT_BOOL* aborted)
{
    if (!aborted)
        return E_POINTER;
    *aborted = VARIANT_FALSE;
    if (!m_pDeviceModel)
        return E_FAIL;
    try {
        IOperations* operations = m_pDeviceModel->GetOperations();
        if (operations && operations->IsMethodRunning())
            operations->Cancel();
        *aborted = VARIANT_TRUE;
        return S_OK;
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::AbortMethod"), GetTag());
        return E_FAIL;
    }
}

HRESULT CDTMCoreImpl::SetMethodResponse(BSTR response, VARIANT_BOOL* accepted)
{
    if (!accepted)
        return E_POINTER;
    *accepted = VARIANT_FALSE;
    if (!m_pDeviceModel)
        return E_FAIL;
    try {
        if (IOperations* operations = m_pDeviceModel->GetOperations())
            operations->Response(Text(response));
        *accepted = VARIANT_TRUE;
        return S_OK;
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CDTMCoreImpl::SetMethodResponse"), GetTag());
        return E_FAIL;
    }
}

HRESULT CDTMCoreImpl::ShowMessage(LONG type, BSTR title, BSTR text)
{
    try {
        CUserDialog dialog(this);
        dialog.ShowDialog(type, Text(title), Text(text));
    }
    FRAMEWORK_CATCH_LOG_SOURCE(L"CDTMCoreImpl::ShowMessage", GetTag())
    return S_OK;
}

HRESULT CDTMCoreImpl::AskUser(LONG type, BSTR title, BSTR text, LONG buttons, LONG defaultButton, LONG* answer)
{
    if (!answer)
        return E_POINTER;
    *answer = AskUserQuestion(type, Text(title), Text(text), buttons, defaultButton);
    return S_OK;
}

LONG CDTMCoreImpl::AskUserQuestion(LONG type, const _bstr_t& title, const _bstr_t& text, LONG buttons,
                                   LONG defaultButton)
{
    // The dialog answers 0 for every failure, a frame without a dialog service included.
    CUserDialog dialog(this);
    return dialog.ShowDialog(type, title, text, buttons, defaultButton);
}

void CDTMCoreImpl::ExecuteMethodFromUI(const _bstr_t& methodName, const _bstr_t& control)
{
    IOperations* operations = m_pDeviceModel ? m_pDeviceModel->GetOperations() : nullptr;
    if (!operations)
        return;
    IVirtualMemory* online = DataSet(2);
    bool warn = false;
    _bstr_t warning(L"");
    if (FindInList(online, kLoopWarningMethods, methodName) >= 0) {
        warn = true;
        warning = GetLanguageText(L"DTMCOREIMPL_DEVICE_LOOP_WARNING_VARIABLES_MSG");
    } else if (const LONG reset = FindInList(online, kWithoutLoopWarningMethods, methodName); reset >= 0) {
        warn = true;
        const _bstr_t what =
            reset < static_cast<LONG>(std::size(kResetTexts)) ? GetLanguageText(kResetTexts[reset]) : _bstr_t(L"");
        warning = CStringUtilities::Format(GetLanguageText(L"DTMCOREIMPL_DEVICE_WITHOUT_LOOP_WARNING_VARIABLES_MSG"),
                                           L"{1}", what);
    }
    if (warn) {
        // Only a confirmation runs the method: Cancel, and no answer at all, decline it.
        const LONG answer = AskUserQuestion(CUserDialog::MessageExclamation, GetLanguageText(L"WARNING"), warning,
                                            CUserDialog::ButtonsOkCancel, CUserDialog::ButtonCancel);
        if (answer != CUserDialog::ResultOk) {
            NotifyOneControl(control, kMethodEnded, L"");
            return;
        }
    }
    CBaseException error;
    m_uiMethodRunning = true;
    SignalFunctionChanged();
    try {
        operations->CallMethodByName(methodName, control);
    }
    FRAMEWORK_CATCH_CAPTURE(L"CDTMCoreImpl::ExecuteMethodFromUI", error)
    if (error.IsSet())
        LogException(error, GetTag());
    m_uiMethodRunning = false;
    SignalFunctionChanged();
}
