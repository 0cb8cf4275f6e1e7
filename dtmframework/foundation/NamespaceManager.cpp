/*
 * Collects prefix and URI pairs as one text of xmlns entries and hands that text to a document as
 * its SelectionNamespaces property, so that queries can use the prefixes. The two managers that
 * hold declarations build them with NamespaceEntry and set them through ApplyDeclarations; the
 * null manager leaves the document untouched.
 */
#include "dtmframework/foundation/NamespaceManager.h"

#include "dtmframework/foundation/StringUtilities.h"

CNullNamespaceManager g_NullNamespaceManager;
CFdtCommonNamespaceManager g_FdtCommonNamespaceManager;

namespace framework_detail {

_bstr_t NamespaceEntry(const _bstr_t& prefix, const _bstr_t& namespaceUri)
{
    // The blank at the end keeps entries apart when they are appended: prefix a and URI u give
    // xmlns:a='u' followed by a space.
    _bstr_t entry = CStringUtilities::Format(L"xmlns:{0}='{1}' ", L"{0}", prefix);
    return CStringUtilities::Format(entry, L"{1}", namespaceUri);
}

void ApplyDeclarations(IXMLDOMDocument2* document, const _bstr_t& declarations)
{
    if (!document || declarations.length() == 0)
        return;
    // This plain VARIANT only borrows the string. It must not be cleared here, because
    // declarations still owns the BSTR and frees it.
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = declarations.GetBSTR();
    (void)document->setProperty(_bstr_t(L"SelectionNamespaces").GetBSTR(), value);
}

} // namespace framework_detail

void CNullNamespaceManager::ApplyTo(CComPtr<IXMLDOMDocument2>) {}

void CNullNamespaceManager::AddNamespace(const _bstr_t&, const _bstr_t&) {}

void CNamespaceManager::ApplyTo(CComPtr<IXMLDOMDocument2> document)
{
    framework_detail::ApplyDeclarations(document, m_declarations);
}

void CNamespaceManager::AddNamespace(const _bstr_t& prefix, const _bstr_t& namespaceUri)
{
    m_declarations += framework_detail::NamespaceEntry(prefix, namespaceUri);
}

CFdtCommonNamespaceManager::CFdtCommonNamespaceManager()
{
    static const wchar_t* const entries[][2] = {
        {L"fdt", L"x-schema:FDTDataTypesSchema.xml"},       {L"dtmInfo", L"x-schema:DTMInformationSchema.xml"},
        {L"appId", L"x-schema:FDTApplicationIdSchema.xml"}, {L"func", L"x-schema:DTMFunctionsSchema.xml"},
        {L"ops", L"x-schema:FDTOperationPhaseSchema.xml"},
    };
    for (const auto& entry : entries)
        m_declarations += framework_detail::NamespaceEntry(entry[0], entry[1]);
}

void CFdtCommonNamespaceManager::ApplyTo(CComPtr<IXMLDOMDocument2> document)
{
    framework_detail::ApplyDeclarations(document, m_declarations);
}

void CFdtCommonNamespaceManager::AddNamespace(const _bstr_t&, const _bstr_t&) {}
