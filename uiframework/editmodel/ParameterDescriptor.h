// The common part of every parameter descriptor: the attributes of the parameter's ControlData
// element that every control reads, and the protocol by which a descriptor reads that element
// from the DTM.
//
// Construction: with a ControlData text the descriptor reads that text, with an empty one it asks the
// DTM itself (Update). Update asks the DTM for the parameter's ControlData and reads it again; a text
// that does not load, or holds no ControlData element, changes nothing. A descriptor is not copyable.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/xml/XmlDom.h"
#include "uiframework/editmodel/ParameterDescription.h"

class CParameterDescriptor : public IParameterDescription {
public:
    ~CParameterDescriptor() override = default;
    CParameterDescriptor(const CParameterDescriptor&) = delete;
    CParameterDescriptor& operator=(const CParameterDescriptor&) = delete;

    const _bstr_t& GetLabel() const override { return m_label; }
    const _bstr_t& GetTooltip() const override { return m_tooltip; }
    const _bstr_t& GetValue() const override { return m_value; }
    const _bstr_t& GetUnit() const override { return m_unit; }
    const _bstr_t& GetName() const override { return m_name; }
    EValueType GetValueType() const override { return m_valueType; }
    // Without parameter access a _com_error with E_POINTER; a failed call of the DTM a _com_error
    // with its result (the descriptor keeps its fields); a reader's error as the class says.
    void Update(LONG uiKind) override;

    ULONG GetParameterId() const { return m_parameterId; }
    bool HasSemanticError() const { return m_semanticError; }
    const _bstr_t& GetSemanticErrorText() const { return m_semanticErrorText; }
    bool IsModified() const { return m_modified; }
    bool IsAvailable() const { return m_available; }
    bool IsRefreshing() const { return m_refreshing; }

    // Asks the DTM for the ControlData text of the parameter (view id 0) and its control kind; the
    // id's 32 bits go as the signed number of the interface. A _com_error with E_POINTER without
    // access, with the DTM's result when the call fails.
    static _bstr_t RequestDescription(IZelkParameterAccess* access, LONG uiKind, ULONG parameterId, LONG& controlKind);
    // The first ControlData element of the text anywhere in it (the document is kept alive in
    // document); null when the text does not load or holds none.
    static CComPtr<IXMLDOMNode> FindControlData(const _bstr_t& text, CComPtr<IXMLDOMDocument2>& document);

protected:
    CParameterDescriptor(ULONG parameterId, IZelkParameterAccess* access);

    // The construction step of every concrete class, called at the end of its constructor.
    void Initialize(LONG uiKind, const _bstr_t& controlData);
    // Loads the text, selects its first ControlData element and reads it (ReadDescription).
    virtual void ParseDescription(const _bstr_t& controlData);
    // Reads the common attributes of the ControlData element, its value type and the class's own part.
    void ReadDescription(IXMLDOMNode* controlData);
    // The class's own reader, relative to the ControlData element.
    virtual void ReadOwnData(IXMLDOMNode* controlData) = 0;

    void ReadControlData(IXMLDOMNode* controlData);
    // The value type of "./@valueType"; an unknown or missing name, or any error, gives 0.
    void ReadValueType(IXMLDOMNode* controlData);

private:
    CComPtr<IZelkParameterAccess> m_access;
    ULONG m_parameterId;
    _bstr_t m_label;
    _bstr_t m_tooltip;
    _bstr_t m_value;
    _bstr_t m_unit;
    _bstr_t m_name;
    EValueType m_valueType = EUnknownValueType;
    bool m_semanticError = false;
    _bstr_t m_semanticErrorText;
    bool m_modified = false;
    bool m_available = true;
    bool m_refreshing = false;
};
