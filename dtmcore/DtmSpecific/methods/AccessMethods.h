// The transmitter's access and protection methods: the factory access code, which sets the
// DTM-local access level, the change of the write-protection PIN (162) and the switch of the
// write protection (161).
//
// Secrets: the entered access code lives only in the run's local variable, which the run wipes
// at its end; it is compared exactly and never logged. The PIN entries start empty and are
// cleared when the method ends, however it ends.
#pragma once

#include "dtmcore/DtmSpecific/methods/GeneratedMethod.h"
#include "dtmcore/DtmSpecific/parameters/DtmParameterIds.h"

class CDeviceMethodSettings;

class CMethod_factory_access_password : public CGeneratedMethod {
public:
    static constexpr LONG kAccessLevel = device_parameters::kFactoryAccessLevel;
    static constexpr LONG kCodeVariable = 12345;

    CMethod_factory_access_password(CMethodEnvironment* environment, LONG id, const _bstr_t& name, const _bstr_t& label,
                                    const CDeviceMethodSettings* settings);

protected:
    void RunSteps(CParameterFactory& factory) override;

private:
    void SetAccessLevel(LONG level);

    const CDeviceMethodSettings* m_pSettings;
};

class CMethod_meth_change_pin : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

protected:
    void RunSteps(CParameterFactory& factory) override;
};

class CMethod_meth_enable_or_disble_protect_mode : public CGeneratedMethod {
public:
    using CGeneratedMethod::CGeneratedMethod;

protected:
    void RunSteps(CParameterFactory& factory) override;

private:
    void SwitchProtection(const wchar_t* promptKey, LONG protection);

    _bstr_t m_bstrLabel;
};
