/*
 * Adds the length limit and the packed ASCII flag to the common attributes of a text parameter.
 */
#include "uiframework/editmodel/StringParameterDescriptor.h"

#include "dtmframework/foundation/Conversions.h"
#include "uiframework/shell/UIHelpers.h"

CStringParameterDescriptor::CStringParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access,
                                                       const _bstr_t& controlData)
    : CParameterDescriptor(parameterId, access)
{
    Initialize(uiKind, controlData);
}

void CStringParameterDescriptor::ReadOwnData(IXMLDOMNode* controlData)
{
    // Relies on the base class having read the value type just before.
    m_packedAscii = GetValueType() == EPackedAscii;
    try {
        m_stringLength = CConversions::to_long(GetNodeValueByXPath(controlData, L"./@stringLength", L"").c_str(), 10);
    } catch (...) {
        // Also replaces the length of an earlier read, so an update never keeps an outdated limit.
        m_stringLength = -1;
    }
}
