/*
 * Triggers the building of the shared objects at load through one namespace-scope object, and
 * holds stateless helpers for paths, modules and the communication-error document. The two
 * document functions belong together: one writes the fdt:CommunicationError element and the other
 * searches for it, so both must use the same namespace URI.
 */
#include "dtmframework/foundation/FrameworkUtilities.h"

#include "dtmframework/foundation/FdtEnumerationTexts.h"
#include "dtmframework/foundation/GIT.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/OsAbstraction.h"
#include "dtmframework/foundation/RingLogger.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlBuilder.h"
#include "platform/com/ComError.h"
#include "platform/win32/Debug.h"
#include "platform/win32/FilePaths.h"

#include <string>

namespace {

// Builds the process-wide objects while the library loads, in their order; each lives in a
// function-local static, so they end in the reverse order at unload. The debugger output and the
// logger's end come first: the logger keeps writing until every other object has ended.
struct ProcessWideObjects {
    ProcessWideObjects()
    {
        Build([] { platform::SetDebugOutputSink(platform::SetDebugOutputSink({})); });
        Build([] { CRingLogger::EndProcessLoggerLast(); });
        Build([] { Threading::COsAbstraction::GetInstance(); });
        Build([] { GetXMLLoader(); });
        Build([] { GetGIT(); });
        Build([] { CRingLogger::GetInstance(); });
        Build([] { GetDefaultErrorTexts(); });
    }
    // Each object gets its own try block, so one failure does not keep the later ones from being
    // built. An exception that left the initialiser of a namespace-scope object would terminate
    // the process.
    static void Build(void (*build)())
    {
        try {
            build();
        } catch (...) {
            // An object that cannot be built now is built, or fails, at its first use.
        }
    }
};

const ProcessWideObjects g_processWideObjects;

} // namespace

bool FileExists(const _bstr_t& path)
{
    // Any failure of the query counts as missing, including a path that exists but cannot be
    // accessed.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

_bstr_t CombinePath(const _bstr_t& folder, const _bstr_t& name)
{
    // The path is never empty after this line, which back() below requires. "C:\Data" and
    // "C:\Data\" with "a.xml" both give "C:\Data\a.xml"; an empty folder gives ".\a.xml".
    std::wstring path = folder.length() ? folder.wstr() : std::wstring(L".\\");
    if (path.back() != L'\\')
        path += L'\\';
    path += name.wstr();
    return _bstr_t(path);
}

_bstr_t CombineUrlPath(const _bstr_t& base, const _bstr_t& name)
{
    std::wstring path = base.wstr();
    // An empty base also gets the slash, so "" and "a" give "/a".
    if (path.empty() || path.back() != L'/')
        path += L'/';
    path += name.wstr();
    return _bstr_t(path);
}

_bstr_t GetModuleFolderPath(HMODULE module)
{
    // Zeroed buffers make a failed call leave an empty text, which ends as an empty folder.
    wchar_t file[260] = {};
    GetModuleFileNameW(module, file, 260);
    wchar_t full[260] = {};
    GetFullPathNameW(file, 260, full, nullptr);
    std::wstring path(full);
    const std::size_t last = path.find_last_of(L'\\');
    // Keeping the last backslash lets CombinePath append a name without adding another.
    path = last == std::wstring::npos ? std::wstring() : path.substr(0, last + 1);
    return _bstr_t(path);
}

_bstr_t GetModuleBaseName(HMODULE module)
{
    wchar_t file[260] = {};
    GetModuleFileNameW(module, file, 260);
    std::wstring name(file);
    const std::size_t last = name.find_last_of(L'\\');
    if (last != std::wstring::npos)
        name = name.substr(last + 1);
    // The folder is already gone, so a dot in a folder name cannot cut the text:
    // "C:\v1.2\tool.core.dll" gives "tool.core".
    const std::size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos)
        name = name.substr(0, dot);
    return _bstr_t(name);
}

HMODULE GetFrameworkModule()
{
    HMODULE module = nullptr;
    // The function's own address identifies the module, whatever its file is called. The reference
    // count is left alone, so callers must not free the handle.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&GetFrameworkModule), &module);
    return module;
}

_bstr_t CreateCommunicationErrorXml(LONG communicationError, const _bstr_t& tag, const _bstr_t& errorCode,
                                    const _bstr_t& descriptor, const _bstr_t& rootNamespace)
{
    const _bstr_t fdtNamespace(L"x-schema:FDTDataTypesSchema.xml");
    CXmlBuilder builder;
    if (rootNamespace.length())
        builder.AddElementNS(_bstr_t(L"FDT"), rootNamespace);
    else
        builder.AddElement(_bstr_t(L"FDT"));
    builder.SetAttribute(_bstr_t(L"xmlns:fdt"), _variant_t(fdtNamespace));
    builder.AddElementNS(_bstr_t(L"fdt:CommunicationError"), fdtNamespace);
    builder.SetAttribute(_bstr_t(L"communicationError"), _variant_t(FdtCommunicationErrorToText(communicationError)));
    // Unlike errorCode and descriptor, tag is written even when empty; a null string is replaced
    // by an empty one first.
    builder.SetAttribute(_bstr_t(L"tag"), _variant_t(tag.length() ? tag : _bstr_t(L"")));
    if (errorCode.length())
        builder.SetAttribute(_bstr_t(L"errorCode"), _variant_t(errorCode));
    if (descriptor.length())
        builder.SetAttribute(_bstr_t(L"descriptor"), _variant_t(descriptor));
    // Closes fdt:CommunicationError first, then the FDT root.
    builder.CloseElement();
    builder.CloseElement();
    return builder.GetXML();
}

bool ContainsCommunicationError(const _bstr_t& xml)
{
    CNamespaceManager namespaces;
    // The query's prefix is resolved through this mapping, so the document itself may use a
    // different prefix for the namespace.
    namespaces.AddNamespace(_bstr_t(L"fdt"), _bstr_t(L"x-schema:FDTDataTypesSchema.xml"));
    CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(xml, false, &namespaces);
    if (!document)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMNode> found;
    _bstr_t query(L"//fdt:CommunicationError");
    // No match is a success code with a null node, so only real query errors are raised.
    const HRESULT hr = document->selectSingleNode(query, std::addressof(found.p));
    if (FAILED(hr))
        _com_issue_error(hr);
    return found != nullptr;
}
