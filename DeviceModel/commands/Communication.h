// What the rest of the DTM calls to read and write parameters of the device.
#pragma once

struct CommunicationRequest;
class ICommunicationOptimizer;

class ICommunication {
public:
    virtual ~ICommunication() = default;
    // Both throw CBaseException on failure.
    virtual void ReadParameter(int parameterId) = 0;
    virtual void WriteParameter(int parameterId, bool readDependents) = 0;
    // The request may be null.
    virtual void HandleCommunicationRequest(const CommunicationRequest* request) = 0;
    // Ownership stays with the service; may be null.
    virtual ICommunicationOptimizer* GetOptimizer() = 0;
    // The service takes ownership of the new optimizer (may be null) and deletes the old one.
    virtual void SetOptimizer(ICommunicationOptimizer* optimizer) = 0;
};
