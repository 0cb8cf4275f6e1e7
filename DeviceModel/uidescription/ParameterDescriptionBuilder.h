// The builder of the ControlData element: the current state of one parameter of a data set as the
// user-interface controls show it (value, unit, label, help, state flags, limits, choices, bits).
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Types.h"
#include "platform/xml/XmlDom.h"

class CParameterBase;
class CPrimitiveParameter;
class IVirtualMemory;

// What kind of control shows a parameter.
enum ControlKind : LONG {
    CONTROL_KIND_NUMERIC = 0,     // integers up to 32 bits, float, double
    CONTROL_KIND_STRING = 1,      // packed ASCII, ASCII, bit string, octet string
    CONTROL_KIND_ENUMERATION = 2, // index types and enumerations
    CONTROL_KIND_BIT_ENUMERATION = 3,
    CONTROL_KIND_UNKNOWN = 4,
    CONTROL_KIND_NOT_PRIMITIVE = 5, // collections
    CONTROL_KIND_DATE_TIME = 6,
};

// The state of a parameter's value that CheckParameterState answers.
struct ParameterState {
    bool current = true;
    bool modified = false;
    bool checkFailed = false;
    _bstr_t errorText;
};

class IParameterDescriptionBuilder {
public:
    virtual ~IParameterDescriptionBuilder() = default;
    // The ControlData element of the parameter as XML text; "<ControlData />" without data set, for
    // an unknown id and on any failure. The view id selects a view-specific label (0: none).
    virtual _bstr_t GetParameterDescription(LONG viewId, LONG parameterId, bool enabled) = 0;
    // The same element appended to the parent, in the parent's document.
    virtual void AppendParameterDescription(IXMLDOMElement* parent, LONG viewId, LONG parameterId, bool enabled) = 0;
    // The data set is not owned and may be null.
    virtual void SetDataSet(IVirtualMemory* dataSet) = 0;
    // A device value received longer ago than this (seconds) is not available.
    virtual void SetValueAgeLimit(DWORD seconds) = 0;
};

class ICustomParameterDescriptionBuilder : public IParameterDescriptionBuilder {
public:
    // Stores the parameter's control kind, then answers GetParameterDescription(view, id, true).
    virtual _bstr_t GetParameterDescriptionAndKind(LONG viewId, LONG parameterId, ControlKind& kind) = 0;
};

class CParameterDescriptionBuilder : public ICustomParameterDescriptionBuilder {
public:
    static constexpr DWORD DEFAULT_VALUE_AGE_LIMIT = 10;

    explicit CParameterDescriptionBuilder(IVirtualMemory* dataSet);
    CParameterDescriptionBuilder(const CParameterDescriptionBuilder&) = delete;
    CParameterDescriptionBuilder& operator=(const CParameterDescriptionBuilder&) = delete;
    ~CParameterDescriptionBuilder() override = default;

    _bstr_t GetParameterDescription(LONG viewId, LONG parameterId, bool enabled) override;
    void AppendParameterDescription(IXMLDOMElement* parent, LONG viewId, LONG parameterId, bool enabled) override;
    void SetDataSet(IVirtualMemory* dataSet) override { m_dataSet = dataSet; }
    void SetValueAgeLimit(DWORD seconds) override { m_valueAgeLimit = seconds; }
    _bstr_t GetParameterDescriptionAndKind(LONG viewId, LONG parameterId, ControlKind& kind) override;

    // Value types this builder does not handle: nothing here.
    virtual void FillCustomControlData(CParameterBase* parameter, IXMLDOMElement* controlData);
    // Value types of a primitive parameter without a control kind: CONTROL_KIND_UNKNOWN here.
    virtual ControlKind GetCustomControlKind(CParameterBase* parameter);

    IVirtualMemory* GetDataSet() const { return m_dataSet; }
    DWORD GetValueAgeLimit() const { return m_valueAgeLimit; }

    // Fills an existing ControlData element from the parameter; with the validator flag numeric
    // parameters get a Validator child. Failures reach the caller.
    void FillControlData(IXMLDOMElement* controlData, LONG viewId, CParameterBase* parameter, bool validator);
    // Whether the value is current and modified, and the result of its check, in the builder's
    // data set with its value-age limit. Failures reach the caller.
    ParameterState CheckParameterState(CParameterBase* parameter);
    // CONTROL_KIND_UNKNOWN without data set or for an unknown id.
    ControlKind GetControlKind(LONG parameterId);

private:
    // Fills a new ControlData element, starting from the attributes every description has;
    // failures reach the caller.
    void Describe(IXMLDOMElement* controlData, LONG viewId, CParameterBase* parameter, bool enabled);
    // The choices of the index array in the builder's data set, and the current index.
    void AddIndexAttributes(IXMLDOMElement* controlData, CPrimitiveParameter& parameter);

    IVirtualMemory* m_dataSet;
    DWORD m_valueAgeLimit = DEFAULT_VALUE_AGE_LIMIT;
};
