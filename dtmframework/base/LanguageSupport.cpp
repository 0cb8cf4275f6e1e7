#include "dtmframework/base/LanguageSupport.h"

#include "dtmframework/foundation/AutoLock.h"

#include <string>

CLanguageSupportImpl::CLanguageSupportImpl()
{
    InitializeCriticalSection(&section_);
}

CLanguageSupportImpl::~CLanguageSupportImpl()
{
    DeleteCriticalSection(&section_);
}

_bstr_t CLanguageSupportImpl::GetErrorText(WORD code)
{
    return _bstr_t((L"ERROR_TEXT_" + std::to_wstring(code)).c_str());
}

bool CLanguageSupportImpl::HasText(const _bstr_t& key)
{
    CAutoLock lock(&section_);
    return texts_.find(key.wstr()) != texts_.end();
}

_bstr_t CLanguageSupportImpl::GetText(const _bstr_t& key)
{
    CAutoLock lock(&section_);
    const auto it = texts_.find(key.wstr());
    if (it != texts_.end())
        return it->second.GetBSTR() ? it->second : _bstr_t(L"");
    return _bstr_t(L"##") + _bstr_t(key.c_str());
}

_bstr_t CLanguageSupportImpl::GetLanguageId()
{
    CAutoLock lock(&section_);
    return _bstr_t(languageId_.c_str());
}

void CLanguageSupportImpl::SetLanguageId(const _bstr_t& languageId)
{
    CAutoLock lock(&section_);
    languageId_ = _bstr_t(languageId.c_str());
}

void CLanguageSupportImpl::AddText(const _bstr_t& key, const _bstr_t& text)
{
    CAutoLock lock(&section_);
    texts_[key.wstr()] = text;
}

void CLanguageSupportImpl::RemoveText(const _bstr_t& key)
{
    CAutoLock lock(&section_);
    texts_.erase(key.wstr());
}

void CLanguageSupportImpl::Clear()
{
    CAutoLock lock(&section_);
    texts_.clear();
}

CLanguageSupportImpl& GetLanguageSupport()
{
    static CLanguageSupportImpl languageSupport;
    return languageSupport;
}

_bstr_t GetLanguageText(const _bstr_t& key)
{
    return GetLanguageSupport().GetText(key);
}
