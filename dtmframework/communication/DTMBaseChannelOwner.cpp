#include "dtmframework/communication/DTMBaseChannelOwner.h"

#include "dtmframework/base/DTMBase.h"
#include "dtmframework/documents/PersistenceManager.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"

namespace {
constexpr FrameworkErrorCode kDtmNotFound = 539;
constexpr FrameworkErrorCode kInterfaceNotSupported = 540;
} // namespace

CChannelChildProxy::CChannelChildProxy(IContainerServices* container, const _bstr_t& systemTag)
    : m_pContainer(container), m_systemTag(systemTag)
{
}

CChannelChildProxy::~CChannelChildProxy()
{
    try {
        ReleaseDTM();
    }
    FRAMEWORK_CATCH_LOG(L"CChannelChildProxy::~CChannelChildProxy")
}

void CChannelChildProxy::LoadDTM()
{
    if (m_dtm)
        return;
    if (m_pContainer)
        m_pContainer->GetDTMForSystemTag(m_dtm, m_systemTag);
    if (!m_dtm)
        throw CBaseException(FRAMEWORK_LOCATION(L"CChannelChildProxy::LoadDTM"), kDtmNotFound, m_systemTag);
}

CComPtr<IXMLDOMDocument2> CChannelChildProxy::GetParameterDocument()
{
    LoadDTM();
    CComQIPtr<IDtmParameter> parameters(m_dtm.p);
    if (!parameters)
        throw CBaseException(FRAMEWORK_LOCATION(L"CChannelChildProxy::GetParameterDocument"), kInterfaceNotSupported,
                             L"IDtmParameter");
    BSTR text = nullptr;
    if (FAILED(parameters->GetParameters(_bstr_t(L"FDT").GetBSTR(), &text)) || !text)
        return nullptr;
    const _bstr_t document(text, false);
    return GetXMLLoader()->LoadFromString(document, false, &g_FdtCommonNamespaceManager);
}

void CChannelChildProxy::ReleaseDTM()
{
    if (!m_dtm)
        return;
    m_dtm = nullptr;
    if (m_pContainer)
        m_pContainer->ReleaseDTMForSystemTag(m_systemTag);
}

void CDTMBaseChannelOwner::VerifyCondition(DtmTrigger trigger)
{
    m_dtm.VerifyCondition(trigger);
}

_bstr_t CDTMBaseChannelOwner::GetSystemTag()
{
    return m_dtm.GetSystemTag();
}

_bstr_t CDTMBaseChannelOwner::GetTag()
{
    return m_dtm.GetTag();
}

void CDTMBaseChannelOwner::SignalError(const _bstr_t& text)
{
    m_dtm.SignalError(text);
}

bool CDTMBaseChannelOwner::LockDataSet()
{
    CPersistenceManager* persistence = m_dtm.GetPersistenceManager();
    return persistence && persistence->LockDataSet();
}

void CDTMBaseChannelOwner::UnlockDataSet()
{
    if (CPersistenceManager* persistence = m_dtm.GetPersistenceManager())
        persistence->UnlockDataSet();
}

IRepository* CDTMBaseChannelOwner::GetRepository()
{
    CPersistenceManager* persistence = m_dtm.GetPersistenceManager();
    if (!persistence)
        throw CBaseException(FRAMEWORK_LOCATION(L"CDTMBaseChannelOwner::GetRepository"),
                             FrameworkError::ClassNotInitialized, L"");
    return &persistence->GetRepository();
}

void CDTMBaseChannelOwner::LockPublishUnlockSequence()
{
    m_dtm.LockPublishUnlockSequence();
}

std::unique_ptr<IChannelChild> CDTMBaseChannelOwner::CreateChildProxy(const _bstr_t& systemTag)
{
    return std::make_unique<CChannelChildProxy>(static_cast<IContainerServices*>(&m_dtm), systemTag);
}
