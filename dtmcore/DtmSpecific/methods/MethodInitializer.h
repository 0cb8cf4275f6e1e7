// The transmitter's method initializer: creates the 30 device methods of the table, each with its
// label and help keys and without start screen, and adds them to the method store. A method that
// cannot be created fails the device model's start-up with that error (logged first), since a
// store without all of them would offer methods that do not exist.
#pragma once

#include "DeviceModel/services/InitializerBase.h"
#include "platform/com/Types.h"

#include <vector>

class CDeviceMethodSettings;
class IMethod;

class CMethodInitializer : public CMethodInitializerBase {
public:
    struct MethodRow {
        LONG id;
        const wchar_t* name;
        const wchar_t* labelKey;
        // Null: no help key.
        const wchar_t* helpKey;
    };

    CMethodInitializer(CMethodEnvironment* environment, const CDeviceMethodSettings* settings);
    ~CMethodInitializer() override = default;

    // Throws CBaseException when a method cannot be created; the methods before it stay stored.
    void Initialize() override;

    // The table of the device methods in the order of creation.
    static const std::vector<MethodRow>& Table();

protected:
    // The method object of a row.
    virtual IMethod* Create(const MethodRow& row);

private:
    const CDeviceMethodSettings* m_pSettings;
};
