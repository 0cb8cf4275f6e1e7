/*
 * Loads a device list text into a DOM document and keeps one wrapper per Device element beside it,
 * so the text handed out later comes from the same tree the wrappers point into. LoadFromXML has
 * to succeed before GetXML can answer. AddDtmDevice extends the vector and leaves the document as
 * it is.
 */
#include "dtmframework/documents/DtmDeviceList.h"
#include "dtmframework/documents/DocumentHelpers.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/com/ComError.h"

namespace {

constexpr WORD kInvalidFunctionArgument = 551;

using dom_calls::Check;

} // namespace

CDtmDeviceList::~CDtmDeviceList()
{
    Clear();
}

void CDtmDeviceList::Clear()
{
    m_devices.clear();
    m_document = nullptr;
}

void CDtmDeviceList::LoadFromXML(const _bstr_t& xml)
{
    Clear();
    CNamespaceManager namespaces;
    namespaces.AddNamespace(L"devList", L"x-schema:DTMDeviceListSchema.xml");
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(xml, true, &namespaces);
    CComPtr<IXMLDOMNodeList> devices;
    Check(document->selectNodes(
        _bstr_t(L"/FDT/DeviceList/Device|/devList:FDT/devList:DeviceList/devList:Device").GetBSTR(), &devices));
    // The wrappers are collected here first: if a DOM call fails halfway through the loop, the
    // members stay as Clear left them, instead of holding a document with part of its devices.
    std::vector<std::unique_ptr<CDtmDevice>> found;
    LONG count = 0;
    if (devices)
        Check(devices->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> device;
        Check(devices->get_item(i, &device));
        found.push_back(std::make_unique<CDtmDevice>(device));
    }
    m_document = document;
    for (auto& device : found)
        AddDtmDevice(device.release());
}

void CDtmDeviceList::AddDtmDevice(CDtmDevice* device)
{
    if (!device)
        throw CBaseException(FRAMEWORK_LOCATION(L"CDtmDeviceList::AddDtmDevice"), kInvalidFunctionArgument, L"");
    m_devices.emplace_back(device);
}

_bstr_t CDtmDeviceList::GetXML()
{
    if (!m_document)
        throw CBaseException(FRAMEWORK_LOCATION(L"CDtmDeviceList::GetXML"), FrameworkError::ClassNotInitialized, L"");
    return documents_detail::NodeXml(m_document);
}
