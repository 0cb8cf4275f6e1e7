// The record through which the device methods, their built-ins and the method layer reach the
// device model: the framework bundle (for the UI manager), the parameter administration, the
// communication service, the common services, the method store, the identification service, the
// UI service and the operations. The environment owns none of them.
#pragma once

#include <stdexcept>

class CBaseLibraryInterfaces;
class CMethodStore;
class ICommonServices;
class ICommunication;
class IIdentificationService;
class IOperations;
class IParameters;
class IUIService;

class CMethodEnvironment {
public:
    CMethodEnvironment() = default;
    explicit CMethodEnvironment(ICommonServices* commonServices) : m_commonServices(commonServices) {}
    CMethodEnvironment(CBaseLibraryInterfaces* baseLibraryInterfaces, IParameters* parameters,
                       ICommunication* communication, ICommonServices* commonServices,
                       IIdentificationService* identificationService)
        : m_baseLibraryInterfaces(baseLibraryInterfaces), m_parameters(parameters), m_communication(communication),
          m_commonServices(commonServices), m_identificationService(identificationService)
    {
    }
    CMethodEnvironment(const CMethodEnvironment&) = delete;
    CMethodEnvironment& operator=(const CMethodEnvironment&) = delete;
    virtual ~CMethodEnvironment() = default;

    // The framework services of the device model; the method runtime sends its notifications
    // through their UI manager. May be null.
    CBaseLibraryInterfaces* GetBaseLibraryInterfaces() const { return m_baseLibraryInterfaces; }
    // The data sets by number and the active one. May be null.
    IParameters* GetParameters() const { return m_parameters; }
    ICommunication* GetCommunication() const { return m_communication; }

    // The device-model logger and the name lookup.
    ICommonServices* GetCommonServices() const { return m_commonServices; }
    void SetCommonServices(ICommonServices* commonServices) { m_commonServices = commonServices; }

    // The store of the device's methods, entered by the method layer.
    CMethodStore* GetMethodStore() const
    {
        if (m_methodStore == nullptr) {
            throw std::runtime_error("No Method Store available");
        }
        return m_methodStore;
    }
    bool HasMethodStore() const { return m_methodStore != nullptr; }
    void SetMethodStore(CMethodStore* methodStore) { m_methodStore = methodStore; }

    // The identification service known when the method layer was made; no method reads it.
    IIdentificationService* GetIdentificationService() const { return m_identificationService; }

    // The method layer's operations and the device model's UI service, set by the device model
    // once it has created them.
    IOperations* GetOperations() const { return m_operations; }
    void SetOperations(IOperations* operations) { m_operations = operations; }
    IUIService* GetUIService() const { return m_uiService; }
    void SetUIService(IUIService* uiService) { m_uiService = uiService; }

private:
    CBaseLibraryInterfaces* m_baseLibraryInterfaces = nullptr;
    IParameters* m_parameters = nullptr;
    ICommunication* m_communication = nullptr;
    ICommonServices* m_commonServices = nullptr;
    CMethodStore* m_methodStore = nullptr;
    IIdentificationService* m_identificationService = nullptr;
    IUIService* m_uiService = nullptr;
    IOperations* m_operations = nullptr;
};
