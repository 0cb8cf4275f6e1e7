// The export service: writes the registered parameters of the offline data set as "fdt:DtmVariable"
// elements below "ExportedVariables" and reads writable variables back into the same data set.
#pragma once

#include "DeviceModel/services/ExportService.h"
#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/xml/XmlDom.h"

#include <set>
#include <vector>

class CBinaryBuffer;
class CNumericParameter;
class CNumericRange;
class CParameterBase;
class CPrimitiveParameter;
class ICommonServices;
class IParameters;
class IVirtualMemory;

class CExportServiceBase : public IExportService {
public:
    // The namespace of the "fdt" prefix when the document declares none.
    static constexpr const wchar_t* kFdtNamespace = L"x-schema:FDTDataTypesSchema.xml";

    CExportServiceBase(ICommonServices* commonServices, IParameters* parameters);
    CExportServiceBase(const CExportServiceBase&) = delete;
    CExportServiceBase& operator=(const CExportServiceBase&) = delete;
    ~CExportServiceBase() override;

    bool AddVariable(ULONG parameterId) override;
    void ExportVariables(CDTMParameterDocument* document) override;
    bool ReadExportedParameters(CDTMParameterDocument* document) override;

protected:
    void RemoveExportedVariables(CDTMParameterDocument* document);
    void WriteVariable(IXMLDOMElement* variables, CParameterBase* parameter);
    bool WriteValue(CParameterBase* parameter, IXMLDOMElement* variable);
    bool WriteNumberData(IXMLDOMElement* variable, CParameterBase* parameter);
    bool WriteStringData(IXMLDOMElement* variable, CParameterBase* parameter);
    bool WriteTimeData(IXMLDOMElement* variable, CParameterBase* parameter);
    bool WriteEnumeratorVariable(IXMLDOMElement* variable, CParameterBase* parameter);
    bool WriteBitEnumeratorVariable(IXMLDOMElement* variable, CParameterBase* parameter);
    void WriteDataType(IXMLDOMElement* variable, LONG fdtDataType);
    static bool HasLimitedRange(const CNumericRange* ranges);

    bool ReadExportedVariable(IXMLDOMNode* node);
    bool ReadValue(CPrimitiveParameter* parameter, IXMLDOMNode* node, _bstr_t& reason);
    // Reads the attribute of the node the query selects and sets the parameter from it; a refusal
    // is logged with the reader's message and the parameter's reason.
    bool ReadAttributeValue(CPrimitiveParameter* parameter, IXMLDOMNode* node, const wchar_t* query,
                            const wchar_t* attribute, const wchar_t* logMessage, _bstr_t& reason);
    bool SetEngineeringText(CPrimitiveParameter* parameter, const _bstr_t& text, _bstr_t& reason);

    // The data set whose values the frame's document carries: the offline configuration.
    IVirtualMemory* ExportedDataSet();
    // The import's transaction over the working copy as it was before (before): the values whose
    // bytes the import changed, putting them back after a refusal, and applying them (into the
    // main buffer, marking the data set modified when that changed) after success.
    static std::vector<CPrimitiveParameter*> ChangedValues(IVirtualMemory* dataSet, const CBinaryBuffer& before);
    void RestoreValues(IVirtualMemory* dataSet, const CBinaryBuffer& before);
    static bool CommitValues(IVirtualMemory* dataSet, const CBinaryBuffer& before);
    // Equal bytes in both buffers over the range; a byte that only one of them holds differs.
    static bool SameBytes(const CBinaryBuffer& first, const CBinaryBuffer& second, DWORD position, DWORD size);
    // A new element of the variable's document; names with the "fdt" prefix take its namespace.
    CComPtr<IXMLDOMElement> NewElement(IXMLDOMNode* anyNode, const wchar_t* name);
    static CComPtr<IXMLDOMElement> Append(IXMLDOMNode* parent, IXMLDOMElement* child, bool first = false);

    ICommonServices* m_pCommonServices;
    IParameters* m_pParameters;
    std::set<ULONG> m_registered;
    std::vector<ULONG> m_exportOrder;
    _bstr_t m_fdtNamespace;

private:
    // The typed-input state of a numeric parameter before the running import set it.
    struct InputState {
        CNumericParameter* parameter;
        bool rejected;
        _bstr_t text;
    };
    std::vector<InputState> m_inputStates;
};
