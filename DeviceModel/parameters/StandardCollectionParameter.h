// A record: parameters of the same data set grouped under member ids, each member naming its
// parameter directly or through a reference into another collection.
#pragma once

#include "DeviceModel/parameters/IndexPathEntry.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "DeviceModel/parameters/StructuralParameter.h"

#include <map>
#include <memory>

class CStandardCollectionParameter : public CParameterBase {
public:
    class Member {
    public:
        Member() = default;
        Member(LONG parameterId, const _bstr_t& name, const _bstr_t& label, LONG kind, const IndexPathEntry& reference)
            : m_parameterId(parameterId), m_name(SharedTexts::Share(name)), m_label(SharedTexts::Share(label)),
              m_kind(kind), m_reference(reference)
        {
        }
        virtual ~Member() = default;
        Member(const Member&) = default;
        Member& operator=(const Member&) = default;
        bool operator==(const Member& other) const
        {
            return m_parameterId == other.m_parameterId && m_name == other.m_name && m_label == other.m_label &&
                   m_kind == other.m_kind && m_reference.m_value == other.m_reference.m_value &&
                   m_reference.m_fromParameter == other.m_reference.m_fromParameter;
        }

        LONG m_parameterId = 0;
        _bstr_t m_name{SharedTexts::Empty()};
        _bstr_t m_label{SharedTexts::Empty()};
        LONG m_kind = PARAMETER_KIND_PRIMITIVE;
        IndexPathEntry m_reference;
    };

    using Members = std::map<LONG, Member>;

    CStandardCollectionParameter(LONG id, const _bstr_t& name, LONG kind, IVirtualMemory* dataSet);

    ZELK_REFUSE_VALUE_ACCESS
    DWORD GetSize() override { return 0; }

    // Pointer to the value bytes of a primitive member; "DATATYPE_NOT_SUPPORTED" otherwise.
    virtual BYTE* GetMemberData(LONG memberId);
    virtual LONG GetMemberCount() const { return static_cast<LONG>(GetMembers().size()); }

    // A duplicate member id throws the translated "COLLECTION_DUPLICATE_PARAMETER"; nothing changes.
    void AddMember(LONG memberId, LONG parameterId, const _bstr_t& name, const _bstr_t& label);
    void AddReferenceMember(LONG memberId, LONG parameterId, LONG referenceValue, bool referenceFromParameter,
                            const _bstr_t& name, const _bstr_t& label);
    // The member's parameter, references resolved; null for a plain member whose parameter the data
    // set does not hold. An unknown member id throws the translated "COLLECTION_PARAMETER_NOT_FOUND".
    CParameterBase* GetMemberParameter(LONG memberId);
    LONG GetMemberParameterId(LONG memberId);
    void ClearMembers();
    // The members by id; the reference holds until the members change.
    const Members& GetMembers() const;
    // Replaces the members with an equal list that other records of the process share, made once
    // per list (at most eight lists per record id, kept while the library is loaded). The shared
    // list is never changed through this record: its first change gives it a copy of its own.
    void ShareMembers();
    // The shared list the record reads, null when it has none or members of its own.
    const Members* GetSharedMembers() const { return m_membersShared ? m_members.get() : nullptr; }

private:
    // The members to change: a shared list is copied first.
    Members& EditMembers();
    void Insert(LONG memberId, const Member& member);
    // depth counts the references followed so far; references that lead round in a circle end
    // with the not-found error instead of exhausting the stack.
    CParameterBase* ResolveMember(LONG memberId, int depth);

    // Null until the first member; shared with other records while m_membersShared is set.
    std::shared_ptr<const Members> m_members;
    IVirtualMemory* m_dataSet;
    bool m_membersShared = false;
};
