#include "uiframework/controls/FdtEnumTextControl.h"

#include "uiframework/editmodel/EnumParameterDescriptor.h"
#include "uiframework/shell/UIHelpers.h"

namespace {

bool ShowsCaption(EValueType type)
{
    return (type >= EIndex8 && type <= EIndex32) || (type >= EEnum8 && type <= EEnum32);
}

} // namespace

bool CFdtEnumTextControl::Update(IXMLDOMNode* controlData)
{
    const bool extentChanged = CFdtTextControl::Update(controlData);
    const _bstr_t absent = L"\x1F absent \x1F";
    const _bstr_t type = GetNodeValueByXPath(controlData, L"./@valueType", absent);
    if (type != absent)
        m_valueType = ParseValueTypeText(type);
    const _bstr_t value = GetNodeValueByXPath(controlData, L"./@value", absent);
    if (value != absent) {
        if (ShowsCaption(m_valueType)) {
            _bstr_t xml;
            controlData->get_xml(xml.GetAddress());
            // The descriptor reads the choices of the node itself; it asks no DTM.
            const CEnumParameterDescriptor descriptor(2, 0, nullptr, xml);
            ShowValueText(descriptor.GetValueCaption(), false);
        } else {
            ShowValueText(value, true);
        }
    }
    return extentChanged;
}
