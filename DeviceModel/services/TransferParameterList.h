// The parameter list of a transfer service and the parameter-by-parameter run that both the upload
// and the download use.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <atomic>
#include <functional>
#include <vector>

class ICommonServices;
class IDTMNotification;
class IIdentificationService;

class CTransferParameterList {
public:
    // Appends; an id may occur more than once and is then transferred more than once.
    void Add(LONG id) { m_ids.push_back(id); }
    // Removes the first occurrence; an absent id changes nothing.
    void Remove(LONG id);
    void Clear() { m_ids.clear(); }
    bool Contains(LONG id) const;
    const std::vector<LONG>& Ids() const { return m_ids; }

private:
    std::vector<LONG> m_ids;
};

// The progress after the parameter at index of count: trunc(index / count * 100).
WORD TransferPercent(DWORD index, DWORD count);

// Reports the translated title of the key with the percentage; the display closes at 100.
void SignalTransferProgress(IDTMNotification* notification, const wchar_t* titleKey, WORD percent);

// The end of a transfer to a device that is not the expected one: progress 100 (the display
// closes), then the reason to the frame: the identification service's own text of its last check
// (another device, a device that cannot be reached), or the translated "ERROR_CONNECTED_DEVICE"
// when it has none.
void SignalTransferNotConnected(IDTMNotification* notification, const wchar_t* titleKey,
                                IIdentificationService* identification);

struct TransferTexts {
    // Location of the catching method, the translated error text's key, the log message.
    const wchar_t* method;
    const wchar_t* errorKey;
    const wchar_t* logMessage;
    // Whether the formatted text carries the id after the name.
    bool withId;
};

// Moves the parameters of the list one by one with transfer(id). An empty list reports 50. The
// run stops before the next parameter when the cancel flag is set (the flag stays set). A failing
// parameter is logged through the device-model logger with the translated, filled error text and
// its exception is rethrown with the method's location; the rest of the list is skipped. After
// each parameter the progress is reported through progress(percent).
void TransferParameters(const std::vector<LONG>& ids, const std::atomic<bool>& cancel, ICommonServices* commonServices,
                        const TransferTexts& texts, const std::function<void(LONG)>& transfer,
                        const std::function<void(WORD)>& progress);
