// The update rule that does nothing.
#pragma once

#include "DeviceModel/parameters/UpdaterBase.h"

// Gives a parameter an update rule without effect: both events end in Update, which returns scope
// 0 unless a derived class overrides it.
class CDummyUpdater : public CUpdaterBase {
public:
    CDummyUpdater(IVirtualMemory* dataSet, IOperations* operations) : CUpdaterBase(dataSet, operations, 0) {}

    UpdateScope OnParameterUpdated() override { return Update(); }
    UpdateScope OnParameterChanged() override { return Update(); }
    virtual UpdateScope Update() { return 0; }
};
