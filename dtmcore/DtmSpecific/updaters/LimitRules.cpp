// The rules of the simulation flags, the scaling limits, the linearisation points and the write
// protection.
#include "DeviceModel/methods/Method.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/NumericParameter.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "dtmcore/DtmSpecific/updaters/RuleSupport.h"
#include "dtmcore/DtmSpecific/updaters/UpdateRules.h"
#include "dtmframework/base/DeviceParameterIds.h"

#include <stdexcept>

using namespace RuleSupport;

namespace {

constexpr LONG kEndSimulationMethod = 20025;
constexpr LONG kProtectModeMethod = 20008;
// Only this bit of the flag's byte is tested: 0x80 and 0xC1 both count as simulated, 0x7F does
// not.
constexpr BYTE kSimulatedBit = 0x80;

struct SimulationRow {
    LONG flag;
    LONG target;
};
// Each device variable's simulation flag and the value it marks simulated.
constexpr SimulationRow kSimulationRows[] = {{102, 119}, {103, 140}, {101, 106}, {104, 161}};

constexpr LONG kLevelUsl = 147;
constexpr LONG kLevelLsl = 148;
constexpr LONG kGuidedLowLevel = 192;
constexpr LONG kGuidedLowPercent = 193;
constexpr LONG kGuidedHighLevel = 194;
constexpr LONG kGuidedHighPercent = 195;
constexpr LONG kScaleInLowLevel = 426;
constexpr LONG kScaleInLowPercent = 427;
constexpr LONG kScaleInHighLevel = 428;
constexpr LONG kScaleInHighPercent = 429;
// Keeps the low and the high end from being equal: with a high end of 10.0 the low one may go up
// to 9.999.
constexpr double kScaleGap = 0.001;

constexpr LONG kPointsToUse = 303;
using device_parameters::kLinearisationFirstX;
using device_parameters::kLinearisationFirstY;
constexpr LONG kPoints = 32;

using device_parameters::kWriteProtect;

} // namespace

CSimulationRule::CSimulationRule(IVirtualMemory* dataSet, IOperations* operations, LONG flagId)
    : CDeviceUpdateRule(dataSet, operations), m_flagId(flagId)
{
}

// Reads the flags of all rows on each run, because the method is enabled as soon as one variable
// is simulated, while the mark on the target follows the flag of m_flagId alone.
UpdateScope CSimulationRule::Update()
{
    bool anySimulated = false;
    bool ownSimulated = false;
    LONG target = 0;
    for (const SimulationRow& row : kSimulationRows) {
        const bool simulated = (ReadUInt8(m_dataSet, row.flag) & kSimulatedBit) != 0;
        anySimulated = anySimulated || simulated;
        if (row.flag == m_flagId) {
            ownSimulated = simulated;
            target = row.target;
        }
    }
    // No row has the target 0, so 0 here means that m_flagId matched no row. The throw comes
    // before the method or a value is changed.
    if (target == 0) {
        throw std::invalid_argument("No simulation rule for the parameter");
    }
    // Null outside the online data set or without operations; the target is still marked below in
    // that case.
    if (IMethod* endSimulation = SharedMethod(m_dataSet, m_operations, kEndSimulationMethod)) {
        endSimulation->SetEnabled(anySimulated);
    }
    Numeric(m_dataSet, target).SetSimulated(ownSimulated);
    return 0;
}

// Sets the outer bounds only; the inner ones come from CUpdater_v_scale_in_level. With limits of
// 100 and 0 the margin is 20, so the high ends may reach 120 and the low ends -20.
UpdateScope CUpdater_level_usl_lsl::Update()
{
    const double high = ReadFloat(m_dataSet, kLevelUsl);
    const double low = ReadFloat(m_dataSet, kLevelLsl);
    const double margin = (high - low) / 5.0;
    Numeric(m_dataSet, kGuidedHighLevel).SetMaximum(high + margin, 0);
    Numeric(m_dataSet, kGuidedLowLevel).SetMinimum(low - margin, 0);
    Numeric(m_dataSet, kScaleInHighLevel).SetMaximum(high + margin, 0);
    Numeric(m_dataSet, kScaleInLowLevel).SetMinimum(low - margin, 0);
    return 2;
}

// Each end of the scale-in pair bounds the opposite end, in the guided pair as well. A high level
// of 8 and a low one of 2 give the low ends a maximum of 7.999 and the high ends a minimum of
// 2.001.
UpdateScope CUpdater_v_scale_in_level::Update()
{
    const double high = ReadDouble(m_dataSet, kScaleInHighLevel);
    const double low = ReadDouble(m_dataSet, kScaleInLowLevel);
    Numeric(m_dataSet, kGuidedLowLevel).SetMaximum(high - kScaleGap, 0);
    Numeric(m_dataSet, kScaleInLowLevel).SetMaximum(high - kScaleGap, 0);
    Numeric(m_dataSet, kGuidedHighLevel).SetMinimum(low + kScaleGap, 0);
    Numeric(m_dataSet, kScaleInHighLevel).SetMinimum(low + kScaleGap, 0);
    return 2;
}

// A high percentage of 100 limits both low percentages to 99.999.
UpdateScope CUpdater_v_scale_in_high_percent::Update()
{
    const double high = ReadDouble(m_dataSet, kScaleInHighPercent) - kScaleGap;
    Numeric(m_dataSet, kScaleInLowPercent).SetMaximum(high, 0);
    Numeric(m_dataSet, kGuidedLowPercent).SetMaximum(high, 0);
    return 2;
}

// The counterpart for the other direction: a low percentage of 0 gives both high percentages a
// minimum of 0.001.
UpdateScope CUpdater_v_scale_in_low_percent::Update()
{
    const double low = ReadDouble(m_dataSet, kScaleInLowPercent) + kScaleGap;
    Numeric(m_dataSet, kScaleInHighPercent).SetMinimum(low, 0);
    Numeric(m_dataSet, kGuidedHighPercent).SetMinimum(low, 0);
    return 2;
}

UpdateScope CUpdater_v_num_points_used::Update()
{
    const DWORD used = ReadUInt32(m_dataSet, kPointsToUse);
    // The first two points are always shown.
    for (LONG point = 2; point < kPoints; ++point) {
        // The index starts at 0, so point 2 is the third point and needs a count of 3. A count of
        // 5 shows the indexes 2 to 4 and hides 5 to 31.
        const bool visible = used >= static_cast<DWORD>(point + 1);
        // The index serves as the offset for both coordinates, so the X ids and the Y ids must
        // each be consecutive.
        m_dataSet->GetPrimitiveParameter(kLinearisationFirstX + point)->SetVisible(visible);
        m_dataSet->GetPrimitiveParameter(kLinearisationFirstY + point)->SetVisible(visible);
    }
    return 2;
}

UpdateScope CUpdater_write_protect::Update()
{
    // Only the value 1 selects the first label; any other value selects the second.
    const bool protectedMode = ReadUInt32(m_dataSet, kWriteProtect) == 1;
    if (IMethod* protect = SharedMethod(m_dataSet, m_operations, kProtectModeMethod)) {
        protect->SetLabel(_bstr_t(protectedMode ? L"meth_enable_or_disble_protect_mode_LabelSpec5"
                                                : L"meth_enable_or_disble_protect_mode_LabelSpec6"));
    }
    return 0;
}
