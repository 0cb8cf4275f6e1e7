// The XML loader over the platform's document model, with the schema cache of the FDT schemas.
#pragma once

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "platform/win32/CriticalSection.h"

#include <vector>

class CXMLLoaderImpl : public CXMLLoader {
public:
    CXMLLoaderImpl();
    ~CXMLLoaderImpl() override;
    CXMLLoaderImpl(const CXMLLoaderImpl&) = delete;
    CXMLLoaderImpl& operator=(const CXMLLoaderImpl&) = delete;

    bool IsValid(const _bstr_t& context, const _bstr_t& xml, bool validate) override;
    void Validate(const _bstr_t& context, const _bstr_t& xml, bool validate) override;
    using CXMLLoader::LoadFromFile;
    using CXMLLoader::LoadFromString;
    CComPtr<IXMLDOMDocument2> LoadFromFile(const _bstr_t& path, bool validate,
                                           INamespaceManager* namespaceManager) override;
    CComPtr<IXMLDOMDocument2> LoadFromString(const _bstr_t& xml, bool validate,
                                             INamespaceManager* namespaceManager) override;
    _bstr_t GetLastErrorText() override;
    void ResetSchemaCache() override;
    CComPtr<IXMLDOMSchemaCollection> GetSchemaCache() override;
    void SetSchemaCache(IXMLDOMSchemaCollection* cache) override;
    bool AddSchemas(const _bstr_t& folder, const std::vector<_bstr_t>& fileNames) override;
    bool AddSchemasFromFolder(const _bstr_t& folder, bool recurse) override;
    void CheckNamespace(IXMLDOMDocument2* document, const _bstr_t& namespaceUri) override;
    void SetResolveExternals(bool resolve) override;

private:
    // A record that arose under the lock; written once the lock is released, because the
    // logger may hold its own lock while it calls the loader.
    struct PendingRecord {
        bool direct;
        LogLevel level;
        _bstr_t location;
        _bstr_t message;
        _bstr_t details;
    };
    class Lock;

    CComPtr<IXMLDOMDocument2> CreateDOMDocument(bool validate);
    CComPtr<IXMLDOMDocument2> Load(const _bstr_t& source, bool fromFile, bool validate,
                                   INamespaceManager* namespaceManager);
    void FormatParseError(IXMLDOMDocument2* document);
    bool AddSchema(const _bstr_t& path);
    void CollectSchemaFiles(const _bstr_t& folder, std::vector<_bstr_t>& paths, bool recurse);
    bool CreateCacheIfMissing();
    // Runs LoadFromString in the capture form; the joined message when it failed.
    bool TryLoad(const _bstr_t& context, const _bstr_t& xml, bool validate, CBaseException* captured, _bstr_t* joined);

    _bstr_t m_lastErrorText;
    CComPtr<IXMLDOMSchemaCollection> m_schemaCache;
    CRITICAL_SECTION m_lock;
    bool m_resolveExternals = false;
    int m_lockDepth = 0;
    std::vector<PendingRecord> m_pending;
};
