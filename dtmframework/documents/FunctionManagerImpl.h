// The function manager of the DTM base.
#pragma once

#include "dtmframework/documents/FunctionManager.h"

#include <functional>
#include <map>
#include <vector>

class CFunctionDocument;

class CFunctionManagerImpl : public CFunctionManager {
public:
    CFunctionManagerImpl() = default;
    CFunctionManagerImpl(const CFunctionManagerImpl&) = delete;
    CFunctionManagerImpl& operator=(const CFunctionManagerImpl&) = delete;
    ~CFunctionManagerImpl() override;

    // The functions document before any function is added.
    static const wchar_t* Template();
    // The function-call document before it is filled.
    static const wchar_t* FunctionCallTemplate();

    void Initialize(IDTMStatus* status, IDTMNotification* notification, CUIManager* uiManager,
                    IDTMBaseCallback* callback) override;
    _bstr_t FindActiveXClassId(const _bstr_t& functionCall) override;
    _bstr_t FindActiveXProgId(const _bstr_t& functionCall) override;
    void ExecuteFunction(const _bstr_t& invokeId, const _bstr_t& functionCall) override;
    LONG GetOperationPhase(const _bstr_t& operationState) override;
    void UpdateFunctions(LONG operationPhase) override;
    void RegisterFunction(IFunction* entry) override;
    _bstr_t GetXML(const _bstr_t& operationState) override;
    void LoadTemplate(const _bstr_t& xml) override;
    void LoadTemplateFromFile(const _bstr_t& path) override;
    CComPtr<IXMLDOMDocument2> GetDocument() override;
    void CheckFunctionAvailable(LONG functionId, bool forPrinting) override;
    _bstr_t GetFunctionCall(LONG functionId, bool check, LONG operationPhase, LONG applicationId) override;
    _bstr_t GetPrintFunctionCall(LONG functionId, bool check, LONG operationPhase, LONG applicationId) override;
    CFunctionBase* AddFunction(LONG functionId, const _bstr_t& label, LONG availability, bool printable) override;
    CFunctionActiveX* AddActiveXFunction(LONG functionId, const _bstr_t& label, const _bstr_t& progId,
                                         LONG availability, bool printable) override;
    CFunctionActiveX* AddStandardFunction(LONG functionId, LONG applicationId, const _bstr_t& progId, LONG availability,
                                          bool printable) override;
    void SetDefaultFunctionId(LONG functionId) override;
    void AddDocumentFunction(const _bstr_t& nodeId, const _bstr_t& label, const _bstr_t& help, const _bstr_t& path,
                             const _bstr_t& program, const _bstr_t& folder) override;

    // The function id of a function-call document (validated; 0 when it names none).
    LONG GetFunctionId(const _bstr_t& functionCall);
    // The entry of the id, or null. An id from a document is only ever a key of this table.
    IFunction* FindFunction(LONG functionId);
    IFunction* FindFunctionForCall(const _bstr_t& functionCall);
    // The label of an FDT application id: the language text of its name.
    static _bstr_t GetApplicationIdLabel(LONG applicationId);
    // Whether the functions document is made: after Initialize it is made from the template and
    // the functions added meanwhile when it is first read, changed or replaced.
    bool HasDocument() const { return m_pDocument != nullptr; }

private:
    // The functions document; made first when it is still to be made.
    IXMLDOMDocument2* Document();
    // Writes into the document, or keeps the step for the document still to be made.
    void Write(std::function<void()> step);
    void Load(const _bstr_t& source, bool fromFile);
    void Translate();
    void UpdateFunctionNode(IFunction* entry, LONG operationPhase);
    void UpdateDocumentNode(CFunctionDocument* entry);
    _bstr_t BuildFunctionCall(LONG functionId, LONG operationPhase, LONG applicationId);
    // A new element of the functions namespace appended to the Functions element.
    CComPtr<IXMLDOMNode> AppendFunctionElement(const wchar_t* name);
    void AppendStatus(IXMLDOMNode* element);
    // The Function element of a plain function or of one with a control.
    void AppendFunction(LONG functionId, const _bstr_t& label, bool printable, bool hasGui);
    void AppendStandardFunction(LONG functionId, LONG applicationId, const _bstr_t& name, bool printable);
    void AppendDocument(const _bstr_t& nodeId, const _bstr_t& label, const _bstr_t& help, const _bstr_t& path,
                        const _bstr_t& program);
    // Registers the entry; on failure the entry is deleted and the error goes on.
    template <class Entry> Entry* Register(Entry* entry);
    void Clear();

    std::map<LONG, IFunction*> m_functions;
    CComPtr<IXMLDOMDocument2> m_pDocument;
    // The document is still to be made from the template, with these steps in their order.
    bool m_documentPending = false;
    std::vector<std::function<void()>> m_pendingSteps;
    IDTMNotification* m_pNotification = nullptr;
    IDTMStatus* m_pStatus = nullptr;
    IDTMBaseCallback* m_pCallback = nullptr;
    CUIManager* m_pUIManager = nullptr;
};
