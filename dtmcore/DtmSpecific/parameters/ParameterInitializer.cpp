/*
 * Fills a data set with parameters from a set of tables and then connects them. Initialize first
 * creates the plain parameters from prepared rows, then records and index arrays, then the unit
 * and dependency relations, the images and the method links. The steps share no state except the
 * data set: each one makes its own short-lived creator on the same three pointers. A failure in
 * any step is logged and leaves Initialize as a CBaseException.
 */
#include "dtmcore/DtmSpecific/parameters/ParameterInitializer.h"

#include "DeviceModel/parameters/BitEnumParameter.h"
#include "DeviceModel/parameters/VirtualMemory.h"
#include "dtmcore/DtmSpecific/parameters/DeviceParameterTables.h"
#include "dtmcore/DtmSpecific/parameters/ParameterTableCreator.h"
#include "dtmcore/DtmSpecific/parameters/PreparedTable.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "dtmframework/foundation/BaseException.h"

namespace {

// Combined with the method name and the line to give the location in a captured error.
constexpr const wchar_t* kSource = L"DtmSpecific\\ParameterInitializer";

} // namespace

// Delegates with the device's own tables and sets the flag afterwards, which makes Initialize take
// the tables already prepared for the device instead of preparing them again.
CParameterInitializer::CParameterInitializer(CVirtualMemory* dataSet, ICommonServices* commonServices,
                                             IOperations* operations)
    : CParameterInitializer(dataSet, commonServices, operations, DeviceParameterTables())
{
    m_deviceTables = true;
}

// For a caller's own table set. The flag is not set here, so Initialize prepares the rows of this
// set itself.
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
        // Declared outside the if because the reference below may refer to it until the last table
        // has been created.
        std::vector<CPreparedTable> own;
        if (!m_deviceTables) {
            own = PrepareTables(m_tables);
        }
        const std::vector<CPreparedTable>& tables = m_deviceTables ? PreparedDeviceTables() : own;
        // Adds up everything that will be created, so that space is reserved once before the first
        // parameter. A set with 2 records, 3 arrays, 1 image and two tables of 24 and 15 rows
        // gives 45. A new kind of table has to be added to this sum.
        size_t count = m_tables.records.size() + m_tables.arrays.size() + m_tables.images.size();
        for (const CPreparedTable& table : tables) {
            count += table.Rows().size();
        }
        m_pDataSet->ReserveParameters(count);
        for (const CPreparedTable& table : tables) {
            creator.CreateParameters(table);
        }
        // The order matters: a step that refers to parameters must come after the one that creates
        // them, so the relations follow the rows, records and arrays.
        InitializeRecords();
        InitializeArrays();
        InitializeUnitRelations();
        InitializeDependentRelations();
        InitializeImages();
        InitializeMethodLinks();
    } catch (...) {
        // Has to be called inside the handler, while the exception is still current. Whatever type
        // was thrown, the caller sees a CBaseException.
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
    auto* deviceStatus =
        dynamic_cast<CBitEnumParameter*>(m_pDataSet->LookupParameter(device_parameters::kDeviceStatus));
    // Null both when the parameter is absent and when it is not a bit enumeration; either way
    // nothing is changed.
    if (deviceStatus != nullptr) {
        deviceStatus->SetPresentation(BIT_ENUM_PRESENTATION_LED);
    }
}

void CParameterInitializer::InitializeExtra() {}

// The members of the device variables are passed along with the records, so both have to come from
// the same table set.
void CParameterInitializer::InitializeRecords()
{
    CParameterTableCreator creator(m_pDataSet, m_pCommonServices, m_pOperations);
    creator.CreateRecords(m_tables.records, m_tables.deviceVariableMembers);
}

void CParameterInitializer::InitializeArrays()
{
    CParameterTableCreator creator(m_pDataSet, m_pCommonServices, m_pOperations);
    creator.CreateIndexArrays(m_tables.arrays);
}

void CParameterInitializer::InitializeUnitRelations()
{
    CParameterTableCreator creator(m_pDataSet, m_pCommonServices, m_pOperations);
    creator.RelateUnits(m_tables.unitRelations);
    creator.RelateSelectedUnits(m_tables.selectedUnitRelations);
}

// Selected dependents are related before the plain ones, the reverse of the order used for units.
void CParameterInitializer::InitializeDependentRelations()
{
    CParameterTableCreator creator(m_pDataSet, m_pCommonServices, m_pOperations);
    creator.RelateSelectedDependents(m_tables.selectedDependentRelations);
    creator.RelateDependents(m_tables.dependentRelations);
}

void CParameterInitializer::InitializeImages()
{
    CParameterTableCreator creator(m_pDataSet, m_pCommonServices, m_pOperations);
    creator.CreateImages(m_tables.images);
}

void CParameterInitializer::InitializeMethodLinks()
{
    CParameterTableCreator creator(m_pDataSet, m_pCommonServices, m_pOperations);
    creator.LinkMethods(m_tables.methodLinks);
}
