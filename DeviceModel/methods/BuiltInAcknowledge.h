// The acknowledge page: the expanded text with OK and Cancel; the method waits for the answer.
#pragma once

#include "DeviceModel/methods/BuiltInEmbedVarBase.h"
#include "DeviceModel/methods/BuiltInUIBase.h"

class CBuiltInAcknowledge : public CBuiltInUIBase, public CBuiltInEmbedVarBase {
public:
    CBuiltInAcknowledge(const _bstr_t& title, CMethodEnvironment* environment, ILocalVariableAccess* localVariables,
                        const VariableIdList* variableIds, IVirtualMemory* dataSet);

    bool WaitsForResponse() const override { return true; }

    // The page builders, run by the library entry in this order.
    void BuildLayout();
    // A text of more than six lines makes the static text 16 pixels high per line.
    void BuildControlData(const _bstr_t& message);
    void PresetResponse();
};
