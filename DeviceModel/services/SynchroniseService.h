// A holder of the upload and download services; it owns none of its collaborators.
#pragma once

// Keeps the pointers it receives at construction and hands two of them out again; it starts no
// upload or download itself. The collaborators must outlive every use made of them through this
// object, since its destructor releases nothing.
class IContainerServices;
class IDownloadService;
class IParameters;
class IUploadService;

class CSynchroniseService {
public:
    CSynchroniseService(IParameters* parameters, IContainerServices* containerServices,
                        IDownloadService* downloadService, IUploadService* uploadService)
        : m_pParameters(parameters), m_pContainerServices(containerServices), m_pDownloadService(downloadService),
          m_pUploadService(uploadService)
    {
    }
    CSynchroniseService(const CSynchroniseService&) = delete;
    CSynchroniseService& operator=(const CSynchroniseService&) = delete;
    virtual ~CSynchroniseService() = default;

    // Both getters return the pointer exactly as it was passed in, so a null given to the
    // constructor comes back as null.
    IDownloadService* GetDownloadService() const { return m_pDownloadService; }
    IUploadService* GetUploadService() const { return m_pUploadService; }

private:
    [[maybe_unused]] IParameters* m_pParameters;
    [[maybe_unused]] IContainerServices* m_pContainerServices;
    IDownloadService* m_pDownloadService;
    IUploadService* m_pUploadService;
};
