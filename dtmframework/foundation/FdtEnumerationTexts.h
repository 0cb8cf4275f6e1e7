// The schema texts of the FDT enumerations and of the logger's configuration attributes.
// Number to text: a number without a row gives the table's fallback; text to number compares
// exactly (case-sensitive) and gives the stated fallback for any other text.
#pragma once

#include "platform/com/Bstr.h"

_bstr_t FdtCommunicationErrorToText(LONG value);     // fallback ""
_bstr_t FdtMessageTypeToText(LONG value);            // fallback "messageInformation"
_bstr_t FdtMessageButtonsToText(LONG value);         // fallback "buttonsOk"
_bstr_t FdtMessageButtonToText(LONG value);          // fallback ""
LONG ParseFdtMessageButton(const _bstr_t& text);     // "nobutton" 0, "buttonAbort" 1 ... "buttonNo" 7; fallback 0
_bstr_t FdtOperationPhaseToText(LONG value);         // fallback "notSupported"
LONG ParseFdtOperationPhase(const _bstr_t& text);    // fallback 0
_bstr_t FdtUserRoleToText(LONG value);               // fallback "observer"
LONG ParseFdtUserRole(const _bstr_t& text);          // fallback 0
_bstr_t FdtDataSetStateToText(LONG value);           // fallback "default"
LONG ParseFdtDataSetState(const _bstr_t& text);      // fallback 0
_bstr_t FdtVersionToText(LONG value);                // fallback "Fdt 1.2"
_bstr_t FdtDeviceGraphicStateToText(LONG value);     // fallback ""
_bstr_t FdtDocumentClassificationToText(LONG value); // fallback ""
_bstr_t FdtCommunicationTypeToText(LONG value);      // fallback ""
_bstr_t FdtLevelOfSupportToText(LONG value);         // fallback ""
_bstr_t FdtApplicationIdToText(LONG value);          // fallback ""
_bstr_t FdtDataTypeToText(LONG value);               // fallback ""
_bstr_t FdtStatusFlagToText(LONG value);             // fallback ""
_bstr_t LogCategoryToText(LONG value);               // fallback "Default"

// The logger's configuration attributes; each first sets its fallback.
void ParseLogLevel(const _bstr_t& text, LONG& level);        // fallback 1 (LOG_LEVEL_ERROR)
void ParseLogFormat(const _bstr_t& text, LONG& format);      // fallback 1 (CSV); "LOG_FORMAT_XML" 2
void ParseLogFormatDetails(const _bstr_t& text, LONG& flag); // 1 for "LOG4NET", else 0
