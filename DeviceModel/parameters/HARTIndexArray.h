// A reference array: an ordered list of elements, each naming the parameter that stands at one
// index. It holds no value of its own.
#pragma once

#include "DeviceModel/parameters/IndexPathEntry.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "DeviceModel/parameters/StructuralParameter.h"

#include <vector>

class ArrayElement {
public:
    ArrayElement() = default;
    ArrayElement(LONG index, LONG parameterId, const _bstr_t& name, const _bstr_t& label, LONG kind,
                 const IndexPathEntry& reference)
        : m_index(index), m_parameterId(parameterId), m_name(SharedTexts::Share(name)),
          m_label(SharedTexts::Share(label)), m_kind(kind), m_reference(reference)
    {
    }
    virtual ~ArrayElement() = default;
    ArrayElement(const ArrayElement&) = default;
    ArrayElement& operator=(const ArrayElement&) = default;

    LONG m_index = 0;
    // 0: no element.
    LONG m_parameterId = 0;
    _bstr_t m_name{SharedTexts::Empty()};
    _bstr_t m_label{SharedTexts::Empty()};
    // 1 plain element, 4 reference element (the parameter id names a collection).
    LONG m_kind = PARAMETER_KIND_PRIMITIVE;
    IndexPathEntry m_reference;
};

class CHARTIndexArray : public CParameterBase {
public:
    CHARTIndexArray(LONG id, const _bstr_t& name, IVirtualMemory* dataSet);

    ZELK_REFUSE_VALUE_ACCESS
    // The value size of the first element parameter that reported one.
    DWORD GetSize() override { return m_elementSize; }
    virtual void SetElementSize(DWORD bytes) { m_elementSize = bytes; }
    virtual LONG GetElementCount() const { return static_cast<LONG>(m_elements.size()); }

    // A copy of the first element with the index; parameter id 0 and empty texts when there is none.
    ArrayElement FindElement(LONG index) const;
    // An index that exists throws the translated "COLLECTION_DUPLICATE_PARAMETER"; nothing changes.
    void AddElement(LONG index, LONG parameterId, const _bstr_t& name, const _bstr_t& label);
    void AddReferenceElement(LONG index, LONG parameterId, LONG referenceValue, bool referenceFromParameter,
                             const _bstr_t& name, const _bstr_t& label);
    // The parameter the element stands for, references resolved. CBaseException (512,
    // "COLLECTION_PARAMETER_NOT_FOUND") when there is no element or no such parameter.
    CParameterBase* GetParameterAtIndex(LONG index);
    std::vector<ArrayElement> GetElements() const { return m_elements; }

private:
    void Append(const ArrayElement& element);

    std::vector<ArrayElement> m_elements;
    IVirtualMemory* m_dataSet;
    DWORD m_elementSize = 0;
};
