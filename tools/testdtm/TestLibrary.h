// The classes of the test libraries: a small DTM and a client library that creates classes by
// ProgID, both linking the framework's static library.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

// {6E0A2B71-5C3D-4F19-8B2E-3A4C5D6E7F01}
inline constexpr CLSID CLSID_TestDtm = ::platform::make_guid("6E0A2B71-5C3D-4F19-8B2E-3A4C5D6E7F01");
inline constexpr CLSID CLSID_TestClient = ::platform::make_guid("6E0A2B71-5C3D-4F19-8B2E-3A4C5D6E7F02");
inline constexpr const wchar_t* kTestDtmProgId = L"ZelkTest.TestDtm.1";
inline constexpr const wchar_t* kTestDtmIndependentProgId = L"ZelkTest.TestDtm";
inline constexpr const wchar_t* kTestClientProgId = L"ZelkTest.TestClient.1";

// What both test libraries offer besides their own interfaces.
struct ITestLibrary : IUnknown {
    PLATFORM_INTERFACE_ID("6E0A2B71-5C3D-4F19-8B2E-3A4C5D6E7F10")
    // Creates a class by ProgID from inside the library.
    virtual HRESULT CreateByProgId(BSTR progId, IUnknown** object) = 0;
    // The next id of the library's copy of the framework's process-wide id generator.
    virtual HRESULT NextId(DWORD* id) = 0;
    // The library's module lock count.
    virtual HRESULT ModuleLocks(LONG* locks) = 0;
};
