// The branding file of the DTM (root DTMBrandingData): the FDT DTM information document, the
// supported device types with their FDT device type elements, identification documents, pictures
// and icons, and the maker's logo and home page.
//
// The file is read once; afterwards the object is only read. Every query answers its empty
// result when the file is missing or lacks what the query needs, and no query throws: a failure
// is logged. Device types are found by comparing the name values exactly, never by building a
// query from the name, so a name with quotes or brackets finds its own entry and nothing else.
//
// Managers that read a file of the same path and the same content share one parsed document,
// which no one changes; each query reads it under its lock, and the nodes handed out are copies
// in documents of their own, so that a caller may change them on any thread.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/XmlDom.h"

#include <memory>
#include <vector>

class CBrandingManager {
public:
    CBrandingManager();
    virtual ~CBrandingManager();
    CBrandingManager(const CBrandingManager&) = delete;
    CBrandingManager& operator=(const CBrandingManager&) = delete;

    // Loads the branding file (a relative path is taken from the library's folder); true when a
    // document with the root DTMBrandingData is held afterwards.
    bool Initialize(const _bstr_t& path);

    // A detached copy of DTMInformationXML/FDT whose DtmInfo/DtmDeviceTypes holds, after the
    // device types written there, a copy of the fdt:DtmDeviceType of each supported device type
    // in file order. Empty without a document.
    CComPtr<IXMLDOMNode> GetDTMInformation();
    // The FDT child of the first DTMDeviceIdentInfoXML of the named device type whose protocolId
    // equals the given one without regard to case; empty when there is none.
    CComPtr<IXMLDOMNode> GetDeviceIdentInformation(const _bstr_t& deviceTypeName, const _bstr_t& protocolId);
    // The version of DtmInfo/fdt:VersionInformation of the DTM information; empty when missing.
    _bstr_t GetDTMVersion();
    // Whether a device type of the DTM information has the version-information name.
    bool IsDeviceTypeSupported(const _bstr_t& versionInformationName);

    // Paths of pictures, resolved against the library's folder unless absolute.
    _bstr_t GetCompanyLogoPath();
    _bstr_t GetDevicePicturePath(const _bstr_t& deviceTypeName);
    // An empty name takes the default device-type name; with both empty, the first
    // LargeDevicePicture of the file.
    _bstr_t GetLargeDevicePicturePath(const _bstr_t& deviceTypeName);
    _bstr_t GetDeviceIconPath(const _bstr_t& deviceTypeName);

    void SetDefaultDeviceTypeName(const _bstr_t& name);
    _bstr_t GetDefaultDeviceTypeName() const { return m_defaultDeviceTypeName; }
    // CompanyLogo/@homePage as written; empty, without a log, when missing.
    _bstr_t GetCompanyHomePageURL();

    // A value holding ":\" or starting with "\" or "/" unchanged, else the library's folder
    // followed by the value.
    static _bstr_t ResolvePath(const _bstr_t& value);

    // Whether this manager reads the same document as the other one.
    bool SharesDocumentWith(const CBrandingManager& other) const;

private:
    struct Shared;
    class Access;

    // The DTM information built from the document, in the document's node pool.
    static void BuildDTMInformation(IXMLDOMDocument2* document, CComPtr<IXMLDOMNode>& result);
    // The markup of the identification document, empty when there is none.
    static _bstr_t IdentInformationXml(IXMLDOMDocument2* document, const _bstr_t& deviceTypeName,
                                       const _bstr_t& protocolId);
    // The DeviceType elements of SupportedDeviceTypes whose name attribute equals the name.
    static std::vector<CComPtr<IXMLDOMNode>> FindDeviceTypes(IXMLDOMDocument2* document, const _bstr_t& deviceTypeName);
    // The resolved path attribute of the named child of the first such device type; raises the
    // framework error of a missing element or attribute.
    static _bstr_t DeviceTypePicturePath(IXMLDOMDocument2* document, const _bstr_t& deviceTypeName,
                                         const wchar_t* element);

    std::shared_ptr<Shared> m_shared;
    _bstr_t m_defaultDeviceTypeName;
};
