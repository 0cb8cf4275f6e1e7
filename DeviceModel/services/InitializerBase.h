// The objects that fill the device model: each initializer fills one part of it when asked to
// Initialize. The device-specific tables derive from these bases; every collaborator is borrowed.
#pragma once

class CCommandAssembler;
class CCommandSelector;
class CMethodEnvironment;
class CVirtualMemory;
class ICommonServices;
class IDownloadService;
class IMenuBuilder;
class IOperations;
class IUploadService;

class IInitializer {
public:
    virtual ~IInitializer() = default;
    virtual void Initialize() = 0;
};

// Fills one data set. With common services, every parameter created is also registered by id and
// name in their lookup (the online data set); without them nothing is registered (the offline one).
class CParameterInitializerBase : public IInitializer {
public:
    CParameterInitializerBase(CVirtualMemory* dataSet, ICommonServices* commonServices, IOperations* operations)
        : m_pDataSet(dataSet), m_pCommonServices(commonServices), m_pOperations(operations)
    {
    }

protected:
    CVirtualMemory* m_pDataSet;
    ICommonServices* m_pCommonServices;
    IOperations* m_pOperations;
};

// Fills the command store of the HART communication service and its command selection.
class CCommandInitializerBase : public IInitializer {
public:
    CCommandInitializerBase(CCommandAssembler* commandContainer, CCommandSelector* commandSelector)
        : m_pCommandContainer(commandContainer), m_pCommandSelector(commandSelector)
    {
    }

protected:
    CCommandAssembler* m_pCommandContainer;
    CCommandSelector* m_pCommandSelector;
};

// Hands the command table's upload parameter list to the upload and download services.
class CCommunicationServiceInitializerBase : public IInitializer {
public:
    CCommunicationServiceInitializerBase(IUploadService* uploadService, IDownloadService* downloadService)
        : m_pUploadService(uploadService), m_pDownloadService(downloadService)
    {
    }

protected:
    IUploadService* m_pUploadService;
    IDownloadService* m_pDownloadService;
};

// Creates the device methods in the method environment's store.
class CMethodInitializerBase : public IInitializer {
public:
    explicit CMethodInitializerBase(CMethodEnvironment* environment) : m_pEnvironment(environment) {}

protected:
    CMethodEnvironment* m_pEnvironment;
};

// Builds the menu trees of the user-interface controls and the print layouts through the menu
// builder of the UI service in menu mode.
class CMenuInitializerBase : public IInitializer {
public:
    explicit CMenuInitializerBase(IMenuBuilder* menuBuilder) : m_pMenuBuilder(menuBuilder) {}

protected:
    IMenuBuilder* m_pMenuBuilder;
};
