/*
 * Builds index parameters of four widths by combining an unsigned integer parameter with the id of
 * the array it indexes. Each constructor lets the integer base set up the value wrapper, then
 * records the array and its own value type.
 */
#include "DeviceModel/parameters/IndexParameters.h"

#include "DeviceModel/parameters/ValueType.h"

CIndex8Parameter::CIndex8Parameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name, LONG indexArrayId)
    : CUInt8Parameter(id, name, dataSet)
{
    SetIndexArray(indexArrayId);
    // Must follow the base constructor, which has already set EUInt8; this replaces it.
    SetValueType(EIndex8);
}

CIndex16Parameter::CIndex16Parameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name, LONG indexArrayId)
    : CUInt16Parameter(id, name, dataSet)
{
    SetIndexArray(indexArrayId);
    SetValueType(EIndex16);
}

CIndex24Parameter::CIndex24Parameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name, LONG indexArrayId)
    : CUInt24Parameter(id, name, dataSet)
{
    SetIndexArray(indexArrayId);
    SetValueType(EIndex24);
}

CIndex32Parameter::CIndex32Parameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name, LONG indexArrayId)
    : CUInt32Parameter(id, name, dataSet)
{
    SetIndexArray(indexArrayId);
    SetValueType(EIndex32);
}
