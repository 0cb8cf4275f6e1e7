// The HART export service: the export of DTM variables, and the publication of process values as
// HART process channels of the DTM, each with its FDT HART channel parameter document built from
// the read and write commands of the command table.
#pragma once

#include "DeviceModel/commands/CommandIdentifier.h"
#include "DeviceModel/services/ExportServiceBase.h"

#include <string>
#include <utility>
#include <vector>

class CCommandAssembler;
class CTransaction;
class ICommandBasedCommunication;
class IChannelAdministration;

class CHARTExportService : public CExportServiceBase {
public:
    // The protocol a process channel supports.
    static constexpr const wchar_t* kHartProtocolId = L"036D1498-387B-11D4-86E1-00E0987270B9";
    static constexpr LONG kProcessChannelType = 4;

    // Every collaborator is borrowed; the command assembler is taken from the communication.
    CHARTExportService(ICommonServices* commonServices, IParameters* parameters, IChannelAdministration* dtmBase,
                       ICommandBasedCommunication* communication);
    ~CHARTExportService() override;

    // Creates a channel for the parameter of the active data set, with its id, the HART protocol
    // and its channel parameter document, and adds it to the DTM's channels. False, with nothing
    // added, for a parameter that the active data set does not hold or that carries no value, for an
    // identifier that names a command or transaction missing from the command table, and for any
    // failure of the channel or the document. A write identifier without numbers: the value is not
    // written.
    bool AddProcessChannel(LONG parameterId, const CCommandIdentifier& readCommand,
                           const CCommandIdentifier& writeCommand);

    // The channel parameter document of the parameter; raises for a command or transaction that the
    // command table does not hold. A document is built once per process for the same content (names,
    // types, items, response codes and their texts) and handed out again for it.
    _bstr_t BuildChannelParameterDocument(const CCommandIdentifier& readCommand, const CCommandIdentifier& writeCommand,
                                          CPrimitiveParameter* parameter);

    // The FDT data type and byte length of a value type.
    static void GetChannelDataType(LONG valueType, _bstr_t& dataType, _bstr_t& byteLength);

protected:
    void SetChannelAttributes(IXMLDOMDocument2* document, CPrimitiveParameter* parameter,
                              const CCommandIdentifier& readCommand, const CCommandIdentifier& writeCommand);
    void AddRequestParameters(const CCommandIdentifier& identifier, IXMLDOMDocument2* document, const wchar_t* query);
    void AddReplyParameters(const CCommandIdentifier& identifier, IXMLDOMDocument2* document, const wchar_t* query);
    void AddResponseCodes(IXMLDOMDocument2* document, const wchar_t* query, int commandNumber);
    // "output" or "input" by the parameter's signal type; a missing one is "output" with a warning.
    _bstr_t GetSignalType(CPrimitiveParameter* parameter);

private:
    // What a request or reply contributes: a constant byte or the channel id of a parameter.
    struct ItemEntry {
        bool constant;
        BYTE byte;
        _bstr_t channelId;
    };
    // The entries of one side of the transaction; empty is set when the side has no items at all.
    std::vector<ItemEntry> ItemEntries(const CCommandIdentifier& identifier, bool reply, bool& empty) const;
    // The response codes of the command with their texts; empty is set when it has none.
    std::vector<std::pair<int, _bstr_t>> CodeEntries(int commandNumber, bool& empty) const;
    // Everything the document of the parameter is made of, written out without ambiguity.
    std::wstring DocumentContent(const CCommandIdentifier& readCommand, const CCommandIdentifier& writeCommand,
                                 CPrimitiveParameter* parameter, const _bstr_t& signalType) const;
    _bstr_t BuildDocument(const CCommandIdentifier& readCommand, const CCommandIdentifier& writeCommand,
                          CPrimitiveParameter* parameter, const _bstr_t& signalType);
    void AddItems(const CCommandIdentifier& identifier, IXMLDOMDocument2* document, const wchar_t* query, bool reply);
    // The transaction the identifier names; raises when the command table has no such command or
    // transaction.
    CTransaction& RequireTransaction(const CCommandIdentifier& identifier) const;

    IChannelAdministration* m_pDTMBase;
    CCommandAssembler* m_pCommandAssembler;
};
