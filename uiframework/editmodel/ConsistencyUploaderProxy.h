// The identity check and consistency upload of a control: the start (are they needed, then one
// edit-session operation), and the DTM's notifications of both turned into progress and messages in
// the status area, with navigation and toolbar out of use meanwhile. Layout refreshes that arrive
// during the run are held back and carried out once at its end, which shows the start view. A run
// that the DTM never ends (nothing proved needed, a check that failed, no device) ends as cancelled
// after a time of silence.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/com/Bstr.h"
#include "platform/fdt/SatelliteInterfaces.h"

class CEditModel;
class ITextResource;
class IUIController;

// The edit model's timer that ends a silent run.
constexpr UINT_PTR kUploadSilenceTimerId = 20;

class CConsistencyUploaderProxy {
public:
    // The edit model's own code: a check or upload is about to be requested.
    static constexpr long kLoadingCode = 999;
    static constexpr UINT kDefaultSilenceTimeout = 30000;

    explicit CConsistencyUploaderProxy(CEditModel* owner) : m_owner(owner) {}
    virtual ~CConsistencyUploaderProxy() = default;
    CConsistencyUploaderProxy(const CConsistencyUploaderProxy&) = delete;
    CConsistencyUploaderProxy& operator=(const CConsistencyUploaderProxy&) = delete;

    // Keeps controller, texts and ProgID and asks the parameter access for the user interaction
    // (E_NOINTERFACE leaves it null; another failure raises a _com_error).
    void Initialize(IUIController* controller, IZelkParameterAccess* access, ITextResource* texts,
                    const _bstr_t& progId);
    // Asks the DTM whether the identity check or the upload is needed and starts both with one
    // operation, or shows the start view at once. Raises what fails.
    void CheckIdentityAndConsistency(IDTMBaseServices* services, IZelkParameterAccess* access, long uiKind);
    // Offers a notification; true when it belonged to the run.
    bool Run(long code, const _bstr_t& text);
    // The view the user activated last: the one the end selects.
    void SetViewId(long viewId) { m_viewId = viewId; }
    long GetViewId() const { return m_viewId; }
    // 0 idle, 1 loading (announced or finishing), 2 a check or upload in progress.
    long GetState() const { return m_state; }
    // 0 none, 1 the current view's layout, 2 the whole layout.
    long GetPendingRefresh() const { return m_pendingRefresh; }
    // How long a run may stay silent before it ends as cancelled (milliseconds).
    void SetSilenceTimeout(UINT milliseconds) { m_silenceTimeout = milliseconds; }
    // The silence timer's tick.
    void OnSilenceTimer();

private:
    // The start view, after the layout is reloaded where a run may have changed it.
    void ShowStartView(bool reload = true);
    void Finish();
    // The steps that end every phase of the run.
    void EndUpload(const _bstr_t& result);
    void ReportFailure();
    void Message(const wchar_t* key);
    void EnableNavigation(bool enable);
    void EnableToolbarButtons(bool enable);
    void WatchSilence();
    void OnStatusText(const _bstr_t& text);
    _bstr_t Text(const wchar_t* key);

    IUIController* m_controller = nullptr;
    CComPtr<IZelkUserInteraction> m_userInteraction;
    ITextResource* m_texts = nullptr;
    long m_state = 0;
    _bstr_t m_progId;
    CEditModel* m_owner;
    long m_viewId = 0;
    long m_pendingRefresh = 0;
    // The parameter access of the start, through which a failed upload is reported to the DTM.
    CComPtr<IZelkParameterAccess> m_access;
    UINT m_silenceTimeout = kDefaultSilenceTimeout;
};
