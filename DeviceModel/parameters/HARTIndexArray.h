// A reference array: an ordered list of elements, each naming the parameter that stands at one
// index. It holds no value of its own.
#pragma once

#include "DeviceModel/parameters/IndexPathEntry.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "DeviceModel/parameters/StructuralParameter.h"

#include <memory>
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
    bool operator==(const ArrayElement& other) const
    {
        return m_index == other.m_index && m_parameterId == other.m_parameterId && m_name == other.m_name &&
               m_label == other.m_label && m_kind == other.m_kind && m_reference.m_value == other.m_reference.m_value &&
               m_reference.m_fromParameter == other.m_reference.m_fromParameter;
    }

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
    virtual LONG GetElementCount() const { return static_cast<LONG>(Elements().size()); }

    // A copy of the first element with the index; parameter id 0 and empty texts when there is none.
    ArrayElement FindElement(LONG index) const;
    // An index that exists throws the translated "COLLECTION_DUPLICATE_PARAMETER"; nothing changes.
    void AddElement(LONG index, LONG parameterId, const _bstr_t& name, const _bstr_t& label);
    void AddReferenceElement(LONG index, LONG parameterId, LONG referenceValue, bool referenceFromParameter,
                             const _bstr_t& name, const _bstr_t& label);
    // The parameter the element stands for, references resolved. CBaseException (512,
    // "COLLECTION_PARAMETER_NOT_FOUND") when there is no element or no such parameter.
    CParameterBase* GetParameterAtIndex(LONG index);
    std::vector<ArrayElement> GetElements() const { return Elements(); }
    // Replaces the elements with an equal list that other arrays of the process share, made once
    // per list (at most eight lists per array id, kept while the library is loaded). The shared
    // list is never changed through this array: its next element gives it a copy of its own.
    void ShareElements();
    // The shared list the array reads, null when it has none or elements of its own.
    const std::vector<ArrayElement>* GetSharedElements() const { return m_elementsShared ? m_elements.get() : nullptr; }

private:
    const std::vector<ArrayElement>& Elements() const;
    void Append(const ArrayElement& element);

    // Null until the first element; shared with other arrays while m_elementsShared is set.
    std::shared_ptr<const std::vector<ArrayElement>> m_elements;
    IVirtualMemory* m_dataSet;
    DWORD m_elementSize = 0;
    bool m_elementsShared = false;
};
