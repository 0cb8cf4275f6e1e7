// The record through which the device methods and the method layer reach the device model.
#pragma once

#include <stdexcept>

class ICommonServices;
class CMethodStore;
class IOperations;
class IUIService;

class CMethodEnvironment {
public:
    CMethodEnvironment() = default;
    explicit CMethodEnvironment(ICommonServices* commonServices) : m_commonServices(commonServices) {}
    CMethodEnvironment(const CMethodEnvironment&) = delete;
    CMethodEnvironment& operator=(const CMethodEnvironment&) = delete;
    virtual ~CMethodEnvironment() = default;

    // The device-model logger and the name lookup; not owned.
    ICommonServices* GetCommonServices() const { return m_commonServices; }
    void SetCommonServices(ICommonServices* commonServices) { m_commonServices = commonServices; }

    // The store of the device's methods, entered by the method layer; not owned.
    CMethodStore* GetMethodStore() const
    {
        if (m_methodStore == nullptr) {
            throw std::runtime_error("No Method Store available");
        }
        return m_methodStore;
    }
    bool HasMethodStore() const { return m_methodStore != nullptr; }
    void SetMethodStore(CMethodStore* methodStore) { m_methodStore = methodStore; }

    // The method layer's operations and the device model's UI service, set by the device model
    // once it has created them; not owned.
    IOperations* GetOperations() const { return m_operations; }
    void SetOperations(IOperations* operations) { m_operations = operations; }
    IUIService* GetUIService() const { return m_uiService; }
    void SetUIService(IUIService* uiService) { m_uiService = uiService; }

private:
    ICommonServices* m_commonServices = nullptr;
    CMethodStore* m_methodStore = nullptr;
    IOperations* m_operations = nullptr;
    IUIService* m_uiService = nullptr;
};
