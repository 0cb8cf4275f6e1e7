// The process-wide XML loader: every XML text the library parses goes through it.
#pragma once

#include "dtmframework/foundation/NamespaceManager.h"
#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

#include <vector>

class CXMLLoader {
public:
    // False (and a warning record) when the text does not load; see Validate.
    virtual bool IsValid(const _bstr_t& context, const _bstr_t& xml, bool validate) = 0;
    // Raises 526 "XML validation at -->" context "<-- failed!\n" and the reason when the text
    // does not load (or does not validate).
    virtual void Validate(const _bstr_t& context, const _bstr_t& xml, bool validate) = 0;
    // A new document of the file; raises 526 with the parse error report when it does not load.
    virtual CComPtr<IXMLDOMDocument2> LoadFromFile(const _bstr_t& path, bool validate,
                                                   INamespaceManager* namespaceManager) = 0;
    // A new document of the text; raises 526 with the parse error report when it does not load.
    virtual CComPtr<IXMLDOMDocument2> LoadFromString(const _bstr_t& xml, bool validate,
                                                     INamespaceManager* namespaceManager) = 0;
    virtual _bstr_t GetLastErrorText() = 0;
    virtual void ResetSchemaCache() = 0;
    virtual CComPtr<IXMLDOMSchemaCollection> GetSchemaCache() = 0;
    virtual void SetSchemaCache(IXMLDOMSchemaCollection* cache) = 0;
    // Adds the named schema files of the folder; true when at least one was added.
    virtual bool AddSchemas(const _bstr_t& folder, const std::vector<_bstr_t>& fileNames) = 0;
    // Adds every ".xml" file of the folder (and of its subfolders when recurse is true).
    virtual bool AddSchemasFromFolder(const _bstr_t& folder, bool recurse) = 0;
    // Raises 526 with the URI as message unless the document uses the namespace.
    virtual void CheckNamespace(IXMLDOMDocument2* document, const _bstr_t& namespaceUri) = 0;
    virtual void SetResolveExternals(bool resolve) = 0;
    virtual ~CXMLLoader() = default;

    // The forms with the document as out parameter: it is set only on success.
    void LoadFromFile(CComPtr<IXMLDOMDocument2>& document, const _bstr_t& path, bool validate,
                      INamespaceManager* namespaceManager)
    {
        CComPtr<IXMLDOMDocument2> loaded = LoadFromFile(path, validate, namespaceManager);
        document = loaded.p;
    }
    void LoadFromString(CComPtr<IXMLDOMDocument2>& document, const _bstr_t& xml, bool validate,
                        INamespaceManager* namespaceManager)
    {
        CComPtr<IXMLDOMDocument2> loaded = LoadFromString(xml, validate, namespaceManager);
        document = loaded.p;
    }
};

// The process-wide loader (built on first use, destroyed at unload).
CXMLLoader* GetXMLLoader();
