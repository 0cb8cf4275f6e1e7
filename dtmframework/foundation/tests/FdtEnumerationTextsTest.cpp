/*
 * Checks the conversions between FDT numbers and their texts, and the parsing of log settings,
 * with one table of cases per test. A single loop runs through each table, so a new case is one
 * more row. The first two tables keep the function to call beside its input and expected answer,
 * while the third gives the same text to three parsers.
 */
#include "dtmframework/foundation/FdtEnumerationTexts.h"

#include <gtest/gtest.h>

#include <functional>

// The rows fix two kinds of answer to a number without a text of its own.
// FdtCommunicationErrorToText gives an empty text for 0 and 12, whereas -1 falls back to buttonsOk
// in FdtMessageButtonsToText and to default in FdtDataSetStateToText.
TEST(FdtEnumerationTexts, NumbersToTexts)
{
    struct Case {
        std::function<_bstr_t(LONG)> toText;
        LONG value;
        const wchar_t* text;
    };
    const Case cases[] = {
        {FdtCommunicationErrorToText, 1, L"abort"},
        {FdtCommunicationErrorToText, 3, L"invalidCommunicationReference"},
        {FdtCommunicationErrorToText, 11, L"sequenceTimeExpired"},
        {FdtCommunicationErrorToText, 0, L""},
        {FdtCommunicationErrorToText, 12, L""},
        {FdtMessageTypeToText, 0, L"messageExclamation"},
        {FdtMessageTypeToText, 3, L"messageStop"},
        {FdtMessageTypeToText, 9, L"messageInformation"},
        {FdtMessageButtonsToText, 0, L"buttonsAbortRetryIgnore"},
        {FdtMessageButtonsToText, 1, L"buttonsOk"},
        {FdtMessageButtonsToText, 5, L"buttonsYesNoCancel"},
        {FdtMessageButtonsToText, -1, L"buttonsOk"},
        {FdtMessageButtonToText, 0, L"buttonAbort"},
        {FdtMessageButtonToText, 6, L"buttonNo"},
        {FdtMessageButtonToText, 7, L""},
        {FdtOperationPhaseToText, 1, L"engineering"},
        {FdtOperationPhaseToText, 4, L"service"},
        {FdtOperationPhaseToText, 0, L"notSupported"},
        {FdtUserRoleToText, 3, L"planningEngineer"},
        {FdtUserRoleToText, 7, L"observer"},
        {FdtDataSetStateToText, 3, L"allDataLoaded"},
        {FdtDataSetStateToText, -1, L"default"},
        {FdtVersionToText, 1, L"Fdt 1.2.1"},
        {FdtVersionToText, 5, L"Fdt 1.2"},
        {FdtDeviceGraphicStateToText, 2, L"oem"},
        {FdtDeviceGraphicStateToText, 3, L""},
        {FdtDocumentClassificationToText, 1, L"technicalDocumentation"},
        {FdtDocumentClassificationToText, 4, L""},
        {FdtCommunicationTypeToText, 1, L"required"},
        {FdtCommunicationTypeToText, 2, L""},
        {FdtLevelOfSupportToText, 0, L"full"},
        {FdtLevelOfSupportToText, 2, L""},
        {FdtApplicationIdToText, 1, L"fdtAdjustSetValue"},
        {FdtApplicationIdToText, 16, L"fdtNetworkManagement"},
        {FdtApplicationIdToText, 0, L""},
        {FdtDataTypeToText, 10, L"packedAscii"},
        {FdtDataTypeToText, 20, L"dtmSpecific"},
        {FdtDataTypeToText, 21, L""},
        {FdtDataTypeToText, 0, L""},
        {FdtStatusFlagToText, 4, L"invalid"},
        {FdtStatusFlagToText, 0, L""},
        {LogCategoryToText, 1, L"Direct"},
        {LogCategoryToText, 2, L"Communication"},
        {LogCategoryToText, 3, L"Default"},
    };
    for (const Case& c : cases) {
        const _bstr_t text = c.toText(c.value);
        EXPECT_EQ(text, _bstr_t(c.text)) << "value " << c.value;
        // The pointer is checked apart from the content, so an empty answer has to be a real
        // string of length zero that can be passed on as a BSTR.
        EXPECT_NE(text.GetBSTR(), nullptr) << "never a null text";
    }
}

// Parsing is case-sensitive, and an unknown text gives 0. For message buttons it is not the
// inverse of FdtMessageButtonToText: buttonAbort is 0 there but 1 here, and buttonNo is 6 there
// but 7 here, because 0 stands for no button.
TEST(FdtEnumerationTexts, TextsToNumbers)
{
    struct Case {
        std::function<LONG(const _bstr_t&)> parse;
        const wchar_t* text;
        LONG value;
    };
    const Case cases[] = {
        {ParseFdtMessageButton, L"nobutton", 0},
        {ParseFdtMessageButton, L"buttonAbort", 1},
        {ParseFdtMessageButton, L"buttonNo", 7},
        {ParseFdtMessageButton, L"buttonno", 0},
        {ParseFdtOperationPhase, L"runtime", 3},
        {ParseFdtOperationPhase, L"notSupported", 0},
        {ParseFdtUserRole, L"operator", 1},
        {ParseFdtUserRole, L"Operator", 0},
        {ParseFdtUserRole, L"planningEngineer", 3},
        {ParseFdtDataSetState, L"invalidModified", 2},
        {ParseFdtDataSetState, L"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parse(c.text), c.value) << _bstr_t(c.text).utf8();
    // A default _bstr_t holds a null BSTR, which the table cannot express, since its rows start
    // from a literal.
    EXPECT_EQ(ParseFdtUserRole(_bstr_t()), 0);
}

// Each parser reacts to its own keywords and otherwise gives its default: level 1, format 1,
// details 0. So LOG_FORMAT_XML changes the format to 2 and leaves the level at 1.
TEST(FdtEnumerationTexts, LogConfigurationParsers)
{
    struct Case {
        const wchar_t* text;
        LONG level;
        LONG format;
        LONG details;
    };
    const Case cases[] = {
        {L"LOG_LEVEL_LIBRARY_TRACE", 5, 1, 0}, {L"LOG_LEVEL_TRACE", 4, 1, 0}, {L"LOG_LEVEL_INFO", 3, 1, 0},
        {L"LOG_LEVEL_WARNING", 2, 1, 0},       {L"LOG_LEVEL_ERROR", 1, 1, 0}, {L"", 1, 1, 0},
        {L"log_level_trace", 1, 1, 0},         {L"LOG_FORMAT_XML", 1, 2, 0},  {L"log_format_xml", 1, 1, 0},
        {L"LOG_FORMAT_CSV", 1, 1, 0},          {L"LOG4NET", 1, 1, 1},         {L"log4net", 1, 1, 0},
    };
    for (const Case& c : cases) {
        // No row expects 99, so a parser that leaves its output unwritten for an unknown text
        // fails here.
        LONG level = 99, format = 99, details = 99;
        ParseLogLevel(c.text, level);
        ParseLogFormat(c.text, format);
        ParseLogFormatDetails(c.text, details);
        EXPECT_EQ(level, c.level) << _bstr_t(c.text).utf8();
        EXPECT_EQ(format, c.format) << _bstr_t(c.text).utf8();
        EXPECT_EQ(details, c.details) << _bstr_t(c.text).utf8();
    }
}
