/*
 * Feeds a fixed, ordered id list to the upload service one id at a time; a missing service or a
 * failed append ends in the log, so a caller gets no result to test.
 */
#include "dtmcore/DtmSpecific/commands/CommunicationServiceInitializer.h"

#include "DeviceModel/services/UploadService.h"
#include "dtmframework/foundation/BaseException.h"

#include <array>

namespace CommandTable {

std::span<const LONG> UploadParameterList()
{
    // The size is explicit: a surplus id fails to compile, but a removed one leaves a trailing 0
    // that would be passed on as an id, so change 88 with the list.
    static constexpr std::array<LONG, 88> ids = {
        -254,  501, 4,   511, 510,  471, 539, 120,   141,   162,   //  1-10
        537,   536, 129, 150, 171,  107, 119, 423,   127,   126,   // 11-20
        389,   421, 422, 140, 424,  148, 147, 426,   427,   428,   // 21-30
        429,   425, 430, 431, 382,  304, 303, 90000, 90008, 90016, // 31-40
        90024, 373, 375, 376, 377,  380, 379, 378,   397,   532,   // 41-50
        535,   128, 149, 170, -255, 474, 498, 492,   469,   470,   // 51-60
        417,   418, 496, 495, 416,  412, 393, 392,   389,   408,   // 61-70
        407,   409, 410, 413, 497,  105, 513, 512,   500,   493,   // 71-80
        494,   543, 544, 552, 553,  487, 6,   54,                  // 81-88
    };
    // The span only points at the array, which stays valid after the return because it is static.
    return ids;
}

} // namespace CommandTable

CCommunicationServiceInitializer::~CCommunicationServiceInitializer() = default;

void CCommunicationServiceInitializer::Initialize()
{
    CBaseException error;
    try {
        if (!m_pUploadService) {
            throw CBaseException(FRAMEWORK_LOCATION(L"CCommunicationServiceInitializer::Initialize"), 512,
                                 _bstr_t(L"There is no upload service to hand the parameter list to"));
        }
        // Nothing filters repeats: 389, at positions 21 and 69, is added twice, and a second call
        // appends all 88 again.
        for (LONG id : CommandTable::UploadParameterList()) {
            m_pUploadService->AddParameter(id);
        }
    } catch (...) {
        // Also catches the missing-service exception thrown above.
        error = CaptureCurrentException(FormatLocation(L"CCommunicationServiceInitializer::Initialize",
                                                       L"DtmSpecific\\CommunicationServiceInitializer", __LINE__));
    }
    if (error.IsSet()) {
        LogException(error);
    }
}
