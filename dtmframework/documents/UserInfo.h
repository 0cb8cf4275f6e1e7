// The frame's user information document: the user's role and whether the user is an
// administrator or works for the OEM service.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

class CUserInfo {
public:
    CUserInfo() = default;
    CUserInfo(const CUserInfo&) = delete;
    CUserInfo& operator=(const CUserInfo&) = delete;
    virtual ~CUserInfo() = default;

    // Loads the document with schema validation and keeps it in place of an earlier one. A text
    // that does not load or validate, and a document that does not declare
    // "x-schema:FDTUserInformationSchema.xml" (526 with the namespace as message), raise and leave
    // the earlier document (or none) in place.
    void LoadFromXML(const _bstr_t& xml);
    // The role of the first userLevel attribute ("observer" 0 ... "planningEngineer" 3); 0 for any
    // other text and without a document.
    LONG GetUserLevel();
    // Whether the first administrator / oemService attribute is "1"; 528 without a document.
    bool IsAdministrator();
    bool IsOEMService();

private:
    _bstr_t ReadAttribute(const wchar_t* name);

    CComPtr<IXMLDOMDocument2> m_document;
};
