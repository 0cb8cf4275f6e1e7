// The value types of the user-interface side: the names that a ControlData element carries in its
// valueType attribute, with the codes of the DTM's parameter model.
#pragma once

#include "platform/com/Bstr.h"

enum EValueType : LONG {
    EUnknownValueType = 0,
    EUInt8 = 10,
    EUInt16 = 11,
    EUInt24 = 12,
    EUInt32 = 13,
    EInt8 = 18,
    EInt16 = 19,
    EInt24 = 20,
    EInt32 = 21,
    EIndex8 = 40,
    EIndex16 = 41,
    EIndex24 = 42,
    EIndex32 = 43,
    EFloat = 50,
    EDouble = 51,
    EEnum8 = 60,
    EEnum16 = 61,
    EEnum24 = 62,
    EEnum32 = 63,
    EBitEnum8 = 70,
    EBitEnum16 = 71,
    EBitEnum24 = 72,
    EBitEnum32 = 73,
    EPackedAscii = 80,
    EAscii = 81,
    EBitString = 82,
    EDate = 90,
    ETime = 91,
    EHartTime = 93,
    EFFVisible = 100,
    EFFTimeValue = 101,
    EFFDateAndTime = 102,
    EFFDuration = 103,
    EFFValueArray = 104,
    EBoolean = 110,
};

// The code of a value-type name, whatever the case of its ASCII letters ("EUInt8" and "EUINT8" give
// EUInt8; the process locale plays no part). The text is not changed. A name without a code here
// (the 40- to 64-bit integers, the octet string, the custom date) and the empty text throw a
// std::invalid_argument "Can't convert the passed string to EValueType".
EValueType ParseValueType(const wchar_t* text);
// The same for a shared text.
EValueType ParseValueTypeText(const _bstr_t& text);
