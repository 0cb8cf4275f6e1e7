// The descriptor of a bit enumeration (control kind 3): the named bits of its BitEnumeratorList.
#pragma once

#include "uiframework/editmodel/BitEnumerator.h"
#include "uiframework/editmodel/ParameterDescriptor.h"

#include <map>
#include <vector>

class CBitEnumParameterDescriptor : public CParameterDescriptor {
public:
    // Reads the ControlData text, or asks the DTM when it is empty (see CParameterDescriptor). A bit
    // whose value is no unsigned decimal number (also a missing one) raises the conversion's
    // std::exception out of the constructor and out of Update; the bits before it stay read.
    CBitEnumParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access,
                                const _bstr_t& controlData);

    // By mask; of bits with the same mask the last one read.
    const std::map<ULONG, _bstr_t>& GetLabels() const { return m_labels; }
    const std::map<ULONG, _bstr_t>& GetTooltips() const { return m_tooltips; }
    // Every bit in document order, without check box.
    const std::vector<CBitEnumerator>& GetBitEnumerators() const { return m_bitEnumerators; }

protected:
    void ReadOwnData(IXMLDOMNode* controlData) override;

private:
    std::map<ULONG, _bstr_t> m_labels;
    std::map<ULONG, _bstr_t> m_tooltips;
    std::vector<CBitEnumerator> m_bitEnumerators;
};
