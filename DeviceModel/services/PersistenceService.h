// The device model's persisted state as one XML text, the DeviceModel document: the value buffers
// of both data sets as hexadecimal text and a section of additional components registered by key.
#pragma once

#include "dtmframework/foundation/Persistence.h"
#include "platform/com/Bstr.h"
#include "platform/com/Types.h"
#include "platform/com/Unknown.h"
#include "platform/xml/XmlDom.h"

#include <map>
#include <string>

class ICommonServices;
class IDTMNotification;
class IParameters;

class IPersistenceService {
public:
    virtual ~IPersistenceService() = default;
    // The component that the DTM core registers with the persistence manager.
    virtual IPersistence* GetPersistence() = 0;
    // Keeps the first component registered under a key; the component is borrowed.
    virtual void RegisterAdditionalData(IPersistence* component, const _bstr_t& key) = 0;
    // The component registered under the key, or null.
    virtual IPersistence* GetAdditionalData(const _bstr_t& key) = 0;
};

class CPersistenceService : public IPersistenceService, public IPersistence {
public:
    static constexpr ULONG kDocumentVersion = 2;

    CPersistenceService(ICommonServices* commonServices, IParameters* parameters, IDTMNotification* notification);
    CPersistenceService(const CPersistenceService&) = delete;
    CPersistenceService& operator=(const CPersistenceService&) = delete;
    ~CPersistenceService() override;

    IPersistence* GetPersistence() override { return this; }
    void RegisterAdditionalData(IPersistence* component, const _bstr_t& key) override;
    IPersistence* GetAdditionalData(const _bstr_t& key) override;

    // Loads a DeviceModel document. Both data sets are replaced together, and only when both
    // sections decode to exactly the length of their data set. Any failure (another version, text
    // that is no such document, a section that does not decode) is logged and sent to the frame,
    // leaves the data sets as they were and is raised to the caller, so that a stored data set
    // that does not load fails its load.
    void ReadFromXML(const _bstr_t& text) override;
    // The DeviceModel document, or the empty text after a reported failure. Never throws. The
    // values of secret parameters (passwords) are written blank: the device holds them.
    _bstr_t WriteToXML() override;
    // The modified flag of the offline data set.
    bool IsDirty() override;
    void ResetDirty() override;

    // The template every document is built from.
    static _bstr_t DocumentTemplate();

protected:
    void SaveDataSets(IXMLDOMDocument2* document);
    void ReadDataSets(IXMLDOMDocument2* document);
    void SaveAdditionalData(IXMLDOMDocument2* document);
    void ReadAdditionalData(IXMLDOMDocument2* document);

private:
    // Runs the action for every registered component in key order; a failure is thrown on with
    // the method's location.
    template <class Action> void ForEachComponent(const wchar_t* method, Action&& action);
    void ReportFailure(const wchar_t* logMessage, const wchar_t* errorKey);

    // Ordered by the keys' UTF-16 code units.
    std::map<std::u16string, std::pair<_bstr_t, IPersistence*>> m_additionalData;
    ICommonServices* m_pCommonServices;
    IParameters* m_pParameters;
    IDTMNotification* m_pNotification;
    ULONG m_documentVersion = kDocumentVersion;
};
