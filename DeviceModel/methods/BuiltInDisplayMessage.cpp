/*
 * Shows an expanded message for a fixed time. The constructor expands the text once and builds the
 * page from it; Execute then counts the seconds and turns an early end of the run into a
 * cancel_exception.
 */
#include "DeviceModel/methods/BuiltInDisplayMessage.h"

#include "DeviceModel/methods/SecondTicker.h"
#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"
#include "dtmframework/foundation/BaseException.h"

CBuiltInDisplayMessage::CBuiltInDisplayMessage(const _bstr_t& title, CMethodEnvironment* environment,
                                               ILocalVariableAccess* localVariables, const _bstr_t& message,
                                               const VariableIdList* variableIds, IVirtualMemory* dataSet)
    : CBuiltInUIBase(title), CBuiltInEmbedVarBase(environment, localVariables, variableIds, dataSet),
      m_strMessage(message.c_str())
{
    const _bstr_t text = StripLeadingLineFeed(ExpandMessage(m_strMessage));
    {
        CDeviceModelUILayoutDescription writer(m_pPage);
        BeginLayout(writer);
        writer.AddStaticTextControl(2, _bstr_t(L"static_control"), _bstr_t(L""));
        // The height follows the text: three counted lines give 20 * 3 = 60.
        writer.SetOverwriteSize(400, 20 * CountLines(text));
        writer.SetGroupType(1);
    }
    SetControlDataAttribute(L"tag", _bstr_t(L"static_control"));
    SetControlDataAttribute(L"label", text);
}

void CBuiltInDisplayMessage::Execute()
{
    m_nElapsed = 0;
    // The count goes up before it is compared: with three seconds the ticks return true, true and
    // false.
    CSecondTicker ticker([this] { return ++m_nElapsed < m_nSeconds; });
    if (ticker.Run(m_hRunEnd) == CSecondTicker::RUN_ENDED) {
        throw cancel_exception();
    }
}
