// Where a device sits on its fieldbus: the BusInformation element of the FDT parameter document,
// held by small persistent objects that read and write their own part of the XML.
#pragma once

#include "dtmframework/foundation/Persistence.h"
#include "platform/com/Unknown.h"
#include "platform/xml/XmlDom.h"

#include <initializer_list>
#include <utility>

class CBusInformation : public IPersistence {
public:
    CBusInformation() = default;
    ~CBusInformation() override = default;

    // Parse, then clean.
    void ReadFromXML(const _bstr_t& text) override;
    _bstr_t WriteToXML() override;
    bool IsDirty() override { return m_bIsDirty; }
    void ResetDirty() override { m_bIsDirty = false; }

    // Fills the fields from a text holding a BusInformation element anywhere (a whole parameter
    // document is accepted). A text that fails leaves the object as it was.
    virtual void Parse(const _bstr_t& text) = 0;
    // A document whose root is the BusInformation element (no XML declaration).
    virtual _bstr_t BuildXML() = 0;
    // Equality of the addresses; the access rights are not compared.
    virtual bool IsEqual(CBusInformation* other) = 0;
    // A new object of the same class with the same texts; the caller owns it.
    virtual CBusInformation* Clone() = 0;
    // A detached deep copy of the BusInformation element.
    virtual CComPtr<IXMLDOMNode> GetClonedNode() = 0;

protected:
    CBusInformation(const CBusInformation&) = default;
    CBusInformation& operator=(const CBusInformation&) = default;
    // The BusInformation element of the document BuildXML writes.
    CComPtr<IXMLDOMNode> ClonedNodeOf(const _bstr_t& xml);
    // The BusInformation document with one child element: its attributes in order, then the
    // access rights that are not empty (with the fdt declaration on the root when there is one).
    static _bstr_t BuildBusInformation(const wchar_t* child,
                                       std::initializer_list<std::pair<const wchar_t*, _bstr_t>> attributes,
                                       const _bstr_t& readAccess, const _bstr_t& writeAccess);

    bool m_bIsDirty = true;
};

// The parameter-document namespace of the bus information, and that of the FDT data types.
inline constexpr const wchar_t* kParameterSchemaNamespace = L"x-schema:DTMParameterSchema.xml";
inline constexpr const wchar_t* kDataTypesSchemaNamespace = L"x-schema:FDTDataTypesSchema.xml";

// A new bus information object for the protocol (Profibus DP, HART, or a registered prototype's
// clone); null for any other protocol. The caller owns the object.
CBusInformation* CreateBusInformationForProtocols(const _bstr_t& protocolId);
