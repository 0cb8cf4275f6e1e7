// The descriptor of an enumeration or index parameter (control kind 2): its choices, keyed by their
// numbers, and the caption of the current value.
#pragma once

#include "uiframework/editmodel/ParameterDescriptor.h"

#include <map>
#include <vector>

struct EnumChoice {
    _bstr_t caption;
    _bstr_t tooltip;
    ULONG value = 0;
};

class CEnumParameterDescriptor : public CParameterDescriptor {
public:
    // Reads the ControlData text, or asks the DTM when it is empty (see CParameterDescriptor). A
    // control that only wants the caption of its own element passes that text and no access; with
    // no access and an empty text the constructor raises a _com_error with E_POINTER.
    //
    // Reading never fails: an error (a tag or selected index that is no unsigned number) ends it
    // quietly, keeping what was read before.
    CEnumParameterDescriptor(LONG uiKind, ULONG parameterId, IZelkParameterAccess* access, const _bstr_t& controlData);
    // Reads a ControlData element in place, as the constructor above reads the element's text; it
    // asks no DTM and keeps no text.
    explicit CEnumParameterDescriptor(IXMLDOMNode* controlData);

    // The caption of the choice whose number is the current value; empty when no choice has it.
    // The errors of CConversions::to_uint when the value is no unsigned decimal number.
    _bstr_t GetValueCaption() const;

    ULONG GetSelectedIndex() const { return m_selectedIndex; }
    // By number; of choices with the same number the last one read.
    const std::map<ULONG, _bstr_t>& GetCaptions() const { return m_captions; }
    const std::map<ULONG, _bstr_t>& GetTooltips() const { return m_tooltips; }
    // Every choice in document order.
    const std::vector<EnumChoice>& GetChoices() const { return m_choices; }
    // The text given to the constructor (empty when the descriptor asked the DTM); refreshes keep it.
    const _bstr_t& GetControlData() const { return m_controlData; }

protected:
    void ParseDescription(const _bstr_t& controlData) override;
    void ReadOwnData(IXMLDOMNode* controlData) override;

private:
    ULONG m_selectedIndex = 0;
    std::map<ULONG, _bstr_t> m_captions;
    std::map<ULONG, _bstr_t> m_tooltips;
    std::vector<EnumChoice> m_choices;
    _bstr_t m_controlData;
};

// The descriptor's value text as an unsigned decimal number (CConversions::to_uint and its errors).
UINT GetDescriptorValueAsUInt(const IParameterDescription& descriptor);
