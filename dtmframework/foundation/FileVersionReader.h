// Reads the product name, file version and product version from the version record of a file,
// a loaded module or a registered COM server.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Guid.h"
#include "platform/win32/Module.h"

#include <memory>

class CFileVersionReader {
public:
    virtual bool ReadFromCLSID(GUID classId) = 0;
    virtual bool ReadFromModule(HMODULE module) = 0;
    virtual bool ReadFromFile(const wchar_t* path) = 0;
    // The values of the last read; empty when it failed or none was made.
    virtual _bstr_t GetFileVersion() = 0;
    virtual _bstr_t GetProductVersion() = 0;
    virtual _bstr_t GetProductName() = 0;
    virtual ~CFileVersionReader() = default;

    // A new reader, owned by the caller; null when it cannot be allocated.
    static CFileVersionReader* Create();
};

class CFileVersionReaderImpl : public CFileVersionReader {
public:
    bool ReadFromCLSID(GUID classId) override;
    bool ReadFromModule(HMODULE module) override;
    bool ReadFromFile(const wchar_t* path) override;
    _bstr_t GetFileVersion() override;
    _bstr_t GetProductVersion() override;
    _bstr_t GetProductName() override;

    // The file registered for the class below HKEY_CLASSES_ROOT; empty when there is none.
    static _bstr_t GetServerPath(const GUID& classId);

private:
    _bstr_t QueryValue(const wchar_t* name);
    _bstr_t QueryVersion(const wchar_t* name);

    wchar_t m_valuePrefix[255] = {};
    std::unique_ptr<unsigned char[]> m_versionBlock;
    bool m_loaded = false;
};
