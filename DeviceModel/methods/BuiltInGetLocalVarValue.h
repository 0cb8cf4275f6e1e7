// The local-variable page: the user edits one variable of the run's method-local store, in a
// numeric field or a text field.
#pragma once

#include "DeviceModel/methods/BuiltInEmbedVarBase.h"
#include "DeviceModel/methods/BuiltInUIBase.h"

class CParameterBase;

class CBuiltInGetLocalVarValue : public CBuiltInUIBase, public CBuiltInEmbedVarBase {
public:
    // Builds the whole page. A variable that does not exist gets no input control; a variable
    // marked secret or password shows no value.
    CBuiltInGetLocalVarValue(ILocalVariableAccess* localVariables, const _bstr_t& title,
                             CMethodEnvironment* environment, const _bstr_t& prompt, const VariableIdList* variableIds,
                             const _bstr_t& variableName, IVirtualMemory* dataSet);

    bool WaitsForResponse() const override { return true; }
    // Status 0 when the variable, looked up again by name, takes the entered value, else 3.
    void Execute() override;

private:
    void BuildLayout();
    void BuildControlData();
    void PresetResponse();

    _bstr_t m_strVariableName;
    _bstr_t m_strPrompt;
    CParameterBase* m_pVariable;
};
