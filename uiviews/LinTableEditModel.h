// What the linearisation table view asks of the online control's edit model: the edit-session
// operations that read (21) and write (2, then 30) the table, the values of a transfer, the DTM's
// user messages and the edit model's timers.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "dtmframework/base/EditSessionOperations.h"
#include "uiframework/editmodel/BuiltInViews.h"

class ILinTableEditModel {
public:
    virtual ~ILinTableEditModel() = default;
    // True when the DTM took the request (operation 2 runs at once and its answer tells nothing);
    // a failing call raises a _com_error (E_POINTER without parameter access).
    virtual bool SendEditSessionOp2() = 0;
    virtual bool SendEditSessionOp21() = 0;
    virtual bool SendEditSessionOp30() = 0;
    // The DTM's refusal text, empty when it took the value; a failing call raises a _com_error.
    virtual _bstr_t SetEngineeringValue(ULONG parameterId, const _bstr_t& value) = 0;
    // Null when the DTM offers none.
    virtual CComPtr<IZelkUserInteraction> GetUserInteraction() = 0;
    virtual void StartTimer(UINT milliseconds, UINT_PTR id) = 0;
};

// The edit model of a built-in context: the operations go to the DTM's parameter access with the
// edit model's user-interface kind, the messages and timers to the edit model.
class CLinTableEditModel : public ILinTableEditModel {
public:
    explicit CLinTableEditModel(const BuiltInContext& context);

    bool SendEditSessionOp2() override { return SendOperation(EditSessionOperation::CommitEdits); }
    bool SendEditSessionOp21() override { return SendOperation(EditSessionOperation::ReadLinearisationTable); }
    bool SendEditSessionOp30() override { return SendOperation(EditSessionOperation::WriteLinearisationTable); }
    _bstr_t SetEngineeringValue(ULONG parameterId, const _bstr_t& value) override;
    CComPtr<IZelkUserInteraction> GetUserInteraction() override;
    void StartTimer(UINT milliseconds, UINT_PTR id) override;

private:
    bool SendOperation(long operation);

    CComPtr<IZelkParameterAccess> m_access;
    CEditModel* m_editModel;
    long m_uiKind;
};
