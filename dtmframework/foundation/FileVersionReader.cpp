/*
 * Loads the version resource of a file into memory and answers later queries from that block.
 * Reading by class id or by module only finds a path and then goes through ReadFromFile, which
 * also builds the query prefix for the first language listed in the resource. The getters depend
 * on m_loaded, so a read must succeed before they return anything, and each new read replaces the
 * result of the one before.
 */
#include "dtmframework/foundation/FileVersionReader.h"

#include "platform/win32/NumberText.h"
#include "platform/win32/Registry.h"
#include "platform/win32/VersionInfo.h"

#include <cwchar>
#include <new>

CFileVersionReader* CFileVersionReader::Create()
{
    return new (std::nothrow) CFileVersionReaderImpl();
}

bool CFileVersionReaderImpl::ReadFromFile(const wchar_t* path)
{
    m_loaded = false;
    DWORD handle = 0;
    const DWORD size = path ? GetFileVersionInfoSizeW(path, &handle) : 0;
    // Covers a null path and a file without a version resource. The block of an earlier read stays
    // allocated here, but m_loaded is already false and hides it.
    if (size == 0)
        return false;
    m_versionBlock.reset(new (std::nothrow) unsigned char[size]);
    if (!m_versionBlock || !GetFileVersionInfoW(path, handle, size, m_versionBlock.get())) {
        m_versionBlock.reset();
        return false;
    }
    LPVOID translation = nullptr;
    UINT length = 0;
    // One translation entry is two 16-bit words, language and code page, hence at least 4 bytes.
    // Further entries are not looked at.
    if (!VerQueryValueW(m_versionBlock.get(), L"\\VarFileInfo\\Translation", &translation, &length) || !translation ||
        length < 4) {
        m_versionBlock.reset();
        return false;
    }
    const auto* words = static_cast<const WORD*>(translation);
    // The words 0x0409 and 0x04b0 give "\StringFileInfo\040904b0\", to which QueryValue appends
    // the name.
    platform::SwPrintF(m_valuePrefix, 255, L"\\StringFileInfo\\%04x%04x\\", words[0], words[1]);
    m_loaded = true;
    return true;
}

bool CFileVersionReaderImpl::ReadFromModule(HMODULE module)
{
    // Every failed read leaves the getters empty, also when no file could be named.
    m_loaded = false;
    wchar_t path[260];
    const DWORD length = GetModuleFileNameW(module, path, 260);
    // A return equal to the buffer size means the path was cut off, so it must not be opened.
    if (length == 0 || length >= 260)
        return false;
    return ReadFromFile(path);
}

bool CFileVersionReaderImpl::ReadFromCLSID(GUID classId)
{
    m_loaded = false;
    const _bstr_t path = GetServerPath(classId);
    if (path.length() == 0)
        return false;
    return ReadFromFile(path.c_str());
}

_bstr_t CFileVersionReaderImpl::GetServerPath(const GUID& classId)
{
    wchar_t classText[64];
    if (StringFromGUID2(classId, classText, 64) == 0)
        return _bstr_t(L"");
    const wchar_t* const forms[] = {L"CLSID\\%ls\\InprocServer32", L"CLSID\\%ls\\LocalServer32",
                                    L"CLSID\\%ls\\InprocServer", L"CLSID\\%ls\\LocalServer"};
    // The first key that opens decides. If its default value is unreadable or not REG_SZ, the
    // result is empty and the remaining forms are not tried.
    for (const wchar_t* form : forms) {
        wchar_t keyName[128];
        platform::SwPrintF(keyName, 128, form, classText);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            continue;
        wchar_t value[260] = {};
        DWORD type = 0;
        DWORD bytes = sizeof(value);
        const LONG result = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS || type != REG_SZ)
            return _bstr_t(L"");
        // The registry does not guarantee a terminator, so a value that fills the buffer is ended
        // here.
        value[259] = L'\0';
        return _bstr_t(value);
    }
    return _bstr_t(L"");
}

_bstr_t CFileVersionReaderImpl::QueryValue(const wchar_t* name)
{
    wchar_t path[1024];
    platform::SwPrintF(path, 1024, L"%ls%ls", m_valuePrefix, name);
    LPVOID value = nullptr;
    UINT length = 0;
    if (!m_versionBlock || !VerQueryValueW(m_versionBlock.get(), path, &value, &length) || !value)
        return _bstr_t(L"");
    return _bstr_t(static_cast<const wchar_t*>(value));
}

_bstr_t CFileVersionReaderImpl::QueryVersion(const wchar_t* name)
{
    std::wstring text = QueryValue(name).wstr();
    // "1, 2, 3, 4" becomes "1. 2. 3. 4": only the commas change, the blanks stay.
    for (wchar_t& c : text)
        if (c == L',')
            c = L'.';
    return _bstr_t(text);
}

_bstr_t CFileVersionReaderImpl::GetProductName()
{
    // Read with QueryValue, not QueryVersion, so that commas in a product name survive.
    return m_loaded ? QueryValue(L"ProductName") : _bstr_t(L"");
}

_bstr_t CFileVersionReaderImpl::GetFileVersion()
{
    return m_loaded ? QueryVersion(L"FileVersion") : _bstr_t(L"");
}

_bstr_t CFileVersionReaderImpl::GetProductVersion()
{
    return m_loaded ? QueryVersion(L"ProductVersion") : _bstr_t(L"");
}
