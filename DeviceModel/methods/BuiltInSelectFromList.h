// The selection page: the user picks one of the options given as one text, separated by ';'.
#pragma once

#include "DeviceModel/methods/BuiltInEmbedVarBase.h"
#include "DeviceModel/methods/BuiltInUIBase.h"

class CBuiltInSelectFromList : public CBuiltInUIBase, public CBuiltInEmbedVarBase {
public:
    // Builds the whole page: one choice per non-empty piece of the options, tagged with its index
    // among the non-empty pieces; the pieces are shown as they are.
    CBuiltInSelectFromList(const _bstr_t& title, CMethodEnvironment* environment, ILocalVariableAccess* localVariables,
                           const _bstr_t& prompt, const VariableIdList* variableIds, const _bstr_t& options,
                           IVirtualMemory* dataSet);

    bool WaitsForResponse() const override { return true; }
    // The index the answer chose. An empty or non-numeric answer raises the conversion's
    // exception; an index that names no offered choice is refused as a malformed answer
    // (CBaseException).
    ULONG GetSelection() const;
    ULONG GetChoiceCount() const { return m_choices; }

private:
    ULONG m_choices = 0;
};
