/*
 * Turns the device model's state into one XML text and back. Writing fills an empty template with
 * the version, both data set buffers and one element per registered component. Reading checks the
 * version first, then replaces the data sets, then hands each component its own text, and at last
 * clears the modified flag. Secret values are blanked in both directions. Buffer access happens
 * under the lock of the parameters object, and failures are gathered in the two public entry
 * points, which report them.
 */
#include "DeviceModel/services/PersistenceService.h"

#include "dtmframework/foundation/DomCalls.h"

#include "DeviceModel/parameters/BinaryBuffer.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/Parameters.h"
#include "DeviceModel/parameters/ValueWrapper.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/AutoLock.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"
#include "platform/com/Text.h"

#include <algorithm>
#include <vector>

namespace {

using dom_calls::Check;

// For elements that the template guarantees: if one is absent, the text is not a usable document,
// so the query is named in the exception instead of a null node being returned.
CComPtr<IXMLDOMNode> SelectRequired(IXMLDOMDocument2* document, const wchar_t* query)
{
    CComPtr<IXMLDOMNode> node = dom_calls::Select(document, query);
    if (!node) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CPersistenceService::SelectRequired"), 512,
                             _bstr_t(L"Missing element ") + _bstr_t(query));
    }
    return node;
}

_bstr_t TextOf(IXMLDOMNode* node)
{
    CComBSTR text;
    Check(node->get_text(&text));
    return _bstr_t(text.m_str);
}

// The bytes of a section, refused unless they fill exactly the buffer they replace.
CBinaryBuffer DecodeSection(IXMLDOMDocument2* document, const wchar_t* query, const CBinaryBuffer* target)
{
    CBinaryBuffer decoded;
    decoded.FromHexString(TextOf(SelectRequired(document, query)), false);
    // A data set without a buffer expects 0 bytes, so only an empty section fits it. That matches
    // saving, which leaves the section empty in this case.
    const DWORD expected = target != nullptr ? target->GetSize() : 0;
    if (decoded.GetSize() != expected) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CPersistenceService::ReadDataSets"), 512,
                             _bstr_t(query) + _bstr_t(L": ") + CConversions::to_string(decoded.GetSize()) +
                                 _bstr_t(L" bytes for a data set of ") + CConversions::to_string(expected));
    }
    return decoded;
}

// The buffer of the data set with the value of every secret parameter (a password) set to zero
// bytes, the value of a field nobody has typed into.
CBinaryBuffer WithoutSecrets(IVirtualMemory* dataSet, const CBinaryBuffer& buffer)
{
    // The work is done on a copy, so saving leaves the live values alone. Positions come from the
    // data set, not from the bytes, which is why loaded bytes must have passed the length check in
    // DecodeSection first.
    CBinaryBuffer copy(buffer);
    for (LONG id : dataSet->GetParameterIds()) {
        CParameterBase* parameter = dataSet->LookupParameter(id);
        if (parameter == nullptr || !parameter->IsSecret() || parameter->GetKind() != PARAMETER_KIND_PRIMITIVE) {
            continue;
        }
        const CValueWrapper* value = parameter->GetValueWrapper();
        const DWORD position = value != nullptr ? value->GetPosition() : NO_POSITION;
        if (position == NO_POSITION || position >= copy.GetSize()) {
            continue;
        }
        // The zeros stop at the end of the buffer: for a value of 8 bytes at position 96 in a
        // buffer of 100, only 4 are written. The check above ensures that position is below the
        // size, so the unsigned subtraction cannot wrap.
        const std::vector<BYTE> zeros(std::min(parameter->GetSize(), copy.GetSize() - position), 0);
        copy.WriteBytes(static_cast<DWORD>(zeros.size()), zeros.data(), position);
    }
    return copy;
}

} // namespace

CPersistenceService::CPersistenceService(ICommonServices* commonServices, IParameters* parameters,
                                         IDTMNotification* notification)
    : m_pCommonServices(commonServices), m_pParameters(parameters), m_pNotification(notification)
{
}

CPersistenceService::~CPersistenceService()
{
    m_additionalData.clear();
}

_bstr_t CPersistenceService::DocumentTemplate()
{
    const wchar_t* const separator = L"\t\t\t ";
    // The first operand has to be a _bstr_t, since two plain string pointers cannot be added.
    // Version 0 is a placeholder that SaveDataSets overwrites.
    return _bstr_t(L"<?xml version='1.0'?>") + separator + L"<DeviceModel version='0'>" + separator + L"<OnlineData/>" +
           separator + L"<OfflineData/>" + separator + L"<AdditionalData/>" + separator + L"</DeviceModel>";
}

void CPersistenceService::RegisterAdditionalData(IPersistence* component, const _bstr_t& key)
{
    // The UTF-16 form serves only for order and lookup; the key as given is kept beside it,
    // because it becomes an element and attribute name. It must therefore be a valid XML name.
    m_additionalData.emplace(platform::ToUtf16(key.wstr()), std::make_pair(key, component));
}

IPersistence* CPersistenceService::GetAdditionalData(const _bstr_t& key)
{
    const auto found = m_additionalData.find(platform::ToUtf16(key.wstr()));
    return found != m_additionalData.end() ? found->second.second : nullptr;
}

void CPersistenceService::ReportFailure(const wchar_t* logMessage, const wchar_t* errorKey)
{
    // Callers are already handling a failure, so an exception from here would hide the original
    // one.
    try {
        if (m_pNotification != nullptr) {
            m_pNotification->SignalError(GetLanguageText(errorKey));
        }
        m_pCommonServices->GetLogger()->Log(0, _bstr_t(logMessage), _bstr_t(L""));
    } catch (...) {
        // The report is best effort.
    }
}

_bstr_t CPersistenceService::WriteToXML()
{
    _bstr_t result;
    CBaseException error;
    try {
        CComPtr<IXMLDOMDocument2> document =
            GetXMLLoader()->LoadFromString(DocumentTemplate(), true, &g_NullNamespaceManager);
        if (document) {
            SaveDataSets(document);
            SaveAdditionalData(document);
            CComBSTR xml;
            Check(document->get_xml(&xml));
            result = _bstr_t(xml.m_str);
        }
    }
    FRAMEWORK_CATCH_CAPTURE(L"CPersistenceService::WriteToXML", error)
    if (error.IsSet()) {
        ReportFailure(L"Error during saving Device Model data.", L"PERSISTENCE_SERVICE_ERROR_SAVING_DATA");
        return _bstr_t(L"");
    }
    return result;
}

void CPersistenceService::SaveDataSets(IXMLDOMDocument2* document)
{
    // One lock spans both data sets, so the two sections belong to the same moment for all code
    // that changes them under this lock.
    CAutoLock lock(m_pParameters->GetLock());
    CXMLUtilities::SetAttributeValue(document, L"/DeviceModel", L"version",
                                     CConversions::to_string(static_cast<unsigned int>(m_documentVersion)));
    const struct {
        LONG id;
        const wchar_t* query;
    } sections[] = {{DATA_SET_ONLINE, L"//OnlineData"}, {DATA_SET_OFFLINE, L"//OfflineData"}};
    for (const auto& section : sections) {
        IVirtualMemory* dataSet = m_pParameters->GetDataSet(section.id);
        const CBinaryBuffer* buffer = dataSet->GetBuffer(false);
        if (buffer != nullptr) {
            Check(SelectRequired(document, section.query)
                      ->put_text(CComBSTR(WithoutSecrets(dataSet, *buffer).ToHexString())));
        }
    }
}

void CPersistenceService::SaveAdditionalData(IXMLDOMDocument2* document)
{
    ForEachComponent(L"CPersistenceService::SaveAdditionalData", [&](const _bstr_t& key, IPersistence* component) {
        CComPtr<IXMLDOMElement> element;
        Check(document->createElement(CComBSTR(key), &element));
        if (element) {
            // The component's text becomes an attribute with the same name as its element: the key
            // Foo gives an element Foo with an attribute Foo. XML inside it is thus carried as
            // escaped text, not as nested elements.
            CXMLUtilities::SetAttributeValue(element, L".", key, component->WriteToXML());
            CComPtr<IXMLDOMNode> appended;
            Check(SelectRequired(document, L"//AdditionalData")->appendChild(element, &appended));
        }
    });
}

void CPersistenceService::ReadFromXML(const _bstr_t& text)
{
    CBaseException error;
    bool versionMismatch = false;
    try {
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(text, true, &g_NullNamespaceManager);
        const _bstr_t versionText = CXMLUtilities::GetAttributeValue(document, L"/DeviceModel", L"version", false);
        const ULONG version = CConversions::to_ulong(versionText.c_str(), 10);
        // Only an equal version is accepted; with the present value of 2, both 1 and 3 are refused
        // before any data is touched.
        if (version != m_documentVersion) {
            // The exception thrown below lands in this method's own handler. The flag keeps that
            // handler from sending a second, more general report.
            versionMismatch = true;
            try {
                m_pCommonServices->GetLogger()->Log(
                    0, _bstr_t(L"Error during loading Device Model data: data version mismatch or invalid data!"),
                    _bstr_t(L""));
                if (m_pNotification != nullptr) {
                    m_pNotification->SignalError(GetLanguageText(L"PERSISTENCE_SERVICE_ERROR_DATA_VERSION_MISMATCH"));
                }
            } catch (...) {
                // The report is best effort.
            }
            throw CBaseException(FRAMEWORK_LOCATION(L"CPersistenceService::ReadFromXML"), 512,
                                 _bstr_t(L"Device Model data of version ") + versionText);
        }
        ReadDataSets(document);
        ReadAdditionalData(document);
        // ReadDataSets has cleared the flag already; this call also covers changes that components
        // may have made to the offline data set while loading.
        ResetDirty();
        // A success leaves here, so everything after the handler runs only with a captured error.
        return;
    }
    FRAMEWORK_CATCH_CAPTURE(L"CPersistenceService::ReadFromXML", error)
    if (!versionMismatch) {
        ReportFailure(L"Error during loading Device Model data.", L"PERSISTENCE_SERVICE_ERROR_LOADING_DATA");
    }
    // The caller learns it too: a stored data set that does not load must not pass for a loaded one.
    error.Rethrow(FRAMEWORK_LOCATION(L"CPersistenceService::ReadFromXML"));
}

void CPersistenceService::ReadDataSets(IXMLDOMDocument2* document)
{
    CAutoLock lock(m_pParameters->GetLock());
    IVirtualMemory* online = m_pParameters->GetDataSet(DATA_SET_ONLINE);
    IVirtualMemory* offline = m_pParameters->GetDataSet(DATA_SET_OFFLINE);
    CBinaryBuffer* onlineTarget = online->GetBuffer(false);
    // The offline data set is filled through GetBuffer(true) and committed below, while the online
    // one is filled through GetBuffer(false) with no commit after it.
    CBinaryBuffer* offlineTarget = offline->GetBuffer(true);
    // Both sections are decoded and checked before either data set changes.
    const CBinaryBuffer onlineBytes = DecodeSection(document, L"//OnlineData", onlineTarget);
    const CBinaryBuffer offlineBytes = DecodeSection(document, L"//OfflineData", offlineTarget);
    // A stream from elsewhere may carry secrets (an access level, a PIN): they are never taken.
    if (onlineTarget != nullptr) {
        onlineTarget->Assign(WithoutSecrets(online, onlineBytes));
    }
    if (offlineTarget != nullptr) {
        offlineTarget->Assign(WithoutSecrets(offline, offlineBytes));
    }
    online->RunAllUpdaters(true);
    offline->RunAllUpdaters(true);
    IParameterBufferAdministration* administration = offline->GetBufferAdministration();
    administration->CommitWorkingCopy();
    // This has to come last: the new bytes, the update rules and the commit are part of loading
    // and must not count as user changes.
    administration->ClearModified();
}

void CPersistenceService::ReadAdditionalData(IXMLDOMDocument2* document)
{
    ForEachComponent(L"CPersistenceService::ReadAdditionalData", [&](const _bstr_t& key, IPersistence* component) {
        // A component without an element in the document is not called and keeps its state. Both
        // searches cover the whole document, so a key named "version" would also match the
        // attribute of the root element.
        if (dom_calls::Select(document, _bstr_t(L"//") + key)) {
            component->ReadFromXML(CXMLUtilities::GetNodeValue(document, _bstr_t(L"//@") + key, false));
        }
    });
}

// The first failure ends the loop, and components later in key order are not run. Entries
// registered with a null component are passed over.
template <class Action> void CPersistenceService::ForEachComponent(const wchar_t* method, Action&& action)
{
    CBaseException error;
    try {
        for (const auto& [order, entry] : m_additionalData) {
            if (entry.second != nullptr) {
                action(entry.first, entry.second);
            }
        }
    }
    FRAMEWORK_CATCH_CAPTURE(method, error)
    if (error.IsSet()) {
        error.Rethrow(FRAMEWORK_LOCATION(method));
    }
}

bool CPersistenceService::IsDirty()
{
    return m_pParameters->GetDataSet(DATA_SET_OFFLINE)->GetBufferAdministration()->IsModified();
}

void CPersistenceService::ResetDirty()
{
    m_pParameters->GetDataSet(DATA_SET_OFFLINE)->GetBufferAdministration()->ClearModified();
}
