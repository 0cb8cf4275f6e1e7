// The documentation service as the device model builds it.
#pragma once

class CDTMBase;
class CDeviceType;
class CFunctionManager;
class ICommonServices;
class ICommunication;
class IParameters;
class IUIService;

class IDocumentationService {
public:
    virtual ~IDocumentationService() = default;
    // The UI service, borrowed; may be null.
    virtual void SetUIService(IUIService* uiService) = 0;
    virtual IUIService* GetUIService() const = 0;
};

class CDocumentationService : public IDocumentationService {
public:
    CDocumentationService(ICommonServices* commonServices, IParameters* parameters, CDTMBase* dtmBase,
                          CDeviceType* deviceType, CFunctionManager* functionManager, ICommunication* communication)
        : m_pCommonServices(commonServices), m_pParameters(parameters), m_pDTMBase(dtmBase), m_pDeviceType(deviceType),
          m_pFunctionManager(functionManager), m_pCommunication(communication)
    {
    }
    CDocumentationService(const CDocumentationService&) = delete;
    CDocumentationService& operator=(const CDocumentationService&) = delete;

    void SetUIService(IUIService* uiService) override { m_pUIService = uiService; }
    IUIService* GetUIService() const override { return m_pUIService; }

private:
    [[maybe_unused]] ICommonServices* m_pCommonServices;
    [[maybe_unused]] IParameters* m_pParameters;
    [[maybe_unused]] CDTMBase* m_pDTMBase;
    [[maybe_unused]] CDeviceType* m_pDeviceType;
    [[maybe_unused]] CFunctionManager* m_pFunctionManager;
    [[maybe_unused]] ICommunication* m_pCommunication;
    IUIService* m_pUIService = nullptr;
};
