/*
 * Turns a parameter request into a descriptor object and remembers the result under its UI kind
 * and parameter id. A first request asks the DTM for text and control kind, and the kind picks the
 * class that parses the text. Later requests find the entry and only update it, so callers keep
 * getting the same pointer, which the map owns.
 */
#include "uiframework/editmodel/ParameterDescriptionFactory.h"

#include "platform/com/ComError.h"
#include "uiframework/editmodel/BitEnumParameterDescriptor.h"
#include "uiframework/editmodel/DateOrTimeParameterDescriptor.h"
#include "uiframework/editmodel/EnumParameterDescriptor.h"
#include "uiframework/editmodel/FFValueArrayParameterDescriptor.h"
#include "uiframework/editmodel/NumericParameterDescriptor.h"
#include "uiframework/editmodel/StringParameterDescriptor.h"

namespace {

// The control kinds that the DTM answers beside a ControlData text.
enum ControlKind : LONG {
    kNumeric = 0,
    kString = 1,
    kEnumeration = 2,
    kBitEnumeration = 3,
    kDateOrTime = 6,
    kValueArray = 7,
};

} // namespace

CParameterDescriptionFactory::CParameterDescriptionFactory(IZelkParameterAccess* access) : m_access(access) {}

IParameterDescription* CParameterDescriptionFactory::GetParameterDescription(LONG uiKind, ULONG parameterId)
{
    const std::pair<LONG, ULONG> key(uiKind, parameterId);
    const auto found = m_cache.find(key);
    if (found != m_cache.end()) {
        // A null entry records a kind without descriptor; it ends the request here with null.
        if (found->second)
            found->second->Update(uiKind);
        return found->second.get();
    }
    // If this throws, nothing has entered the map yet, so the next request starts over.
    std::unique_ptr<IParameterDescription> created = CreateDescriptor(uiKind, parameterId);
    // Taken before the move below, which leaves the unique_ptr empty.
    IParameterDescription* descriptor = created.get();
    m_cache.emplace(key, std::move(created));
    return descriptor;
}

std::unique_ptr<IParameterDescription> CParameterDescriptionFactory::CreateDescriptor(LONG uiKind, ULONG parameterId)
{
    if (!m_access)
        _com_issue_error(E_POINTER);
    // Matches no case, so a kind the DTM leaves unset yields no descriptor.
    LONG kind = -1;
    // Handing this text to the constructor saves a second DTM call, unless it is empty: then
    // Initialize asks again.
    const _bstr_t text = CParameterDescriptor::RequestDescription(m_access, uiKind, parameterId, kind);
    switch (kind) {
    case kNumeric:
        return std::make_unique<CNumericParameterDescriptor>(uiKind, parameterId, m_access, text);
    case kString:
        return std::make_unique<CStringParameterDescriptor>(uiKind, parameterId, m_access, text);
    case kEnumeration:
        return std::make_unique<CEnumParameterDescriptor>(uiKind, parameterId, m_access, text);
    case kBitEnumeration:
        return std::make_unique<CBitEnumParameterDescriptor>(uiKind, parameterId, m_access, text);
    case kDateOrTime:
        return CreateDateOrTimeDescriptor(uiKind, parameterId, m_access, text);
    case kValueArray:
        return std::make_unique<CFFValueArrayParameterDescriptor>(uiKind, parameterId, m_access, text);
    default:
        return nullptr;
    }
}
