// The DTM base's registration of the satellite server and the lookup of its channels.
#include "dtmframework/base/DTMBaseImpl.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/FrameworkUtilities.h"
#include "platform/com/Activation.h"
#include "platform/win32/FilePaths.h"
#include "platform/win32/LibrarySearch.h"

#include <string>

namespace {

constexpr const wchar_t* SourceUnit = L"DTMBaseImpl";
constexpr FrameworkErrorCode ChannelNotFound = 582;
// SelfRegistration tests for the satellite server by trying to create this class, so a change of
// the ID also changes when registration runs.
constexpr const wchar_t* ChannelDictionaryClass = L"{1F876E6A-6836-4A46-A725-71C7CC9E8772}";
// The libraries of the satellite server, registered in this order.
constexpr const wchar_t* SatelliteLibraries[] = {L"CORVANTSatellite_01.dll"};
// Counted in characters with the terminating null, which leaves room for a path of 259.
constexpr UINT SystemFolderLength = 260;

_bstr_t Location(const wchar_t* method, int line)
{
    return FormatLocation(method, SourceUnit, line);
}

// The library's path in the folder (a folder text with its final backslash); empty when it is
// not there. Only a plain file name is taken, so the path never leaves the folder.
std::wstring LibraryIn(const std::wstring& folder, const std::wstring& fileName)
{
    const std::wstring file = platform::LinuxLibraryFileName(fileName);
    if (folder.empty() || file.empty())
        return std::wstring();
    const std::wstring path = platform::PathInsideFolder(folder, file);
    // Reading the attributes tests for presence without loading the library.
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::wstring();
    return path;
}

std::wstring SystemFolder()
{
    wchar_t buffer[SystemFolderLength] = {};
    const UINT length = GetSystemDirectoryW(buffer, SystemFolderLength);
    // The call returns 0 on failure and the needed size, null included, when the buffer is too
    // small. A path of 259 characters returns 259 and passes; one of 260 returns 261 and is
    // refused.
    if (length == 0 || length >= SystemFolderLength)
        return std::wstring();
    return std::wstring(buffer, length) + L"\\";
}

std::wstring ModuleFolder(HMODULE module)
{
    return GetModuleFolderPath(module).wstr();
}

} // namespace

// Failure comes back as a null pointer rather than an exception, which lets SelfRegistration use
// this as a probe.
CComPtr<IChannelCollection> CDTMBaseImpl::CreateChannelDictionary()
{
    CComPtr<IChannelCollection> result;
    CLSID classId{};
    platform::GuidFromString(ChannelDictionaryClass, &classId);
    CComPtr<IUnknown> object;
    // The object is created as a bare IUnknown and put into the running state by OleRun before it
    // is asked for the collection interface.
    if (SUCCEEDED(CoCreateInstance(classId, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object))) &&
        object && SUCCEEDED(OleRun(object)))
        object.QueryInterface(&result);
    return result;
}

void CDTMBaseImpl::SelfRegistration(HMODULE module)
{
    if (!module)
        return;
    if (CreateChannelDictionary())
        return;
    for (const wchar_t* fileName : SatelliteLibraries) {
        // The failure value stands until DllRegisterServer answers. A missing file, a failed load,
        // a missing export and an exception therefore all reach the check below the catch as
        // failures.
        HRESULT result = E_FAIL;
        try {
            // The system folder first, then the DTM's own folder; the library is never searched
            // for anywhere else.
            std::wstring path = LibraryIn(SystemFolder(), fileName);
            if (path.empty())
                path = LibraryIn(ModuleFolder(module), fileName);
            // This exception ends in the catch below, so its detailed text goes to the log while
            // the caller gets the general exception with an empty text.
            if (path.empty())
                throw CBaseException(Location(L"CDTMBaseImpl::SelfRegistration", __LINE__),
                                     FrameworkError::FailedToCreateComObject,
                                     _bstr_t(std::wstring(fileName) +
                                             L" is neither in the platform's library folder nor in the DTM's folder"));
            if (HMODULE library = LoadLibraryW(path.c_str())) {
                using RegisterServer = HRESULT (*)();
                if (auto registerServer =
                        reinterpret_cast<RegisterServer>(GetProcAddress(library, "DllRegisterServer")))
                    result = registerServer();
                // The function pointer leads into the library, so the call must come before this
                // release; the HRESULT outlives it.
                FreeLibrary(library);
            }
        } catch (...) {
            ::LogCurrentException(FormatLocation(L"", SourceUnit, __LINE__), GetTag());
        }
        // The check stands outside the try block, because inside it the exception would be logged
        // and swallowed. It also ends the loop, leaving later libraries unregistered.
        if (FAILED(result))
            throw CBaseException(Location(L"CDTMBaseImpl::SelfRegistration", __LINE__),
                                 FrameworkError::FailedToCreateComObject, L"");
    }
}

// Raises E_POINTER without a collection and error 582 when the lookup fails or yields no channel,
// so callers can use the result without a null check.
CComPtr<IFdtChannel> CDTMBaseImpl::FindChannelByName(const _bstr_t& channelName)
{
    CComPtr<IChannelCollection> collection = GetChannelCollection();
    if (!collection)
        _com_issue_error(E_POINTER);
    VARIANT key;
    VariantInit(&key);
    key.vt = VT_BSTR;
    // The key owns its own copy of the name, because VariantClear frees the string it holds.
    key.bstrVal = channelName.GetBSTR() ? SysAllocString(channelName.c_str()) : nullptr;
    CComPtr<IFdtChannel> channel;
    const HRESULT hr = collection->Item(key, &channel);
    // The key is freed before the result is tested, so the exception below cannot leak it.
    VariantClear(&key);
    if (FAILED(hr) || !channel)
        throw CBaseException(Location(L"CDTMBaseImpl::FindChannelByName", __LINE__), ChannelNotFound, L"");
    return channel;
}
