#include "dtmcore/DtmSpecific/parameters/ParameterInitializer.h"

#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/ParameterTableCreator.h"
#include "dtmframework/foundation/BaseException.h"

namespace {

constexpr const wchar_t* kSource = L"DtmSpecific\\ParameterInitializer";
constexpr LONG DEVICE_STATUS_ID = -256;

} // namespace

CParameterInitializer::CParameterInitializer(CVirtualMemory* dataSet, ICommonServices* commonServices,
                                             IOperations* operations)
    : CParameterInitializer(dataSet, commonServices, operations, DeviceParameterTables())
{
}

CParameterInitializer::CParameterInitializer(CVirtualMemory* dataSet, ICommonServices* commonServices,
                                             IOperations* operations, const ParameterTableSet& tables)
    : CParameterInitializerBase(dataSet, commonServices, operations), m_tables(tables)
{
}

CParameterInitializer::~CParameterInitializer() = default;

void CParameterInitializer::Initialize()
{
    CBaseException error;
    try {
        CParameterTableCreator creator(m_pDataSet, m_pCommonServices, m_pOperations);
        ShowDeviceStatusAsLeds();
        for (const auto& table : m_tables.parameters) {
            creator.CreateParameters(table);
        }
        InitializeRecords();
        InitializeArrays();
        InitializeUnitRelations();
        InitializeDependentRelations();
        InitializeImages();
        InitializeMethodLinks();
    } catch (...) {
        error = CaptureCurrentException(FormatLocation(L"CParameterInitializer::Initialize", kSource, __LINE__));
    }
    if (error.IsSet()) {
        LogException(error);
        throw error;
    }
}

void CParameterInitializer::ShowDeviceStatusAsLeds()
{
    // A data set filled without the standard HART parameters (a method's working copy) has no
    // device status byte; its other parameters are still created.
    auto* deviceStatus = dynamic_cast<CBitEnumParameter*>(m_pDataSet->LookupParameter(DEVICE_STATUS_ID));
    if (deviceStatus != nullptr) {
        deviceStatus->SetPresentation(BIT_ENUM_PRESENTATION_LED);
    }
}

void CParameterInitializer::InitializeExtra() {}

void CParameterInitializer::InitializeRecords()
{
    CParameterTableCreator creator(m_pDataSet, m_pCommonServices, m_pOperations);
    creator.CreateRecords(m_tables.records, m_tables.deviceVariableMembers);
}

// The index arrays, relations, images and method links come with their tables; until then these
// steps have nothing to create.
void CParameterInitializer::InitializeArrays() {}

void CParameterInitializer::InitializeUnitRelations() {}

void CParameterInitializer::InitializeDependentRelations() {}

void CParameterInitializer::InitializeImages() {}

void CParameterInitializer::InitializeMethodLinks() {}
