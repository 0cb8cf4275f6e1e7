// The connection of event sinks to the controls whose events they take.
#include "platform/com/DispEvents.h"

namespace platform {

namespace {

// The interface a sink connects to: its own, or the control's default events for IID_NULL.
HRESULT SinkInterface(IUnknown* control, const IID& wanted, IID& iid)
{
    if (!IsEqualIID(wanted, IID_NULL)) {
        iid = wanted;
        return S_OK;
    }
    CComPtr<IProvideClassInfo2> info;
    HRESULT hr = control->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info));
    if (FAILED(hr))
        return hr;
    return info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &iid);
}

} // namespace

HRESULT DispEventBase::DispEventAdvise(IUnknown* control, const IID* iid)
{
    if (!control)
        return E_POINTER;
    if (m_dwEventCookie)
        return CONNECT_E_ADVISELIMIT;
    IID connected = IID_NULL;
    HRESULT hr = SinkInterface(control, iid ? *iid : *m_piid, connected);
    if (FAILED(hr))
        return hr;
    m_iid = connected;
    hr = AtlAdvise(control, static_cast<IDispatch*>(this), m_iid, &m_dwEventCookie);
    if (FAILED(hr))
        m_dwEventCookie = 0;
    return hr;
}

HRESULT DispEventBase::DispEventUnadvise(IUnknown* control, const IID* iid)
{
    if (!control)
        return E_POINTER;
    if (!m_dwEventCookie)
        return CONNECT_E_NOCONNECTION;
    const HRESULT hr = AtlUnadvise(control, iid ? *iid : m_iid, m_dwEventCookie);
    m_dwEventCookie = 0;
    return hr;
}

} // namespace platform
