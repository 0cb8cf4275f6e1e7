// A parameter access of the tests in place of the DTM's: it answers GetParameterDescription with a
// control kind and a ControlData text set per parameter id (the id as the interface's signed number)
// and counts the calls. Every other method answers E_NOTIMPL.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/com/ComObject.h"

#include <map>
#include <string>
#include <vector>

namespace editmodel_test {

struct DescriptionCall {
    LONG uiKind;
    LONG viewId;
    LONG parameterId;
};

class CFakeParameterAccess : public platform::ComObject<IZelkParameterAccess> {
public:
    // The answer to every later request for the id; with a failure result the text goes out too.
    void SetAnswer(LONG parameterId, LONG controlKind, const std::wstring& controlData, HRESULT result = S_OK)
    {
        m_answers[parameterId] = Answer{controlKind, controlData, result};
    }
    // Fails every later request for the id with the result, answering no text.
    void SetFailure(LONG parameterId, HRESULT result) { m_answers[parameterId] = Answer{0, L"", result}; }

    const std::vector<DescriptionCall>& Calls() const { return m_calls; }
    std::size_t CallsFor(LONG parameterId) const
    {
        std::size_t count = 0;
        for (const DescriptionCall& call : m_calls)
            count += call.parameterId == parameterId;
        return count;
    }

    HRESULT GetParameterDescription(LONG uiKind, LONG viewId, LONG parameterId, LONG* controlKind,
                                    BSTR* controlData) override
    {
        m_calls.push_back({uiKind, viewId, parameterId});
        if (!controlKind || !controlData)
            return E_POINTER;
        const auto found = m_answers.find(parameterId);
        if (found == m_answers.end()) {
            // What the DTM answers for a parameter it does not hold.
            *controlKind = 4;
            *controlData = SysAllocString(L"<ControlData />");
            return S_OK;
        }
        // A failing answer with a text hands the text out all the same: the caller frees it.
        if (FAILED(found->second.result) && found->second.text.empty())
            return found->second.result;
        *controlKind = found->second.kind;
        *controlData = SysAllocStringLen(found->second.text.data(), static_cast<UINT>(found->second.text.size()));
        return found->second.result;
    }

    HRESULT GetLayoutDescription(BSTR, LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetViewData(BSTR, LONG, LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetViewDataForControls(LONG, LONG, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT SetEngineeringValue(LONG, LONG, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT RequestParameterRead(LONG, BSTR, LONG, VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT RequestApplyData(LONG, BSTR, LONG, BSTR, VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT CancelParameterReads(BSTR, VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT CancelApplyData(BSTR, VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT ManageEditSession(LONG, LONG, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetDataSourceOfFunction(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT GetMenuLayoutDescription(BSTR, LONG, LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT ParameterExists(LONG, LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }

protected:
    void* FindBaseInterface(REFIID iid) override
    {
        return IsEqualIID(iid, IID_IDispatch) ? static_cast<IDispatch*>(this) : nullptr;
    }

private:
    struct Answer {
        LONG kind;
        std::wstring text;
        HRESULT result;
    };
    std::map<LONG, Answer> m_answers;
    std::vector<DescriptionCall> m_calls;
};

// A new fake access, held by the caller's reference.
inline CComPtr<CFakeParameterAccess> MakeFakeAccess()
{
    return CComPtr<CFakeParameterAccess>(new CFakeParameterAccess());
}

} // namespace editmodel_test
