// The DTM's FDT functions: the entries keyed by function id and the functions document that
// describes them to the frame, the frame's function calls and the function-call documents.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

class CFunctionBase;
class CFunctionActiveX;
class CUIManager;
class IDTMBaseCallback;
class IDTMNotification;
class IDTMStatus;
class IFunction;

class CFunctionManager {
public:
    // Deletes every entry and releases the document.
    virtual ~CFunctionManager() = default;
    // Stores the borrowed collaborators and loads the functions template (untranslated); a
    // second call replaces the document.
    virtual void Initialize(IDTMStatus* status, IDTMNotification* notification, CUIManager* uiManager,
                            IDTMBaseCallback* callback) = 0;
    // The class id of the named function's control, as GUID text without braces (535 when its
    // ProgID is not registered).
    virtual _bstr_t FindActiveXClassId(const _bstr_t& functionCall) = 0;
    // The ProgID of the named function's control (530 when it has none).
    virtual _bstr_t FindActiveXProgId(const _bstr_t& functionCall) = 0;
    // Executes the named function; the outcome goes to the frame as an event.
    virtual void ExecuteFunction(const _bstr_t& invokeId, const _bstr_t& functionCall) = 0;
    // The phase of an operation-state document: 0 notSupported to 4 service.
    virtual LONG GetOperationPhase(const _bstr_t& operationState) = 0;
    // Writes every entry's current marks into the functions document.
    virtual void UpdateFunctions(LONG operationPhase) = 0;
    // Adds the entry and takes ownership of it (523 for a registered id; the entry is then
    // deleted).
    virtual void RegisterFunction(IFunction* entry) = 0;
    // The functions document refreshed for the phase of the operation-state document.
    virtual _bstr_t GetXML(const _bstr_t& operationState) = 0;
    // Replace the functions document, then translate it; the entries stay as they are.
    virtual void LoadTemplate(const _bstr_t& xml) = 0;
    virtual void LoadTemplateFromFile(const _bstr_t& path) = 0;
    virtual CComPtr<IXMLDOMDocument2> GetDocument() = 0;
    // Returns when the function is available (enabled, or printable for printing); else 530.
    virtual void CheckFunctionAvailable(LONG functionId, bool forPrinting) = 0;
    // The text of a function-call document naming the function, after an optional check.
    virtual _bstr_t GetFunctionCall(LONG functionId, bool check, LONG operationPhase, LONG applicationId) = 0;
    virtual _bstr_t GetPrintFunctionCall(LONG functionId, bool check, LONG operationPhase, LONG applicationId) = 0;
    // The Add operations append the function's element to the document and register the entry.
    virtual CFunctionBase* AddFunction(LONG functionId, const _bstr_t& label, LONG availability, bool printable) = 0;
    virtual CFunctionActiveX* AddActiveXFunction(LONG functionId, const _bstr_t& label, const _bstr_t& progId,
                                                 LONG availability, bool printable) = 0;
    virtual CFunctionActiveX* AddStandardFunction(LONG functionId, LONG applicationId, const _bstr_t& progId,
                                                  LONG availability, bool printable) = 0;
    virtual void SetDefaultFunctionId(LONG functionId) = 0;
    virtual void AddDocumentFunction(const _bstr_t& nodeId, const _bstr_t& label, const _bstr_t& help,
                                     const _bstr_t& path, const _bstr_t& program, const _bstr_t& folder) = 0;
};
