/*
 * Names an image parameter and reports an attribute change on each path assignment, even an equal
 * one.
 */
#include "DeviceModel/parameters/ImageParameter.h"

CImageParameter::CImageParameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name)
    : CParameterBase(PARAMETER_KIND_IMAGE, dataSet, id)
{
    SetName(name);
}

void CImageParameter::SetImagePath(const _bstr_t& pathKey)
{
    m_imagePath = pathKey;
    ReportAttributeChanged();
}
