// The persistence manager of the DTM's data set as the device model's services reach it.
#pragma once

class CPersistenceManager {
public:
    virtual ~CPersistenceManager() = default;
    // Marks the data set as changed.
    virtual void SetDirty() = 0;
    // While the data set is locked: writes it into the internal stream when it changed or when
    // force is set, and with notify announces the change to the frame.
    virtual void Publish(bool notify, bool force) = 0;
};
