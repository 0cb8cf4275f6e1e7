// The ProgIDs of the DTM's controls, which the DTM offers as its functions and to which it sends
// its notifications, and the name of the offline view to which the navigation status goes.
#pragma once

inline constexpr const wchar_t* kOnlineUICtrlProgId = L"ZELK_HART_PELTO_Online.UICtrl";
inline constexpr const wchar_t* kObserveUICtrlProgId = L"ZELK_HART_PELTO_Observe.UICtrl";
inline constexpr const wchar_t* kSimulationUICtrlProgId = L"ZELK_HART_PELTO_Simulation.UICtrl";
inline constexpr const wchar_t* kDiagnosisUICtrlProgId = L"ZELK_HART_PELTO_Diagnosis.UICtrl";
inline constexpr const wchar_t* kAboutUICtrlProgId = L"ZELK_HART_PELTO_About.UICtrl";
inline constexpr const wchar_t* kOfflineUICtrlProgId = L"PELTOOffline.UICtrl";
