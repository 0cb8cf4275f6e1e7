// The observe service as the device model builds it: the list of observed parameters.
#pragma once

#include "platform/com/Types.h"

#include <vector>

class CUIManager;
class IParameters;

class IObserveService {
public:
    virtual ~IObserveService() = default;
    virtual const std::vector<LONG>& GetObservedParameters() const = 0;
};

class CObserveService : public IObserveService {
public:
    // Both collaborators are borrowed; the observe list starts empty.
    CObserveService(IParameters* parameters, CUIManager* uiManager) : m_pParameters(parameters), m_pUIManager(uiManager)
    {
    }
    CObserveService(const CObserveService&) = delete;
    CObserveService& operator=(const CObserveService&) = delete;

    const std::vector<LONG>& GetObservedParameters() const override { return m_observed; }

private:
    [[maybe_unused]] IParameters* m_pParameters;
    [[maybe_unused]] CUIManager* m_pUIManager;
    std::vector<LONG> m_observed;
};
