// The bundle of framework collaborators that the device model hands to its services, and its HART
// form, which adds the DTM core's HART access object. The bundle borrows every object but the
// module folder text.
#pragma once

#include "platform/com/Bstr.h"

// Forward declarations are enough because the bundle stores plain pointers. Code that calls into
// one of these objects has to include its header itself.
class IDTMNotification;
class CUIManager;
class CDeviceType;
class IContainerServices;
class CFunctionManager;
class IDTMStatus;
class CPersistenceManager;
class CHartAccessSynchron;

// Copying a bundle copies the pointers, so both copies refer to the same collaborators, which must
// outlive them all.
class CBaseLibraryInterfaces {
public:
    // Pointers are stored as given, without a null check, so a user of a member must know that its
    // collaborator was supplied.
    CBaseLibraryInterfaces(IDTMNotification* dtmBase, CUIManager* uiManager, const _bstr_t& moduleFolder,
                           CDeviceType* deviceType, IContainerServices* containerServices,
                           CFunctionManager* functionManager, IDTMStatus* dtmStatus,
                           CPersistenceManager* persistenceManager)
        : m_pDTMBase(dtmBase), m_pUIManager(uiManager), m_moduleFolder(moduleFolder), m_pDeviceType(deviceType),
          m_pContainerServices(containerServices), m_pFunctionManager(functionManager), m_pDTMStatus(dtmStatus),
          m_pPersistenceManager(persistenceManager)
    {
    }
    // Deletes none of the collaborators. It is virtual so that the HART form can be destroyed
    // through a pointer to this class.
    virtual ~CBaseLibraryInterfaces() = default;

    IDTMNotification* m_pDTMBase;
    CUIManager* m_pUIManager;
    // Held by value, so it does not depend on the lifetime of the caller's string.
    _bstr_t m_moduleFolder;
    CDeviceType* m_pDeviceType;
    IContainerServices* m_pContainerServices;
    CFunctionManager* m_pFunctionManager;
    IDTMStatus* m_pDTMStatus;
    CPersistenceManager* m_pPersistenceManager;
};

// Can be passed wherever the common bundle is expected; the HART access is then out of reach
// without a cast.
class CHartBaseLibraryInterfaces : public CBaseLibraryInterfaces {
public:
    CHartBaseLibraryInterfaces(IDTMNotification* dtmBase, CUIManager* uiManager, const _bstr_t& moduleFolder,
                               CDeviceType* deviceType, IContainerServices* containerServices,
                               CFunctionManager* functionManager, IDTMStatus* dtmStatus,
                               CPersistenceManager* persistenceManager, CHartAccessSynchron* hartAccess)
        : CBaseLibraryInterfaces(dtmBase, uiManager, moduleFolder, deviceType, containerServices, functionManager,
                                 dtmStatus, persistenceManager),
          m_pHartAccess(hartAccess)
    {
    }
    ~CHartBaseLibraryInterfaces() override = default;

    // Borrowed like the others: whoever created the access object also has to destroy it.
    CHartAccessSynchron* m_pHartAccess;
};
