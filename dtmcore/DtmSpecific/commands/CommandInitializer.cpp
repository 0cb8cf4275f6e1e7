/*
 * Gives one device model its commands from a parsed command table. Initialize takes the builder
 * chosen at construction, or the one shared by the process, reaches the active data set through
 * the command container, checks the table against it and builds only after that check has passed.
 * CCommandInitializerCustom runs the same steps inside a second catch. In both classes a table
 * error leaves Initialize as an exception, so the caller must expect one.
 */
#include "dtmcore/DtmSpecific/commands/CommandInitializer.h"

#include "DeviceModel/commands/CommandAssembler.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "dtmcore/DtmSpecific/commands/CommandTableBuilder.h"
#include "dtmframework/foundation/BaseException.h"

#include <utility>

namespace {

const wchar_t* const kSource = L"DtmSpecific\\CommunicationInitializers";

} // namespace

CCommandInitializer::CCommandInitializer(CCommandAssembler* commandContainer, CCommandSelector* commandSelector)
    : CCommandInitializerBase(commandContainer, commandSelector)
{
}

// The builder parses the table right here. Mistakes in the texts do not throw from this
// constructor; they are kept in the builder and surface when Initialize runs the check.
CCommandInitializer::CCommandInitializer(CCommandAssembler* commandContainer, CCommandSelector* commandSelector,
                                         const CommandTable::Table& table)
    : CCommandInitializer(commandContainer, commandSelector, std::make_shared<const CCommandTableBuilder>(table))
{
}

CCommandInitializer::CCommandInitializer(CCommandAssembler* commandContainer, CCommandSelector* commandSelector,
                                         std::shared_ptr<const CCommandTableBuilder> builder)
    : CCommandInitializerBase(commandContainer, commandSelector), m_builder(std::move(builder))
{
}

CCommandInitializer::~CCommandInitializer() = default;

void CCommandInitializer::Initialize()
{
    CBaseException error;
    try {
        const std::shared_ptr<const CCommandTableBuilder> builder =
            m_builder ? m_builder : CCommandTableBuilder::Device();
        IParameters* parameters = m_pCommandContainer ? m_pCommandContainer->GetParameters() : nullptr;
        IVirtualMemory* dataSet = parameters ? parameters->GetActiveDataSet() : nullptr;
        // A null container leaves the data set null too, so this test also covers the container
        // that is dereferenced below.
        if (!dataSet || !m_pCommandSelector) {
            throw CCommandTableError(FormatLocation(L"CCommandInitializer::Initialize", kSource, __LINE__),
                                     {L"no data set or command selection to build the command table into"});
        }
        builder->CheckOrThrow(dataSet);
        builder->Build(*m_pCommandContainer, *m_pCommandSelector);
    } catch (const CCommandTableError& inconsistent) {
        // Only the log gets the wrapper with this location; the rethrow passes on the original
        // error with its list of problems.
        LogException(CBaseException(FormatLocation(L"CCommandInitializer::Initialize", kSource, __LINE__),
                                    static_cast<const CBaseException&>(inconsistent)));
        throw;
    } catch (...) {
        error = CaptureCurrentException(FormatLocation(L"CCommandInitializer::Initialize", kSource, __LINE__));
    }
    if (error.IsSet()) {
        LogException(error);
    }
}

CCommandInitializerCustom::~CCommandInitializerCustom() = default;

void CCommandInitializerCustom::Initialize()
{
    CBaseException dropped;
    try {
        CCommandInitializer::Initialize();
    } catch (const CCommandTableError&) {
        throw;
    } catch (...) {
        dropped = CaptureCurrentException(_bstr_t(L"CCommandInitializerCustom::Initialize()"));
    }
}
