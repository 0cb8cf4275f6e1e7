// A parameter set with an online and an offline data set for the UI service's tests and a float
// parameter whose conversion the test scripts.
#pragma once

#include "DeviceModel/parameters/FloatParameter.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace uiservice_test {

// How the scripted parameter answers a new engineering value.
enum class Conversion { Store, RefuseSilently, ThrowInvalidArgument, ThrowRuntimeError };

class ScriptedFloatParameter : public CFloatParameter {
public:
    ScriptedFloatParameter(LONG id, IVirtualMemory* dataSet) : CFloatParameter(id, L"scripted", dataSet) {}

    bool SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message) override
    {
        if (onConvert)
            onConvert();
        switch (conversion) {
        case Conversion::RefuseSilently:
            return false;
        case Conversion::ThrowInvalidArgument:
            throw std::invalid_argument("rejected text");
        case Conversion::ThrowRuntimeError:
            throw std::runtime_error("conversion failed");
        case Conversion::Store:
            break;
        }
        return CFloatParameter::SetFromEngineeringValue(text, message);
    }

    Conversion conversion = Conversion::Store;
    // Called inside the conversion, before it answers.
    std::function<void()> onConvert;
};

using model_test::RecordingOperations;

// Data set 2 (online, active) and 1 (offline); the scripted float 130 in both.
class TwoDataSets {
public:
    static constexpr LONG kScripted = 130;

    TwoDataSets()
    {
        model_test::InstallModelTexts();
        online.AddParameter(new ScriptedFloatParameter(kScripted, &online), kScripted);
        offline.AddParameter(new ScriptedFloatParameter(kScripted, &offline), kScripted);
        parameters.AddDataSet(&online, DATA_SET_ONLINE);
        parameters.AddDataSet(&offline, DATA_SET_OFFLINE);
        parameters.SetActiveDataSet(DATA_SET_ONLINE);
    }

    ScriptedFloatParameter& Scripted(IVirtualMemory& dataSet)
    {
        return dynamic_cast<ScriptedFloatParameter&>(*dataSet.GetPrimitiveParameter(kScripted));
    }

    model_test::TestCommonServices services;
    CVirtualMemory online{nullptr, &services, L"OnlineParameters", true};
    CVirtualMemory offline{nullptr, &services, L"OfflineParameters", false};
    CParameters parameters;
};

} // namespace uiservice_test
