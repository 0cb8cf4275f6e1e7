/*
 * Loads the layout description file into a DOM document and answers requests for the layout of one
 * control from it. LoadLayoutFile has to succeed first; until then GetLayoutDescription returns
 * the empty layout. A request selects an element by its progId, copies it through its XML text,
 * translates the copy and returns that as text.
 */
#include "DeviceModel/uidescription/LayoutBuilder.h"

#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/documents/Translator.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/com/ComError.h"

namespace {

constexpr const wchar_t* EMPTY_LAYOUT = L"<UILayoutDescription />";

using dom_calls::Check;

// The progId of an element; has tells whether it carries one at all.
_bstr_t ProgIdOf(IXMLDOMNode* node, bool& has)
{
    has = false;
    CComQIPtr<IXMLDOMElement> element(node);
    if (!element)
        return _bstr_t(L"");
    _variant_t value;
    // getAttribute answers S_FALSE for a missing attribute, which is a success code too, so only
    // the comparison with S_OK tells absent from present.
    if (element->getAttribute(_bstr_t(L"progId"), &value) != S_OK || value.vt != VT_BSTR)
        return _bstr_t(L"");
    has = true;
    return _bstr_t(value.bstrVal);
}

} // namespace

void CLayoutBuilder::LoadLayoutFile(const _bstr_t& path)
{
    CBaseException error;
    try {
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromFile(path, true, &g_NullNamespaceManager);
        if (!document)
            throw CBaseException(FRAMEWORK_LOCATION(L"CDeviceModel::Initialize"),
                                 GetLanguageText(L"ID_ERROR_NOPUILAYOUTFILE") + _bstr_t(L" (") + path + _bstr_t(L")"),
                                 _bstr_t(L""));
        // Set only after the load has worked, so a failed reload keeps the layout loaded before.
        m_layout = document;
    }
    FRAMEWORK_CATCH_CAPTURE(L"CDTMCoreImpl::InitializeDeviceModel", error)
    if (error.IsSet())
        throw error;
}

_bstr_t CLayoutBuilder::GetLayoutDescription(const _bstr_t& progId)
{
    if (!m_layout)
        return _bstr_t(EMPTY_LAYOUT);
    CComPtr<IXMLDOMNodeList> descriptions;
    Check(m_layout->selectNodes(_bstr_t(L"//UILayoutDescription"), &descriptions));
    LONG count = 0;
    if (descriptions)
        Check(descriptions->get_length(&count));
    // The control's own element, else the first one for every control.
    CComPtr<IXMLDOMNode> own;
    CComPtr<IXMLDOMNode> common;
    const std::wstring wanted = progId.wstr();
    // Stops at the first exact match but otherwise runs to the end, since the control's own
    // element may stand after the common one.
    for (LONG i = 0; i < count && !own; ++i) {
        CComPtr<IXMLDOMNode> node;
        Check(descriptions->get_item(i, &node));
        bool has = false;
        const _bstr_t value = ProgIdOf(node, has);
        // An element that names another control is passed over and never serves as the common one.
        if (has && value.wstr() == wanted)
            own = node;
        else if (!has && !common)
            common = node;
    }
    IXMLDOMNode* selected = own ? own.p : common.p;
    if (!selected)
        return _bstr_t(EMPTY_LAYOUT);
    CComBSTR selectedXml;
    Check(selected->get_xml(&selectedXml));
    CComPtr<IXMLDOMDocument2> copy =
        GetXMLLoader()->LoadFromString(_bstr_t(selectedXml), false, &g_NullNamespaceManager);
    CTranslator().TranslateAttributeValues(copy);
    CComBSTR translated;
    Check(copy->get_xml(&translated));
    const _bstr_t answer(translated);
    return answer.length() > 0 ? answer : _bstr_t(EMPTY_LAYOUT);
}
