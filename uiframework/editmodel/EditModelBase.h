// The first base of every edit model: the shared state (controller, texts, the DTM's base services,
// the function call, the user level and the ProgID) and the default bodies, which handle no event.
#pragma once

#include "platform/fdt/SatelliteInterfaces.h"
#include "uiframework/shell/UIEditModel.h"
#include "uiframework/shell/UIEventCallback.h"

// The optional interface of a DTM that the edit model asks for and keeps without using it.
inline constexpr IID IID_IDtmFrameInterface = ::platform::make_guid("6563a3bc-9dce-4d6c-8435-b9c4932192a7");

class CEditModelBase : public IUIEditModel, public IUIEventCallback {
public:
    CEditModelBase() = default;
    ~CEditModelBase() override = default;
    CEditModelBase(const CEditModelBase&) = delete;
    CEditModelBase& operator=(const CEditModelBase&) = delete;

    void UpdateUI(long, const _bstr_t&) override {}
    // Keeps controller and texts and asks the DTM for its optional interfaces: E_NOINTERFACE leaves
    // one null, another failure raises a _com_error.
    void Initialize(IUIController* controller, ITextResource* texts, const CComPtr<IUnknown>& dtm,
                    const _bstr_t& invokeId, const _bstr_t& progId) override;
    void SetFunctionCall(const _bstr_t& functionCall) override { m_functionCall = functionCall; }
    void Start() override {}
    void SetUserLevel(const _bstr_t& userLevel) override { m_userLevel = userLevel; }
    bool HandleEvent(CUIEventBase* event) override;
    // Registered at the DTM and not an observer (exact case).
    bool IsInputEnabled() override;
    bool CanClose() override { return true; }
    void ReleaseDtm() override;
    // The worst state of all registered views, mapped to the summarized state.
    void UpdateSummarizedStatus(long viewId) override;
    void ShowHelp(long, DWORD) override {}

    bool OnAction(CActionEvent*) override { return false; }
    bool OnViewActivated(CViewActivatedEvent*) override { return false; }
    bool OnViewRequest(CViewRequestEvent*) override { return false; }
    bool OnCustomDialogRequest(CCustomDialogRequestEvent*) override { return false; }
    bool OnBitEnumSet(CBitEnumSetEvent*) override { return false; }
    bool OnComboBoxSet(CComboBoxSetEvent*) override { return false; }
    bool OnTextDataSet(CTextDataSetEvent*) override { return false; }
    bool OnGenericSet(CGenericSetEvent*) override { return false; }
    bool OnOptionSet(COptionSetEvent*) override { return false; }
    bool OnStatusAreaEvent(CStatusAreaEvent*) override { return false; }
    bool OnViewChanging(CViewChangingEvent*) override { return false; }

    CComPtr<IDTMBaseServices> GetDtmBaseServices() const { return m_baseServices; }
    // The view state (0 to 5) of the worst view as the status area shows it: 5 -> 0, 4 -> 1, 3 -> 2,
    // anything else 3.
    static int SummarizedState(int viewState);

protected:
    IUIController* m_controller = nullptr;
    CComPtr<IUnknown> m_frameInterface;
    CComPtr<IDTMBaseServices> m_baseServices;
    _bstr_t m_invokeId;
    ITextResource* m_textResource = nullptr;
    _bstr_t m_functionCall;
    _bstr_t m_userLevel;
    _bstr_t m_progId;
};
