// A DTM function without a user interface, enabled by its availability and the DTM's state.
#pragma once

#include "dtmframework/documents/Function.h"

class IDTMStatus;

class CFunctionBase : public IFunction {
public:
    explicit CFunctionBase(LONG functionId);

    LONG GetId() override;
    // By availability; the phase does not change the result.
    bool IsEnabled(LONG operationPhase) override;
    bool IsVisible(LONG operationPhase) override;
    bool IsChecked(LONG operationPhase) override;
    bool HasLabel() override;
    // The language text of the label key, or the key itself when the language has none.
    _bstr_t GetLabel() override;
    bool HasName() override;
    _bstr_t GetName() override;

    // The DTM's status (borrowed); set when the entry is registered.
    void SetStatus(IDTMStatus* status);
    void SetAvailability(FunctionAvailability availability);
    void SetLabel(const _bstr_t& key);
    // Whether the DTM is in a state with communication set; false without a status.
    bool IsOnline();
    bool IsOffline();

private:
    LONG m_functionId;
    bool m_checked = false;
    bool m_visible = true;
    IDTMStatus* m_pStatus = nullptr;
    FunctionAvailability m_availability = FunctionAvailableAlways;
    _bstr_t m_labelKey;
    bool m_hasLabel = false;
};
