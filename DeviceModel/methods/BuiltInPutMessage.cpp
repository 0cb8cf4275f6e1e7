/*
 * Builds a message page entirely inside the constructor: the base loads the template, then layout,
 * control data and preset answer are written into that same document. An exception while the
 * message is expanded leaves no object behind.
 */
#include "DeviceModel/methods/BuiltInPutMessage.h"

#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"
#include "dtmframework/base/LanguageSupport.h"

CBuiltInPutMessage::CBuiltInPutMessage(const _bstr_t& title, CMethodEnvironment* environment,
                                       ILocalVariableAccess* localVariables, const _bstr_t& message,
                                       const VariableIdList* variableIds, IVirtualMemory* dataSet)
    : CBuiltInUIBase(title), CBuiltInEmbedVarBase(environment, localVariables, variableIds, dataSet)
{
    BuildLayout();
    BuildControlData(message);
    PresetResponse();
}

void CBuiltInPutMessage::BuildLayout()
{
    CDeviceModelUILayoutDescription writer(m_pPage);
    BeginLayout(writer);
    // The control is created without text; the message reaches it through the control data, whose
    // tag must stay equal to this name.
    writer.AddStaticTextControl(2, _bstr_t(L"static_control"), _bstr_t(L""));
    writer.SetOverwriteSize(300, 100);
    writer.AddButtonControl(3, _bstr_t(L"ok"), GetLanguageText(_bstr_t(L"METHOD_LABEL_OK")), 0, false);
    writer.SetGroupType(1);
}

void CBuiltInPutMessage::BuildControlData(const _bstr_t& message)
{
    SetControlDataAttribute(L"tag", _bstr_t(L"static_control"));
    SetControlDataAttribute(L"label", StripLeadingLineFeed(ExpandMessage(message)));
}

void CBuiltInPutMessage::PresetResponse()
{
    // An answer sent back with this preset unchanged evaluates to PAGE_RESULT_OK.
    SetResponseAttribute(L"clicked", _bstr_t(L"ok"));
}
