// What the DTM's own parameter document reaches through its owner, the DTM base.
#pragma once

class CDeviceType;
class CPersistenceManager;
class IChannelAdministration;
class IDTMBaseCallback;
class IDTMStatus;

class IDTMBaseAccess {
public:
    virtual ~IDTMBaseAccess() = default;
    virtual IDTMStatus* GetStatus() = 0;
    virtual IDTMBaseCallback* GetCallback() = 0;
    virtual CPersistenceManager* GetPersistenceManager() = 0;
    virtual CDeviceType* GetDeviceType() = 0;
    virtual IChannelAdministration* GetChannelAdministration() = 0;
};
