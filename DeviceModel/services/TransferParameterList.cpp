/*
 * Works through an upload's or download's id list one parameter at a time and turns the outcome
 * into progress and error signals for the frame. TransferParameters reaches its service only
 * through the transfer and progress callbacks, so the same loop serves both directions. A null
 * notification silences the signals but does not stop the transfer.
 */
#include "DeviceModel/services/TransferParameterList.h"

#include "DeviceModel/services/IdentificationService.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Conversions.h"

#include <algorithm>

void CTransferParameterList::Remove(LONG id)
{
    const auto found = std::find(m_ids.begin(), m_ids.end(), id);
    // Erasing end() is undefined, so an absent id must not reach erase.
    if (found != m_ids.end()) {
        m_ids.erase(found);
    }
}

bool CTransferParameterList::Contains(LONG id) const
{
    return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
}

WORD TransferPercent(DWORD index, DWORD count)
{
    // Caught first, because dividing by zero in double gives a value that no WORD can hold.
    if (count == 0) {
        return 0;
    }
    // Index 1 of 3 gives 33.3 and so 33, and the last index, 2, gives 66. While index is below
    // count the result stays below 100.
    return static_cast<WORD>(static_cast<double>(index) / static_cast<double>(count) * 100.0);
}

void SignalTransferProgress(IDTMNotification* notification, const wchar_t* titleKey, WORD percent)
{
    if (notification != nullptr) {
        notification->SignalProgress(GetLanguageText(titleKey), static_cast<SHORT>(percent), percent != 100);
    }
}

void SignalTransferNotConnected(IDTMNotification* notification, const wchar_t* titleKey,
                                IIdentificationService* identification)
{
    SignalTransferProgress(notification, titleKey, 100);
    if (notification == nullptr) {
        return;
    }
    _bstr_t reason = identification != nullptr ? identification->GetErrorMessage() : _bstr_t(L"");
    if (reason.length() == 0) {
        reason = GetLanguageText(L"ERROR_CONNECTED_DEVICE");
    }
    notification->SignalError(reason);
}

void TransferParameters(const std::vector<LONG>& ids, const std::atomic<bool>& cancel, ICommonServices* commonServices,
                        const TransferTexts& texts, const std::function<void(LONG)>& transfer,
                        const std::function<void(WORD)>& progress)
{
    const auto count = static_cast<DWORD>(ids.size());
    if (count == 0) {
        progress(50);
        return;
    }
    for (DWORD index = 0; index < count; ++index) {
        // Read between parameters only, so a transfer under way is finished first. The return is
        // silent: the caller reads the flag itself to tell a cancel from a complete run.
        if (cancel) {
            return;
        }
        const LONG id = ids[index];
        CBaseException error;
        try {
            transfer(id);
        }
        FRAMEWORK_CATCH_CAPTURE(texts.method, error)
        if (error.IsSet()) {
            try {
                std::vector<_bstr_t> arguments{commonServices->GetLookup()->GetNameForID(id)};
                if (texts.withId) {
                    arguments.push_back(CConversions::to_string(int{id}));
                }
                const _bstr_t text = FillPlaceholders(GetLanguageText(texts.errorKey), arguments);
                commonServices->GetLogger()->Log(0, _bstr_t(texts.logMessage), text);
            } catch (...) {
                // The report is best effort; the parameter's own failure goes on below.
            }
            error.Rethrow(FRAMEWORK_LOCATION(texts.method));
        }
        // Four parameters report 0, 25, 50 and 75; the closing 100 is left to the caller, which in
        // an upload sends it after the commit.
        progress(TransferPercent(index, count));
    }
}
