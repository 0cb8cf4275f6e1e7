// The identity check and consistency upload of a control as the edit model reaches them. Following
// the upload's notifications is not done here yet: Run consumes none.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/com/Bstr.h"

class CEditModelBase2;
class ITextResource;
class IUIController;

class CConsistencyUploaderProxy {
public:
    explicit CConsistencyUploaderProxy(CEditModelBase2* editModel) : m_editModel(editModel) {}
    void Initialize(IUIController* controller, IZelkParameterAccess* access, ITextResource* texts,
                    const _bstr_t& progId)
    {
        m_controller = controller;
        m_access = access;
        m_texts = texts;
        m_progId = progId;
    }
    // True when the notification belonged to the upload.
    bool Run(long, const _bstr_t&) { return false; }
    // 0 idle, 1 loading, 2 progress: the cyclic reading rests while it is not 0.
    long GetState() const { return m_state; }
    void SetViewId(long viewId) { m_viewId = viewId; }
    long GetViewId() const { return m_viewId; }

private:
    CEditModelBase2* m_editModel;
    IUIController* m_controller = nullptr;
    CComPtr<IZelkParameterAccess> m_access;
    ITextResource* m_texts = nullptr;
    _bstr_t m_progId;
    long m_viewId = 0;
    long m_state = 0;
};
