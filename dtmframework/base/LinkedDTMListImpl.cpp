/*
 * Builds and holds the items for the child DTMs linked below a channel. Refresh gets their tags
 * from the container services, creates an item and a bus information object for each, and lets the
 * item read its child through a DTM proxy; a child that cannot be read is left out. The container
 * services are borrowed: they must be set by Initialize before Refresh and outlive the items,
 * which use them again when bus information is written.
 */
#include "dtmframework/base/LinkedDTMListImpl.h"

#include "dtmframework/base/ContainerServices.h"
#include "dtmframework/base/DTMProxy.h"
#include "dtmframework/communication/BusInformation.h"
#include "dtmframework/documents/DTMParameterDocumentImpl.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/XmlUtilities.h"

namespace {

constexpr FrameworkErrorCode InvalidIndex = 513;
constexpr FrameworkErrorCode ProtocolNotSupported = 557;
constexpr const wchar_t* SourceUnit = L"LinkedDTMListImpl";

_bstr_t Location(const wchar_t* method, int line)
{
    return FormatLocation(method, SourceUnit, line);
}

} // namespace

// --- CLinkedDTMImpl ---------------------------------------------------------------------------

CLinkedDTMImpl::~CLinkedDTMImpl() = default;

bool CLinkedDTMImpl::Initialize(const _bstr_t& systemTag, CBusInformation* busInformation,
                                IContainerServices* containerServices)
{
    // Ownership passes before anything is read, so the caller must not delete the object even when
    // false is returned.
    m_pBusInformation.reset(busInformation);
    m_systemTag = _bstr_t(systemTag.c_str());
    m_pContainerServices = containerServices;
    return ReadFromDTM();
}

bool CLinkedDTMImpl::ReadFromDTM()
{
    // Failures are logged and reported as false, not raised. The fields are filled one after
    // another, so a failure halfway leaves new values beside older ones.
    try {
        CDTMProxy proxy(m_pContainerServices, m_systemTag);
        CDTMParameterDocumentImpl document;
        proxy.GetBusInformation(document);
        CComPtr<IXMLDOMDocument2> dom = document.GetDocument();
        m_tag = CXMLUtilities::GetNodeValue(dom, L"//DtmDevice/@fdt:tag", false);
        m_deviceTypeName = CXMLUtilities::GetNodeValue(dom, L"//fdt:DtmDeviceType/fdt:VersionInformation/@name", false);
        if (!m_pBusInformation)
            throw CBaseException(Location(L"CLinkedDTMImpl::ReadFromDTM", __LINE__),
                                 FrameworkError::ClassNotInitialized, L"");
        document.GetBusInformation(m_pBusInformation.get());
        return true;
    } catch (...) {
        ::LogCurrentException(Location(L"", __LINE__));
    }
    return false;
}

void CLinkedDTMImpl::SetBusInformation(const _bstr_t& busInformationXml)
{
    if (!m_pBusInformation)
        throw CBaseException(Location(L"CLinkedDTMImpl::SetBusInformation", __LINE__),
                             FrameworkError::ClassNotInitialized, L"");
    CDTMProxy proxy(m_pContainerServices, m_systemTag);
    // The text is parsed into a copy, so a parse error or a failed write leaves the item's own bus
    // information as it was.
    std::unique_ptr<CBusInformation> written(m_pBusInformation->Clone());
    written->Parse(busInformationXml);
    proxy.SetBusInformation(written.get());
    // Takes over what the child now reports, not what was sent. The result is not passed on: a
    // failed re-read is only logged.
    ReadFromDTM();
}

_bstr_t CLinkedDTMImpl::GetBusInformation()
{
    return m_pBusInformation ? m_pBusInformation->WriteToXML() : _bstr_t(L"");
}

// --- CLinkedDTMListImpl -----------------------------------------------------------------------

CLinkedDTMListImpl::~CLinkedDTMListImpl()
{
    Clear();
}

int CLinkedDTMListImpl::GetCount()
{
    return static_cast<int>(m_items.size());
}

CLinkedDTM* CLinkedDTMListImpl::GetAt(int index)
{
    if (index < 0 || index >= GetCount())
        throw CBaseException(Location(L"CLinkedDTMListImpl::GetAt", __LINE__), InvalidIndex, L"");
    return m_items[static_cast<std::size_t>(index)].get();
}

void CLinkedDTMListImpl::Clear()
{
    // Destroys the items, so pointers obtained from GetAt are invalid afterwards, also after a
    // Refresh.
    m_items.clear();
}

void CLinkedDTMListImpl::Refresh(const _bstr_t& systemTag, const _bstr_t& channelPath, const _bstr_t& busProtocolId)
{
    if (!m_pContainerServices)
        throw CBaseException(Location(L"CLinkedDTMListImpl::Refresh", __LINE__), FrameworkError::ClassNotInitialized,
                             L"");
    // Emptied before the frame is asked, so an error later on cannot leave the former children in
    // the list.
    Clear();
    std::vector<_bstr_t> tags;
    m_pContainerServices->GetLinkedDTMs(systemTag, channelPath, tags);
    for (const _bstr_t& tag : tags) {
        auto item = std::make_unique<CLinkedDTMImpl>();
        CBusInformation* busInformation = CreateBusInformationForProtocols(busProtocolId);
        // Checked per child: without linked children, an unsupported protocol raises nothing.
        if (!busInformation)
            throw CBaseException(Location(L"CLinkedDTMListImpl::Refresh", __LINE__), ProtocolNotSupported,
                                 busProtocolId);
        if (item->Initialize(tag, busInformation, m_pContainerServices))
            m_items.push_back(std::move(item));
    }
}

void CLinkedDTMListImpl::Initialize(IContainerServices* containerServices)
{
    m_pContainerServices = containerServices;
}
