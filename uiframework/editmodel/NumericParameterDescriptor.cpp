/*
 * Copies a numeric parameter's limits out of its ControlData element as text, at construction and
 * on updates.
 */
#include "uiframework/editmodel/NumericParameterDescriptor.h"

#include "uiframework/shell/UIHelpers.h"

CNumericParameterDescriptor::CNumericParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access,
                                                         const _bstr_t& controlData)
    : CParameterDescriptor(parameterId, access)
{
    // Called here because ReadOwnData is still pure virtual while the base constructor runs.
    Initialize(uiKind, controlData);
}

void CNumericParameterDescriptor::ReadOwnData(IXMLDOMNode* controlData)
{
    m_max = GetNodeValueByXPath(controlData, L"./@max", L"");
    m_min = GetNodeValueByXPath(controlData, L"./@min", L"");
}
