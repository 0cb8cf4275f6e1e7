// The framework's writer of the UI layout description: a UILayoutDescription root whose
// ApplicationArea holds views of control elements. It keeps a current view and a current control
// so that follow-up calls attach to the element added last. Every DOM failure is raised as a COM
// error; what was appended before stays in the document.
#pragma once

#include "dtmframework/base/SharedUITags.h"

class CUILayoutDescription : public CSharedUITags {
public:
    // Works on the document (shared with the caller); finds or creates the root.
    explicit CUILayoutDescription(IXMLDOMDocument* document);
    ~CUILayoutDescription() override;
    CUILayoutDescription(const CUILayoutDescription&) = delete;
    CUILayoutDescription& operator=(const CUILayoutDescription&) = delete;

    // The one ApplicationArea, found anywhere in the document or created under the root.
    CComPtr<IXMLDOMElement> GetApplicationArea();
    // A GenericView that becomes the current container; layout 1 "DummyLayout", every other
    // value "SingleColumnLayout".
    CComPtr<IXMLDOMElement> AddGenericView(ULONG viewId, LONG layout, bool autoSizeLabels, ULONG helpContextId);

    CComPtr<IXMLDOMElement> AddStaticTextControl(ULONG controlId, const _bstr_t& tag, const _bstr_t& label);
    CComPtr<IXMLDOMElement> AddBitEnumeratedControl(ULONG controlId, const _bstr_t& tag, const _bstr_t& label,
                                                    bool showInstanceDatasetIcon);
    CComPtr<IXMLDOMElement> AddPackedAsciiControl(ULONG controlId, const _bstr_t& tag, const _bstr_t& label,
                                                  LONG stringLength, bool showInstanceDatasetIcon, bool isPassword);
    CComPtr<IXMLDOMElement> AddTextControl(ULONG controlId, const _bstr_t& tag, const _bstr_t& label, LONG stringLength,
                                           bool showInstanceDatasetIcon, bool resizeLabelWidth, bool isPassword);
    CComPtr<IXMLDOMElement> AddComboBoxControl(ULONG controlId, const _bstr_t& tag, const _bstr_t& label,
                                               bool showInstanceDatasetIcon);
    CComPtr<IXMLDOMElement> AddButtonControl(ULONG controlId, const _bstr_t& tag, const _bstr_t& label, ULONG actionId,
                                             bool resizingAllowed);
    CComPtr<IXMLDOMElement> AddCaptionControl(ULONG controlId, const _bstr_t& label);

    void SetCurrentControl(IXMLDOMElement* control);
    // Override elements of the current control; nothing without one.
    void SetOverwriteSize(LONG width, LONG height);
    void SetOverwriteLabelLines(LONG lines);
    // False, and nothing written, without a current control.
    bool SetGroupType(LONG groupType);
    // Only on an FdtBitEnumeratedControl; the status is "ok".
    bool AddBitEnumeratorToCurrentControl(const _bstr_t& label, ULONG value, const _bstr_t& tooltip);
    // Only on an FdtComboBoxControl or FdtOptionControl.
    bool AddChoiceToCurrentControl(const _bstr_t& caption, const _bstr_t& tag);
    // The whole document as XML text; E_POINTER without a document.
    _bstr_t GetXML();

protected:
    // The element named by a derived writer as the container of the next controls.
    void SetCurrentContainer(IXMLDOMElement* container);
    CComPtr<IXMLDOMElement> AddControl(const wchar_t* name, ULONG controlId, const _bstr_t& label);
    CComPtr<IXMLDOMElement> GetRoot();

    CComPtr<IXMLDOMDocument> m_spDocument;
    CComPtr<IXMLDOMElement> m_spCurrentContainer;
    CComPtr<IXMLDOMElement> m_spCurrentControl;
    // Kept for derived writers; this writer never sets it.
    CComPtr<IXMLDOMElement> m_spReserved;
    CComPtr<IXMLDOMElement> m_spApplicationArea;
    CComPtr<IXMLDOMElement> m_spRoot;
};
