// The record of one FDT request and, once it is answered or failed, of its answer.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

enum RequestKind : LONG {
    RequestKindConnect = 0,
    RequestKindDisconnect = 1,
    RequestKindTransaction = 2,
    // A waiting item of this kind without an invoke id accepts every answer.
    RequestKindAny = 3,
};

class RequestItem {
public:
    RequestItem() = default;
    RequestItem(RequestKind kind, const _bstr_t& invokeId, const _bstr_t& request, bool keep);
    RequestItem(const RequestItem&) = default;
    RequestItem& operator=(const RequestItem&) = default;
    virtual ~RequestItem() = default;

    void CopyTo(RequestItem& target) const { target = *this; }
    // Stores the answer: not failed, completed.
    void SetResponse(const _bstr_t& response);
    // Failed without an answer (abort, uninitialisation): empty response, completed.
    void SetFailed();
    // Whether this answer is the one the waiter waits for: a waiter without invoke id of kind Any
    // takes everything; otherwise the invoke ids must be equal, or the waiter's kind (not Any)
    // equals this kind.
    bool Matches(const RequestItem& waiter) const;

    bool GetRequestFlag() const { return m_keep; }
    _bstr_t GetInvokeId() const { return m_invokeId; }
    void SetInvokeId(const _bstr_t& invokeId) { m_invokeId = invokeId; }
    RequestKind GetKind() const { return m_kind; }
    void SetKind(RequestKind kind) { m_kind = kind; }
    bool IsFailed() const { return m_failed; }
    bool IsCompleted() const { return m_completed; }
    _bstr_t GetResponse() const { return m_response; }
    _bstr_t GetRequest() const { return m_request; }

private:
    _bstr_t m_request;
    _bstr_t m_response;
    _bstr_t m_invokeId;
    bool m_failed = false;
    bool m_completed = false;
    RequestKind m_kind = RequestKindAny;
    bool m_keep = false;
};
