/*
 * Converts enumeration numbers to schema texts and back by a linear search through small row
 * tables. The number-to-text functions hand their table and a fallback to ToText, and the parsers
 * do the same with Parse, except the format-details flag, which is a single comparison. Tables
 * needed in both directions with the same numbers stand once at namespace scope; the others are
 * written inside their function. An unknown input is not reported as an error, so a caller can
 * recognise it only where the fallback differs from every row.
 */
#include "dtmframework/foundation/FdtEnumerationTexts.h"

#include <cwchar>
#include <initializer_list>

namespace {

struct Row {
    LONG value;
    const wchar_t* text;
};

// The first row with the value wins, so a duplicate further down would be ignored. The text is
// copied into the returned string, which is why the row list may be a temporary that lives only
// for the call.
_bstr_t ToText(LONG value, std::initializer_list<Row> rows, const wchar_t* fallback)
{
    for (const Row& row : rows)
        if (row.value == value)
            return _bstr_t(row.text);
    return _bstr_t(fallback);
}

// The counterpart of ToText: the whole text must match a row, so "Runtime" or " runtime" does not
// find "runtime" and gives the fallback.
LONG Parse(const _bstr_t& text, std::initializer_list<Row> rows, LONG fallback)
{
    const std::wstring value = text.wstr();
    for (const Row& row : rows)
        if (value == row.text)
            return row.value;
    return fallback;
}

// No row has the number 0, which leaves it free to mean an unknown phase in
// ParseFdtOperationPhase.
const std::initializer_list<Row> operationPhases = {
    {1, L"engineering"}, {2, L"commissioning"}, {3, L"runtime"}, {4, L"service"}};
// These rows start at 0, so the parser's fallback 0 is a real role here, unlike in the phases
// above.
const std::initializer_list<Row> userRoles = {
    {0, L"observer"}, {1, L"operator"}, {2, L"maintenance"}, {3, L"planningEngineer"}};
const std::initializer_list<Row> dataSetStates = {
    {0, L"default"}, {1, L"validModified"}, {2, L"invalidModified"}, {3, L"allDataLoaded"}};

} // namespace

_bstr_t FdtCommunicationErrorToText(LONG value)
{
    // Numbering starts at 1: 0 has no row and gives an empty text, as 12 does.
    return ToText(value,
                  {{1, L"abort"},
                   {2, L"noConnection"},
                   {3, L"invalidCommunicationReference"},
                   {4, L"notSupportedFeature"},
                   {5, L"busy"},
                   {6, L"noParallelServices"},
                   {7, L"timeout"},
                   {8, L"noPendingRequest"},
                   {9, L"dtmSpecific"},
                   {10, L"unknownError"},
                   {11, L"sequenceTimeExpired"}},
                  L"");
}

_bstr_t FdtMessageTypeToText(LONG value)
{
    return ToText(
        value, {{0, L"messageExclamation"}, {1, L"messageInformation"}, {2, L"messageQuestion"}, {3, L"messageStop"}},
        L"messageInformation");
}

_bstr_t FdtMessageButtonsToText(LONG value)
{
    return ToText(value,
                  {{0, L"buttonsAbortRetryIgnore"},
                   {1, L"buttonsOk"},
                   {2, L"buttonsOkCancel"},
                   {3, L"buttonsRetryCancel"},
                   {4, L"buttonsYesNo"},
                   {5, L"buttonsYesNoCancel"}},
                  L"buttonsOk");
}

_bstr_t FdtMessageButtonToText(LONG value)
{
    return ToText(value,
                  {{0, L"buttonAbort"},
                   {1, L"buttonRetry"},
                   {2, L"buttonIgnore"},
                   {3, L"buttonOk"},
                   {4, L"buttonCancel"},
                   {5, L"buttonYes"},
                   {6, L"buttonNo"}},
                  L"");
}

// The numbers are one higher than those of FdtMessageButtonToText, because 0 is taken by
// "nobutton". "buttonOk" parses to 4, while FdtMessageButtonToText writes 3 as "buttonOk" and 4 as
// "buttonCancel". A parsed number must therefore not be passed to that function unconverted.
LONG ParseFdtMessageButton(const _bstr_t& text)
{
    return Parse(text,
                 {{0, L"nobutton"},
                  {1, L"buttonAbort"},
                  {2, L"buttonRetry"},
                  {3, L"buttonIgnore"},
                  {4, L"buttonOk"},
                  {5, L"buttonCancel"},
                  {6, L"buttonYes"},
                  {7, L"buttonNo"}},
                 0);
}

_bstr_t FdtOperationPhaseToText(LONG value)
{
    return ToText(value, operationPhases, L"notSupported");
}

// "notSupported" has no row and parses to 0, and 0 is written as "notSupported" again, so the
// round trip holds.
LONG ParseFdtOperationPhase(const _bstr_t& text)
{
    return Parse(text, operationPhases, 0);
}

_bstr_t FdtUserRoleToText(LONG value)
{
    return ToText(value, userRoles, L"observer");
}

// An unknown text gives the same 0 as "observer"; a caller that must tell them apart has to check
// the text itself.
LONG ParseFdtUserRole(const _bstr_t& text)
{
    return Parse(text, userRoles, 0);
}

_bstr_t FdtDataSetStateToText(LONG value)
{
    return ToText(value, dataSetStates, L"default");
}

// As with the user roles, 0 stands both for "default" and for an unknown text.
LONG ParseFdtDataSetState(const _bstr_t& text)
{
    return Parse(text, dataSetStates, 0);
}

_bstr_t FdtVersionToText(LONG value)
{
    // Row 0 and the fallback are the same text, so 2 or -1 reads as "Fdt 1.2" too.
    return ToText(value, {{0, L"Fdt 1.2"}, {1, L"Fdt 1.2.1"}}, L"Fdt 1.2");
}

_bstr_t FdtDeviceGraphicStateToText(LONG value)
{
    return ToText(value, {{0, L"device"}, {1, L"diagnosis"}, {2, L"oem"}}, L"");
}

_bstr_t FdtDocumentClassificationToText(LONG value)
{
    return ToText(
        value, {{0, L"help"}, {1, L"technicalDocumentation"}, {2, L"orderingInformation"}, {3, L"miscellaneous"}}, L"");
}

_bstr_t FdtCommunicationTypeToText(LONG value)
{
    return ToText(value, {{0, L"supported"}, {1, L"required"}}, L"");
}

_bstr_t FdtLevelOfSupportToText(LONG value)
{
    return ToText(value, {{0, L"full"}, {1, L"partial"}}, L"");
}

_bstr_t FdtApplicationIdToText(LONG value)
{
    return ToText(value,
                  {{1, L"fdtAdjustSetValue"},
                   {2, L"fdtAssetManagement"},
                   {3, L"fdtAuditTrail"},
                   {4, L"fdtConfiguration"},
                   {5, L"fdtDiagnosis"},
                   {6, L"fdtForce"},
                   {7, L"fdtManagement"},
                   {8, L"fdtObserve"},
                   {9, L"fdtOfflineCompare"},
                   {10, L"fdtOfflineParameterize"},
                   {11, L"fdtOnlineCompare"},
                   {12, L"fdtOnlineParameterize"},
                   {13, L"fdtIdentify"},
                   {14, L"fdtCalibration"},
                   {15, L"fdtMainOperation"},
                   {16, L"fdtNetworkManagement"}},
                  L"");
}

_bstr_t FdtDataTypeToText(LONG value)
{
    return ToText(value, {{1, L"byte"},       {2, L"float"},        {3, L"double"},        {4, L"int"},
                          {5, L"unsigned"},   {6, L"enumerator"},   {7, L"bitEnumerator"}, {8, L"index"},
                          {9, L"ascii"},      {10, L"packedAscii"}, {11, L"password"},     {12, L"bitString"},
                          {13, L"hexString"}, {14, L"date"},        {15, L"time"},         {16, L"dateAndTime"},
                          {17, L"duration"},  {18, L"binary"},      {19, L"structured"},   {20, L"dtmSpecific"}},
                  L"");
}

_bstr_t FdtStatusFlagToText(LONG value)
{
    return ToText(value, {{1, L"ok"}, {2, L"warning"}, {3, L"error"}, {4, L"invalid"}}, L"");
}

_bstr_t LogCategoryToText(LONG value)
{
    return ToText(value, {{0, L"Default"}, {1, L"Direct"}, {2, L"Communication"}}, L"Default");
}

void ParseLogLevel(const _bstr_t& text, LONG& level)
{
    // Set before the search, so the caller's variable holds the fallback even if copying the text
    // in Parse throws.
    level = 1;
    level = Parse(text,
                  {{1, L"LOG_LEVEL_ERROR"},
                   {2, L"LOG_LEVEL_WARNING"},
                   {3, L"LOG_LEVEL_INFO"},
                   {4, L"LOG_LEVEL_TRACE"},
                   {5, L"LOG_LEVEL_LIBRARY_TRACE"}},
                  1);
}

void ParseLogFormat(const _bstr_t& text, LONG& format)
{
    // Same order as in ParseLogLevel: the fallback is in place before anything can throw.
    format = 1;
    format = Parse(text, {{1, L"LOG_FORMAT_CSV"}, {2, L"LOG_FORMAT_XML"}}, 1);
}

void ParseLogFormatDetails(const _bstr_t& text, LONG& flag)
{
    // Case counts here as well: "log4net" gives 0.
    flag = text.wstr() == L"LOG4NET" ? 1 : 0;
}
