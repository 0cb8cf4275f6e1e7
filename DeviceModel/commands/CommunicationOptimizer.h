// The set of parameter ids whose values are on their way from the device, so that a read that
// would bring nothing new can be left out.
#pragma once

#include "dtmframework/foundation/CriticalSection.h"

#include <set>
#include <vector>

class CCommandSelector;
class CCommandAssembler;
class IParameters;
class ICommandBasedCommunication;

class ICommunicationOptimizer {
public:
    virtual ~ICommunicationOptimizer() = default;
    // None lets an exception out.
    virtual void RemovePending(int parameterId) = 0;
    virtual void AddPending(int parameterId) = 0;
    virtual bool NeedsRead(int parameterId) = 0;
    virtual void Clear() = 0;
    virtual void RemovePendingOfCommand(int parameterId) = 0;
};

class CCommunicationOptimizer : public ICommunicationOptimizer {
public:
    CCommunicationOptimizer(CCommandSelector* selector, CCommandAssembler* assembler, IParameters* parameters,
                            ICommandBasedCommunication* communication);
    CCommunicationOptimizer(const CCommunicationOptimizer&) = delete;
    CCommunicationOptimizer& operator=(const CCommunicationOptimizer&) = delete;
    ~CCommunicationOptimizer() override;

    void RemovePending(int parameterId) override;
    // Only ids of primitive parameters are added.
    void AddPending(int parameterId) override;
    // True when the read command of the parameter would bring at least one value that is not pending;
    // afterwards every value that command brings is pending. False when there is no read command.
    bool NeedsRead(int parameterId) override;
    void Clear() override;
    // Releases every value that the read command of the parameter brings.
    void RemovePendingOfCommand(int parameterId) override;
    bool IsPending(int parameterId);

private:
    struct ReplyValue {
        int kind;
        // The parameter's id; meaningful only when resolved.
        int parameterId;
        // false for an element that does not resolve to a primitive parameter, and for an item of
        // an unknown kind.
        bool resolved;
    };
    std::vector<ReplyValue> FindReplyValues(int parameterId);

    std::set<int> m_pending;
    CCommandSelector* m_pSelector;
    CCommandAssembler* m_pAssembler;
    IParameters* m_pParameters;
    ICommandBasedCommunication* m_pCommunication;
    Threading::CCriticalSection m_lock;
};
