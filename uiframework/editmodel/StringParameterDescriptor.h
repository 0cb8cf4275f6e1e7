// The descriptor of a text parameter (control kind 1): its maximum length and whether it is
// packed ASCII.
#pragma once

#include "uiframework/editmodel/ParameterDescriptor.h"

class CStringParameterDescriptor : public CParameterDescriptor {
public:
    // Reads the ControlData text, or asks the DTM when it is empty (see CParameterDescriptor).
    CStringParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access,
                               const _bstr_t& controlData);

    // The decimal "stringLength"; -1 when it is missing, empty, not a number or beyond 32 bits.
    LONG GetStringLength() const { return m_stringLength; }
    bool IsPackedAscii() const { return m_packedAscii; }

protected:
    void ReadOwnData(IXMLDOMNode* controlData) override;

private:
    bool m_packedAscii = false;
    LONG m_stringLength = -1;
};
