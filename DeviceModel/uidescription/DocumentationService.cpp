/*
 * Answers requests for printable documentation by function id. A request first looks for a
 * registered text, then for a model; a model marked with a UI kind goes to the user-interface
 * path, while any other has its sections written against data set 1. Function-call requests
 * extract the id, take the same route and then escape the non-ASCII characters. The maps share one
 * non-recursive mutex, so methods that call each other must not hold it across the call. Models
 * must be set up before documentation is requested, because looked-up models are used after the
 * lock is released.
 */
#include "DeviceModel/uidescription/DocumentationService.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "dtmframework/base/DTMBase.h"
#include "dtmframework/base/DTMNotification.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/documents/DeviceType.h"
#include "dtmframework/documents/Documentation.h"
#include "dtmframework/documents/FunctionManager.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/CommonServices.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/NamespaceManager.h"
#include "dtmframework/foundation/XMLLoader.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <string>

namespace {

constexpr const wchar_t* kGeneralSection = L"General";

} // namespace

// The pointers are borrowed: nothing here deletes them, so their objects must outlive the service.
// The UI service is not among them and stays null until SetUIService is called, which has to
// happen before a user interface is documented.
CDocumentationService::CDocumentationService(ICommonServices* commonServices, IParameters* parameters,
                                             CDTMBase* dtmBase, IDTMNotification* notification, CDeviceType* deviceType,
                                             CFunctionManager* functionManager, ICommunication* communication)
    : m_pFunctionManager(functionManager), m_pCommonServices(commonServices), m_pDTMBase(dtmBase),
      m_pDTMNotification(notification), m_pDeviceType(deviceType), m_pParameters(parameters),
      m_pCommunication(communication)
{
}

CDocumentationService::~CDocumentationService()
{
    // Clear takes and releases m_mapsLock itself. It has to finish before the lock is taken below,
    // since one thread cannot lock a std::mutex twice.
    Clear();
    std::lock_guard<std::mutex> lock(m_mapsLock);
    m_uiKinds.clear();
}

void CDocumentationService::Clear()
{
    std::lock_guard<std::mutex> lock(m_mapsLock);
    m_documentations.clear();
    m_registeredDocumentation.clear();
}

void CDocumentationService::LogError(const _bstr_t& message, const _bstr_t& details) const
{
    IDeviceModelLogger* logger = m_pCommonServices ? m_pCommonServices->GetLogger() : nullptr;
    if (logger)
        logger->Log(DeviceModelLogError, message, details);
}

bool CDocumentationService::IsOnlineUIKind(LONG uiKind)
{
    return uiKind == 0 || uiKind == 2 || uiKind == 4 || uiKind == 12;
}

// ---------------------------------------------------------------------------------------------
// Printing requests and registered documentations

void CDocumentationService::RequestPrinting(LONG functionId)
{
    try {
        if (!m_pFunctionManager)
            throw CBaseException(FRAMEWORK_LOCATION(L"CDocumentationService::RequestPrinting"),
                                 FrameworkError::ClassNotInitialized, _bstr_t(L"There is no function manager"));
        // The result of the availability check is not looked at: only an exception from it keeps
        // the print signal from being sent.
        m_pFunctionManager->CheckFunctionAvailable(functionId, true);
        if (m_pDTMNotification)
            m_pDTMNotification->SignalPrint(functionId, true);
    } catch (...) {
        const CBaseException error =
            CaptureCurrentException(FRAMEWORK_LOCATION(L"CDocumentationService::RequestPrinting"));
        LogError(L"Error requesting printing.", error.GetErrorText() + _bstr_t(L": ") + error.GetMessage());
    }
}

// Checks for an existing entry, parses the text without the lock so that other users of the maps
// need not wait, then locks again to insert.
bool CDocumentationService::RegisterFunctionDocumentation(LONG functionId, const _bstr_t& documentation)
{
    try {
        {
            std::lock_guard<std::mutex> lock(m_mapsLock);
            if (m_registeredDocumentation.count(functionId) != 0)
                return false;
        }
        // A documentation that reaches the frame is a valid one: an invalid text is refused here.
        try {
            GetXMLLoader()->LoadFromString(documentation, true, &g_FdtCommonNamespaceManager);
        } catch (...) {
            const CBaseException error =
                CaptureCurrentException(FRAMEWORK_LOCATION(L"CDocumentationService::RegisterFunctionDocumentation"));
            LogError(L"Failed to validate user documentation XML", error.GetMessage());
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mapsLock);
        // Another thread may have registered the same id during the parse. emplace then keeps the
        // first text and its second member is false, so the caller still learns that its text was
        // not taken.
        return m_registeredDocumentation.emplace(functionId, documentation).second;
    } catch (...) {
        const CBaseException error =
            CaptureCurrentException(FRAMEWORK_LOCATION(L"CDocumentationService::RegisterFunctionDocumentation"));
        LogError(L"Error registering function documentation.", error.GetMessage());
        return false;
    }
}

bool CDocumentationService::UnregisterFunctionDocumentation(LONG functionId)
{
    std::lock_guard<std::mutex> lock(m_mapsLock);
    return m_registeredDocumentation.erase(functionId) != 0;
}

// ---------------------------------------------------------------------------------------------
// Documentation models

bool CDocumentationService::AddDocumentation(LONG functionId, const _bstr_t& title,
                                             const _bstr_t& defaultSectionCaption)
{
    std::lock_guard<std::mutex> lock(m_mapsLock);
    // emplace does not replace: for an id already in the map the new model is destroyed and the
    // existing one, with its sections and any pointers to it, stays as it was.
    return m_documentations.emplace(functionId, std::make_unique<CDMDocumentation>(title, defaultSectionCaption))
        .second;
}

bool CDocumentationService::AddUserInterfaceDocumentation(LONG functionId, LONG uiKind, const _bstr_t& title,
                                                          const _bstr_t& defaultSectionCaption)
{
    if (!AddDocumentation(functionId, title, defaultSectionCaption))
        return false;
    // The lock is taken only now because AddDocumentation locks the same mutex. The kind is stored
    // after the model was accepted, so a refused call leaves the kind of the existing model alone.
    std::lock_guard<std::mutex> lock(m_mapsLock);
    m_uiKinds[functionId] = uiKind;
    return true;
}

// The map keeps ownership, and the lock is gone when the caller uses the pointer. The pointer
// stays valid while other ids are added, since the model lives on the heap, and dangles after
// Clear or the destructor.
CDMDocumentation* CDocumentationService::FindDocumentationModel(LONG functionId) const
{
    std::lock_guard<std::mutex> lock(m_mapsLock);
    const auto found = m_documentations.find(functionId);
    return found == m_documentations.end() ? nullptr : found->second.get();
}

bool CDocumentationService::GetUIKind(LONG functionId, LONG& uiKind) const
{
    std::lock_guard<std::mutex> lock(m_mapsLock);
    const auto found = m_uiKinds.find(functionId);
    if (found == m_uiKinds.end())
        return false;
    uiKind = found->second;
    return true;
}

bool CDocumentationService::AddSection(LONG sectionId, const _bstr_t& caption, LONG functionId)
{
    CDMDocumentation* model = FindDocumentationModel(functionId);
    return model && model->AddSection(sectionId, caption);
}

bool CDocumentationService::RemoveSection(LONG sectionId, LONG functionId)
{
    CDMDocumentation* model = FindDocumentationModel(functionId);
    return model && model->RemoveSection(sectionId);
}

bool CDocumentationService::AddParameterToSection(LONG parameterId, LONG functionId, LONG sectionId)
{
    CDMDocumentation* model = FindDocumentationModel(functionId);
    if (!model)
        return false;
    if (CDocumentSection* section = model->FindSection(sectionId))
        section->AddParameter(parameterId);
    return true;
}

// Stricter than AddParameterToSection: an unknown section gives false here. True means that the
// section was found; whether it held the parameter is not reported.
bool CDocumentationService::RemoveParameterFromSection(LONG parameterId, LONG functionId, LONG sectionId)
{
    CDMDocumentation* model = FindDocumentationModel(functionId);
    CDocumentSection* section = model ? model->FindSection(sectionId) : nullptr;
    if (!section)
        return false;
    section->RemoveParameter(parameterId);
    return true;
}

void CDocumentationService::SetDefaultSectionCaption(const _bstr_t& caption, LONG functionId)
{
    CDMDocumentation* model = FindDocumentationModel(functionId);
    if (CDocumentSection* section = model ? model->FindSection(0) : nullptr)
        section->SetCaption(caption);
}

// ---------------------------------------------------------------------------------------------
// Documentations

void CDocumentationService::GetDocumentation(_bstr_t& documentation, LONG functionId, bool readFromDevice)
{
    // Emptied first, so that each early return without a match and each failure below leaves the
    // empty text.
    documentation = L"";
    CDocumentation document;
    {
        // The inner scope ends the lock before FindDocumentationModel and GetUIKind take the same
        // mutex.
        std::lock_guard<std::mutex> lock(m_mapsLock);
        const auto registered = m_registeredDocumentation.find(functionId);
        if (registered != m_registeredDocumentation.end()) {
            // Registered documentations were validated when they were registered.
            documentation = registered->second;
            return;
        }
    }
    CBaseException error;
    try {
        CDMDocumentation* model = FindDocumentationModel(functionId);
        if (!model)
            return;
        _bstr_t title = model->GetTitle();
        const _bstr_t name = m_pDeviceType ? m_pDeviceType->GetVerInfo_Name() : _bstr_t(L"");
        const _bstr_t version = m_pDeviceType ? m_pDeviceType->GetVerInfo_Version() : _bstr_t(L"");
        // A model without a title is named after the device type: name "X" and version "1.2" give
        // "X 1.2".
        if (title.length() == 0)
            title = name + _bstr_t(L" ") + version;
        // The top group is named by the DTM's tag, or by the caption of a model's only section.
        _bstr_t groupName = m_pDTMBase ? m_pDTMBase->GetTag() : _bstr_t(L"");
        LONG uiKind = 0;
        const bool userInterface = GetUIKind(functionId, uiKind);
        // User interfaces are excluded, as their groups come from the navigation entries. With one
        // section, DocumentSections opens no group of its own, so the caption would otherwise not
        // appear.
        if (!userInterface && model->GetSectionCount() == 1) {
            const CDocumentSection* only = model->FindSection(model->GetSectionOrder().front());
            if (only && only->GetCaption().length() > 0)
                groupName = only->GetCaption();
        }
        document.Initialize(title, name, m_pDeviceType ? m_pDeviceType->GetVerInfo_Vendor() : _bstr_t(L""), version,
                            m_pDeviceType ? m_pDeviceType->GetVerInfo_Date(false) : _bstr_t(L""), groupName);
        if (userInterface) {
            documentation = GetDocumentationForUserInterface(functionId, document, readFromDevice);
        } else {
            // Section models print from data set 1 and ignore readFromDevice. Without parameters
            // or without that data set the text stays empty and no error is raised.
            IVirtualMemory* offline = m_pParameters ? m_pParameters->GetDataSet(1) : nullptr;
            if (offline)
                documentation = DocumentSections(document, *model, offline);
        }
    }
    FRAMEWORK_CATCH_CAPTURE(L"CDocumentationService::GetDocumentation", error)
    if (!error.IsSet())
        return;
    // Reached only after a captured exception. The details go to the log, while the frame gets one
    // translated message.
    GetLogger().Log(LOG_LEVEL_ERROR, _bstr_t(L""), error.GetLocation(), error.GetErrorText(), error.GetMessage());
    if (m_pDTMNotification)
        m_pDTMNotification->SignalError(GetLanguageText(L"DOCUMENTATION_SERVICE_CONSTRUCTING_ERROR"));
}

_bstr_t CDocumentationService::DocumentSections(CDocumentation& document, CDMDocumentation& model,
                                                IVirtualMemory* dataSet)
{
    // Several sections become one group each, in section order. A single section writes straight
    // into the top group, and a model with none adds no variables.
    if (model.GetSectionCount() > 1) {
        for (LONG sectionId : model.GetSectionOrder()) {
            CDocumentSection* section = model.FindSection(sectionId);
            if (!section)
                continue;
            // The caption is stored in the model, not just printed, so later documentations of
            // this model find it already set.
            if (sectionId == 0 && section->GetCaption().length() == 0)
                section->SetCaption(_bstr_t(kGeneralSection));
            document.PushVariableList(section->GetCaption());
            for (LONG parameterId : section->GetParameters())
                InsertDocumentVariable(parameterId, dataSet, document);
            document.PopVariableList();
        }
    } else if (model.GetSectionCount() == 1) {
        // The caption of the only section names the top group (see GetDocumentation).
        if (CDocumentSection* section = model.FindSection(model.GetSectionOrder().front()))
            for (LONG parameterId : section->GetParameters())
                InsertDocumentVariable(parameterId, dataSet, document);
    }
    return document.GetXml();
}

void CDocumentationService::GetFunctionCallDocumentation(_bstr_t& documentation, const _bstr_t& functionCall,
                                                         bool readFromDevice)
{
    documentation = L"";
    LONG functionId = 0;
    try {
        functionId = GetFunctionIdFromFunctionCall(functionCall);
    } catch (...) {
        return;
    }
    _bstr_t text;
    GetDocumentation(text, functionId, readFromDevice);
    documentation = EscapeXmlCharacterReferences(text);
}

LONG GetFunctionIdFromFunctionCall(const _bstr_t& functionCall)
{
    CComPtr<IXMLDOMDocument2> document =
        GetXMLLoader()->LoadFromString(functionCall, true, &g_FdtCommonNamespaceManager);
    const _bstr_t id =
        CXMLUtilities::GetAttributeValue(document, _bstr_t(L"//FDTFunctionCall"), _bstr_t(L"func:functionId"), true);
    return CConversions::to_int(id.GetBSTR(), 10);
}

_bstr_t EscapeXmlCharacterReferences(const _bstr_t& text)
{
    const std::wstring source = text.wstr();
    std::wstring escaped;
    escaped.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        unsigned long code = static_cast<unsigned long>(static_cast<std::make_unsigned_t<wchar_t>>(source[i]));
        // ASCII is copied untouched, including < and &, so the tags and existing entities of the
        // XML keep their meaning.
        if (code < 128) {
            escaped += source[i];
            continue;
        }
        // A character is one reference of its code point. A UTF-16 pair that a conversion left
        // as two halves is joined; a lone half, which no XML text can hold, becomes U+FFFD.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < source.size()) {
            const auto low = static_cast<unsigned long>(static_cast<std::make_unsigned_t<wchar_t>>(source[i + 1]));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written
                // as the reference 128512. The extra step of i skips the low half, which is
                // already part of the result.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // A joined pair lies above 0xFFFF and passes; a lone half is still in the surrogate range
        // here. The upper limit can matter only where wchar_t is wider than 16 bits.
        if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            code = 0xFFFD;
        escaped += L"&#" + std::to_wstring(code) + L";";
    }
    return _bstr_t(escaped.c_str());
}
