#include "uiframework/editmodel/ValueType.h"

#include <stdexcept>
#include <string>

namespace {

struct Name {
    const wchar_t* name;
    EValueType code;
};

// In the order in which the names are tried.
constexpr Name kNames[] = {
    {L"euint8", EUInt8},
    {L"euint16", EUInt16},
    {L"euint24", EUInt24},
    {L"euint32", EUInt32},
    {L"eint16", EInt16},
    {L"eint8", EInt8},
    {L"eint32", EInt32},
    {L"eint24", EInt24},
    {L"efloat", EFloat},
    {L"edouble", EDouble},
    {L"eenum8", EEnum8},
    {L"eenum16", EEnum16},
    {L"eenum24", EEnum24},
    {L"eenum32", EEnum32},
    {L"ebitenum8", EBitEnum8},
    {L"ebitenum16", EBitEnum16},
    {L"ebitenum24", EBitEnum24},
    {L"ebitenum32", EBitEnum32},
    {L"epackedascii", EPackedAscii},
    {L"eascii", EAscii},
    {L"edate", EDate},
    {L"etime", ETime},
    {L"ebitstring", EBitString},
    {L"effvisible", EFFVisible},
    {L"efftimevalue", EFFTimeValue},
    {L"effdateandtime", EFFDateAndTime},
    {L"effduration", EFFDuration},
    {L"effvaluearray", EFFValueArray},
    {L"eboolean", EBoolean},
    {L"eindex8", EIndex8},
    {L"eindex16", EIndex16},
    {L"eindex24", EIndex24},
    {L"eindex32", EIndex32},
    {L"eunknownvaluetype", EUnknownValueType},
    {L"eharttime", EHartTime},
};

// The code of the name, its letters A to Z lower-cased first and no others: a locale's own rules
// (a Turkish dotless i) would make names unmatchable.
EValueType FromName(std::wstring lower)
{
    for (wchar_t& c : lower)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    for (const Name& name : kNames)
        if (lower == name.name)
            return name.code;
    throw std::invalid_argument("Can't convert the passed string to EValueType");
}

} // namespace

EValueType ParseValueType(const wchar_t* text)
{
    return FromName(text ? text : L"");
}

EValueType ParseValueTypeText(const _bstr_t& text)
{
    return FromName(text.wstr());
}
