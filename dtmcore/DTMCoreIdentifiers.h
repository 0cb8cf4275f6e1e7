// The identity of the DTM's COM class and of its library.
#pragma once

#include "platform/com/Guid.h"

inline constexpr CLSID CLSID_DTMCore = ::platform::make_guid("FD3A93BA-FF89-4855-AA28-C2997152E643");
// The library's AppID.
inline constexpr GUID APPID_ZELK_HART_PELTO = ::platform::make_guid("5C0E7A14-2B8D-4F63-9A71-3E58D2C46B90");
// The library's own type library.
inline constexpr GUID LIBID_ZELK_HART_PELTOLib = ::platform::make_guid("2B69C392-22B6-448A-9810-9FC7D290E073");

inline constexpr const wchar_t* kDTMCoreProgId = L"ZELK_HART_PELTO.DTMCore.1";
inline constexpr const wchar_t* kDTMCoreIndependentProgId = L"ZELK_HART_PELTO.DTMCore";
inline constexpr const wchar_t* kDTMCoreDescription = L"DTMCore Class";
