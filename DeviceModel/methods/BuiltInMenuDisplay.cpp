/*
 * Shows a device menu as a method page and takes its answer back into the data set. The
 * constructor does the building: BuildLayout has the menu builder place the menu's controls, adds
 * one button per option word and fetches the controls' data, and PresetResponse then fills the
 * page's own Response with the present values. While building, the button words and the ids of
 * offered and writable parameters are recorded. Execute checks an answer against those ids and
 * takes its values all or none; GetSelectedButton matches the clicked word against the recorded
 * words. TakeOverDateTime handles the answer's clock parts separately and never fails.
 */
#include "DeviceModel/methods/BuiltInMenuDisplay.h"

#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"
#include "DeviceModel/uidescription/MenuBuilder.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/documents/Translator.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/LookupService.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/ComError.h"

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

constexpr const wchar_t* kLocation = L"CBuiltInMenuDisplay";

using dom_calls::Check;

// Copies the matches into a vector, so that callers may move, insert or replace nodes while they
// walk it. No match gives an empty vector.
std::vector<CComPtr<IXMLDOMNode>> SelectAll(IXMLDOMNode* node, const std::wstring& query)
{
    std::vector<CComPtr<IXMLDOMNode>> nodes;
    CComPtr<IXMLDOMNodeList> list;
    Check(node->selectNodes(_bstr_t(query.c_str()), &list));
    LONG count = 0;
    if (list) {
        Check(list->get_length(&count));
    }
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> item;
        Check(list->get_item(i, &item));
        if (item) {
            nodes.push_back(item);
        }
    }
    return nodes;
}

// Text and comment nodes are left out, so an index into the result counts elements; AddMenuContent
// relies on that to skip the caption at index 0.
std::vector<CComPtr<IXMLDOMNode>> ChildElements(IXMLDOMNode* node)
{
    std::vector<CComPtr<IXMLDOMNode>> children;
    CComPtr<IXMLDOMNode> child;
    Check(node->get_firstChild(&child));
    while (child) {
        DOMNodeType type = NODE_INVALID;
        Check(child->get_nodeType(&type));
        if (type == NODE_ELEMENT) {
            children.push_back(child);
        }
        CComPtr<IXMLDOMNode> next;
        Check(child->get_nextSibling(&next));
        child = next;
    }
    return children;
}

_bstr_t NodeName(IXMLDOMNode* node)
{
    BSTR name = nullptr;
    Check(node->get_nodeName(&name));
    // Passing false attaches the BSTR without copying it, so the _bstr_t now owns and frees it.
    return _bstr_t(name, false);
}

bool HasAttribute(IXMLDOMNode* node, const wchar_t* name)
{
    CComQIPtr<IXMLDOMElement> element(node);
    CComPtr<IXMLDOMAttribute> attribute;
    // Asks for presence, not content: an attribute that is there but empty gives true. A node that
    // is no element gives false, since the query for IXMLDOMElement yields null.
    return element && SUCCEEDED(element->getAttributeNode(_bstr_t(name), &attribute)) && attribute;
}

_bstr_t Attribute(IXMLDOMNode* node, const wchar_t* name)
{
    return CXMLUtilities::GetAttributeValue(node, _bstr_t(L""), _bstr_t(name), false);
}

// An unsigned decimal number; false for any other text.
bool ParseId(const _bstr_t& text, ULONG& id)
{
    const std::wstring value = text.wstr();
    // Only digits pass: "12" gives 12, while "-3", " 12", "OK" and an empty text give false.
    // BuildControlData uses this to tell parameter tags from others.
    if (value.empty() || value.find_first_not_of(L"0123456789") != std::wstring::npos) {
        return false;
    }
    try {
        id = CConversions::to_ulong(value.c_str(), 10);
        return true;
    } catch (...) {
        return false;
    }
}

bool IsFlag(const _bstr_t& text)
{
    try {
        CConversions::to_bool(text);
        return true;
    } catch (...) {
        return false;
    }
}

_bstr_t Unsigned(ULONG value)
{
    return CConversions::to_string(static_cast<unsigned long>(value));
}

// The elements of a menu's view whose attributes hold text keys: the labels of captions and
// static texts and of the named bits, and the bits' tooltips. Texts of the device (choices,
// static edits, values) are shown as they are.
void TranslateTextKeys(IXMLDOMNode* control)
{
    static const std::pair<const wchar_t*, const wchar_t*> kKeyAttributes[] = {
        {L"self::FdtCaptionControl", L"label"},    {L"self::FdtCaptionControlTwoColumns", L"label"},
        {L"self::FdtStaticTextControl", L"label"}, {L".//BitEnumerator", L"label"},
        {L".//BitEnumerator", L"tooltip"},
    };
    const _bstr_t name = NodeName(control);
    for (const auto& [query, attribute] : kKeyAttributes) {
        std::vector<CComPtr<IXMLDOMNode>> elements;
        const std::wstring selector = query;
        if (selector.rfind(L"self::", 0) == 0) {
            // Selectors on self are compared by element name, without a query: dropping the 6
            // characters of "self::" turns self::FdtCaptionControl into FdtCaptionControl. The
            // others search below the control.
            if (name.wstr() == selector.substr(6)) {
                elements.emplace_back(control);
            }
        } else {
            elements = SelectAll(control, selector);
        }
        for (const CComPtr<IXMLDOMNode>& element : elements) {
            if (!HasAttribute(element, attribute)) {
                continue;
            }
            const _bstr_t text = Attribute(element, attribute);
            // The text overwrites its key, so a control must pass through here only once; a second
            // pass would look the text up as a key.
            CXMLUtilities::SetAttributeValue(element, _bstr_t(L""), _bstr_t(attribute),
                                             CTranslator::TranslateText(text.wstr()));
        }
    }
}

} // namespace

CBuiltInMenuDisplay::CBuiltInMenuDisplay(const _bstr_t& title, CMethodEnvironment* environment, LONG menuId,
                                         const _bstr_t& options, const _bstr_t& uiId, IVirtualMemory* dataSet)
    : CBuiltInUIBase(title), m_pEnvironment(environment), m_strUIId(uiId.c_str()), m_nMenuId(menuId),
      m_pDataSet(dataSet), m_options(options.c_str())
{
    if (m_pDataSet == nullptr) {
        throw CBaseException(FRAMEWORK_LOCATION(kLocation), 528, _bstr_t(L"CBuiltInMenuDisplay"));
    }
    // The test below catches an empty text and one of semicolons only, such as ";;". Refusing both
    // guarantees that AddButtons records at least one word, which PresetResponse needs for its
    // front().
    const std::wstring all = m_options.wstr();
    if (all.find_first_not_of(L';') == std::wstring::npos) {
        throw CBaseException(FRAMEWORK_LOCATION(kLocation), 512,
                             _bstr_t(L"The options of a menu display name no button"));
    }
    // BuildLayout has to come first: it fills the button words and the parameter ids that
    // PresetResponse reads.
    BuildLayout();
    PresetResponse();
}

void CBuiltInMenuDisplay::BuildLayout()
{
    {
        CDeviceModelUILayoutDescription writer(m_pPage);
        writer.AddGenericView(static_cast<ULONG>(m_nMenuId), 0, false, 0);
        // The title is written as finished language text and as the view's first control.
        // AddMenuContent counts on that place when it leaves the first control untranslated.
        writer.AddCaptionControl(1, CStringUtilities::Trim(GetLanguageText(m_bstrTitle)));
        AddMenuContent();
        // The view stays the writer's container: the buttons follow the menu's controls.
        AddButtons(writer);
    }
    BuildControlData();
}

void CBuiltInMenuDisplay::AddMenuContent()
{
    auto* menuBuilder =
        m_pEnvironment != nullptr ? dynamic_cast<CMenuBuilder*>(m_pEnvironment->GetUIService()) : nullptr;
    if (menuBuilder == nullptr) {
        throw std::runtime_error("Menu Layer is not available!");
    }
    ICommonServices* services = m_pEnvironment->GetCommonServices();
    INameLookup* lookup = services != nullptr ? services->GetLookup() : nullptr;
    const _bstr_t name = lookup != nullptr ? lookup->GetNameForID(m_nMenuId)
                                           : _bstr_t((L"No name for " + std::to_wstring(m_nMenuId)).c_str());
    // The menu is found by name within this user interface, not by id. Without a lookup service
    // the name is made up from the id, for example "No name for 20", and a search that finds
    // nothing throws.
    IMenuItem* item = menuBuilder->FindMenuItemByName(kMenuUserMask, m_strUIId, name);
    if (item == nullptr) {
        throw std::runtime_error("Menu item not found!");
    }
    CComPtr<IXMLDOMNode> applicationArea;
    Check(m_pPage->selectSingleNode(_bstr_t(L"//ApplicationArea"), &applicationArea));
    if (!applicationArea) {
        _com_issue_error(E_POINTER);
    }
    menuBuilder->BuildApplicationViewXml(item, applicationArea, m_pDataSet);

    // The menu's controls follow the title caption.
    for (const CComPtr<IXMLDOMNode>& view : SelectAll(applicationArea, L"./GenericView")) {
        const std::vector<CComPtr<IXMLDOMNode>> controls = ChildElements(view);
        for (std::size_t i = 1; i < controls.size(); ++i) {
            TranslateTextKeys(controls[i]);
        }
    }
}

void CBuiltInMenuDisplay::AddButtons(CDeviceModelUILayoutDescription& writer)
{
    const std::wstring all = m_options.wstr();
    // Id 1 belongs to the caption, so buttons count from 2. Empty words are passed over and get no
    // index: YES;;NO gives YES with id 2 and NO with id 3, recorded at positions 0 and 1. Those
    // positions are what GetSelectedButton returns.
    ULONG controlId = 2;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = all.find(L';', start);
        const std::wstring word = all.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!word.empty()) {
            m_vecButtonTags.push_back(word);
            writer.AddButtonControl(controlId++, _bstr_t(word.c_str()), ButtonLabel(_bstr_t(word.c_str())), 0, false);
            writer.SetGroupType(1);
        }
        if (end == std::wstring::npos) {
            break;
        }
        start = end + 1;
    }
}

// Lists the view's parameter controls in a small document, asks the UI service for their data and
// moves the data into the page, noting which parameters are offered and which are writable. If it
// stops before that, both sets are empty and Execute refuses an answer that carries any value.
void CBuiltInMenuDisplay::BuildControlData()
{
    // A failure here leaves the page as far as it was built: the menu without control data.
    try {
        CComPtr<IXMLDOMNode> view;
        Check(m_pPage->selectSingleNode(_bstr_t(L"//ApplicationArea/GenericView"), &view));
        if (!view) {
            return;
        }
        CComPtr<IXMLDOMDocument2> list =
            GetXMLLoader()->LoadFromString(_bstr_t(L"<ListOfControls/>"), false, &g_NullNamespaceManager);
        if (!list) {
            return;
        }
        CComPtr<IXMLDOMElement> root;
        Check(list->get_documentElement(&root));
        CXMLUtilities::SetAttributeValue(root, _bstr_t(L""), _bstr_t(L"id"), Unsigned(static_cast<ULONG>(m_nMenuId)));
        // The controls that the user may change: those not shown read-only.
        std::set<ULONG> editable;
        for (const CComPtr<IXMLDOMNode>& child : ChildElements(view)) {
            ULONG id = 0;
            if (!HasAttribute(child, L"tag") || !ParseId(Attribute(child, L"tag"), id)) {
                continue;
            }
            CComPtr<IXMLDOMElement> control;
            Check(list->createElement(_bstr_t(L"Control"), &control));
            CXMLUtilities::SetAttributeValue(control, _bstr_t(L""), _bstr_t(L"tag"), Attribute(child, L"tag"));
            CXMLUtilities::SetAttributeValue(control, _bstr_t(L""), _bstr_t(L"showInstanceDatasetIcon"),
                                             Attribute(child, L"showInstanceDatasetIcon"));
            CComPtr<IXMLDOMNode> appended;
            Check(root->appendChild(control, &appended));
            // Only the value 0 marks a control as read-only; a control with any other text here,
            // also an empty one, counts as editable.
            if (Attribute(child, L"enabled").wstr() != L"0") {
                editable.insert(id);
            }
        }
        // Not checked for null: AddMenuContent has already thrown if the environment or its
        // service is missing.
        IUIService* uiService = m_pEnvironment->GetUIService();
        BSTR listXml = nullptr;
        Check(list->get_xml(&listXml));
        const _bstr_t listText(listXml, false);
        const _bstr_t viewData = uiService->GetViewDataForControls(m_pDataSet->GetDataSetId(), m_nMenuId, listText);
        CComPtr<IXMLDOMDocument2> data = GetXMLLoader()->LoadFromString(viewData, false, &g_NullNamespaceManager);
        if (!data) {
            return;
        }
        m_setParameterIds.clear();
        m_setWritableIds.clear();
        CComPtr<IXMLDOMNode> methodPage;
        Check(m_pPage->selectSingleNode(_bstr_t(L"/MethodPage"), &methodPage));
        if (!methodPage) {
            return;
        }
        for (const CComPtr<IXMLDOMNode>& controlData : SelectAll(data, L"//ControlData")) {
            ULONG id = 0;
            // Only a value parameter of the data set takes a value; a picture's control data is shown only.
            auto* parameter =
                ParseId(Attribute(controlData, L"tag"), id)
                    ? dynamic_cast<CPrimitiveParameter*>(m_pDataSet->LookupParameter(static_cast<LONG>(id)))
                    : nullptr;
            // The control data must carry a refreshing attribute that reads as a flag, whatever
            // its value; otherwise the parameter is shown but not offered, and Execute refuses a
            // value for it.
            if (parameter != nullptr && IsFlag(Attribute(controlData, L"refreshing"))) {
                m_setParameterIds.insert(id);
                // As the view shows it: editable unless read-only there or read-only by handling.
                if (editable.count(id) != 0 && parameter->GetHandling() != PARAMETER_HANDLING_READ) {
                    m_setWritableIds.insert(id);
                }
            }
            // Each entry goes in front of the ControlData that is first at that moment, so A, B, C
            // end up as C, B, A. With none there yet the reference stays empty, which makes
            // insertBefore append.
            CComPtr<IXMLDOMNode> first;
            Check(m_pPage->selectSingleNode(_bstr_t(L"/MethodPage/ControlData"), &first));
            VARIANT reference;
            VariantInit(&reference);
            if (first) {
                reference.vt = VT_UNKNOWN;
                // Borrowed from first without a reference of its own, so the VARIANT must not be
                // cleared; VariantClear would release it.
                reference.punkVal = first.p;
            }
            CComPtr<IXMLDOMNode> inserted;
            Check(methodPage->insertBefore(controlData, reference, &inserted));
        }
    } catch (...) {
        // The page stands without (all of) its control data.
    }
}

void CBuiltInMenuDisplay::PresetResponse()
{
    // The first option stands as clicked until an answer says otherwise; front() is valid because
    // the constructor refuses options without a word.
    SetResponseAttribute(L"clicked", _bstr_t(m_vecButtonTags.front().c_str()));
    for (ULONG id : m_setParameterIds) {
        auto* primitive = dynamic_cast<CPrimitiveParameter*>(m_pDataSet->LookupParameter(static_cast<LONG>(id)));
        if (primitive == nullptr) {
            continue;
        }
        const _bstr_t tag = Unsigned(id);
        // A secret is not sent back to the user interface.
        const _bstr_t value = primitive->IsSecret() ? _bstr_t(L"") : primitive->GetEngineeringValue();
        AppendResponseValue(&tag, &value);
    }
}

void CBuiltInMenuDisplay::Execute()
{
    // Every value is checked before any is taken. The answer carries back the preset values of
    // the page: an unchanged value and an empty one of a secret are left alone.
    const auto refuse = [] {
        throw CBaseException(FRAMEWORK_LOCATION(L"CBuiltInMenuDisplay::Execute"), 512,
                             _bstr_t(L"The answer names a parameter that the page does not offer for writing; no "
                                     L"value was taken"));
    };
    std::vector<std::pair<CPrimitiveParameter*, _bstr_t>> entered;
    for (const CComPtr<IXMLDOMNode>& value : SelectAll(m_pPage, L"//Response/Value")) {
        ULONG id = 0;
        if (!ParseId(Attribute(value, L"tag"), id) || m_setParameterIds.count(id) == 0) {
            refuse();
        }
        CPrimitiveParameter* parameter = m_pDataSet->GetPrimitiveParameter(static_cast<LONG>(id));
        if (parameter == nullptr) {
            refuse();
        }
        const _bstr_t text = Attribute(value, L"value");
        // A read-only value may come back only as the parameter holds it now. A different text
        // refuses the whole answer, also the writable values next to it.
        if (m_setWritableIds.count(id) == 0) {
            if (text.wstr() != parameter->GetEngineeringValue().wstr()) {
                refuse();
            }
            continue;
        }
        if (parameter->IsSecret() && text.length() == 0) {
            continue;
        }
        // A value carried back as the page showed it changes nothing, also one the parameter
        // would not take as an entry (a device value outside the menu's choices).
        if (text.wstr() == parameter->GetEngineeringValue().wstr()) {
            continue;
        }
        entered.emplace_back(parameter, text);
    }
    if (entered.empty()) {
        return;
    }

    // The values as they were in the buffer that entered values go to, to go back to when one is
    // refused.
    CBinaryBuffer* working = m_pDataSet->GetBuffer(true);
    if (working == nullptr) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CBuiltInMenuDisplay::Execute"), 512,
                             _bstr_t(L"The data set has no buffer; no value was taken"));
    }
    std::map<CPrimitiveParameter*, std::vector<BYTE>> before;
    for (const auto& [parameter, text] : entered) {
        CValueWrapper* wrapper = parameter->GetValueWrapper();
        if (wrapper == nullptr) {
            throw CBaseException(FRAMEWORK_LOCATION(L"CBuiltInMenuDisplay::Execute"), 512,
                                 _bstr_t(L"The answer names a parameter without value; no value was taken"));
        }
        // A parameter named twice is saved once. Since no value is written until this loop is
        // done, the bytes kept are those from before the answer.
        if (before.count(parameter) == 0) {
            const DWORD position = wrapper->GetPosition();
            const DWORD size = wrapper->GetSize();
            // The range has to exist before it is copied: position 10 and size 4 need 14 bytes,
            // and bytes 10 to 13 are saved.
            working->EnsureSize(position + size);
            const BYTE* data = working->GetData() + position;
            before[parameter] = std::vector<BYTE>(data, data + size);
        }
    }
    std::vector<CPrimitiveParameter*> taken;
    LONG refusedId = 0;
    bool refused = false;
    for (const auto& [parameter, text] : entered) {
        bool accepted = false;
        try {
            _bstr_t message;
            // A returned false and an exception count alike as a refusal. Values are set in the
            // answer's order, so for a parameter named twice the later one stands.
            accepted = parameter->SetFromEngineeringValue(text, message);
        } catch (...) {
            accepted = false;
        }
        // Added before the outcome is looked at, so that a refusing parameter which had already
        // changed bytes is put back as well.
        taken.push_back(parameter);
        if (!accepted) {
            refused = true;
            refusedId = parameter->GetId();
            break;
        }
    }
    if (refused) {
        // Back to the values before the answer, and the rules follow them again.
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
            // Undone from last to first. Bytes that already match are skipped, which spares the
            // parameter a needless OnValueChanged.
            const std::vector<BYTE>& bytes = before[*it];
            const DWORD position = (*it)->GetValueWrapper()->GetPosition();
            if (std::memcmp(working->GetData() + position, bytes.data(), bytes.size()) != 0) {
                working->WriteBytes(static_cast<DWORD>(bytes.size()), bytes.data(), position);
                (*it)->OnValueChanged();
            }
        }
        throw CBaseException(FRAMEWORK_LOCATION(L"CBuiltInMenuDisplay::Execute"), 512,
                             _bstr_t((L"Parameter " + std::to_wstring(static_cast<ULONG>(refusedId)) +
                                      L" refused the value entered; no value was taken")
                                         .c_str()));
    }
    // Commits wait until every value was accepted. The map holds each parameter once, so one
    // entered twice is committed once.
    for (const auto& [parameter, bytes] : before) {
        parameter->GetValueWrapper()->CommitValue();
    }
}

ULONG CBuiltInMenuDisplay::GetSelectedButton() const
{
    // With the options RETRY;CLOSE a clicked CLOSE gives 1. The comparison uses the untranslated
    // word, and of two equal words the first counts. A word that is not among the options gives 0,
    // the same as the first button.
    const std::wstring clicked = CXMLUtilities::GetNodeValue(m_pPage, _bstr_t(L"//Response/@clicked"), false).wstr();
    for (std::size_t i = 0; i < m_vecButtonTags.size(); ++i) {
        if (m_vecButtonTags[i] == clicked) {
            return static_cast<ULONG>(i);
        }
    }
    return 0;
}

void CBuiltInMenuDisplay::TakeOverDateTime()
{
    try {
        const auto part = [this](const wchar_t* name) {
            return CXMLUtilities::GetNodeValue(m_pPage, _bstr_t((std::wstring(L"//Response/@") + name).c_str()), false)
                .wstr();
        };
        const auto store = [this](LONG id, const std::wstring& a, const std::wstring& b, const std::wstring& c,
                                  const wchar_t* separator) {
            // All three parts are needed, or nothing is stored. They are joined as they come,
            // without padding: 9, 5 and 0 become 9:5:0 with the time separator.
            if (a.empty() || b.empty() || c.empty()) {
                return;
            }
            try {
                CPrimitiveParameter* parameter = m_pDataSet->GetPrimitiveParameter(id);
                _bstr_t message;
                if (parameter != nullptr &&
                    parameter->SetFromEngineeringValue(_bstr_t((a + separator + b + separator + c).c_str()), message)) {
                    if (CValueWrapper* wrapper = parameter->GetValueWrapper()) {
                        wrapper->CommitValue();
                    }
                }
            } catch (...) {
                // A date or time the parameter cannot read leaves it as it is.
            }
        };
        store(kLastClockDate, part(L"year"), part(L"month"), part(L"day"), L"-");
        store(kLastClockTime, part(L"hour"), part(L"minute"), part(L"second"), L":");
    } catch (...) {
        // Taking over the date and time never fails the method.
    }
}

_bstr_t CBuiltInMenuDisplay::ButtonLabel(const _bstr_t& word)
{
    static const wchar_t* const kLabels[] = {
        L"BUTTON_LABEL_CANCEL",   L"BUTTON_LABEL_OK",    L"BUTTON_LABEL_YES",
        L"BUTTON_LABEL_NO",       L"BUTTON_LABEL_ABORT", L"BUTTON_LABEL_RETRY",
        L"BUTTON_LABEL_CONTINUE", L"BUTTON_LABEL_BACK",  L"BUTTON_LABEL_CLOSE",
    };
    // The index picks from the table, so its order has to follow ButtonIndexFromCaption: 0 is the
    // cancel label, 8 the close label. A word with any other index, also a negative one, is shown
    // as it stands.
    const LONG index = ButtonIndexFromCaption(word);
    if (index >= 0 && index < static_cast<LONG>(std::size(kLabels))) {
        return GetLanguageText(_bstr_t(kLabels[index]));
    }
    return _bstr_t(word.c_str());
}

void CBuiltInMenuDisplay::RenameViewsToMethodViews()
{
    // BuildControlData looks for GenericView elements, so it has to be finished before the views
    // are renamed; the constructor sees to that.
    std::vector<CComPtr<IXMLDOMNode>> views = SelectAll(m_pPage, L"//GenericView");
    // Inner views first, so that each is renamed where it stands.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        IXMLDOMNode* view = *it;
        CComPtr<IXMLDOMElement> renamed;
        // An element's name cannot be changed in the DOM, so each view is replaced by a new
        // element that takes over its attributes and children.
        Check(m_pPage->createElement(_bstr_t(L"MethodView"), &renamed));
        CComPtr<IXMLDOMNamedNodeMap> attributes;
        Check(view->get_attributes(&attributes));
        LONG count = 0;
        if (attributes) {
            Check(attributes->get_length(&count));
        }
        for (LONG i = 0; i < count; ++i) {
            CComPtr<IXMLDOMNode> attribute;
            Check(attributes->get_item(i, &attribute));
            const _bstr_t name = NodeName(attribute);
            CXMLUtilities::SetAttributeValue(renamed, _bstr_t(L""), name, Attribute(view, name.c_str()));
        }
        CComPtr<IXMLDOMNode> child;
        Check(view->get_firstChild(&child));
        while (child) {
            // Fetched before the move: appendChild takes the child out of the old view, and its
            // next sibling would then be looked up in the new one.
            CComPtr<IXMLDOMNode> next;
            Check(child->get_nextSibling(&next));
            CComPtr<IXMLDOMNode> moved;
            Check(renamed->appendChild(child, &moved));
            child = next;
        }
        CXMLUtilities::ReplaceXMLElement(view, renamed);
    }
}
