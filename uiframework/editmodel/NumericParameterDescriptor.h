// The descriptor of a numeric parameter (control kind 0): its limits, as the DTM writes them.
#pragma once

#include "uiframework/editmodel/ParameterDescriptor.h"

class CNumericParameterDescriptor : public CParameterDescriptor {
public:
    // Reads the ControlData text, or asks the DTM when it is empty (see CParameterDescriptor).
    CNumericParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access,
                                const _bstr_t& controlData);

    // The texts of "min" and "max", unchanged; empty when missing.
    const _bstr_t& GetMin() const { return m_min; }
    const _bstr_t& GetMax() const { return m_max; }

protected:
    void ReadOwnData(IXMLDOMNode* controlData) override;

private:
    _bstr_t m_min;
    _bstr_t m_max;
};
