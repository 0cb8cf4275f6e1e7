/*
 * Builds the worker's requests and decides which queued ones a predicate picks. The constructors
 * set unused texts to L"", and the predicates look only at type, operation and filter text. A
 * print request also wakes its waiting caller when it is destroyed.
 */
#include "dtmcore/CommandRequest.h"

#include <utility>

CommandRequest::CommandRequest(LONG type, const _bstr_t& invokeId)
    : m_type(type), m_invokeId(invokeId), m_text(L""), m_text2(L""), m_filterText(L"")
{
}

CommandRequest::CommandRequest(LONG type, LONG sessionId, LONG operation, const _bstr_t& text,
                               const _bstr_t& filterText, const _bstr_t& text2)
    : m_type(type), m_invokeId(L""), m_text(text), m_sessionId(sessionId), m_operation(operation), m_text2(text2),
      m_filterText(filterText)
{
}

CommandRequest::CommandRequest(LONG type, const _bstr_t& invokeId, const _bstr_t& text, const _bstr_t& text2)
    : m_type(type), m_invokeId(invokeId), m_text(text), m_text2(text2), m_filterText(L"")
{
}

CommandRequest::~CommandRequest() = default;

CPrintRequest::CPrintRequest(std::shared_ptr<DocumentationOrder> order)
    : CommandRequest(CommandRequestType::Print, _bstr_t(L"")), m_order(std::move(order))
{
}

CPrintRequest::~CPrintRequest()
{
    // Destruction covers every way a request can end. The members go after this body, so the order
    // still exists while its event is set.
    if (m_armed)
        m_order->done.Set();
}

bool CFlushPredicate::operator()(CommandRequest*) const
{
    return true;
}

bool CFlushAllButOrdersPredicate::operator()(CommandRequest* request) const
{
    // Unlike CFlushPredicate, this one does not match a null request.
    return request && request->m_type != CommandRequestType::Upload && request->m_type != CommandRequestType::Download;
}

CManageEditSessionPredicate::CManageEditSessionPredicate(LONG operation)
    : m_operation(operation), m_filterText(L""), m_compareText(false)
{
}

CManageEditSessionPredicate::CManageEditSessionPredicate(LONG operation, const _bstr_t& filterText, bool all)
    : m_operation(operation), m_filterText(filterText), m_compareText(!all)
{
}

bool CManageEditSessionPredicate::operator()(CommandRequest* request) const
{
    if (!request || request->m_type != m_type || request->m_operation != m_operation)
        return false;
    return !m_compareText || request->m_filterText == m_filterText;
}
