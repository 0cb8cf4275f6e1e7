// The device-variable page: the user edits one parameter of the run's data set. The control
// follows the parameter's value type; the page's control data come from the parameter; the answer
// is checked and stored by the parameter itself.
#pragma once

#include "DeviceModel/methods/BuiltInEmbedVarBase.h"
#include "DeviceModel/methods/BuiltInUIBase.h"

class CPrimitiveParameter;

// A page that edits one primitive parameter.
class CBuiltInGetParameterValue : public CBuiltInUIBase {
public:
    CBuiltInGetParameterValue(const _bstr_t& title, CPrimitiveParameter* parameter);

    bool WaitsForResponse() const override { return true; }

protected:
    CPrimitiveParameter* m_pParameter;
};

class CBuiltInGetDevVarValue : public CBuiltInGetParameterValue, public CBuiltInEmbedVarBase {
public:
    // Builds the whole page. A parameter marked secret shows no value: its control data and the
    // preset answer carry an empty value.
    CBuiltInGetDevVarValue(const _bstr_t& prompt, const _bstr_t& title, CMethodEnvironment* environment,
                           ILocalVariableAccess* localVariables, const VariableIdList* variableIds,
                           CPrimitiveParameter* parameter, IVirtualMemory* dataSet);

    // Status 0 when the parameter takes the entered value, which becomes one of the data set's
    // values (MethodValue::Commit), else 3 and the value stays.
    void Execute() override;

private:
    void BuildLayout(const _bstr_t& prompt);
    void BuildControlData(const _bstr_t& prompt);
    void PresetResponse();
};
