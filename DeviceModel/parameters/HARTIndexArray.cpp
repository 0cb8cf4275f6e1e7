/*
 * Maps indices to parameters through an ordered list and resolves an index to the parameter it
 * stands for. Both adding methods build an element and hand it to Append, which refuses duplicates
 * and gives the array a list of its own before changing it. Lookup runs from FindElement through
 * the data set and, for reference elements, one step further into a collection. The list may be
 * shared between arrays, so reads go through Elements and writes belong in Append.
 */
#include "DeviceModel/parameters/HARTIndexArray.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/SharedLists.h"
#include "DeviceModel/parameters/StandardCollectionParameter.h"
#include "dtmframework/foundation/BaseException.h"

CHARTIndexArray::CHARTIndexArray(LONG id, const _bstr_t& name, IVirtualMemory* dataSet)
    : CParameterBase(PARAMETER_KIND_HART_INDEX_ARRAY, dataSet, id), m_dataSet(dataSet)
{
    SetName(name);
}

const std::vector<ArrayElement>& CHARTIndexArray::Elements() const
{
    // A static list gives the returned reference something to refer to while the array has no
    // elements.
    static const std::vector<ArrayElement> none;
    return m_elements ? *m_elements : none;
}

void CHARTIndexArray::ShareElements()
{
    if (!m_elements || m_elementsShared) {
        return;
    }
    // On a null answer the array simply keeps its own list and stays unshared.
    if (auto shared = CSharedLists<std::vector<ArrayElement>>::Instance().Find(GetId(), *m_elements)) {
        m_elements = std::move(shared);
        m_elementsShared = true;
    }
}

// Searches in insertion order and returns a copy, which stays valid when a later Append moves the
// list.
ArrayElement CHARTIndexArray::FindElement(LONG index) const
{
    for (const ArrayElement& element : Elements()) {
        if (element.m_index == index) {
            return element;
        }
    }
    ArrayElement none;
    none.m_index = index;
    return none;
}

void CHARTIndexArray::Append(const ArrayElement& element)
{
    for (const ArrayElement& existing : Elements()) {
        // The first element with the index decides, as FindElement finds it.
        if (existing.m_index == element.m_index) {
            // An entry with parameter id 0 means no element, so it does not make the index a
            // duplicate. The throw comes before any change to the list.
            if (existing.m_parameterId != 0) {
                ThrowTranslated(L"COLLECTION_DUPLICATE_PARAMETER");
            }
            break;
        }
    }
    if (!m_elements) {
        m_elements = std::make_shared<std::vector<ArrayElement>>();
    } else if (m_elementsShared) {
        // Copy before writing: the other holders of the shared list must not see the new element.
        m_elements = std::make_shared<std::vector<ArrayElement>>(*m_elements);
        m_elementsShared = false;
    }
    // Only this array refers to its own list.
    const_cast<std::vector<ArrayElement>&>(*m_elements).push_back(element);
    CParameterBase* parameter = m_dataSet != nullptr ? m_dataSet->GetParameter(element.m_parameterId) : nullptr;
    // Images have no value and refuse the size question; they give the array no element size.
    if (parameter != nullptr && parameter->GetKind() != PARAMETER_KIND_IMAGE && m_elementSize == 0) {
        // The first nonzero size wins. If the parameters report 0, 4 and 2 in turn, the element
        // size becomes 4 and stays there. An element whose parameter is unknown is kept but adds
        // no size.
        m_elementSize = parameter->GetSize();
    }
}

void CHARTIndexArray::AddElement(LONG index, LONG parameterId, const _bstr_t& name, const _bstr_t& label)
{
    Append(ArrayElement(index, parameterId, name, label, PARAMETER_KIND_PRIMITIVE, IndexPathEntry()));
}

void CHARTIndexArray::AddReferenceElement(LONG index, LONG parameterId, LONG referenceValue,
                                          bool referenceFromParameter, const _bstr_t& name, const _bstr_t& label)
{
    // The kind tells GetParameterAtIndex that the id names a collection and that the reference
    // selects a member of it.
    Append(ArrayElement(index, parameterId, name, label, PARAMETER_KIND_STANDARD_COLLECTION,
                        IndexPathEntry(referenceValue, referenceFromParameter)));
}

CParameterBase* CHARTIndexArray::GetParameterAtIndex(LONG index)
{
    const ArrayElement element = FindElement(index);
    CParameterBase* parameter = m_dataSet != nullptr ? m_dataSet->GetParameter(element.m_parameterId) : nullptr;
    // A missing index arrives here with parameter id 0 and is looked up like any other id.
    if (parameter == nullptr) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CHARTIndexArray::GetParameterAtIndex"),
                             GetLanguageText(L"COLLECTION_PARAMETER_NOT_FOUND"), _bstr_t(L""));
    }
    if (element.m_kind != PARAMETER_KIND_STANDARD_COLLECTION) {
        return parameter;
    }
    // The step may be read from another parameter, so the same index can lead to different members
    // as that value changes. With collection 500 and a constant step of 2, the result is member 2
    // of collection 500; with -1 it is the collection itself. Errors from reading the step pass to
    // the caller.
    const LONG selected = GetIndexStepValue(m_dataSet, element.m_reference);
    if (selected == INDEX_STEP_NONE) {
        return parameter;
    }
    auto* collection = dynamic_cast<CStandardCollectionParameter*>(parameter);
    if (collection == nullptr) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CHARTIndexArray::GetParameterAtIndex"),
                             GetLanguageText(L"COLLECTION_PARAMETER_NOT_FOUND"), _bstr_t(L""));
    }
    return collection->GetMemberParameter(selected);
}
