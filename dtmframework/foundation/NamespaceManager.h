// Namespace managers: they tell a freshly loaded document which namespace URI each query prefix
// stands for, by setting the document's selection namespaces.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

class INamespaceManager {
public:
    virtual ~INamespaceManager() = default;
    // Tells the document the prefixes (the reference passed in is released on return).
    virtual void ApplyTo(CComPtr<IXMLDOMDocument2> document) = 0;
    virtual void AddNamespace(const _bstr_t& prefix, const _bstr_t& namespaceUri) = 0;
};

// Sets nothing: the document keeps its default selection, names match as written.
class CNullNamespaceManager : public INamespaceManager {
public:
    void ApplyTo(CComPtr<IXMLDOMDocument2> document) override;
    void AddNamespace(const _bstr_t& prefix, const _bstr_t& namespaceUri) override;
};

// Prefixes added one by one; each becomes the entry "xmlns:{0}='{1}' " of the declarations.
class CNamespaceManager : public INamespaceManager {
public:
    CNamespaceManager() = default;
    // Sets the document's "SelectionNamespaces" to the declarations, unless the document is
    // null or nothing was added. A value the document refuses is ignored.
    void ApplyTo(CComPtr<IXMLDOMDocument2> document) override;
    void AddNamespace(const _bstr_t& prefix, const _bstr_t& namespaceUri) override;

    const _bstr_t& GetDeclarations() const { return m_declarations; }

private:
    _bstr_t m_declarations;
};

// The fixed prefixes of the FDT documents: fdt, dtmInfo, appId, func and ops.
class CFdtCommonNamespaceManager : public INamespaceManager {
public:
    CFdtCommonNamespaceManager();
    void ApplyTo(CComPtr<IXMLDOMDocument2> document) override;
    // Does nothing: the set cannot grow.
    void AddNamespace(const _bstr_t& prefix, const _bstr_t& namespaceUri) override;

    const _bstr_t& GetDeclarations() const { return m_declarations; }

private:
    _bstr_t m_declarations;
};

namespace framework_detail {
// The entry of one prefix: "xmlns:" prefix "='" URI "' " (nothing is escaped).
_bstr_t NamespaceEntry(const _bstr_t& prefix, const _bstr_t& namespaceUri);
// Sets the declarations as selection namespaces when both are there; ignores a refusal.
void ApplyDeclarations(IXMLDOMDocument2* document, const _bstr_t& declarations);
} // namespace framework_detail

// The process-wide managers, passed by address; never changed after construction.
extern CNullNamespaceManager g_NullNamespaceManager;
extern CFdtCommonNamespaceManager g_FdtCommonNamespaceManager;
