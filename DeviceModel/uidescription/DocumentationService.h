// The documentation service as the device model builds it.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <map>
#include <set>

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

    // One registered documentation: built from the print menus of a data set (fixed false), or a
    // fixed title with one section text.
    struct Entry {
        LONG uiKind = 0;
        bool fixed = false;
        bool online = false;
        _bstr_t headline{L""};
        _bstr_t section{L""};
    };

    // UI kinds 0, 2, 4 and 12 document the online data set, the others the offline one. False when
    // the id is registered already.
    bool AddDocumentation(LONG id, LONG uiKind, const _bstr_t& headlineKey, const _bstr_t& defaultSectionKey);
    bool AddFixedDocumentation(LONG id, const _bstr_t& title, const _bstr_t& sectionText);
    // The documentation of the id, or null.
    const Entry* FindDocumentation(LONG id) const;
    // Marks the item of the id for printing; never throws (a failure is logged as
    // "Error requesting printing.").
    void RequestPrinting(LONG id);
    bool IsPrintingRequested(LONG id) const { return m_printRequests.count(id) != 0; }

private:
    [[maybe_unused]] ICommonServices* m_pCommonServices;
    [[maybe_unused]] IParameters* m_pParameters;
    [[maybe_unused]] CDTMBase* m_pDTMBase;
    [[maybe_unused]] CDeviceType* m_pDeviceType;
    [[maybe_unused]] CFunctionManager* m_pFunctionManager;
    [[maybe_unused]] ICommunication* m_pCommunication;
    IUIService* m_pUIService = nullptr;
    std::map<LONG, Entry> m_documentations;
    std::set<LONG> m_printRequests;
};
