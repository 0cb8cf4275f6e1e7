// A user-interface control of the frame's own: the frame initialises it with the DTM like a real
// control, it registers at the DTM through the DTM's base services, and it records every call it
// receives (initialisation, release, notifications) with its thread.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/fdt/FdtInterfaces.h"
#include "tools/testframe/CallRecorder.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testframe {

class CMethodPageScript;

class CFakeControl : public platform::ComObject<IDtmActiveXControl, IUpdateUI> {
public:
    // progId: the text the control registers under; lockRequest: whether it asks for a data-set lock.
    CFakeControl(std::wstring progId, std::shared_ptr<CCallRecorder> recorder, bool lockRequest = true);

    // IDtmActiveXControl: Init registers at the DTM and answers the registration's result;
    // PrepareToRelease unregisters and lets go of the DTM.
    HRESULT Init(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result) override;
    HRESULT PrepareToRelease(VARIANT_BOOL* result) override;
    // IUpdateUI
    HRESULT UpdateUI(LONG code, VARIANT text) override;

    std::wstring InvokeId() const;
    bool IsRegistered() const;
    // Hands every later notification to the script as well (null: no script). With a poster, the
    // script's part runs later, through the poster, on the control's thread, as a user answers
    // after the control has shown the page; without, inside UpdateUI. The script is not owned.
    void SetPageScript(CMethodPageScript* script, std::function<void(std::function<void()>)> poster = {});

    // The DTM's parameter access as the control got it with Init (null before, or when the DTM
    // offers none). Call it on the control's thread, the frame thread.
    CComPtr<IZelkParameterAccess> ParameterAccess() const;
    // The calls a control makes most, on the frame thread; the texts are empty after a failure.
    HRESULT GetParameterDescription(LONG uiKind, LONG viewId, LONG parameterId, LONG& controlKind,
                                    std::wstring& controlData) const;
    HRESULT GetViewDataForControls(LONG uiKind, const std::wstring& controls, std::wstring& viewData) const;
    HRESULT SetEngineeringValue(LONG uiKind, LONG parameterId, const std::wstring& value,
                                std::wstring& errorText) const;
    // The layout requests of the control's own ProgID.
    HRESULT GetLayoutDescription(LONG uiKind, std::wstring& layout) const;
    HRESULT GetMenuLayoutDescription(LONG uiKind, LONG viewId, std::wstring& layout) const;
    HRESULT GetViewData(LONG uiKind, LONG viewId, std::wstring& viewData) const;

    // One screen as a control builds it: a navigation entry, the layout of its view and the view's
    // data.
    struct Screen {
        LONG viewId = 0;
        std::wstring label;
        // The view ids of the entries above it, from the top.
        std::vector<LONG> path;
        std::wstring layout;
        std::wstring viewData;
    };
    // The control's screens from the DTM's layouts: the layout description, then for every
    // navigation entry in document order its view's layout and view data. Empty after a failed
    // request or a layout that does not parse (result then tells why).
    std::vector<Screen> BuildScreens(LONG uiKind, HRESULT* result = nullptr) const;

protected:
    void* FindBaseInterface(REFIID iid) override;

private:
    const std::wstring m_progId;
    const std::shared_ptr<CCallRecorder> m_recorder;
    const bool m_lockRequest;
    mutable std::mutex m_lock;
    std::wstring m_invokeId;
    CComPtr<IDTMBaseServices> m_services;
    CComPtr<IZelkParameterAccess> m_parameterAccess;
    VARIANT_BOOL m_registered = VARIANT_FALSE;
    CMethodPageScript* m_script = nullptr;
    std::function<void(std::function<void()>)> m_poster;
};

} // namespace testframe
