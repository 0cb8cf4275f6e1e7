// The descriptor of a fieldbus value array (control kind 7): its element and value types and its
// elements, all as texts, from the FFValueArray element of the ControlData.
#pragma once

#include "uiframework/editmodel/ParameterDescriptor.h"

#include <vector>

struct FFValueArrayElement {
    _bstr_t index;
    _bstr_t value;
    _bstr_t description;
};

class CFFValueArrayParameterDescriptor : public CParameterDescriptor {
public:
    // Reads the ControlData text, or asks the DTM when it is empty (see CParameterDescriptor).
    CFFValueArrayParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access,
                                     const _bstr_t& controlData);

    const _bstr_t& GetElementType() const { return m_elementType; }
    // The array's own "valueType" text, not converted.
    const _bstr_t& GetArrayValueType() const { return m_arrayValueType; }
    // In document order.
    const std::vector<FFValueArrayElement>& GetElements() const { return m_elements; }
    // The text and the UI kind given to the constructor; refreshes keep them.
    const _bstr_t& GetControlData() const { return m_controlData; }
    LONG GetUIKind() const { return m_uiKind; }

protected:
    // The elements of the first FFValueArray below the ControlData element; without one the types
    // keep what they held and there are no elements.
    void ReadOwnData(IXMLDOMNode* controlData) override;

private:
    _bstr_t m_elementType;
    _bstr_t m_arrayValueType;
    std::vector<FFValueArrayElement> m_elements;
    _bstr_t m_controlData;
    LONG m_uiKind;
};
