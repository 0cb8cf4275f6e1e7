// The observe service: the list of device parameters that the user interfaces observe, described
// for them from the online data set as one ObserveUIParams document; every change of the list is
// announced to all controls with code 1700, after which they ask for the list again.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <mutex>
#include <vector>

class CUIManager;
class IParameters;

class IObserveService {
public:
    virtual ~IObserveService() = default;
    // Appends the id when it is not listed yet and announces the change; an id already listed
    // changes nothing. The id is not checked against the data sets.
    virtual void AddObservedParameter(LONG parameterId) = 0;
    // Removes a listed id (the others keep their order) and announces the change.
    virtual void RemoveObservedParameter(LONG parameterId) = 0;
    // The ObserveUIParams document of the list; the empty text when it cannot be made.
    virtual _bstr_t GetObserveUIParams() = 0;
};

// Any thread may change or read the list: it is kept under a lock of its own, which is not held
// while the controls are notified or the data set is read.
class CObserveService : public IObserveService {
public:
    // The code of the notice that the list changed.
    static constexpr LONG kObservedListChanged = 1700;

    // Both collaborators are borrowed; the observe list starts empty.
    CObserveService(IParameters* parameters, CUIManager* uiManager);
    CObserveService(const CObserveService&) = delete;
    CObserveService& operator=(const CObserveService&) = delete;
    ~CObserveService() override = default;

    // A failure of the notification reaches the caller (the list is changed already).
    void AddObservedParameter(LONG parameterId) override;
    void RemoveObservedParameter(LONG parameterId) override;
    // One Parameter element (parameterID unsigned, name, translated label, unit) per listed id
    // that the online data set holds, in list order.
    _bstr_t GetObserveUIParams() override;

    std::vector<LONG> GetObservedParameters() const;

private:
    void NotifyListChanged();

    IParameters* m_pParameters;
    CUIManager* m_pUIManager;
    mutable std::mutex m_lock;
    std::vector<LONG> m_observed;
};
