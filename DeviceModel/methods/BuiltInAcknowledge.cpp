/*
 * Builds the page on which a method shows a text and waits for OK or Cancel. The constructor only
 * passes its arguments to the two bases; the page is made by three calls that work on the same
 * page document. The layout comes first, since the later height change looks up the static text by
 * its tag.
 */
#include "DeviceModel/methods/BuiltInAcknowledge.h"

#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/XmlUtilities.h"

CBuiltInAcknowledge::CBuiltInAcknowledge(const _bstr_t& title, CMethodEnvironment* environment,
                                         ILocalVariableAccess* localVariables, const VariableIdList* variableIds,
                                         IVirtualMemory* dataSet)
    : CBuiltInUIBase(title), CBuiltInEmbedVarBase(environment, localVariables, variableIds, dataSet)
{
}

void CBuiltInAcknowledge::BuildLayout()
{
    CDeviceModelUILayoutDescription writer(m_pPage);
    BeginLayout(writer);
    writer.AddStaticTextControl(2, _bstr_t(L"static_control"), _bstr_t(L""));
    writer.SetOverwriteSize(300, 100);
    writer.AddButtonControl(3, _bstr_t(L"ok"), GetLanguageText(_bstr_t(L"METHOD_LABEL_OK")), 0, false);
    writer.SetGroupType(1);
    writer.AddButtonControl(4, _bstr_t(L"cancel"), GetLanguageText(_bstr_t(L"METHOD_LABEL_CANCEL")), 0, false);
    writer.SetGroupType(1);
}

void CBuiltInAcknowledge::BuildControlData(const _bstr_t& message)
{
    const _bstr_t label = StripLeadingLineFeed(ExpandMessage(message));
    SetControlDataAttribute(L"tag", _bstr_t(L"static_control"));
    SetControlDataAttribute(L"label", label);
    // Six lines give 96 and keep the height of 100 from BuildLayout; seven give 112, which
    // replaces it.
    const LONG height = 16 * CountLines(label);
    if (height > 100) {
        CXMLUtilities::SetNodeValue(m_pPage,
                                    _bstr_t(L"//FdtStaticTextControl[@tag='static_control']/OverwriteSize/"
                                            L"@controlHeight"),
                                    CConversions::to_string(static_cast<int>(height)));
    }
}

void CBuiltInAcknowledge::PresetResponse()
{
    // The answer reads "ok" from the start, before a button is clicked.
    SetResponseAttribute(L"clicked", _bstr_t(L"ok"));
}
