/*
 * Links a channel to the DTM that owns it. The owner half forwards state checks, tags, errors and
 * data set locking to m_dtm; the child half wraps a proxy for one child DTM, picked by system tag.
 * CreateChildProxy joins them by passing the DTM as the child's container services.
 */
#include "dtmframework/communication/DTMBaseChannelOwner.h"

#include "dtmframework/base/DTMBase.h"
#include "dtmframework/documents/DTMParameterDocumentImpl.h"
#include "dtmframework/documents/PersistenceManager.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/NamespaceManager.h"

CChannelChildProxy::CChannelChildProxy(IContainerServices* container, const _bstr_t& systemTag)
    : m_proxy(container, systemTag)
{
}

void CChannelChildProxy::LoadDTM()
{
    m_proxy.LoadDTM();
}

CComPtr<IXMLDOMDocument2> CChannelChildProxy::GetParameterDocument()
{
    CDTMParameterDocumentImpl document;
    m_proxy.GetBusInformation(document);
    // The smart pointer holds its own reference, so the DOM outlives the local document object.
    CComPtr<IXMLDOMDocument2> dom = document.GetDocument();
    // The channel's queries name the FDT data types with the prefix fdt.
    g_FdtCommonNamespaceManager.ApplyTo(dom);
    return dom;
}

void CChannelChildProxy::ReleaseDTM()
{
    m_proxy.ReleaseDTM();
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
    // False means either no persistence manager or a refused lock; the caller cannot tell which.
    return persistence && persistence->LockDataSet();
}

void CDTMBaseChannelOwner::UnlockDataSet()
{
    // Without a manager LockDataSet took no lock, so there is nothing to release.
    if (CPersistenceManager* persistence = m_dtm.GetPersistenceManager())
        persistence->UnlockDataSet();
}

IRepository* CDTMBaseChannelOwner::GetRepository()
{
    CPersistenceManager* persistence = m_dtm.GetPersistenceManager();
    // Throwing here means callers never receive a null repository.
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
    // The caller owns the returned proxy.
    return std::make_unique<CChannelChildProxy>(static_cast<IContainerServices*>(&m_dtm), systemTag);
}
