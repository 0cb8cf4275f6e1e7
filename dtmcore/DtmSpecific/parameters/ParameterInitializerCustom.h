// The runner of the parameter definition: runs CParameterInitializer::Initialize inside an
// exception scope of its own, which passes a failure on so that the device model's start-up fails.
#pragma once

#include "dtmcore/DtmSpecific/parameters/ParameterInitializer.h"

class CParameterInitializerCustom : public CParameterInitializer {
public:
    using CParameterInitializer::CParameterInitializer;
    ~CParameterInitializerCustom() override;

    // Throws a CBaseException with the location "CParameterInitializerCustom::Initialize()" added
    // when the definition failed.
    void Initialize() override;
};
