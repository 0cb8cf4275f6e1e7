// The message page: the expanded text with an OK button; the method waits for the answer.
#pragma once

#include "DeviceModel/methods/BuiltInEmbedVarBase.h"
#include "DeviceModel/methods/BuiltInUIBase.h"

class CBuiltInPutMessage : public CBuiltInUIBase, public CBuiltInEmbedVarBase {
public:
    // Builds the whole page; a text that cannot be expanded raises the expansion's exceptions.
    CBuiltInPutMessage(const _bstr_t& title, CMethodEnvironment* environment, ILocalVariableAccess* localVariables,
                       const _bstr_t& message, const VariableIdList* variableIds, IVirtualMemory* dataSet);

    bool WaitsForResponse() const override { return true; }

private:
    void BuildLayout();
    void BuildControlData(const _bstr_t& message);
    void PresetResponse();
};
