/*
 * Reads and writes another DTM's parameter document over its IDtmParameter interface. Reading and
 * writing both go through QueryParameters and from there through LoadDTM, so the first of these
 * calls also fetches the DTM from the frame. The reference in m_pDTM is the only changing state,
 * and no lock guards it here. SetBusInformation combines the steps into read, modify, write and
 * read back.
 */
#include "dtmframework/base/DTMProxy.h"

#include "dtmframework/base/ContainerServices.h"
#include "dtmframework/communication/BusInformation.h"
#include "dtmframework/documents/DTMParameterDocumentImpl.h"
#include "dtmframework/foundation/BaseException.h"

#include <memory>
#include <utility>

namespace {

constexpr FrameworkErrorCode DtmNotFound = 539;
constexpr FrameworkErrorCode InterfaceNotSupported = 540;
constexpr FrameworkErrorCode ParametersNotAccepted = 541;
constexpr const wchar_t* SourceUnit = L"DTMProxy";
constexpr const wchar_t* ParameterPath = L"FDT";

_bstr_t Location(const wchar_t* method, int line)
{
    return FormatLocation(method, SourceUnit, line);
}

} // namespace

// The container services are held as a plain pointer and must outlive the proxy, because the
// destructor may still call them.
CDTMProxy::CDTMProxy(IContainerServices* containerServices, const _bstr_t& systemTag)
    : m_systemTag(systemTag.c_str()), m_pContainerServices(containerServices)
{
}

CDTMProxy::~CDTMProxy()
{
    ReleaseDTM();
}

CComPtr<IDtm> CDTMProxy::LoadDTM()
{
    if (!m_pDTM && m_pContainerServices)
        m_pContainerServices->GetDTMForSystemTag(m_pDTM, m_systemTag);
    if (!m_pDTM)
        throw CBaseException(Location(L"CDTMProxy::LoadDTM", __LINE__), DtmNotFound, L"");
    return m_pDTM;
}

void CDTMProxy::ReleaseDTM()
{
    if (!m_pDTM)
        return;
    // Taken out of the proxy first, so that it is given back once only whatever the frame
    // answers; the reference itself goes after the frame was told.
    CComPtr<IDtm> held;
    std::swap(held.p, m_pDTM.p);
    try {
        // The pointer needs no check: m_pDTM is only filled through these services.
        m_pContainerServices->ReleaseDTMForSystemTag(m_systemTag);
    } catch (...) {
        ::LogCurrentException(Location(L"CDTMProxy::ReleaseDTM", __LINE__));
    }
}

CComPtr<IDtmParameter> CDTMProxy::QueryParameters(const _bstr_t& location)
{
    CComPtr<IDtm> dtm = LoadDTM();
    CComPtr<IDtmParameter> parameters;
    const HRESULT hr = dtm.QueryInterface(&parameters);
    // E_NOINTERFACE falls through to the 540 below; any other failure is raised as a COM error.
    if (FAILED(hr) && hr != E_NOINTERFACE)
        _com_issue_error(hr);
    if (!parameters)
        throw CBaseException(location, InterfaceNotSupported, L"IDtmParameter");
    return parameters;
}

void CDTMProxy::GetBusInformation(CDTMParameterDocumentImpl& parameterDocument)
{
    CComPtr<IDtmParameter> parameters = QueryParameters(Location(L"CDTMProxy::GetBusInformation", __LINE__));
    BSTR answer = nullptr;
    if (FAILED(parameters->GetParameters(_bstr_t(ParameterPath).GetBSTR(), &answer))) {
        // Clearing the pointer after the free matters, since the _bstr_t below takes ownership
        // without copying and would otherwise free the string again.
        SysFreeString(answer);
        answer = nullptr;
    }
    // A failed call leaves the answer empty, which does not load.
    parameterDocument.LoadXML(_bstr_t(answer, false));
}

void CDTMProxy::SetParameterDocument(CDTMParameterDocumentImpl& parameterDocument)
{
    CComPtr<IDtmParameter> parameters = QueryParameters(Location(L"CDTMProxy::SetParameterDocument", __LINE__));
    const _bstr_t document = parameterDocument.GetXML();
    VARIANT_BOOL accepted = VARIANT_FALSE;
    const HRESULT hr = parameters->SetParameters(_bstr_t(ParameterPath).GetBSTR(), document.GetBSTR(), &accepted);
    // A successful call is not enough, as the DTM can return S_OK and still refuse through the
    // flag. VARIANT_TRUE is -1, so an answer of 1 counts as refused too.
    if (FAILED(hr) || accepted != VARIANT_TRUE)
        throw CBaseException(Location(L"CDTMProxy::SetParameterDocument", __LINE__), ParametersNotAccepted, L"");
}

void CDTMProxy::SetBusInformation(CBusInformation* busInformation)
{
    try {
        if (!busInformation)
            _com_issue_error(E_POINTER);
        CDTMParameterDocumentImpl document;
        document.Initialize(nullptr, _bstr_t(L""));
        GetBusInformation(document);
        document.SetBusInformation(busInformation);
        SetParameterDocument(document);
        // What the DTM reports now must be what was written.
        GetBusInformation(document);
        // The read-back goes into a clone, so that the caller's object stays the reference for the
        // comparison.
        std::unique_ptr<CBusInformation> reported(busInformation->Clone());
        document.GetBusInformation(reported.get());
        if (!reported->IsEqual(busInformation))
            throw CBaseException(Location(L"CDTMProxy::SetBusInformation", __LINE__), ParametersNotAccepted, L"");
    } catch (...) {
        // Failures of every step, the null check included, leave with this method's location.
        throw CaptureCurrentException(Location(L"CDTMProxy::SetBusInformation", __LINE__));
    }
}
