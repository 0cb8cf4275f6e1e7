// Registration scripts written to and removed from the registry.
#include "platform/com/RegistrationScript.h"

#include <optional>

namespace platform {

namespace {

// The text with every %NAME% replaced; nothing when a name is not given.
std::optional<std::wstring> Replace(const std::wstring& text, const RegistryReplacements& replacements)
{
    // A percent sign opens a name and the next one closes it. For L"a%X%b", open is 1, close is 3,
    // the name is L"%X%" and the scan goes on at 4. Replaced text goes straight to result and is
    // not scanned again, so a percent sign inside a value stays as it is.
    std::wstring result;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find(L'%', at);
        if (open == std::wstring::npos) {
            result.append(text, at, std::wstring::npos);
            break;
        }
        const std::size_t close = text.find(L'%', open + 1);
        // A percent sign without a partner fails the whole text, so a literal one cannot be
        // written in a script.
        if (close == std::wstring::npos)
            return std::nullopt;
        result.append(text, at, open - at);
        // The name keeps both percent signs, so the keys of the replacement list must carry them
        // too.
        const std::wstring name = text.substr(open, close - open + 1);
        bool found = false;
        // The first entry with the name wins when the list holds duplicates.
        for (const auto& [key, value] : replacements) {
            if (key == name) {
                result += value;
                found = true;
                break;
            }
        }
        if (!found)
            return std::nullopt;
        at = close + 1;
    }
    return result;
}

// The script with every replacement made, so that a missing name fails before any write.
std::optional<RegistryScriptKey> Resolve(const RegistryScriptKey& key, const RegistryReplacements& replacements)
{
    RegistryScriptKey resolved;
    resolved.removal = key.removal;
    auto name = Replace(key.name, replacements);
    // An empty key name is refused, also when it only becomes empty through a replacement, so
    // Register and Unregister never pass an empty sub key path to the registry.
    if (!name || name->empty())
        return std::nullopt;
    resolved.name = *name;
    for (const RegistryScriptValue& value : key.values) {
        auto valueName = Replace(value.name, replacements);
        auto text = Replace(value.text, replacements);
        if (!valueName || !text)
            return std::nullopt;
        resolved.values.push_back({*valueName, *text});
    }
    for (const RegistryScriptKey& sub : key.keys) {
        // One failing descendant fails the whole tree, because the empty result is handed up
        // through each level.
        auto child = Resolve(sub, replacements);
        if (!child)
            return std::nullopt;
        resolved.keys.push_back(std::move(*child));
    }
    return resolved;
}

// Creates the key below parent, sets its values, then recurses with the new key as parent. It
// stops at the first error and leaves in place what was written up to then.
LONG Register(HKEY parent, const RegistryScriptKey& key)
{
    if (key.removal == KeyRemoval::ForceRemove) {
        const LONG removed = RegDeleteTreeW(parent, key.name.c_str());
        // A key that is not there yet is the normal case of a first registration, so it does not
        // count as an error.
        if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND)
            return removed;
    }
    HKEY created = nullptr;
    LONG error = RegCreateKeyExW(parent, key.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                 &created, nullptr);
    if (error != ERROR_SUCCESS)
        return error;
    for (const RegistryScriptValue& value : key.values) {
        // A null name selects the key's default value. The size is in bytes and includes the
        // terminator: L"abc" gives (3 + 1) * sizeof(wchar_t), which is 16 with a 4-byte wchar_t.
        error = RegSetValueExW(created, value.name.empty() ? nullptr : value.name.c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(value.text.c_str()),
                               static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
        if (error != ERROR_SUCCESS)
            break;
    }
    for (const RegistryScriptKey& sub : key.keys) {
        // Tested at the top of the loop so that an error from the values above also skips the sub
        // keys, while control still reaches RegCloseKey.
        if (error != ERROR_SUCCESS)
            break;
        error = Register(created, sub);
    }
    RegCloseKey(created);
    return error;
}

// Recursion goes down only through NoRemove keys. The first key of another kind on a path is
// deleted as a whole tree, including entries below it that the script does not list.
LONG Unregister(HKEY parent, const RegistryScriptKey& key)
{
    if (key.removal != KeyRemoval::NoRemove) {
        const LONG error = RegDeleteTreeW(parent, key.name.c_str());
        return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
    }
    HKEY opened = nullptr;
    LONG error = RegOpenKeyExW(parent, key.name.c_str(), 0, KEY_ALL_ACCESS, &opened);
    // When a NoRemove key is missing, nothing can exist below it, so there is nothing left to
    // remove.
    if (error == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (error != ERROR_SUCCESS)
        return error;
    // error is ERROR_SUCCESS here, so a key without sub keys reports success.
    for (const RegistryScriptKey& sub : key.keys) {
        error = Unregister(opened, sub);
        if (error != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(opened);
    return error;
}

// The empty value name makes the text the key's default value. The removal kind stays at the
// struct's default, Remove, so such a key is deleted with all below it on unregistration.
RegistryScriptKey TextKey(std::wstring name, std::wstring defaultText)
{
    RegistryScriptKey key;
    key.name = std::move(name);
    key.values.push_back({L"", std::move(defaultText)});
    return key;
}

} // namespace

HRESULT UpdateRegistryFromScript(const RegistryScript& script, const RegistryReplacements& replacements,
                                 bool doRegister)
{
    // All keys are resolved before the first one is applied. Resolving inside the second loop
    // would leave earlier keys written when a later one has an unknown name.
    std::vector<RegistryScriptKey> keys;
    for (const RegistryScriptKey& key : script.keys) {
        auto resolved = Resolve(key, replacements);
        if (!resolved)
            return E_INVALIDARG;
        keys.push_back(std::move(*resolved));
    }
    for (const RegistryScriptKey& key : keys) {
        // There is no rollback: keys handled before the failing one stay registered or removed.
        const LONG error = doRegister ? Register(script.root, key) : Unregister(script.root, key);
        if (error != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(static_cast<DWORD>(error));
    }
    return S_OK;
}

RegistryReplacements ModuleReplacements(HMODULE module)
{
    wchar_t path[4096] = {};
    const DWORD length = module ? GetModuleFileNameW(module, path, 4096) : 0;
    // A return value equal to the buffer size means a truncated path, which must not be
    // registered. The empty list returned instead makes a script that uses %MODULE% fail with
    // E_INVALIDARG.
    if (length == 0 || length >= 4096)
        return {};
    return {{L"%MODULE%", std::wstring(path, length)}};
}

// Only builds the tree and touches no registry. Descriptions and ids pass through Replace later as
// well, so a description with a lone percent sign makes the update fail.
RegistryScript ClassScript(const ClassRegistration& registration)
{
    const std::wstring clsid = GuidToString(registration.clsid);
    RegistryScript script;
    RegistryScriptKey versioned = TextKey(registration.progId, registration.description);
    versioned.keys.push_back(TextKey(L"CLSID", clsid));
    RegistryScriptKey independent = TextKey(registration.versionIndependentProgId, registration.description);
    independent.keys.push_back(TextKey(L"CLSID", clsid));
    independent.keys.push_back(TextKey(L"CurVer", registration.progId));

    RegistryScriptKey classKey = TextKey(clsid, registration.description);
    classKey.keys.push_back(TextKey(L"ProgID", registration.progId));
    classKey.keys.push_back(TextKey(L"VersionIndependentProgID", registration.versionIndependentProgId));
    if (registration.programmable)
        classKey.keys.push_back(RegistryScriptKey{L"Programmable", KeyRemoval::Remove, {}, {}});
    // The placeholder stays in the script until UpdateRegistryFromScript resolves it, so the
    // caller has to supply %MODULE%, for instance from ModuleReplacements.
    RegistryScriptKey server = TextKey(L"InprocServer32", L"%MODULE%");
    server.values.push_back({L"ThreadingModel", registration.threadingModel});
    classKey.keys.push_back(std::move(server));
    if (!registration.appId.empty())
        classKey.values.push_back({L"AppID", registration.appId});
    if (!registration.typeLib.empty())
        classKey.keys.push_back(TextKey(L"TypeLib", registration.typeLib));

    // This key is shared by the classes of all libraries. With Remove, unregistering one class
    // would delete the entries of every other one.
    RegistryScriptKey classes{L"CLSID", KeyRemoval::NoRemove, {}, {}};
    classes.keys.push_back(std::move(classKey));
    // The key was built above in either case, but it is added only when it has a name, since
    // Resolve refuses an empty one and would fail the whole script.
    if (!registration.progId.empty())
        script.keys.push_back(std::move(versioned));
    if (!registration.versionIndependentProgId.empty())
        script.keys.push_back(std::move(independent));
    script.keys.push_back(std::move(classes));
    return script;
}

RegistryScript AppIdScript(const std::wstring& appId, const std::wstring& name, const std::wstring& libraryFileName)
{
    // The library's key points back to the id through its AppID value, while the id's own key
    // holds the name. Both are deleted on unregistration and the shared parent stays.
    RegistryScriptKey library{libraryFileName, KeyRemoval::Remove, {{L"AppID", appId}}, {}};
    RegistryScriptKey root{L"AppID", KeyRemoval::NoRemove, {}, {TextKey(appId, name), std::move(library)}};
    RegistryScript script;
    script.keys.push_back(std::move(root));
    return script;
}

} // namespace platform
