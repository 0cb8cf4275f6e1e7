// Hands the upload service the device's list of parameters to read, in its fixed order.
#pragma once

#include "DeviceModel/services/InitializerBase.h"

#include "platform/com/Types.h"

#include <span>

namespace CommandTable {
// The upload parameter list: 88 ids, v_tis_pressure_type (389) twice.
std::span<const LONG> UploadParameterList();
} // namespace CommandTable

class CCommunicationServiceInitializer : public CCommunicationServiceInitializerBase {
public:
    using CCommunicationServiceInitializerBase::CCommunicationServiceInitializerBase;
    ~CCommunicationServiceInitializer() override;

    // Appends every id of the list to the upload service; the download service is not used. A
    // failure is logged; the ids appended before it stay.
    void Initialize() override;
};
