/*
 * Implements copying and the index parameter of a command use. The preset lists hold their pairs
 * through unique pointers, so both copy operations build new pairs and two identifiers never share
 * one.
 */
#include "DeviceModel/commands/CommandIdentifier.h"

namespace {

// Each entry is dereferenced, so a list must not contain a null pointer.
CCommandIdentifier::PresetList CopyPresets(const CCommandIdentifier::PresetList& presets)
{
    CCommandIdentifier::PresetList copy;
    copy.reserve(presets.size());
    for (const auto& preset : presets) {
        copy.push_back(std::make_unique<CCommandIdentifier::Preset>(*preset));
    }
    return copy;
}

} // namespace

CCommandIdentifier::CCommandIdentifier() = default;

// Numbers passed in set the flag to 1, whereas the default constructor leaves both numbers at -1
// and the flag at 0.
CCommandIdentifier::CCommandIdentifier(int commandNumber, int transactionNumber)
    : m_commandNumber(commandNumber), m_transactionNumber(transactionNumber), m_numbersGiven(1)
{
}

CCommandIdentifier::CCommandIdentifier(const CCommandIdentifier& other)
    : m_commandNumber(other.m_commandNumber), m_transactionNumber(other.m_transactionNumber), m_numbersGiven(1),
      m_readPresets(CopyPresets(other.m_readPresets)), m_writePresets(CopyPresets(other.m_writePresets)),
      m_indexParameterId(other.m_indexParameterId), m_indexValue(other.m_indexValue)
{
}

CCommandIdentifier& CCommandIdentifier::operator=(const CCommandIdentifier& other)
{
    if (this != &other) {
        m_commandNumber = other.m_commandNumber;
        m_transactionNumber = other.m_transactionNumber;
        m_readPresets = CopyPresets(other.m_readPresets);
        m_writePresets = CopyPresets(other.m_writePresets);
        m_indexParameterId = other.m_indexParameterId;
        m_indexValue = other.m_indexValue;
    }
    return *this;
}

CCommandIdentifier::~CCommandIdentifier() = default;

// Parameter id 0 means that there is no index parameter, so passing it removes the condition
// whatever the value is.
void CCommandIdentifier::SetIndexParameter(int parameterId, int value)
{
    m_indexParameterId = parameterId;
    m_indexValue = value;
}
