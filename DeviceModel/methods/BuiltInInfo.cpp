/*
 * Fills the page of a plain text display: the layout places one empty static text, and the control
 * data, which names the same tag static_control, brings the words.
 */
#include "DeviceModel/methods/BuiltInInfo.h"

#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"

CBuiltInInfo::CBuiltInInfo(const _bstr_t& title) : CBuiltInUIBase(title) {}

void CBuiltInInfo::BuildLayout()
{
    CDeviceModelUILayoutDescription writer(m_pPage);
    BeginLayout(writer);
    writer.AddStaticTextControl(2, _bstr_t(L"static_control"), _bstr_t(L""));
    writer.SetOverwriteSize(400, 100);
}

void CBuiltInInfo::BuildControlData(const _bstr_t& text)
{
    SetControlDataAttribute(L"tag", _bstr_t(L"static_control"));
    SetControlDataAttribute(L"label", StripLeadingLineFeed(text));
}
