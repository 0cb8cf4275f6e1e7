/*
 * Maps the member ids of a record to parameters of its data set, either directly or through a
 * reference into another collection. References are evaluated at each lookup, so the result
 * follows the current selection. The member list is copied on write: Insert works on a private
 * list, ShareMembers may exchange it for one common to the process, and the next edit takes a
 * private copy again.
 */
#include "DeviceModel/parameters/StandardCollectionParameter.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/SharedLists.h"

CStandardCollectionParameter::CStandardCollectionParameter(LONG id, const _bstr_t& name, LONG kind,
                                                           IVirtualMemory* dataSet)
    : CParameterBase(kind, dataSet, id), m_dataSet(dataSet)
{
    SetName(name);
}

const CStandardCollectionParameter::Members& CStandardCollectionParameter::GetMembers() const
{
    static const Members none;
    return m_members ? *m_members : none;
}

// A list from CSharedLists was created const and may serve other records, so it is copied before
// an edit. The cast is valid only because both branches create a non-const list.
CStandardCollectionParameter::Members& CStandardCollectionParameter::EditMembers()
{
    if (!m_members) {
        m_members = std::make_shared<Members>();
    } else if (m_membersShared) {
        m_members = std::make_shared<Members>(*m_members);
    }
    m_membersShared = false;
    // Only this record refers to its own list.
    return const_cast<Members&>(*m_members);
}

void CStandardCollectionParameter::ClearMembers()
{
    m_members.reset();
    m_membersShared = false;
}

void CStandardCollectionParameter::ShareMembers()
{
    if (!m_members || m_membersShared) {
        return;
    }
    // Find returns null for a ninth distinct list under one id; the record then simply keeps its
    // own.
    if (auto shared = CSharedLists<Members>::Instance().Find(GetId(), *m_members)) {
        m_members = std::move(shared);
        m_membersShared = true;
    }
}

void CStandardCollectionParameter::Insert(LONG memberId, const Member& member)
{
    // Checked before EditMembers, so that a duplicate does not cost a copy of a shared list.
    if (GetMembers().count(memberId) != 0) {
        ThrowTranslated(L"COLLECTION_DUPLICATE_PARAMETER");
    }
    EditMembers().emplace(memberId, member);
}

void CStandardCollectionParameter::AddMember(LONG memberId, LONG parameterId, const _bstr_t& name, const _bstr_t& label)
{
    Insert(memberId, Member(parameterId, name, label, PARAMETER_KIND_PRIMITIVE, IndexPathEntry()));
}

void CStandardCollectionParameter::AddReferenceMember(LONG memberId, LONG parameterId, LONG referenceValue,
                                                      bool referenceFromParameter, const _bstr_t& name,
                                                      const _bstr_t& label)
{
    Insert(memberId, Member(parameterId, name, label, PARAMETER_KIND_STANDARD_COLLECTION,
                            IndexPathEntry(referenceValue, referenceFromParameter)));
}

namespace {

// More nested references than any record of a device has.
constexpr int MAX_REFERENCE_DEPTH = 32;

} // namespace

CParameterBase* CStandardCollectionParameter::GetMemberParameter(LONG memberId)
{
    return ResolveMember(memberId, 0);
}

// Follows references recursively. If member 5 refers to collection 40 and the selected value is 3,
// the search goes on with member 3 of collection 40 at depth 1. The depth limit ends references
// that form a circle.
CParameterBase* CStandardCollectionParameter::ResolveMember(LONG memberId, int depth)
{
    const Members& members = GetMembers();
    const auto found = members.find(memberId);
    if (found == members.end() || depth > MAX_REFERENCE_DEPTH) {
        ThrowTranslated(L"COLLECTION_PARAMETER_NOT_FOUND");
    }
    const Member& member = found->second;
    CParameterBase* parameter = m_dataSet != nullptr ? m_dataSet->GetParameter(member.m_parameterId) : nullptr;
    // A direct member may be null here, when there is no data set or it does not know the id;
    // callers must check.
    if (member.m_kind != PARAMETER_KIND_STANDARD_COLLECTION) {
        return parameter;
    }
    // A reference member needs the collection it refers into.
    auto* collection = dynamic_cast<CStandardCollectionParameter*>(parameter);
    if (collection == nullptr) {
        ThrowTranslated(L"COLLECTION_PARAMETER_NOT_FOUND");
    }
    const LONG selected = GetIndexStepValue(m_dataSet, member.m_reference);
    // Without a selection the member stands for the whole collection.
    return selected == INDEX_STEP_NONE ? parameter : collection->ResolveMember(selected, depth + 1);
}

LONG CStandardCollectionParameter::GetMemberParameterId(LONG memberId)
{
    CParameterBase* parameter = GetMemberParameter(memberId);
    if (parameter == nullptr) {
        ThrowTranslated(L"COLLECTION_PARAMETER_NOT_FOUND");
    }
    return parameter->GetId();
}

// The resolved member is looked up again by id in this record's data set, and only a parameter of
// primitive kind is accepted.
BYTE* CStandardCollectionParameter::GetMemberData(LONG memberId)
{
    CParameterBase* member = GetMemberParameter(memberId);
    CParameterBase* parameter =
        member != nullptr && m_dataSet != nullptr ? m_dataSet->GetParameter(member->GetId()) : nullptr;
    if (parameter == nullptr || parameter->GetKind() != PARAMETER_KIND_PRIMITIVE) {
        ThrowTranslated(L"DATATYPE_NOT_SUPPORTED");
    }
    return parameter->GetRawData();
}
