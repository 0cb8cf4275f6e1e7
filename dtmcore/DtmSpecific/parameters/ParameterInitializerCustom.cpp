/*
 * Runs the base class's creation, catches whatever it throws and rethrows it as a CBaseException
 * once the catch block has been left.
 */
#include "dtmcore/DtmSpecific/parameters/ParameterInitializerCustom.h"

#include "dtmframework/foundation/BaseException.h"

CParameterInitializerCustom::~CParameterInitializerCustom() = default;

void CParameterInitializerCustom::Initialize()
{
    CBaseException error;
    try {
        CParameterInitializer::Initialize();
    } catch (...) {
        error = CaptureCurrentException(L"CParameterInitializerCustom::Initialize()");
    }
    if (error.IsSet()) {
        throw error;
    }
}
