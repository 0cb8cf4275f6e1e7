/*
 * Keeps a validated user document and answers questions about the user from it. No answer is
 * cached: each question runs a query on the document that is loaded at that moment. Without a
 * document the role falls back to 0, while the two yes/no questions raise an error.
 */
#include "dtmframework/documents/UserInfo.h"

#include "dtmframework/foundation/FdtEnumerationTexts.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

namespace {
constexpr const wchar_t* kUserInformationNamespace = L"x-schema:FDTUserInformationSchema.xml";
}

void CUserInfo::LoadFromXML(const _bstr_t& xml)
{
    try {
        // A refused document changes nothing: the role and rights stay those of the earlier one.
        CComPtr<IXMLDOMDocument2> document = GetXMLLoader()->LoadFromString(xml, true, &g_FdtCommonNamespaceManager);
        GetXMLLoader()->CheckNamespace(document, kUserInformationNamespace);
        m_document = document;
    } catch (...) {
        throw CaptureCurrentException(FRAMEWORK_LOCATION(L"CUserInfo::LoadFromXML"));
    }
}

_bstr_t CUserInfo::ReadAttribute(const wchar_t* name)
{
    // The query finds the attribute on whichever element carries it, so no element name has to be
    // known here.
    return CXMLUtilities::GetNodeValue(m_document, _bstr_t(L"//@") + _bstr_t(name), false);
}

LONG CUserInfo::GetUserLevel()
{
    if (!m_document)
        return 0;
    return ParseFdtUserRole(ReadAttribute(L"userLevel"));
}

bool CUserInfo::IsAdministrator()
{
    if (!m_document)
        throw CBaseException(FRAMEWORK_LOCATION(L"CUserInfo::IsAdministrator"), FrameworkError::ClassNotInitialized,
                             L"");
    // Only the text "1" means yes; "true" gives false.
    return ReadAttribute(L"administrator") == L"1";
}

bool CUserInfo::IsOEMService()
{
    if (!m_document)
        throw CBaseException(FRAMEWORK_LOCATION(L"CUserInfo::IsOEMService"), FrameworkError::ClassNotInitialized, L"");
    return ReadAttribute(L"oemService") == L"1";
}
