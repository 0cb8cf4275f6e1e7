// Reports the DTM's online state outward: each change into or out of the online states goes to
// the frame as an FDT event (IDtmEvents for FDT 1.2 frames, the state-transition document of
// IDtmEvents2 for FDT 1.2.1 frames) and to every open control as a DTMInfo state text.
#pragma once

#include "dtmframework/base/StateTracker.h"

#include <array>

class IContainerServices;
class IDTMStatus;
class CUIManager;

class COnlineStateObserver : public IStateObserver {
public:
    COnlineStateObserver() = default;
    COnlineStateObserver(const COnlineStateObserver&) = delete;
    COnlineStateObserver& operator=(const COnlineStateObserver&) = delete;
    ~COnlineStateObserver() override = default;

    // Keeps the collaborators (not owned) and registers for every change into Online,
    // CommunicationSet, GoingOffline, GoingOnline and Configured, in that order.
    void Initialize(CStateTracker* stateTracker, IContainerServices* containerServices, IDTMStatus* status,
                    CUIManager* uiManager);
    // Removes the registrations in their order. Does nothing when not registered.
    void Terminate();

    // IStateObserver. changeText holds an FDT communication-error document when the
    // communication layer dropped the DTM to CommunicationSet because of an error.
    void OnStateChanged(DtmState previous, DtmState current, const _bstr_t& changeText) override;

    // The FDT 1.2 online flag event for GoingOnline -> Online (true) and for GoingOffline or
    // Online -> CommunicationSet (false); other changes send nothing.
    void UseIDtmEvents(DtmState previous, DtmState current);
    // The state-transition document through IDtmEvents2.
    void UseIDtmEvents2(DtmState previous, DtmState current, const _bstr_t& changeText);
    // The FDT state-transition document, with a copy of the change text's communication error.
    _bstr_t MakeTransitionDocument(DtmState previous, DtmState current, const _bstr_t& changeText);
    // The state's value in the transition document: "online", "communicationSet", "goingOnline",
    // "goingOffline", else empty.
    static _bstr_t GetDtmStateMachineName(LONG state);

    // The template of the state-transition document.
    static const wchar_t* TransitionTemplate();

private:
    void LogFailure(const wchar_t* method, int line, HRESULT result);

    IContainerServices* m_pContainerServices = nullptr;
    CStateTracker* m_pStateTracker = nullptr;
    IDTMStatus* m_pStatus = nullptr;
    CUIManager* m_pUIManager = nullptr;
    std::array<DWORD, 5> m_triggerIds{};
};
