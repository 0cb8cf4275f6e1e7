// Index parameters: unsigned integers whose value is an index into one index array. Storing,
// parsing and validation are those of the unsigned integer of the same width.
#pragma once

#include "DeviceModel/parameters/IndexParameter.h"
#include "DeviceModel/parameters/IntegerParameters.h"

class CIndex8Parameter : public CUInt8Parameter, public CIndexParameter {
public:
    CIndex8Parameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name, LONG indexArrayId);
};

class CIndex16Parameter : public CUInt16Parameter, public CIndexParameter {
public:
    CIndex16Parameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name, LONG indexArrayId);
};

class CIndex24Parameter : public CUInt24Parameter, public CIndexParameter {
public:
    CIndex24Parameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name, LONG indexArrayId);
};

class CIndex32Parameter : public CUInt32Parameter, public CIndexParameter {
public:
    CIndex32Parameter(IVirtualMemory* dataSet, LONG id, const _bstr_t& name, LONG indexArrayId);
};
