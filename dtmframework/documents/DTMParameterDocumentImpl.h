// The parameter document over one DOM document, filled from its owner, the DTM base.
#pragma once

#include "dtmframework/documents/DTMParameterDocument.h"

class IDTMBaseAccess;
struct IFdtChannel;

class CDTMParameterDocumentImpl : public CDTMParameterDocument {
public:
    CDTMParameterDocumentImpl() = default;
    CDTMParameterDocumentImpl(const CDTMParameterDocumentImpl&) = delete;
    CDTMParameterDocumentImpl& operator=(const CDTMParameterDocumentImpl&) = delete;
    ~CDTMParameterDocumentImpl() override = default;

    // Stores the owner (may be null) and loads the text, or the built-in template when it is empty
    // (at the document's first use).
    void Initialize(IDTMBaseAccess* owner, const _bstr_t& xml);

    _bstr_t GetParameters() override;
    void SetDataSetState(LONG state) override;
    LONG GetDataSetState() override;
    _bstr_t GetTag() override;
    void SetTag(const _bstr_t& tag) override;
    _bstr_t GetXML() override;
    void SetBusInformation(CBusInformation* busInformation) override;
    void GetBusInformation(CBusInformation* busInformation) override;
    void LoadTemplate(const _bstr_t& xml) override;
    // Replaces the document by the text (another DTM's document: no prefix bindings, so queries
    // match names as written) and translates its text keys; 526 for an empty or malformed text.
    void LoadXML(const _bstr_t& xml);
    void LoadTemplateFromFile(const _bstr_t& path) override;
    CComPtr<IXMLDOMDocument2> GetDocument() override;
    bool HasExportedVariables() override;
    void SetModifiedInDevice(bool modified) override;
    bool GetModifiedInDevice() override;
    // Whether the document is loaded (the built-in template is loaded at its first use).
    bool HasDocument() const { return m_pDocument != nullptr; }

    // The built-in template of an empty document.
    static const wchar_t* Template();

    void FillTemplate();
    void FillTag();
    void FillStorageState();
    void FillDataSetState();
    void FillDeviceType();
    void FillChannels();
    void FillModifiedInDevice();
    void Translate();

private:
    void FillChannelInformation(IXMLDOMNode* reference, IFdtChannel* channel);
    void Load(const _bstr_t& source, bool fromFile);
    CComPtr<IXMLDOMNode> CreateFdtElement(const wchar_t* name);
    // The document; the built-in template is loaded first when it is still to be loaded.
    IXMLDOMDocument2* Document();

    CComPtr<IXMLDOMDocument2> m_pDocument;
    bool m_templatePending = false;
    IDTMBaseAccess* m_pOwner = nullptr;
};
