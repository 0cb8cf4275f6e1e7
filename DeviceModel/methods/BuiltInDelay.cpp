/*
 * Shows a text with a countdown and holds the method until the seconds have passed or the page is
 * cancelled. The constructor builds the complete page; Execute then runs a ticker whose OnTick
 * counts, renews the label and sends the page out. Elapsed time, result and page text are handled
 * under the answer lock during a tick.
 */
#include "DeviceModel/methods/BuiltInDelay.h"

#include "DeviceModel/methods/MethodNotifications.h"
#include "DeviceModel/methods/SecondTicker.h"
#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/Conversions.h"

CBuiltInDelay::CBuiltInDelay(const _bstr_t& title, CMethodEnvironment* environment,
                             ILocalVariableAccess* localVariables, DWORD seconds, const _bstr_t& message,
                             const VariableIdList* variableIds, IVirtualMemory* dataSet)
    : CBuiltInUIBase(title), CBuiltInEmbedVarBase(environment, localVariables, variableIds, dataSet),
      m_strMessage(message.c_str()), m_nSeconds(seconds)
{
    const _bstr_t text = StripLeadingLineFeed(ComposeText(m_strMessage));
    {
        CDeviceModelUILayoutDescription writer(m_pPage);
        BeginLayout(writer);
        writer.AddStaticTextControl(2, _bstr_t(L"static_control"), _bstr_t(L""));
        // Five lines give 100 and keep the normal size; six give 120 and the wider page.
        const LONG height = 20 * CountLines(text);
        if (height <= 100) {
            writer.SetOverwriteSize(300, 100);
        } else {
            writer.SetOverwriteSize(400, height);
        }
    }
    SetControlDataAttribute(L"tag", _bstr_t(L"static_control"));
    SetControlDataAttribute(L"label", text);
    AppendResponseValue(nullptr, nullptr);
    SetResponseAttribute(L"clicked", _bstr_t(L"cancel"));
}

_bstr_t CBuiltInDelay::ComposeText(const _bstr_t& message) const
{
    // The values are unsigned, so the comparison keeps a late count from wrapping to a huge
    // number; 10 seconds with 3 elapsed leave 7.
    const DWORD remaining = m_nSeconds >= m_nElapsed ? m_nSeconds - m_nElapsed : 0;
    return ExpandMessage(message) + _bstr_t(L"\n") + GetLanguageText(_bstr_t(L"DELAY_FOR_BUILTIN")) + _bstr_t(L" ") +
           CConversions::to_string(static_cast<unsigned int>(remaining)) + _bstr_t(L" s");
}

void CBuiltInDelay::Execute()
{
    m_nElapsed = 0;
    if (m_nSeconds == 0) {
        return;
    }
    CSecondTicker ticker([this] { return OnTick(); });
    if (ticker.Run(m_hRunEnd) == CSecondTicker::RUN_ENDED) {
        throw cancel_exception();
    }
    // A failure inside a tick is kept there and raised here, once the ticker has stopped.
    if (m_failure.IsSet()) {
        m_failure.Rethrow(FRAMEWORK_LOCATION(L"CBuiltInDelay::Execute"));
    }
}

bool CBuiltInDelay::OnTick()
{
    _bstr_t page;
    {
        CAutoLock lock(m_pAnswerLock);
        ++m_nElapsed;
        // The final tick ends the wait without a new page: with 3 seconds, ticks 1 and 2 show 2
        // and 1. A cancel also just stops the ticker, and Execute returns normally.
        if (m_nResult == PAGE_RESULT_CANCEL || m_nElapsed >= m_nSeconds) {
            return false;
        }
        try {
            SetControlDataAttribute(L"label", StripLeadingLineFeed(ComposeText(m_strMessage)));
            page = GetPageText();
        } catch (...) {
            m_failure = CaptureCurrentException(FRAMEWORK_LOCATION(L"CBuiltInDelay::OnTick"));
            return false;
        }
    }
    try {
        // Sent after the lock is released, from the copy taken under it.
        NotifyMethodUI(m_pEnvironment, m_strUIId, NOTIFICATION_METHOD_PAGE, page);
    } catch (...) {
        m_failure = CaptureCurrentException(FRAMEWORK_LOCATION(L"CBuiltInDelay::OnTick"));
        return false;
    }
    return true;
}
