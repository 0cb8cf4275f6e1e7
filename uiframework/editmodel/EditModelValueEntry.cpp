// Value entry: the five value events turned into the DTM's value calls, and the refresh after every
// handled event.
#include "dtmframework/base/EditSessionOperations.h"
#include "uiframework/editmodel/EditModel.h"

#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/xml/XmlDom.h"
#include "uiframework/shell/UIController.h"

using dom_calls::Check;

namespace {
// The text shown on a control whose value the edit model could not hand on.
constexpr wchar_t kValueNotTakenKey[] = L"EDIT_MODEL_VALUE_NOT_TAKEN";
// Shown when IsXmlText rejects a value meant for the instance data set.
constexpr wchar_t kValueNotXmlKey[] = L"EDIT_MODEL_VALUE_NOT_XML";

// Whether every character of the text can stand in an XML document.
bool IsXmlText(const _bstr_t& text)
{
    for (const wchar_t c : text.wstr()) {
        const auto u = static_cast<unsigned long>(c);
        // Tab, line feed and carriage return are the only control characters below 0x20 that pass:
        // 0x9 is accepted, 0x1 is not. Empty text passes, as there is nothing to reject.
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
                             (u >= 0xE000 && u <= 0xFFFD) || (u >= 0x10000 && u <= 0x10FFFF);
        if (!allowed)
            return false;
    }
    return true;
}

// <ApplyData parameterId="..." newValue="..."/>, written by the XML layer, so that every character
// of the value (quotes, ampersands, tabs and line breaks too) comes back from the DTM's parser.
_bstr_t BuildApplyData(ULONG parameterId, const _bstr_t& value)
{
    CComPtr<IXMLDOMDocument2> document;
    Check(platform::xml::CreateXmlObject(CLSID_DOMDocument30, __uuidof(IXMLDOMDocument2),
                                         reinterpret_cast<void**>(&document)));
    CComPtr<IXMLDOMElement> element;
    Check(document->createElement(_bstr_t(L"ApplyData").GetBSTR(), &element));
    Check(element->setAttribute(_bstr_t(L"parameterId").GetBSTR(), _variant_t(CConversions::to_string(parameterId))));
    Check(element->setAttribute(_bstr_t(L"newValue").GetBSTR(), _variant_t(value)));
    CComPtr<IXMLDOMNode> appended;
    Check(document->appendChild(element, &appended));
    BSTR xml = nullptr;
    // The XML is taken from the element, not the document, so the result is the ApplyData element
    // alone.
    Check(element->get_xml(&xml));
    return _bstr_t(xml, false);
}

} // namespace

// A running method's proxy sees the event first. If it does not take it, Dispatch calls the
// matching handler of this model, and a handled event without a refused value refreshes the
// current view, reads included.
bool CEditModel::HandleEvent(CUIEventBase* event)
{
    if (!event)
        return false;
    try {
        if (m_methodProxy.HandleResponse(event))
            return true;
        const bool handled = event->Dispatch(this);
        // m_error is set when the DTM refuses a value. It holds back the refresh until something
        // clears it, as the next call of HandleValue does.
        if (handled && !m_error)
            RefreshCurrentView(true);
        return handled;
    } catch (...) {
        // The sender's window procedure gets an answer, never the error.
        LogFailure(L"CEditModel::HandleEvent", L"event kind " + CConversions::to_string(event->GetKind()));
        return false;
    }
}

// Common path of the five value handlers. True with an error on the event means the DTM refused
// the value, true without one that it was queued or stored. False means it was ignored or could
// not be handed on, and HandleEvent then does no refresh.
bool CEditModel::HandleValue(CUIEventBase* event, const _bstr_t& tag, const _bstr_t& value, bool ignored,
                             bool instanceDataSet)
{
    // Reset before the early return, so even an ignored value event ends the effect of an earlier
    // refusal.
    m_error = false;
    if (ignored || !m_access)
        return false;
    try {
        const ULONG parameterId = CConversions::to_ulong(tag.c_str(), 10);
        // An instance data set value ends here: it is not queued for the device and starts no
        // post-edit action. An error set on the event turns the result into false.
        if (instanceDataSet) {
            SendToInstanceDataSet(event, parameterId, value);
            return !event->IsError();
        }
        BSTR answer = nullptr;
        Check(m_access->SetEngineeringValue(m_uiKind, static_cast<LONG>(parameterId), value.GetBSTR(), &answer));
        const _bstr_t refusal(answer, false);
        // An empty answer means the value was accepted. Any text is the reason for refusal and
        // goes onto the control; nothing is queued then.
        if (refusal.length()) {
            event->SetError(refusal);
            m_error = true;
            return true;
        }
        const _bstr_t progId = m_controller ? m_controller->GetProgId() : m_progId;
        VARIANT_BOOL queued = VARIANT_FALSE;
        Check(m_access->RequestApplyData(m_uiKind, progId.GetBSTR(), static_cast<LONG>(parameterId), value.GetBSTR(),
                                         VARIANT_FALSE, &queued));
        if (queued != VARIANT_TRUE)
            // The DTM took the value but will not write it: the control must not show it as taken.
            _com_issue_error(E_FAIL);
        // Same handshake as in RefreshCurrentView: VARIANT_TRUE means the post-edit action started
        // a method, so the proxy must enter method mode. While a method already runs, no post-edit
        // action is requested.
        if (m_methodProxy.GetState() != 1) {
            VARIANT_BOOL started = VARIANT_FALSE;
            Check(m_access->ManageEditSession(m_uiKind, EditSessionOperation::PostEditAction, tag.GetBSTR(), &started));
            if (started == VARIANT_TRUE)
                m_methodProxy.EnterMethodMode();
        }
        return true;
    } catch (...) {
        // Also reached when the tag is not a number, since the conversion is inside the try block.
        LogFailure(L"CEditModel::HandleValue", L"parameter " + tag);
        event->SetError(Text(kValueNotTakenKey, L"The value could not be passed to the device."));
        return false;
    }
}

// Unsuitable text is reported on the event and not thrown, which is why HandleValue checks IsError
// afterwards. A failed DTM call ends up in HandleValue's catch block instead.
void CEditModel::SendToInstanceDataSet(CUIEventBase* event, ULONG parameterId, const _bstr_t& value)
{
    if (!IsXmlText(value)) {
        event->SetError(Text(kValueNotXmlKey, L"The value holds characters that cannot be stored."));
        return;
    }
    VARIANT_BOOL answer = VARIANT_FALSE;
    Check(m_access->ManageEditSession(m_uiKind, EditSessionOperation::ApplyOffline,
                                      BuildApplyData(parameterId, value).GetBSTR(), &answer));
}

// The tag carries the parameter id as text. An invalid value is passed on as ignored, so
// HandleValue resets m_error but sends nothing.
bool CEditModel::OnTextDataSet(CTextDataSetEvent* event)
{
    return HandleValue(event, event->GetTag(), event->GetValue(), !event->IsValueValid(),
                       event->IsInstanceDataSetValue());
}

bool CEditModel::OnGenericSet(CGenericSetEvent* event)
{
    return HandleValue(event, event->GetTag(), event->GetValue(), !event->IsValueValid(),
                       event->IsInstanceDataSetValue());
}

// The bits travel as number text: a bit value of 6 is sent as "6".
bool CEditModel::OnBitEnumSet(CBitEnumSetEvent* event)
{
    return HandleValue(event, event->GetTag(), CConversions::to_string(event->GetBitValue()), !event->IsValueValid(),
                       event->IsInstanceDataSetValue());
}

// The value sent is the tag of the chosen entry. An empty choice is treated as ignored, so
// clearing the selection writes nothing.
bool CEditModel::OnComboBoxSet(CComboBoxSetEvent* event)
{
    const CChoice choice = event->GetChoice();
    return HandleValue(event, event->GetTag(), choice.GetTag(), choice.IsEmpty(), event->IsInstanceDataSetValue());
}

// Follows the same rule as the combo box: the choice's tag is the value, and an empty choice sends
// nothing.
bool CEditModel::OnOptionSet(COptionSetEvent* event)
{
    const CChoice choice = event->GetChoice();
    return HandleValue(event, event->GetTag(), choice.GetTag(), choice.IsEmpty(), event->IsInstanceDataSetValue());
}
