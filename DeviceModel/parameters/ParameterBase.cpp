/*
 * Implements the texts, time stamp and change reports that all parameters share. A parameter
 * starts with its name alone, held in a union, and moves to a reference-counted text block once a
 * label, help or context label is set or a block is shared with it. Setters reach the block
 * through EditTexts, which copies it first if others refer to it, so a change never shows in
 * another parameter. m_hasTexts tells which union member is alive and must change together with
 * it.
 */
#include "DeviceModel/parameters/ParameterBase.h"

#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "platform/win32/Clock.h"

CParameterBase::CParameterBase(LONG kind, IVirtualMemory* owner, LONG id)
    : m_name(SharedTexts::Empty()), m_owner(owner), m_timeStamp(CurrentTimeStamp()), m_kind(kind), m_id(id)
{
}

CParameterBase::~CParameterBase()
{
    // The compiler does not destroy union members, so the live one is ended by hand: the block
    // gives up one reference, the name runs its destructor.
    if (m_hasTexts) {
        m_texts->Release();
    } else {
        m_name.~_bstr_t();
    }
}

_bstr_t CParameterBase::GetAdditionalDescription() const
{
    return _bstr_t(L"<AdditionalDescription/>");
}

CParameterTexts& CParameterBase::EditTexts()
{
    if (!m_hasTexts) {
        // The block is built from the name before the name is destroyed. If the allocation throws,
        // the union still holds a valid name.
        auto* own = new CParameterTexts(m_name);
        m_name.~_bstr_t();
        m_texts = own;
        m_hasTexts = true;
    } else if (m_texts->IsShared()) {
        auto* own = new CParameterTexts(*m_texts);
        m_texts->Release();
        m_texts = own;
    }
    // Only this parameter refers to the block now.
    return const_cast<CParameterTexts&>(*m_texts);
}

void CParameterBase::ShareTexts(const CSharedParameterTexts& texts)
{
    // A null block leaves the present texts alone, and the block already in use needs no second
    // reference.
    if (!texts || texts.get() == GetTexts()) {
        return;
    }
    // The new reference is taken before the old texts are let go.
    texts->AddRef();
    if (m_hasTexts) {
        m_texts->Release();
    } else {
        m_name.~_bstr_t();
    }
    m_texts = texts.get();
    m_hasTexts = true;
}

void CParameterBase::SetLabel(const _bstr_t& labelKey)
{
    SetLabel(CSharedText(labelKey));
}

void CParameterBase::SetLabel(const CSharedText& labelKey)
{
    EditTexts().label = labelKey.Get();
    ReportAttributeChanged();
}

void CParameterBase::SetHelp(const _bstr_t& helpKey)
{
    SetHelp(CSharedText(helpKey));
}

void CParameterBase::SetHelp(const CSharedText& helpKey)
{
    EditTexts().help = helpKey.Get();
    ReportAttributeChanged();
}

void CParameterBase::SetName(const _bstr_t& name)
{
    SetName(CSharedText(name));
}

void CParameterBase::SetName(const CSharedText& name)
{
    // A parameter without a block keeps its name in the union, so naming alone allocates no block.
    // Unlike label and help, a new name is not reported to the owner.
    if (m_hasTexts) {
        EditTexts().name = name.Get();
    } else {
        m_name = name.Get();
    }
}

void CParameterBase::SetLabelForContext(LONG context, const _bstr_t& label)
{
    SetLabelForContext(context, CSharedText(label));
}

void CParameterBase::SetLabelForContext(LONG context, const CSharedText& label)
{
    EditTexts().contextLabels[context] = label.Get();
}

const std::map<LONG, _bstr_t>& CParameterBase::GetContextLabels() const
{
    // Static, so the returned reference stays valid for parameters without a block.
    static const std::map<LONG, _bstr_t> none;
    return m_hasTexts ? m_texts->contextLabels : none;
}

_bstr_t CParameterBase::GetLabelForContext(LONG context) const
{
    if (!m_hasTexts) {
        return GetLabel();
    }
    const auto found = m_texts->contextLabels.find(context);
    return found != m_texts->contextLabels.end() ? found->second : GetLabel();
}

LONGLONG CParameterBase::CurrentTimeStamp()
{
    // Seconds since 1970-01-01 UTC, read straight from the clock: no time-zone conversion, so a
    // stamp neither carries the local offset nor repeats an hour when summer time ends. The clock
    // is the replaceable one, so that tests can age a value.
    const std::int64_t milliseconds = platform::GetUtcMilliseconds();
    // Division drops the fraction: 1999 ms gives 1. A negative clock reading gives 0.
    return milliseconds < 0 ? 0 : static_cast<LONGLONG>(milliseconds / 1000);
}

void CParameterBase::ReportAttributeChanged()
{
    // Needs both the notify flag and an owner; otherwise the change goes unreported.
    if (m_notify && m_owner != nullptr) {
        m_owner->Notify(NOTIFICATION_ATTRIBUTE_CHANGED, m_id);
    }
}
