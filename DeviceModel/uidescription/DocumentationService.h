// The device model's source of FDT documentation: it answers the frame's documentation requests
// with DTMDocumentationSchema documents and asks the frame to print. Per function id it may hold a
// registered documentation (used first), a user-interface documentation (the print layout of a
// control walked screen by screen, read from the device first when asked) or a documentation model
// of sections (printed against the offline data set).
#pragma once

#include "DeviceModel/uidescription/DMDocumentation.h"
#include "platform/com/Bstr.h"
#include "platform/com/Types.h"
#include "platform/xml/XmlDom.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class CBitEnumParameter;
class CDTMBase;
class CDeviceType;
class CDocumentation;
class CFunctionManager;
class CNumericParameter;
class CNumericRange;
class CParameterBase;
class CUserInfo;
class ICommonServices;
class ICommunication;
class IDTMNotification;
class IParameters;
class IUIService;
class IVirtualMemory;
struct MenuEntry;

// The FDT function ids under which the DTM keeps its documentations.
enum DocumentationFunctionId : LONG {
    DOCUMENTATION_ONLINE_PRINT = 14,
    DOCUMENTATION_CANNOT_PRINT = 15,
    DOCUMENTATION_DATA_SET_PRINT = 16,
};

class IDocumentationService {
public:
    virtual ~IDocumentationService() = default;
    // Asks the frame to print the function when it is printable; a failure is only logged.
    virtual void RequestPrinting(LONG functionId) = 0;
    // False when the function has a registered documentation already (it stays) or the text is
    // not a valid documentation.
    virtual bool RegisterFunctionDocumentation(LONG functionId, const _bstr_t& documentation) = 0;
    // A model with section 0; false when the function has one.
    virtual bool AddDocumentation(LONG functionId, const _bstr_t& title, const _bstr_t& defaultSectionCaption) = 0;
    virtual bool AddSection(LONG sectionId, const _bstr_t& caption, LONG functionId) = 0;
    virtual bool RemoveSection(LONG sectionId, LONG functionId) = 0;
    // True whenever the function has a model, also when the section does not exist.
    virtual bool AddParameterToSection(LONG parameterId, LONG functionId, LONG sectionId) = 0;
    virtual bool RemoveParameterFromSection(LONG parameterId, LONG functionId, LONG sectionId) = 0;
    // The documentation of the function; the empty text when the service knows nothing of it.
    // Never fails: a failure is logged and reported to the frame.
    virtual void GetDocumentation(_bstr_t& documentation, LONG functionId, bool readFromDevice) = 0;
    // The documentation of the function that the FDT function call names, every character from
    // 128 on written as a numeric character reference; the empty text for an unreadable call.
    virtual void GetFunctionCallDocumentation(_bstr_t& documentation, const _bstr_t& functionCall,
                                              bool readFromDevice) = 0;
    virtual void SetDefaultSectionCaption(const _bstr_t& caption, LONG functionId) = 0;
    virtual bool UnregisterFunctionDocumentation(LONG functionId) = 0;
    // The UI service of the user-interface documentations, borrowed; may be null.
    virtual void SetUIService(IUIService* uiService) = 0;
    virtual IUIService* GetUIService() const = 0;
};

// Documentations are built one at a time on the DTM core's worker thread, the message that printing
// is not possible now on the frame's thread; the worker registers the controls' own documentations
// meanwhile. The maps of the documentations are guarded by the service's lock, which is held only
// to look up or change them; the models are configured before the core takes requests.
class CDocumentationService : public IDocumentationService {
public:
    // notification: the DTM base's events to the frame (OnPrint, OnErrorMessage, progress).
    CDocumentationService(ICommonServices* commonServices, IParameters* parameters, CDTMBase* dtmBase,
                          IDTMNotification* notification, CDeviceType* deviceType, CFunctionManager* functionManager,
                          ICommunication* communication);
    CDocumentationService(const CDocumentationService&) = delete;
    CDocumentationService& operator=(const CDocumentationService&) = delete;
    ~CDocumentationService() override;

    void RequestPrinting(LONG functionId) override;
    bool RegisterFunctionDocumentation(LONG functionId, const _bstr_t& documentation) override;
    bool AddDocumentation(LONG functionId, const _bstr_t& title, const _bstr_t& defaultSectionCaption) override;
    bool AddSection(LONG sectionId, const _bstr_t& caption, LONG functionId) override;
    bool RemoveSection(LONG sectionId, LONG functionId) override;
    bool AddParameterToSection(LONG parameterId, LONG functionId, LONG sectionId) override;
    bool RemoveParameterFromSection(LONG parameterId, LONG functionId, LONG sectionId) override;
    void GetDocumentation(_bstr_t& documentation, LONG functionId, bool readFromDevice) override;
    void GetFunctionCallDocumentation(_bstr_t& documentation, const _bstr_t& functionCall,
                                      bool readFromDevice) override;
    void SetDefaultSectionCaption(const _bstr_t& caption, LONG functionId) override;
    bool UnregisterFunctionDocumentation(LONG functionId) override;
    void SetUIService(IUIService* uiService) override { m_pUIService = uiService; }
    IUIService* GetUIService() const override { return m_pUIService; }

    // As AddDocumentation, and the function is documented as the user interface of the UI kind
    // (the control that the function opens); false, nothing changed, when the function has a model.
    bool AddUserInterfaceDocumentation(LONG functionId, LONG uiKind, const _bstr_t& title,
                                       const _bstr_t& defaultSectionCaption);
    // Deletes every model and every registered documentation.
    void Clear();
    // Null for an unknown id.
    CDMDocumentation* FindDocumentationModel(LONG functionId) const;
    // Whether the function is documented as a user interface, and of which kind.
    bool GetUIKind(LONG functionId, LONG& uiKind) const;

    // One DocumentVariable (or graphic reference) of the parameter in the document's current
    // group: by id for the section documentations, by menu entry for the user interfaces. A
    // parameter that cannot be documented is logged and skipped.
    void InsertDocumentVariable(LONG parameterId, IVirtualMemory* dataSet, CDocumentation& document);
    void InsertDocumentVariable(IVirtualMemory* dataSet, CDocumentation& document, const MenuEntry& entry);

    // True for the UI kinds of the online data set: 0, 2, 4 and 12.
    static bool IsOnlineUIKind(LONG uiKind);

private:
    // The key of one HART read: command, transaction, index parameter and value, presets.
    using ReadKey = std::tuple<int, int, int, int, std::vector<std::pair<int, int>>>;

    void LogError(const _bstr_t& message, const _bstr_t& details) const;
    // The sections of the model in the document; its XML.
    _bstr_t DocumentSections(CDocumentation& document, CDMDocumentation& model, IVirtualMemory* dataSet);
    _bstr_t GetDocumentationForUserInterface(LONG functionId, CDocumentation& document, bool readFromDevice);
    void DocumentNavigationEntry(IXMLDOMNode* entry, CDocumentation& document, IVirtualMemory* dataSet, LONG uiKind,
                                 const _bstr_t& progId, CUserInfo* userInfo);
    // Reads what the parameters of one screen need; false after a failed read.
    bool UploadParametersForOnlinePrinting(const std::vector<LONG>& parameterIds, IVirtualMemory* dataSet);
    // Whether the parameter's value is to be read now: a device parameter whose read command
    // was not sent yet in this documentation.
    bool NeedsReadForPrinting(IVirtualMemory* dataSet, LONG parameterId);
    void WriteVariable(CParameterBase* parameter, CDocumentation& document, DWORD bitMask, bool oneBit);
    void WriteImage(CParameterBase* parameter, CDocumentation& document);

    // Guards the three maps below.
    mutable std::mutex m_mapsLock;
    std::map<LONG, _bstr_t> m_registeredDocumentation;
    std::map<LONG, std::unique_ptr<CDMDocumentation>> m_documentations;
    std::map<LONG, LONG> m_uiKinds;
    CFunctionManager* m_pFunctionManager;
    ICommonServices* m_pCommonServices;
    CDTMBase* m_pDTMBase;
    IDTMNotification* m_pDTMNotification;
    CDeviceType* m_pDeviceType;
    IUIService* m_pUIService = nullptr;
    IParameters* m_pParameters;
    ICommunication* m_pCommunication;
    bool m_bReadFromDevice = false;
    // What the documentation being built has read from the device.
    std::set<ReadKey> m_readCommands;
    std::set<LONG> m_readParameters;
};

// The function id of an FDT function-call document (validated); throws for a text that does not
// load or a call without a decimal func:functionId.
LONG GetFunctionIdFromFunctionCall(const _bstr_t& functionCall);
// Every character from 128 on as a decimal character reference of its code point.
_bstr_t EscapeXmlCharacterReferences(const _bstr_t& text);
// The caption key of the element that the index parameter's current value selects in its HART
// index array; the empty text when there is none.
_bstr_t GetUiCaptionNlsKeyForCurrentIndex(IVirtualMemory* dataSet, CParameterBase* parameter);
// The translated texts of the bits set in the value, in definition order, joined by " | ".
_bstr_t GetBitEnumText(DWORD value, const CBitEnumParameter& parameter);
// Whether some range of the list is not the full double range.
bool HasBoundedRange(const CNumericRange* ranges);
// The fdt:Range entries of a numeric parameter with limits of its own.
void AddParameterRanges(CNumericParameter& parameter, CDocumentation& document);
