/*
 * Parses XML text and files into DOM documents, optionally validated against one shared schema
 * cache, and turns parse failures into exceptions that carry a readable report. Both load forms
 * run through Load, which configures a document, parses, and then either formats the parse error
 * or applies the namespace manager; Validate and IsValid reach it through TryLoad. AddSchemas and
 * AddSchemasFromFolder create the cache on demand, so one of them or SetSchemaCache has to come
 * before a validating load for validation to take place. Cache, last error text and queued log
 * records share one lock, which the owning thread may take again.
 */
#include "dtmframework/foundation/XMLLoaderImpl.h"

#include "dtmframework/foundation/FrameworkUtilities.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "platform/com/ComError.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/NumberText.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {
constexpr WORD kInvalidXmlFormat = 526;
constexpr WORD kFailedToCreateComObject = 534;
} // namespace

// Holds the loader's lock; the outermost holder writes the records that arose meanwhile after it
// has released the lock.
class CXMLLoaderImpl::Lock {
public:
    explicit Lock(CXMLLoaderImpl& loader) : loader_(loader)
    {
        EnterCriticalSection(&loader_.m_lock);
        // The critical section is recursive, so nested holders on one thread only raise the depth:
        // IsValid, Load and FormatParseError together reach 3, and the records go out when it is
        // back at 0.
        ++loader_.m_lockDepth;
    }
    ~Lock()
    {
        std::vector<PendingRecord> records;
        // Swapped out while the lock is still held; after the release another thread may already
        // be queueing records of its own.
        if (--loader_.m_lockDepth == 0)
            records.swap(loader_.m_pending);
        LeaveCriticalSection(&loader_.m_lock);
        for (const PendingRecord& r : records) {
            if (r.direct)
                GetLogger().LogDirect(r.message);
            else
                GetLogger().Log(r.level, _bstr_t(L""), r.location, r.message, r.details);
        }
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CXMLLoaderImpl& loader_;
};

CXMLLoader* GetXMLLoader()
{
    static CXMLLoaderImpl loader;
    return &loader;
}

CXMLLoaderImpl::CXMLLoaderImpl()
{
    InitializeCriticalSection(&m_lock);
}

CXMLLoaderImpl::~CXMLLoaderImpl()
{
    try {
        // Takes the lock itself, so it has to run before the critical section is deleted; the
        // catch keeps an exception from leaving the destructor.
        ResetSchemaCache();
    } catch (...) {
    }
    DeleteCriticalSection(&m_lock);
}

// Reads the cache and queues a record without locking; Load calls it with the lock held.
CComPtr<IXMLDOMDocument2> CXMLLoaderImpl::CreateDOMDocument(bool validate)
{
    CComPtr<IXMLDOMDocument2> document;
    HRESULT hr = platform::xml::CreateXmlObject(CLSID_DOMDocument30, __uuidof(IXMLDOMDocument2),
                                                reinterpret_cast<void**>(&document));
    if (FAILED(hr) || !document)
        throw CBaseException(FRAMEWORK_LOCATION(L"CXMLLoaderImpl::CreateDOMDocument"), kFailedToCreateComObject,
                             L"CLSID_DOMDocument30");
    // Makes the parse synchronous, so the result flag and the parse error are final when the load
    // call returns.
    document->put_async(VARIANT_FALSE);
    if (validate) {
        if (!m_schemaCache)
            m_pending.push_back({false, LOG_LEVEL_WARNING, FRAMEWORK_LOCATION(L"CXMLLoaderImpl::LoadFromString"),
                                 L"XML validation not possible. Schema cache is not available yet!", L""});
        document->put_resolveExternals(VARIANT_TRUE);
        if (m_schemaCache) {
            VARIANT cache;
            VariantInit(&cache);
            cache.vt = VT_UNKNOWN;
            // The variant borrows the pointer without a reference of its own and is therefore not
            // cleared; m_schemaCache keeps the object alive during the call.
            cache.punkVal = m_schemaCache.p;
            document->putref_schemas(cache);
        } else {
            // Without a cache the load goes on unvalidated: the caller gets a document that is
            // merely well-formed, and the queued warning is the sign of it.
            document->put_validateOnParse(VARIANT_FALSE);
        }
    } else {
        // Has to be switched off explicitly, since MSXML validates on parse by default. The
        // resolve setting of the loader counts in this branch alone; a validating document
        // resolves externals regardless.
        document->put_validateOnParse(VARIANT_FALSE);
        document->put_resolveExternals(m_resolveExternals ? VARIANT_TRUE : VARIANT_FALSE);
    }
    return document;
}

CComPtr<IXMLDOMDocument2> CXMLLoaderImpl::Load(const _bstr_t& source, bool fromFile, bool validate,
                                               INamespaceManager* namespaceManager)
{
    // Held through the parse and through unwinding, so m_lastErrorText belongs to this load when
    // it is thrown, and a queued warning is written even if the load fails.
    Lock lock(*this);
    CComPtr<IXMLDOMDocument2> document = CreateDOMDocument(validate);
    VARIANT_BOOL ok = VARIANT_FALSE;
    if (fromFile) {
        VARIANT path;
        VariantInit(&path);
        path.vt = VT_BSTR;
        // Borrowed from source; a VariantClear here would free the caller's string.
        path.bstrVal = source.GetBSTR();
        document->load(path, &ok);
    } else {
        document->loadXML(source.GetBSTR(), &ok);
    }
    // The flag decides, not the HRESULT: MSXML answers malformed text with S_FALSE, which
    // SUCCEEDED would accept.
    if (ok != VARIANT_TRUE) {
        FormatParseError(document);
        throw CBaseException(fromFile ? FRAMEWORK_LOCATION(L"CXMLLoaderImpl::LoadFromFile")
                                      : FRAMEWORK_LOCATION(L"CXMLLoaderImpl::LoadFromString"),
                             kInvalidXmlFormat, m_lastErrorText);
    }
    if (namespaceManager)
        namespaceManager->ApplyTo(document);
    return document;
}

CComPtr<IXMLDOMDocument2> CXMLLoaderImpl::LoadFromFile(const _bstr_t& path, bool validate,
                                                       INamespaceManager* namespaceManager)
{
    return Load(path, true, validate, namespaceManager);
}

CComPtr<IXMLDOMDocument2> CXMLLoaderImpl::LoadFromString(const _bstr_t& xml, bool validate,
                                                         INamespaceManager* namespaceManager)
{
    return Load(xml, false, validate, namespaceManager);
}

void CXMLLoaderImpl::FormatParseError(IXMLDOMDocument2* document)
{
    Lock lock(*this);
    // Cleared first, so that a document without a parse error object leaves an empty text and not
    // the report of an earlier failure. A successful load does not clear it.
    m_lastErrorText = L"";
    CComPtr<IXMLDOMParseError> error;
    if (!document || FAILED(document->get_parseError(&error)) || !error)
        return;
    LONG code = 0, line = 0, linepos = 0, filepos = 0;
    error->get_errorCode(&code);
    error->get_line(&line);
    error->get_linepos(&linepos);
    error->get_filepos(&filepos);
    CComBSTR reason, source, url;
    error->get_reason(&reason);
    error->get_srcText(&source);
    error->get_url(&url);
    wchar_t number[32];
    std::wstring report = L"Error #: ";
    // The signed code is printed as unsigned hex without a prefix: E_FAIL gives "Error #:
    // 80004005".
    platform::SwPrintF(number, 32, L"%x", static_cast<unsigned>(code));
    report += number;
    report += L"\n Line #: " + std::to_wstring(line);
    report += L"\n LinePos #: " + std::to_wstring(linepos);
    report += L"\n Position in File #: " + std::to_wstring(filepos);
    if (reason.Length() > 0)
        report += L"\n Reason in File #: " + platform::ToWString(reason);
    if (source.Length() > 0)
        report += L"\n Source Text #: " + platform::ToWString(source);
    if (url.Length() > 0)
        report += L"\n Document URL #: " + platform::ToWString(url);
    m_lastErrorText = _bstr_t(report);
}

// Turns any exception of the load into the two out parameters, which stay untouched on success.
// For context "Doc" the joined text begins "XML validation at -->Doc<-- failed!" and continues on
// a new line with the captured message.
bool CXMLLoaderImpl::TryLoad(const _bstr_t& context, const _bstr_t& xml, bool validate, CBaseException* captured,
                             _bstr_t* joined)
{
    try {
        CComPtr<IXMLDOMDocument2> document = LoadFromString(xml, validate, &g_NullNamespaceManager);
        return true;
    } catch (...) {
        *captured = CaptureCurrentException(_bstr_t(L""));
    }
    *joined = _bstr_t(L"XML validation at -->") + context + _bstr_t(L"<-- failed!\n") + captured->GetMessage();
    return false;
}

void CXMLLoaderImpl::Validate(const _bstr_t& context, const _bstr_t& xml, bool validate)
{
    CBaseException captured;
    _bstr_t joined;
    bool ok;
    {
        // The inner scope ends before the throw below, so queued records are written first and the
        // exception leaves without the lock; captured and joined are declared outside to outlive
        // it.
        Lock lock(*this);
        ok = TryLoad(context, xml, validate, &captured, &joined);
    }
    if (!ok)
        throw CBaseException(FRAMEWORK_LOCATION(L"CXMLLoaderImpl::Validate"), kInvalidXmlFormat, joined);
}

bool CXMLLoaderImpl::IsValid(const _bstr_t& context, const _bstr_t& xml, bool validate)
{
    Lock lock(*this);
    CBaseException captured;
    _bstr_t joined;
    if (TryLoad(context, xml, validate, &captured, &joined))
        return true;
    // Queued, not logged here, because the lock is still held; it is written on return if this is
    // the outermost holder.
    m_pending.push_back(
        {false, LOG_LEVEL_WARNING, FRAMEWORK_LOCATION(L"CXMLLoaderImpl::IsValid"), captured.GetErrorText(), joined});
    return false;
}

_bstr_t CXMLLoaderImpl::GetLastErrorText()
{
    Lock lock(*this);
    return _bstr_t(m_lastErrorText.c_str());
}

void CXMLLoaderImpl::ResetSchemaCache()
{
    Lock lock(*this);
    m_lastErrorText = L"";
    // Later validating loads run unvalidated with a warning until a cache is set or schemas are
    // added again.
    m_schemaCache = nullptr;
}

CComPtr<IXMLDOMSchemaCollection> CXMLLoaderImpl::GetSchemaCache()
{
    Lock lock(*this);
    return m_schemaCache;
}

void CXMLLoaderImpl::SetSchemaCache(IXMLDOMSchemaCollection* cache)
{
    Lock lock(*this);
    // Replaces the cache as a whole. With null, validation is off until the next schema addition
    // creates a new cache.
    m_schemaCache = cache;
}

void CXMLLoaderImpl::SetResolveExternals(bool resolve)
{
    Lock lock(*this);
    m_resolveExternals = resolve;
}

// Expects the lock to be held. An existing cache is kept, including one handed in through
// SetSchemaCache; a failed creation is answered with false, without exception or record.
bool CXMLLoaderImpl::CreateCacheIfMissing()
{
    if (m_schemaCache)
        return true;
    CComPtr<IXMLDOMSchemaCollection> cache;
    HRESULT hr = platform::xml::CreateXmlObject(CLSID_XMLSchemaCache30, __uuidof(IXMLDOMSchemaCollection),
                                                reinterpret_cast<void**>(&cache));
    if (FAILED(hr) || !cache)
        return false;
    m_schemaCache = cache.p;
    return true;
}

// Needs an existing cache; both callers ensure it with CreateCacheIfMissing. A failing lookup
// throws and ends the caller's whole run, while a failing add is recorded and costs just this one
// file.
bool CXMLLoaderImpl::AddSchema(const _bstr_t& path)
{
    Lock lock(*this);
    std::wstring text = path.wstr();
    std::size_t slash = text.rfind(L'\\');
    std::wstring fileName = slash == std::wstring::npos ? text : text.substr(slash + 1);
    // The key is the bare file name: C:\a\Foo.xml and C:\b\Foo.xml both become "x-schema:Foo.xml",
    // so the second is skipped.
    _bstr_t namespaceUri = _bstr_t(L"x-schema:") + _bstr_t(fileName);

    CComPtr<IXMLDOMNode> existing;
    HRESULT hr = m_schemaCache->get(namespaceUri.GetBSTR(), &existing);
    if (FAILED(hr))
        _com_issue_error(hr);
    if (existing)
        return false; // the first schema of a name wins

    try {
        VARIANT source;
        VariantInit(&source);
        source.vt = VT_BSTR;
        source.bstrVal = path.GetBSTR();
        hr = m_schemaCache->add(namespaceUri.GetBSTR(), source);
        if (FAILED(hr))
            _com_issue_error(hr);
        return true;
    } catch (...) {
        CBaseException captured = CaptureCurrentException(FRAMEWORK_LOCATION(L"CXMLLoaderImpl::AddSchema"));
        m_pending.push_back(
            {false, LOG_LEVEL_ERROR, captured.GetLocation(), captured.GetErrorText(), captured.GetMessage()});
        m_pending.push_back({true, LOG_LEVEL_INFO, L"", path, L""});
    }
    return false;
}

bool CXMLLoaderImpl::AddSchemas(const _bstr_t& folder, const std::vector<_bstr_t>& fileNames)
{
    Lock lock(*this);
    m_lastErrorText = L"";
    if (!CreateCacheIfMissing())
        return false;
    bool added = false;
    // The compound assignment does not short-circuit, so the remaining files are still tried after
    // a first success.
    for (const _bstr_t& name : fileNames)
        added |= AddSchema(CombinePath(folder, name));
    return added;
}

bool CXMLLoaderImpl::AddSchemasFromFolder(const _bstr_t& folder, bool recurse)
{
    Lock lock(*this);
    m_lastErrorText = L"";
    std::vector<_bstr_t> paths;
    CollectSchemaFiles(folder, paths, recurse);
    if (!CreateCacheIfMissing())
        return false;
    bool added = false;
    for (const _bstr_t& path : paths)
        added |= AddSchema(path);
    return added;
}

void CXMLLoaderImpl::CollectSchemaFiles(const _bstr_t& folder, std::vector<_bstr_t>& paths, bool recurse)
{
    std::error_code error;
    std::filesystem::path systemFolder = platform::ToSystemPath(CombinePath(folder, L"").wstr());
    std::filesystem::directory_iterator it(systemFolder, error);
    // Makes a folder that cannot be opened look like an empty one; no exception is raised and
    // nothing is recorded.
    if (error)
        return; // a missing folder yields nothing
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            return;
        std::wstring name = platform::FromSystemPath(it->path().filename().string());
        if (name.empty() || name[0] == L'.')
            continue;
        // Built from the folder as passed in, not from the converted system path, so the collected
        // paths keep the caller's notation.
        _bstr_t path = CombinePath(folder, _bstr_t(name));
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            if (recurse)
                CollectSchemaFiles(path, paths, recurse);
            continue;
        }
        // Compared in lower case, so "A.XML" counts as well. The directory order is unspecified,
        // so which of two equal names in different subfolders is found first is not fixed.
        if (CStringUtilities::EndsWith(CStringUtilities::ToLower(_bstr_t(name)), L".xml"))
            paths.push_back(path);
    }
}

// Uses no loader state and hence takes no lock. A failed namespace query ends in the same
// exception as a namespace that is not found.
void CXMLLoaderImpl::CheckNamespace(IXMLDOMDocument2* document, const _bstr_t& namespaceUri)
{
    if (!document)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMSchemaCollection> namespaces;
    if (SUCCEEDED(document->get_namespaces(&namespaces)) && namespaces) {
        LONG length = 0;
        namespaces->get_length(&length);
        for (LONG i = 0; i < length; ++i) {
            // Declared inside the loop because get_namespaceURI overwrites the pointer; a reused
            // CComBSTR would leak the previous string.
            CComBSTR uri;
            namespaces->get_namespaceURI(i, &uri);
            if (platform::ToWString(uri) == namespaceUri.wstr())
                return;
        }
    }
    throw CBaseException(FRAMEWORK_LOCATION(L"CXMLLoaderImpl::CheckNamespace"), kInvalidXmlFormat, namespaceUri);
}
