/*
 * Describes a document function by text keys, which are looked up in the current language each
 * time a text is asked for. The function manager copies these texts into the matching Document
 * element and finds that element by node id.
 */
#include "dtmframework/documents/FunctionDocument.h"

#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/Conversions.h"

#include <string>

CFunctionDocument::CFunctionDocument(const _bstr_t& nodeId, const _bstr_t& labelKey, const _bstr_t& helpKey,
                                     const _bstr_t& pathKey, const _bstr_t& programKey, const _bstr_t& folder)
    : m_nodeId(nodeId), m_labelKey(labelKey), m_programKey(programKey), m_helpKey(helpKey), m_pathKey(pathKey),
      m_folder(folder)
{
}

LONG CFunctionDocument::GetId()
{
    std::wstring number = m_nodeId.wstr();
    // "UINT251" becomes "251" and then 251. One occurrence is removed, wherever it stands; what
    // remains has to be a number.
    const std::size_t prefix = number.find(L"UINT");
    if (prefix != std::wstring::npos)
        number.erase(prefix, 4);
    return CConversions::to_long(number.c_str(), 10);
}

bool CFunctionDocument::IsEnabled(LONG /*operationPhase*/)
{
    return true;
}

bool CFunctionDocument::IsVisible(LONG /*operationPhase*/)
{
    return true;
}

bool CFunctionDocument::IsChecked(LONG /*operationPhase*/)
{
    return true;
}

bool CFunctionDocument::HasLabel()
{
    return m_hasLabel;
}

_bstr_t CFunctionDocument::GetLabel()
{
    return GetLanguageText(m_labelKey);
}

bool CFunctionDocument::HasName()
{
    return false;
}

_bstr_t CFunctionDocument::GetName()
{
    return GetLanguageText(m_nameKey);
}

_bstr_t CFunctionDocument::GetHelp()
{
    return GetLanguageText(m_helpKey);
}

_bstr_t CFunctionDocument::GetProgramName()
{
    return GetLanguageText(m_programKey);
}

_bstr_t CFunctionDocument::GetPath()
{
    std::wstring folder = m_folder.length() ? m_folder.wstr() : std::wstring(L".\\");
    // All trailing backslashes go, and the leading ones of the path text below, so that a single
    // one joins the parts: "C:\Docs\" and "\a.pdf" give "C:\Docs\a.pdf". The default folder
    // shrinks to "." first.
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    std::wstring path = GetLanguageText(m_pathKey).wstr();
    std::size_t start = 0;
    while (start < path.size() && path[start] == L'\\')
        ++start;
    return _bstr_t((folder + L"\\" + path.substr(start)).c_str());
}
