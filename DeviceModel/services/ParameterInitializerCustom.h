// The wrappers of a generated parameter table: the exception scope around it, and the HART form
// that fills a data set with the standard HART parameters first. The generated table is the
// template argument, so that this library does not depend on the device's own code; the device
// names the instances (CParameterInitializerCustom, CHARTParameterInitializer) for its table.
#pragma once

#include "DeviceModel/services/InitializerBase.h"
#include "DeviceModel/services/StandardHartParameterInitializer.h"
#include "dtmframework/foundation/BaseException.h"

// Runs the generated table's own Initialize. A failure leaves with this scope's location added, so
// that the device model's start-up fails with it instead of going on with a partial data set.
template <class TGenerated> class CParameterInitializerCustomOf : public TGenerated {
public:
    using TGenerated::TGenerated;

    void Initialize() override
    {
        CBaseException error;
        try {
            TGenerated::Initialize();
        } catch (...) {
            error = CaptureCurrentException(_bstr_t(L"CParameterInitializerCustom::Initialize()"));
        }
        if (error.IsSet()) {
            throw error;
        }
    }
};

// Fills one data set: the standard HART parameters, then the generated table in its scope. A
// failure of the standard parameters leaves to the caller and the table does not run.
template <class TGenerated> class CHARTParameterInitializerOf : public CParameterInitializerBase {
public:
    using CParameterInitializerBase::CParameterInitializerBase;

    void Initialize() override
    {
        {
            CStandardHartParameterInitializer standard(m_pDataSet, m_pCommonServices, m_pOperations);
            standard.Initialize();
        }
        CParameterInitializerCustomOf<TGenerated> generated(m_pDataSet, m_pCommonServices, m_pOperations);
        generated.Initialize();
    }
};
