/*
 * Lets the text control handle the node first, then replaces the shown value with the caption of
 * its choice where the value type calls for one, and with the plain value otherwise.
 */
#include "uiframework/controls/FdtEnumTextControl.h"

#include "uiframework/editmodel/EnumParameterDescriptor.h"
#include "uiframework/shell/UIHelpers.h"

namespace {

bool ShowsCaption(EValueType type)
{
    // Both tests rely on the enumerators of each group being consecutive in EValueType.
    return (type >= EIndex8 && type <= EIndex32) || (type >= EEnum8 && type <= EEnum32);
}

} // namespace

bool CFdtEnumTextControl::Update(IXMLDOMNode* controlData)
{
    const bool extentChanged = CFdtTextControl::Update(controlData);
    _bstr_t type;
    if (GetOptionalNodeValue(controlData, L"./@valueType", type))
        m_valueType = ParseValueTypeText(type);
    _bstr_t value;
    if (GetOptionalNodeValue(controlData, L"./@value", value)) {
        if (ShowsCaption(m_valueType)) {
            // The descriptor reads the choices of the node itself; it asks no DTM.
            const CEnumParameterDescriptor descriptor(controlData);
            ShowValueText(descriptor.GetValueCaption(), false);
        } else {
            ShowValueText(value, true);
        }
    }
    return extentChanged;
}
