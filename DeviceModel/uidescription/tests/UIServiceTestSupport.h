// A parameter set with an online and an offline data set for the UI service's tests and a float
// parameter whose conversion the test scripts.
#pragma once

#include "DeviceModel/parameters/FloatParameter.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "DeviceModel/parameters/tests/ModelTestSupport.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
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
            throw std::invalid_argument(reason);
        case Conversion::ThrowRuntimeError:
            throw std::runtime_error("conversion failed");
        case Conversion::Store:
            break;
        }
        return CFloatParameter::SetFromEngineeringValue(text, message);
    }

    Conversion conversion = Conversion::Store;
    // The text of a refusal by throwing.
    std::string reason = "rejected text";
    // Called inside the conversion, before it answers.
    std::function<void()> onConvert;
};

using model_test::RecordingOperations;
using model_test::ScriptedMethod;

// The method layer of the tests: a few methods by name beside the recorded calls.
class MethodStore : public RecordingOperations {
public:
    ScriptedMethod& Add(const wchar_t* name, const wchar_t* label, const wchar_t* help, bool enabled = true)
    {
        m_methods.push_back(std::make_unique<ScriptedMethod>(20000 + static_cast<LONG>(m_methods.size()), name));
        ScriptedMethod& method = *m_methods.back();
        method.label = label;
        method.help = help;
        method.enabled = enabled;
        return method;
    }
    // A name that is registered but whose method the store cannot give.
    void AddUnavailable(const wchar_t* name) { m_unavailable.push_back(name); }

    bool HasMethod(const _bstr_t& name) const override
    {
        for (const std::wstring& unavailable : m_unavailable)
            if (unavailable == name.wstr())
                return true;
        return Find(name) != nullptr;
    }
    IMethod* GetMethodByName(const _bstr_t& name) const override
    {
        if (IMethod* method = Find(name))
            return method;
        throw std::runtime_error("no id for name found");
    }

private:
    ScriptedMethod* Find(const _bstr_t& name) const
    {
        for (const auto& method : m_methods)
            if (method->GetName().wstr() == name.wstr())
                return method.get();
        return nullptr;
    }

    std::vector<std::unique_ptr<ScriptedMethod>> m_methods;
    std::vector<std::wstring> m_unavailable;
};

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
