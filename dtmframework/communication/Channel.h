// The DTM's FDT channel object. Capability bits chosen at creation decide which interfaces it
// offers: gateway channels (communication and sub-topology), communication channels and process
// channels. The values the frame may change (tag, protection flag, frame application tag) live
// in the repository of the DTM's data set. The channel belongs to the apartment that made it.
#pragma once

#include "dtmframework/communication/ChannelHandler.h"
#include "platform/com/ComModule.h"
#include "platform/fdt/ChannelInterfaces.h"

#include <functional>

enum ChannelType : ULONG {
    ChannelTypeGateway = 1,
    ChannelTypeCommunication = 2,
    ChannelTypeProcess = 4,
};

// Offers the FDT 1.2.1 channel interfaces; on unless a test turns it off.
extern bool g_bFdt121ChannelInterfaces;

class CChannel : public IChannelConfiguration,
                 public IFdtChannel,
                 public IFdtChannelSubTopology,
                 public IFdtChannelSubTopology2,
                 public IFdtCommunication,
                 public IFdtFunctionBlockData,
                 public IFdtChannelScan {
public:
    CChannel();
    CChannel(const CChannel&) = delete;
    CChannel& operator=(const CChannel&) = delete;

    // Stores the five values as they are; called once, right after construction.
    void Initialize(ULONG channelType, IChannelOwner* owner, IChannelCommunicationHandler* communicationHandler,
                    IChannelHandler* channelHandler, void* handlerContext);

    // IUnknown
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IChannelConfiguration
    HRESULT SetParameterXML(BSTR parameters) override;
    HRESULT GetParameterXML(BSTR* parameters) override;
    HRESULT IsChannelProtected(VARIANT_BOOL* isProtected) override;
    HRESULT GetChannelType(ULONG* channelType) override;
    HRESULT GetChannelId(BSTR* channelId) override;
    HRESULT SetChannelId(BSTR channelId) override;
    HRESULT GetChannelTag(BSTR* tag) override;
    HRESULT SetChannelTag(BSTR tag) override;
    HRESULT GetSupportedProtocolsXML(BSTR* protocols) override;
    HRESULT AddSupportedProtocol(BSTR protocolId, BSTR protocolName) override;
    HRESULT NotImplementedA() override { return E_NOTIMPL; }
    HRESULT NotImplementedB() override { return E_NOTIMPL; }

    // IFdtChannel
    HRESULT GetChannelPath(BSTR* channelPath) override;
    HRESULT GetChannelParameters(BSTR parameterPath, BSTR protocolId, BSTR* parameters) override;
    HRESULT SetChannelParameters(BSTR parameterPath, BSTR protocolId, BSTR parameters, VARIANT_BOOL* result) override;

    // IFdtChannelSubTopology
    HRESULT ScanRequest(BSTR protocolId, VARIANT_BOOL* result) override;
    HRESULT ValidateAddChild(BSTR childSystemTag, VARIANT_BOOL* result) override;
    HRESULT ValidateRemoveChild(BSTR childSystemTag, VARIANT_BOOL* result) override;
    HRESULT OnAddChild(BSTR childSystemTag) override;
    HRESULT OnRemoveChild(BSTR childSystemTag) override;

    // IFdtChannelSubTopology2
    HRESULT SetChildrenAdresses(BSTR deviceList, BSTR* result) override;

    // IFdtCommunication
    HRESULT Abort(BSTR abortDocument) override;
    HRESULT ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId, BSTR connectDocument,
                           VARIANT_BOOL* result) override;
    HRESULT DisconnectRequest(BSTR invokeId, BSTR disconnectDocument, VARIANT_BOOL* result) override;
    HRESULT TransactionRequest(BSTR invokeId, BSTR transactionDocument, VARIANT_BOOL* result) override;
    HRESULT GetSupportedProtocols(BSTR* protocols) override;
    HRESULT SequenceBegin(BSTR sequenceDocument, VARIANT_BOOL* result) override;
    HRESULT SequenceStart(BSTR sequenceDocument, VARIANT_BOOL* result) override;
    HRESULT SequenceEnd(BSTR sequenceDocument, VARIANT_BOOL* result) override;

    // IFdtFunctionBlockData
    HRESULT HasFailSafeData(BSTR functionBlock, VARIANT_BOOL* result) override;
    HRESULT GetFailSafeData(BSTR functionBlock, BSTR* result) override;

    // IFdtChannelScan
    HRESULT ScanRequest(BSTR invokeId, BSTR protocolId, VARIANT_BOOL* result) override;
    HRESULT CancelAction(BSTR invokeId, VARIANT_BOOL* result) override;

    // True when one busCategory of the protocols document is the identifier (case ignored).
    bool IsProtocolSupported(const _bstr_t& protocolId);
    bool IsProtected();
    _bstr_t MakePropertyKey(const wchar_t* property) const;

    static _bstr_t CreateBasicParameterDocument();
    static _bstr_t FailSafeDataDocument();

private:
    ~CChannel();

    // The values that a parameter document gives the repository, as written in it.
    struct DocumentValues {
        _bstr_t tag;
        _bstr_t protectedByChannelAssignment;
        _bstr_t frameApplicationTag;
    };

    // The loaded and checked document; with values, also what StoreValuesInRepository needs of it.
    CComPtr<IXMLDOMDocument2> ValidateChannelParameters(const _bstr_t& text, bool validate,
                                                        DocumentValues* values = nullptr);
    // The tag, and with all the other two values as well.
    DocumentValues ReadDocumentValues(IXMLDOMNode* node, bool all);
    _bstr_t ReadId(IXMLDOMNode* node);
    _bstr_t ReadTag(IXMLDOMNode* node);
    _bstr_t ReadProtectedByChannelAssignment(IXMLDOMNode* node);
    _bstr_t ReadFrameApplicationTag(IXMLDOMNode* node);
    void WriteId(IXMLDOMNode* node, const _bstr_t& text);
    void WriteTag(IXMLDOMNode* node, const _bstr_t& text);
    void WriteProtectedByChannelAssignment(IXMLDOMNode* node, const _bstr_t& text);
    void WriteFrameApplicationTag(IXMLDOMNode* node, const _bstr_t& text);
    void FillDocumentFromRepository(IXMLDOMNode* node, bool tagOnly);
    void StoreDocumentInRepository(IXMLDOMNode* node);
    void StoreValuesInRepository(const DocumentValues& values);
    void RefreshParameterDocument();
    bool IsProcessChannel() const { return (m_nChannelType & ChannelTypeProcess) != 0; }
    // The repository item as text; raises "CRepository: Item not found" when there is none.
    _bstr_t GetProperty(const wchar_t* property);
    void SetProperty(const wchar_t* property, const _bstr_t& value);
    void LogFailure(const wchar_t* method);
    // The frame of the communication and sub-topology calls: the state check, then the steps,
    // every failure logged; S_OK.
    HRESULT RunChannelCall(const wchar_t* method, LONG trigger, const std::function<void()>& steps);
    IChannelCommunicationHandler* CommunicationHandler(const wchar_t* method);

    ULONG m_nChannelType = ChannelTypeGateway;
    _bstr_t m_bstrChannelId;
    IChannelOwner* m_pOwner = nullptr;
    IChannelCommunicationHandler* m_pCommunicationHandler = nullptr;
    IChannelHandler* m_pChannelHandler = nullptr;
    void* m_pHandlerContext = nullptr;
    // The channel's own parameter document; null while it is still to be copied from the
    // document kept for m_bstrPendingParameterText.
    IXMLDOMDocument2* ParameterDocument();
    CComPtr<IXMLDOMDocument2> m_pParameterDocument;
    _bstr_t m_bstrPendingParameterText;
    // The protocols document; null while it is still the template, with the pending protocol
    // when there is one.
    IXMLDOMDocument2* ProtocolsDocument();
    void AddProtocol(IXMLDOMDocument2* document, const _bstr_t& id, const _bstr_t& name);
    CComPtr<IXMLDOMDocument2> m_pProtocolsDocument;
    bool m_bProtocolPending = false;
    _bstr_t m_bstrPendingProtocolId;
    _bstr_t m_bstrPendingProtocolName;
    ULONG m_references = 0;
    platform::ModuleLock m_moduleLock;
};

// Creates a channel, initialises it and hands out its IFdtChannel (S_OK) with one reference.
HRESULT CreateChannel(ULONG channelType, IChannelOwner* owner, IChannelCommunicationHandler* communicationHandler,
                      IChannelHandler* channelHandler, void* handlerContext, IFdtChannel** channel);
