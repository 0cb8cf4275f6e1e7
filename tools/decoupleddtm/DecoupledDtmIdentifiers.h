// The class of the decoupled test DTM.
#pragma once

#include "platform/com/Guid.h"

// {6E0A2B71-5C3D-4F19-8B2E-3A4C5D6E7F21}
inline constexpr CLSID CLSID_DecoupledDtm = ::platform::make_guid("6E0A2B71-5C3D-4F19-8B2E-3A4C5D6E7F21");
inline constexpr const wchar_t* kDecoupledDtmProgId = L"ZelkTest.DecoupledDtm.1";
inline constexpr const wchar_t* kDecoupledDtmIndependentProgId = L"ZelkTest.DecoupledDtm";
