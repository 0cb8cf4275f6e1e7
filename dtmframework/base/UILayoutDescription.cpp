/*
 * Builds a UI layout description as an XML DOM tree, one view and one control at a time. The root
 * and the application area are looked up or created once and then cached. AddGenericView makes its
 * view the current container, and the control adders append there through AddControl, which makes
 * the new element the current control. The later setters and the methods that add choices or bits
 * work on that current control, so the order of calls decides where their data lands. GetXML
 * returns the text of the whole document.
 */
#include "dtmframework/base/UILayoutDescription.h"

#include "platform/com/ComError.h"

#include <string>

namespace {

_bstr_t Number(ULONG value)
{
    return _bstr_t(std::to_wstring(value).c_str());
}

_bstr_t Signed(LONG value)
{
    return _bstr_t(std::to_wstring(value).c_str());
}

_bstr_t Flag(bool value)
{
    return _bstr_t(value ? L"1" : L"0");
}

CComPtr<IXMLDOMElement> SelectElement(IXMLDOMNode* node, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> found;
    const HRESULT hr = node->selectSingleNode(_bstr_t(query), &found);
    if (FAILED(hr))
        _com_issue_error(hr);
    // The query can select a node that is not an element, an attribute for instance; the interface
    // query then yields null, which callers treat as not found.
    CComQIPtr<IXMLDOMElement> element(found.p);
    return CComPtr<IXMLDOMElement>(element.p);
}

_bstr_t NameOf(IXMLDOMElement* element)
{
    BSTR name = nullptr;
    element->get_tagName(&name);
    // The false makes _bstr_t take over the string that get_tagName allocated, so it is freed once
    // and not copied.
    return _bstr_t(name, false);
}

} // namespace

CUILayoutDescription::CUILayoutDescription(IXMLDOMDocument* document) : m_spDocument(document)
{
    // Finds or creates the root at once, so a null document raises E_POINTER here and not at the
    // first view.
    GetRoot();
}

CUILayoutDescription::~CUILayoutDescription() = default;

CComPtr<IXMLDOMElement> CUILayoutDescription::GetRoot()
{
    if (!m_spRoot) {
        if (!m_spDocument)
            _com_issue_error(E_POINTER);
        m_spRoot = SelectElement(m_spDocument, L"//UILayoutDescription");
        // An XML document takes one top-level element. The append therefore works on an empty
        // document, while one with a different root makes it fail and raise the error.
        if (!m_spRoot)
            m_spRoot = AppendElement(m_spDocument, L"UILayoutDescription");
    }
    return m_spRoot;
}

CComPtr<IXMLDOMElement> CUILayoutDescription::GetApplicationArea()
{
    // Fetched even when the area is already cached; a new area is appended below it.
    CComPtr<IXMLDOMElement> root = GetRoot();
    if (!m_spApplicationArea) {
        m_spApplicationArea = SelectElement(m_spDocument, L"//ApplicationArea");
        if (!m_spApplicationArea)
            m_spApplicationArea = AppendElement(root, L"ApplicationArea");
    }
    return m_spApplicationArea;
}

CComPtr<IXMLDOMElement> CUILayoutDescription::AddGenericView(ULONG viewId, LONG layout, bool autoSizeLabels,
                                                             ULONG helpContextId)
{
    CComPtr<IXMLDOMElement> view = AppendElement(GetApplicationArea(), L"GenericView");
    SetAttribute(view, L"layoutManager", layout == 1 ? L"DummyLayout" : L"SingleColumnLayout");
    // Optional attributes are written only when they say something: false and a help context of 0
    // leave theirs out, while viewId is written even for 0.
    if (autoSizeLabels)
        SetAttribute(view, L"autoSizeLables", L"1");
    if (helpContextId != 0)
        SetAttribute(view, L"helpContextId", Number(helpContextId));
    SetAttribute(view, L"viewId", Number(viewId));
    // Controls added from now on go into this view. The current control is not changed here, so
    // the setters still reach the earlier control until the next one is added.
    SetCurrentContainer(view);
    return view;
}

void CUILayoutDescription::SetCurrentContainer(IXMLDOMElement* container)
{
    // The smart pointer holds its own reference to the element. Passing null leaves no container,
    // and the next AddControl raises E_POINTER.
    m_spCurrentContainer = container;
}

void CUILayoutDescription::SetCurrentControl(IXMLDOMElement* control)
{
    m_spCurrentControl = control;
}

CComPtr<IXMLDOMElement> CUILayoutDescription::AddControl(const wchar_t* name, ULONG controlId, const _bstr_t& label)
{
    // A control needs a place in the tree, so AddGenericView or SetCurrentContainer has to come
    // first.
    if (!m_spCurrentContainer)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMElement> control = AppendElement(m_spCurrentContainer, name);
    SetAttribute(control, L"controlId", Number(controlId));
    SetAttribute(control, L"label", label);
    // Makes the new control the target of calls such as SetOverwriteSize and
    // AddChoiceToCurrentControl, which must therefore follow before the next control is added.
    SetCurrentControl(control);
    return control;
}

CComPtr<IXMLDOMElement> CUILayoutDescription::AddStaticTextControl(ULONG controlId, const _bstr_t& tag,
                                                                   const _bstr_t& label)
{
    CComPtr<IXMLDOMElement> control = AddControl(L"FdtStaticTextControl", controlId, label);
    // An empty tag is left out for static text, unlike the other tagged controls, which write the
    // attribute even when it is empty.
    if (tag.length())
        SetAttribute(control, L"tag", tag);
    return control;
}

CComPtr<IXMLDOMElement> CUILayoutDescription::AddBitEnumeratedControl(ULONG controlId, const _bstr_t& tag,
                                                                      const _bstr_t& label,
                                                                      bool showInstanceDatasetIcon)
{
    CComPtr<IXMLDOMElement> control = AddControl(L"FdtBitEnumeratedControl", controlId, label);
    SetAttribute(control, L"tag", tag);
    SetAttribute(control, L"showInstanceDatasetIcon", Flag(showInstanceDatasetIcon));
    // Created empty so that the list exists even when no bit is added. AddBitEnumerator later
    // finds this list through ChildList and does not create a second one.
    AppendElement(control, L"BitEnumeratorList");
    return control;
}

CComPtr<IXMLDOMElement> CUILayoutDescription::AddPackedAsciiControl(ULONG controlId, const _bstr_t& tag,
                                                                    const _bstr_t& label, LONG stringLength,
                                                                    bool showInstanceDatasetIcon, bool isPassword)
{
    CComPtr<IXMLDOMElement> control = AddControl(L"FdtPackedAsciiControl", controlId, label);
    SetAttribute(control, L"tag", tag);
    // A length of 0 or less means that none is given: 16 writes stringLength 16, while 0 and -1
    // write no attribute.
    if (stringLength > 0)
        SetAttribute(control, L"stringLength", Signed(stringLength));
    SetAttribute(control, L"showInstanceDatasetIcon", Flag(showInstanceDatasetIcon));
    SetAttribute(control, L"isPassword", Flag(isPassword));
    return control;
}

CComPtr<IXMLDOMElement> CUILayoutDescription::AddTextControl(ULONG controlId, const _bstr_t& tag, const _bstr_t& label,
                                                             LONG stringLength, bool showInstanceDatasetIcon,
                                                             bool resizeLabelWidth, bool isPassword)
{
    CComPtr<IXMLDOMElement> control = AddControl(L"FdtTextControl", controlId, label);
    SetAttribute(control, L"tag", tag);
    SetAttribute(control, L"resizeLabelWidth", Flag(resizeLabelWidth));
    if (stringLength > 0)
        SetAttribute(control, L"stringLength", Signed(stringLength));
    SetAttribute(control, L"showInstanceDatasetIcon", Flag(showInstanceDatasetIcon));
    SetAttribute(control, L"isPassword", Flag(isPassword));
    return control;
}

CComPtr<IXMLDOMElement> CUILayoutDescription::AddComboBoxControl(ULONG controlId, const _bstr_t& tag,
                                                                 const _bstr_t& label, bool showInstanceDatasetIcon)
{
    CComPtr<IXMLDOMElement> control = AddControl(L"FdtComboBoxControl", controlId, label);
    SetAttribute(control, L"tag", tag);
    SetAttribute(control, L"showInstanceDatasetIcon", Flag(showInstanceDatasetIcon));
    // Present from the start, so a combo box without choices still has its collection; AddChoice
    // fills this same element.
    AppendElement(control, L"ChoiceCollection");
    return control;
}

CComPtr<IXMLDOMElement> CUILayoutDescription::AddButtonControl(ULONG controlId, const _bstr_t& tag,
                                                               const _bstr_t& label, ULONG actionId,
                                                               bool resizingAllowed)
{
    CComPtr<IXMLDOMElement> control = AddControl(L"FdtButtonControl", controlId, label);
    // A VARIANT_BOOL as the attribute's value: -1 for true, 0 for false.
    SetAttribute(control, L"resizingAllowed", resizingAllowed ? L"-1" : L"0");
    SetAttribute(control, L"tag", tag);
    SetAttribute(control, L"actionId", Number(actionId));
    return control;
}

CComPtr<IXMLDOMElement> CUILayoutDescription::AddCaptionControl(ULONG controlId, const _bstr_t& label)
{
    // The only adder that writes no tag at all; the control has just its id and label.
    return AddControl(L"FdtCaptionControl", controlId, label);
}

void CUILayoutDescription::SetOverwriteSize(LONG width, LONG height)
{
    if (!m_spCurrentControl)
        return;
    // Appended before the sizes are checked, so the element appears even without attributes. A
    // width of 120 and a height of 0 give controlWidth 120 and no controlHeight. Each call appends
    // another element.
    CComPtr<IXMLDOMElement> size = AppendElement(m_spCurrentControl, L"OverwriteSize");
    if (width > 0)
        SetAttribute(size, L"controlWidth", Signed(width));
    if (height > 0)
        SetAttribute(size, L"controlHeight", Signed(height));
}

void CUILayoutDescription::SetOverwriteLabelLines(LONG lines)
{
    if (!m_spCurrentControl)
        return;
    CComPtr<IXMLDOMElement> element = AppendElement(m_spCurrentControl, L"OverwriteLabelLines");
    // Only 0 leaves the attribute out; a negative count is written with its sign.
    if (lines != 0)
        SetAttribute(element, L"labelLines", Signed(lines));
}

bool CUILayoutDescription::SetGroupType(LONG groupType)
{
    if (!m_spCurrentControl)
        return false;
    // Written as an attribute of the control itself, so a repeated call replaces the value. The
    // kind of control is not checked.
    SetAttribute(m_spCurrentControl, L"groupType", Signed(groupType));
    return true;
}

bool CUILayoutDescription::AddBitEnumeratorToCurrentControl(const _bstr_t& label, ULONG value, const _bstr_t& tooltip)
{
    // The null test comes first because NameOf calls into the element. The check on the name keeps
    // bits out of controls of another kind, and false tells the caller that nothing was added.
    if (!m_spCurrentControl || NameOf(m_spCurrentControl).wstr() != L"FdtBitEnumeratedControl")
        return false;
    AddBitEnumerator(m_spCurrentControl, label, value, tooltip, L"ok");
    return true;
}

bool CUILayoutDescription::AddChoiceToCurrentControl(const _bstr_t& caption, const _bstr_t& tag)
{
    if (!m_spCurrentControl)
        return false;
    const std::wstring name = NameOf(m_spCurrentControl).wstr();
    // These two kinds accept choices. If the control has no ChoiceCollection yet, AddChoice
    // creates it with the first choice.
    if (name != L"FdtComboBoxControl" && name != L"FdtOptionControl")
        return false;
    AddChoice(m_spCurrentControl, caption, tag);
    return true;
}

_bstr_t CUILayoutDescription::GetXML()
{
    if (!m_spDocument)
        _com_issue_error(E_POINTER);
    BSTR xml = nullptr;
    const HRESULT hr = m_spDocument->get_xml(&xml);
    // Takes ownership before the result is checked, so a string returned along with a failure is
    // still freed when the error is raised.
    _bstr_t text(xml, false);
    if (FAILED(hr))
        _com_issue_error(hr);
    return text;
}
