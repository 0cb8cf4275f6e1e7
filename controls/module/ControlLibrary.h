// What sets one control library apart for the module source that all five share: its name, its
// control class under its ProgID and class id, and whether it belongs to the controls' AppID.
// Each library defines ThisControlLibrary() once, in its own folder.
#pragma once

#include "dtmframework/base/ControlProgIds.h"
#include "platform/com/ComModule.h"

struct ControlLibrary {
    // "Online", "About", ...: the description's name.
    const wchar_t* name;
    // The version-independent ProgID ("ZELK_HART_PELTO_Online.UICtrl"); ".1" is the versioned one.
    const wchar_t* progId;
    const CLSID* clsid;
    HRESULT (*create)(IUnknown* outer, REFIID iid, void** object);
    // The online, observe, simulation and diagnosis controls share one AppID; the about control none.
    bool sharesAppId;
};

const ControlLibrary& ThisControlLibrary();

// The class ids of the five controls, fixed.
inline constexpr CLSID CLSID_OnlineUICtrl = platform::make_guid("311361AF-206B-4B6E-9FFA-B066B6506066");
inline constexpr CLSID CLSID_ObserveUICtrl = platform::make_guid("042C6184-E0F6-487F-81EF-A61E542B9F5D");
inline constexpr CLSID CLSID_SimulationUICtrl = platform::make_guid("5B859B1B-1E5E-4376-A386-69C2993F5B0F");
inline constexpr CLSID CLSID_DiagnosisUICtrl = platform::make_guid("138E4A9F-D7D4-48D4-B786-5A74CBA855A9");
inline constexpr CLSID CLSID_AboutUICtrl = platform::make_guid("8118CAB3-D850-4C2F-B075-39D5BD3235AC");
// The AppID of the four controls that share one.
inline constexpr GUID APPID_UICtrls = platform::make_guid("E834E498-D23B-411F-9212-6D4837D4CA79");
inline constexpr const wchar_t* kUICtrlsAppIdName = L"ZELK_HART_PELTO Controls";
inline constexpr const CLSID* kAppIdMembers[] = {&CLSID_OnlineUICtrl, &CLSID_ObserveUICtrl, &CLSID_SimulationUICtrl,
                                                 &CLSID_DiagnosisUICtrl};
