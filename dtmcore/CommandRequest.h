// The work items of the DTM core's worker thread: one request per order, with its type, the FDT
// invoke id and the argument texts, and the predicates that remove queued requests again.
#pragma once

#include "dtmframework/foundation/Event.h"
#include "dtmframework/foundation/WorkerQueue.h"
#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <memory>

// The values of CommandRequest::m_type.
namespace CommandRequestType {
enum : LONG {
    Upload = 0,
    Download = 1,
    ManageEditSession = 3,
    Print = 4,
    ExecuteMethod = 5,
    CloseConnection = 6,
    PublishTag = 7,
    PrepareOnline = 10,
    // A device method by id for a control (m_operation: the method id, m_text2: the control's
    // UI id), run by the method layer on the worker.
    CallMethod = 11,
};
} // namespace CommandRequestType

class CommandRequest {
public:
    // An order of the frame or of the core itself: the type and the invoke id, no texts.
    CommandRequest(LONG type, const _bstr_t& invokeId);
    // An edit-session request of a control.
    CommandRequest(LONG type, LONG sessionId, LONG operation, const _bstr_t& text, const _bstr_t& filterText,
                   const _bstr_t& text2);
    // An order with two argument texts.
    CommandRequest(LONG type, const _bstr_t& invokeId, const _bstr_t& text, const _bstr_t& text2);
    virtual ~CommandRequest();

    LONG m_type;
    _bstr_t m_invokeId;
    _bstr_t m_text;
    LONG m_sessionId = 0;
    LONG m_operation = 0;
    _bstr_t m_text2;
    _bstr_t m_filterText;
    // The parameter of an apply request; set after construction by the one caller that needs it.
    LONG m_parameterId = 0;
};

// What one documentation request carries between the caller that waits for it and the worker:
// each request has its own, so that a second request while the first waits (the caller serves its
// messages meanwhile) neither takes nor mixes the other's answer.
struct DocumentationOrder {
    // The frame's function call.
    _bstr_t functionCall{L""};
    // The documentation the worker built, and whether it built one.
    _bstr_t result{L""};
    bool produced = false;
    // Set when the request ends, handled by the worker or dropped unhandled.
    Threading::CEvent done{true, false};
};

// The documentation request of a caller that waits for it: the order's event is set when the
// request ends, handled by the worker or dropped unhandled (removed from the queue, or the queue
// ended).
class CPrintRequest : public CommandRequest {
public:
    explicit CPrintRequest(std::shared_ptr<DocumentationOrder> order);
    ~CPrintRequest() override;
    // The request was not queued: its end wakes nobody.
    void Disarm() { m_armed = false; }
    DocumentationOrder& Order() { return *m_order; }

private:
    std::shared_ptr<DocumentationOrder> m_order;
    bool m_armed = true;
};

// Matches every request.
class CFlushPredicate : public Threading::CPredicateBase<CommandRequest> {
public:
    bool operator()(CommandRequest* request) const override;
};

// Matches every request but the upload and download orders of the frame, which are finished with
// their own result instead of being dropped.
class CFlushAllButOrdersPredicate : public Threading::CPredicateBase<CommandRequest> {
public:
    bool operator()(CommandRequest* request) const override;
};

// Matches the edit-session requests of one operation; with a filter text, only those whose filter
// text equals it.
class CManageEditSessionPredicate : public Threading::CPredicateBase<CommandRequest> {
public:
    // Every request of the operation.
    explicit CManageEditSessionPredicate(LONG operation);
    // The requests of the operation; when all is false, only those with the filter text.
    CManageEditSessionPredicate(LONG operation, const _bstr_t& filterText, bool all);

    bool operator()(CommandRequest* request) const override;

private:
    LONG m_type = CommandRequestType::ManageEditSession;
    LONG m_operation;
    _bstr_t m_filterText;
    bool m_compareText;
};
