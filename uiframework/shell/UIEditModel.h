// The edit model of a control as the shell, the controller and the areas use it.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/win32/Window.h"
#include "uiframework/shell/InternalUpdateUI.h"

class CUIEventBase;
class IUIController;
class ITextResource;

class IUIEditModel : public IInternalUpdateUI {
public:
    // Keeps the controller and the texts and asks the DTM for what it needs.
    virtual void Initialize(IUIController* controller, ITextResource* texts, const CComPtr<IUnknown>& dtm,
                            const _bstr_t& invokeId, const _bstr_t& progId) = 0;
    virtual void SetFunctionCall(const _bstr_t& functionCall) = 0;
    virtual void Start() = 0;
    virtual void SetUserLevel(const _bstr_t& userLevel) = 0;
    // True when the event was handled.
    virtual bool HandleEvent(CUIEventBase* event) = 0;
    virtual bool IsInputEnabled() = 0;
    // False while the edit model refuses to let the control close.
    virtual bool CanClose() = 0;
    // Stops the edit model's DTM work and lets go of the DTM.
    virtual void ReleaseDtm() = 0;
    virtual void UpdateSummarizedStatus(long viewId) = 0;
    virtual void ShowHelp(long viewId, DWORD helpContextId) = 0;
};
