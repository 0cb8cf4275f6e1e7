// The frame's topology as the DTM base reaches it: the protocols a child DTM requires, the child
// nodes below a channel, and the creation and deletion of a child below one of the DTM's channels.
#include "dtmframework/base/DTMBaseImpl.h"

#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/NodeValueEnumerator.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/fdt/ChannelInterfaces.h"

#include <string>
#include <vector>

namespace {

constexpr FrameworkErrorCode InterfaceNotSupported = 540;
constexpr FrameworkErrorCode FrameRefused = 583;
constexpr const wchar_t* SourceUnit = L"DTMBaseImpl";
constexpr const wchar_t* SystemTagQuery = L"//DtmSystemTag/@systemTag";

_bstr_t Location(const wchar_t* method, int line)
{
    return FormatLocation(method, SourceUnit, line);
}

// Used in catch blocks that log and go on; the method name is left empty and the line tells the
// places apart.
_bstr_t CatchLocation(int line)
{
    return FormatLocation(L"", SourceUnit, line);
}

// An HRESULT as the records and messages show it: signed decimal.
std::wstring HResultText(HRESULT hr)
{
    // E_FAIL, 0x80004005, appears as -2147467259 and S_OK as 0.
    return std::to_wstring(static_cast<long>(hr));
}

// The frame's topology service, null when the container does not offer it (or there is none).
CComPtr<IFdtTopology> QueryTopology(CComPtr<IFdtContainer> container)
{
    CComPtr<IFdtTopology> topology;
    if (!container)
        return topology;
    const HRESULT hr = container.QueryInterface(&topology);
    // E_NOINTERFACE merely means that the container lacks the service and leads to the null
    // result. Other failures are real errors and are raised.
    if (FAILED(hr) && hr != E_NOINTERFACE)
        _com_issue_error(hr);
    return topology;
}

_bstr_t ChannelPathOf(IFdtChannel* channel)
{
    BSTR path = nullptr;
    const HRESULT hr = channel->GetChannelPath(&path);
    // The false argument attaches the returned string instead of copying it. This happens before
    // the HRESULT test, so the string is freed even when the error is raised.
    _bstr_t result(path, false);
    if (FAILED(hr))
        _com_issue_error(hr);
    return result;
}

// The topology service for an operation below one of the DTM's channels, after the condition
// check, with the channel's path: 540 without the service, 582 without the channel.
CComPtr<IFdtTopology> TopologyBelowChannel(CDTMBaseImpl& dtm, const _bstr_t& location, const _bstr_t& channelName,
                                           _bstr_t& channelPath)
{
    // The condition is checked before the frame is asked for anything, so a call that the current
    // state forbids ends here.
    dtm.VerifyCondition(FdtConditionTopology);
    CComPtr<IFdtTopology> topology = QueryTopology(dtm.GetFdtContainer());
    if (!topology)
        throw CBaseException(location, InterfaceNotSupported, L"IFdtTopology");
    // The temporary channel pointer lives until the end of this statement and keeps the channel
    // alive while its path is read. An unknown name leaves through the exception of
    // FindChannelByName.
    channelPath = ChannelPathOf(dtm.FindChannelByName(channelName));
    return topology;
}

// The values of the nodes that the query selects, in document order.
std::vector<_bstr_t> SelectedValues(IXMLDOMDocument2* document, const wchar_t* query)
{
    CComPtr<IXMLDOMNodeList> selected;
    if (FAILED(document->selectNodes(_bstr_t(query).GetBSTR(), &selected)))
        _com_issue_error(E_FAIL);
    // The count stays 0 when there is no node list, and the result is then an empty vector.
    LONG count = 0;
    if (selected)
        selected->get_length(&count);
    std::vector<_bstr_t> values;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> node;
        selected->get_item(i, &node);
        _variant_t value;
        // The queries of this unit select attributes, whose node value is their text. A node that
        // cannot be read is skipped without an error.
        if (node && SUCCEEDED(node->get_nodeValue(&value)))
            values.push_back(static_cast<_bstr_t>(value));
    }
    return values;
}

// The rethrowing catch ladder: the failure leaves as a framework exception with the location.
template <class Work> auto Rethrowing(const _bstr_t& location, Work work) -> decltype(work())
{
    try {
        // The result of the work is passed through, which gives CreateChild its return value; a
        // work without a result may be returned the same way.
        return work();
    } catch (...) {
        throw CaptureCurrentException(location);
    }
}

} // namespace

// Fetches the child DTM by its tag, reads its parameter document and looks for the protocol among
// the bus categories listed there. A missing child, a missing interface or an exception leads to
// false, so the caller cannot tell these from a protocol that is not required.
bool CDTMBaseImpl::IsProtocolRequired(const _bstr_t& systemTag, const _bstr_t& protocolId)
{
    bool required = false;
    // Declared outside the try block so that the release at the end still knows, after an
    // exception, whether a child was obtained.
    CComPtr<IDtm> child;
    try {
        GetDTMForSystemTag(child, systemTag);
        CComPtr<IDtmParameter> parameters;
        if (child) {
            const HRESULT hr = child.QueryInterface(&parameters);
            if (FAILED(hr) && hr != E_NOINTERFACE)
                _com_issue_error(hr);
        }
        BSTR answer = nullptr;
        if (parameters && SUCCEEDED(parameters->GetParameters(_bstr_t(L"FDT").GetBSTR(), &answer))) {
            // Takes over the returned string. The else branch frees it by hand, because no wrapper
            // owns it there; SysFreeString accepts null.
            const _bstr_t document(answer, false);
            CDeviceType deviceType(document, this);
            CComPtr<IXMLDOMDocument2> protocols =
                GetXMLLoader()->LoadFromString(deviceType.ExtractRequiredProtocols(), true, &g_NullNamespaceManager);
            if (protocols) {
                BSTR xml = nullptr;
                protocols->get_xml(&xml);
                Log(LOG_LEVEL_LIBRARY_TRACE, Location(L"CDTMBaseImpl::IsProtocolRequired", __LINE__),
                    L"Required protocols of the child DTM", _bstr_t(xml, false));
                // The child's values are compared, never made part of a query.
                for (const _bstr_t& category : SelectedValues(protocols, L"//fdt:BusCategory/@busCategory")) {
                    required = CStringUtilities::Equals(category, protocolId, true);
                    if (required)
                        break;
                }
            }
        } else {
            SysFreeString(answer);
        }
    } catch (...) {
        ::LogCurrentException(CatchLocation(__LINE__), GetTag());
    }
    // Balances GetDTMForSystemTag on both the normal and the exception path. Without a child there
    // is nothing to give back.
    if (child)
        ReleaseDTMForSystemTag(systemTag);
    return required;
}

// The tolerant counterpart of GetChildren: a missing service, a refused call or an exception is
// logged and the method returns normally. Tags are appended, so entries already in the vector
// remain.
void CDTMBaseImpl::GetLinkedDTMs(const _bstr_t& systemTag, const _bstr_t& channelPath, std::vector<_bstr_t>& tags)
{
    try {
        CComPtr<IFdtTopology> topology = QueryTopology(GetFdtContainer());
        // Inside the try block a forbidden state is logged like other failures and does not reach
        // the caller.
        VerifyCondition(FdtConditionTopology);
        if (!topology) {
            Log(LOG_LEVEL_WARNING, Location(L"CDTMBaseImpl::GetLinkedDTMs", __LINE__),
                L"Container application does not suppoert IFdtTopology");
            return;
        }
        BSTR answer = nullptr;
        const HRESULT hr = topology->GetChildNodes(systemTag.GetBSTR(), channelPath.GetBSTR(), &answer);
        // Attached before the HRESULT test, so the early return below frees the string too.
        const _bstr_t childNodes(answer, false);
        if (FAILED(hr)) {
            Log(LOG_LEVEL_WARNING, Location(L"CDTMBaseImpl::GetLinkedDTMs", __LINE__),
                L"IFdtContainer::GetChildNodes failed!", _bstr_t(HResultText(hr)));
            return;
        }
        CComPtr<IXMLDOMDocument2> document =
            GetXMLLoader()->LoadFromString(childNodes, true, &g_FdtCommonNamespaceManager);
        for (const _bstr_t& tag : SelectedValues(document, SystemTagQuery))
            tags.push_back(tag);
    } catch (...) {
        ::LogCurrentException(CatchLocation(__LINE__), GetTag());
    }
}

// Lists the children below one of this DTM's own channels, using its own system tag as the parent.
// Unlike GetLinkedDTMs it reports failures as exceptions; it also appends to the vector without
// clearing it.
void CDTMBaseImpl::GetChildren(const _bstr_t& channelName, std::vector<_bstr_t>& tags)
{
    // Built once outside the lambda, so the exceptions thrown inside and the entry added by
    // Rethrowing name the same place.
    const _bstr_t location = Location(L"CDTMBaseImpl::GetChildren", __LINE__);
    Rethrowing(location, [&] {
        _bstr_t channelPath;
        CComPtr<IFdtTopology> topology = TopologyBelowChannel(*this, location, channelName, channelPath);
        // The local copy keeps the string alive while the frame uses its raw BSTR.
        const _bstr_t systemTag = GetSystemTag();
        BSTR answer = nullptr;
        const HRESULT hr = topology->GetChildNodes(systemTag.GetBSTR(), channelPath.GetBSTR(), &answer);
        const _bstr_t childNodes(answer, false);
        if (FAILED(hr))
            throw CBaseException(location, FrameRefused, _bstr_t(L"IFdtTopology::GetChildren hr=" + HResultText(hr)));
        CXmlNodeValueEnumerator values;
        values.Load(childNodes, SystemTagQuery, false, &g_NullNamespaceManager);
        while (values.MoveNext())
            tags.push_back(static_cast<_bstr_t>(values.GetCurrentValue()));
    });
}

void CDTMBaseImpl::DeleteChild(const _bstr_t& channelName, const _bstr_t& child)
{
    const _bstr_t location = Location(L"CDTMBaseImpl::DeleteChild", __LINE__);
    Rethrowing(location, [&] {
        _bstr_t channelPath;
        CComPtr<IFdtTopology> topology = TopologyBelowChannel(*this, location, channelName, channelPath);
        VARIANT_BOOL deleted = VARIANT_FALSE;
        const HRESULT hr = topology->DeleteChild(child.GetBSTR(), channelPath.GetBSTR(), &deleted);
        // The frame can refuse in two ways: by a failed HRESULT or by success with a false flag.
        // In the second case the message typically ends in hr=0, which means a refusal without an
        // error code, not a success.
        if (FAILED(hr) || deleted != VARIANT_TRUE)
            throw CBaseException(location, FrameRefused, _bstr_t(L"IFdtTopology::DeleteChild hr=" + HResultText(hr)));
    });
}

// Returns the text with which the frame answers the creation. The result is not empty, because an
// empty answer counts as a refusal.
_bstr_t CDTMBaseImpl::CreateChild(const _bstr_t& channelName, const _bstr_t& childDescription)
{
    const _bstr_t location = Location(L"CDTMBaseImpl::CreateChild", __LINE__);
    return Rethrowing(location, [&] {
        _bstr_t channelPath;
        CComPtr<IFdtTopology> topology = TopologyBelowChannel(*this, location, channelName, channelPath);
        BSTR answer = nullptr;
        const HRESULT hr = topology->CreateChild(childDescription.GetBSTR(), channelPath.GetBSTR(), &answer);
        const _bstr_t created(answer, false);
        // An empty answer with S_OK is rejected as well; the message then shows hr=0.
        if (FAILED(hr) || created.length() == 0)
            throw CBaseException(location, FrameRefused, _bstr_t(L"IFdtTopology::CreateChild hr=" + HResultText(hr)));
        return created;
    });
}
