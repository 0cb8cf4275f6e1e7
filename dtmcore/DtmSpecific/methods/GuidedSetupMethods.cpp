/*
 * Runs the guided setup as a loop over m_nStep, where a step reads device values, shows its menu
 * and picks the next step. Values read from the device are put into local copies; once the user
 * confirms, the Apply methods compare the copies with the device parameters, set what differs and
 * send the commands. The first value read for a device parameter is also kept in m_saved and noted
 * in m_takenFromDevice. If the run is aborted, the abort method finds the wizard through GetCaller
 * and has it restore those values, provided m_bRestoreOnAbort was set.
 */
#include "dtmcore/DtmSpecific/methods/GuidedSetupMethods.h"

#include "DeviceModel/commands/Communication.h"
#include "DeviceModel/methods/MethodEnvironment.h"
#include "DeviceModel/methods/MethodStore.h"
#include "DeviceModel/parameters/DataSetInterfaces.h"
#include "DeviceModel/parameters/ImageParameter.h"
#include "DeviceModel/parameters/PrimitiveParameter.h"
#include "DeviceModel/parameters/ValueType.h"
#include "dtmcore/DtmSpecific/parameters/DtmParameterIds.h"
#include "dtmframework/base/DeviceParameterIds.h"
#include "dtmframework/foundation/BaseException.h"

#include <functional>

namespace {

using device_parameters::kPrimaryVariableCode;
constexpr LONG kPressureUnits = 120;
constexpr LONG kLevelUnits = 141;
using device_parameters::kVolumeUnits;
constexpr LONG kDensityUnit = 421;
constexpr LONG kDensity = 422;
constexpr LONG kScaleInLowLevel = 426;
constexpr LONG kScaleInLowPercent = 427;
constexpr LONG kScaleInHighLevel = 428;
constexpr LONG kScaleInHighPercent = 429;
constexpr LONG kScaleOutLowVolume = 430;
constexpr LONG kScaleOutHighVolume = 431;
constexpr LONG kVolumeLinMode = 425;
using device_parameters::kLowerRangeValue;
using device_parameters::kUpperRangeValue;
constexpr LONG kCustomerVolumeUnitText = 382;
using device_parameters::kDeviceVariableCode;
using device_parameters::kWriteProtect;
// RunSteps assigns each slot its own index: 502 gets 0 and 505 gets 3.
constexpr LONG kSlots[] = {502, 503, 504, 505};

// Local counterparts of the device parameters above. The read steps fill them, and the Apply
// methods carry differences back to the device parameters.
constexpr LONG kCopyPrimaryVariableCode = 184;
constexpr LONG kCopyUpperRange = 185;
constexpr LONG kCopyLowerRange = 186;
constexpr LONG kCopyPressureUnits = 187;
constexpr LONG kCopyLevelUnits = 188;
constexpr LONG kCopyDensity = 190;
constexpr LONG kCopyVolumeLinMode = 191;
// Paired by index with kScaleIn, so both arrays must keep the same order: 192 belongs to 426 and
// 195 to 429.
constexpr LONG kCopyScaleIn[] = {192, 193, 194, 195};
constexpr LONG kCopyScaleOutLowVolume = 196;
constexpr LONG kCopyScaleOutHighVolume = 197;
constexpr LONG kCopyDensityUnit = 600;
constexpr LONG kCopyLastDensityUnit = 80012;
constexpr LONG kCopyVolumeUnitsGuidedSetup = 80017;
constexpr LONG kWizardStep = 80014;
using device_parameters::kBreadcrumbImage;
constexpr LONG kAbortMethod = 20009;
constexpr LONG kScaleIn[] = {kScaleInLowLevel, kScaleInLowPercent, kScaleInHighLevel, kScaleInHighPercent};

constexpr const wchar_t* kOptions = L"guided_setup_menu_options_1_Label";
// Index of the pressed option in the menus' text. The steps take another index as going back,
// except step 0, where 0 aborts.
constexpr ULONG kForward = 1;

// Throws rather than returning null, so callers can use the reference without a test.
ICommunication& Communication(CMethodEnvironment* environment)
{
    ICommunication* communication = environment != nullptr ? environment->GetCommunication() : nullptr;
    if (communication == nullptr) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CMethod_guided_setup"), 528, _bstr_t(L"No communication service"));
    }
    return *communication;
}

} // namespace

// Returns true when the device answered with a code other than 0, after showing it. So true means
// trouble; ApplyRangeValues relies on this, while the other callers go on regardless.
bool CMethod_guided_setup::SendCommandChecked(WORD command, BYTE transaction)
{
    const Status status = Send(command, transaction);
    if (status.responseCode != 0) {
        Library().DisplayResponseStatus(command, status.responseCode);
        return true;
    }
    return false;
}

void CMethod_guided_setup::GoToStep(int step)
{
    // The member drives the loop in RunSteps; the parameter carries the same number to observers,
    // with its updaters run before the notification.
    m_nStep = step;
    SetInteger(kWizardStep, step);
    Parameter(kWizardStep).RunUpdaters();
    GetDataSet()->NotifyValueChanged(kWizardStep);
}

const std::vector<CMethod_guided_setup::DeviceValue>& CMethod_guided_setup::DeviceValues()
{
    // In each row exactly one of the two member pointers is set, and Save and RestoreStartValues
    // choose the byte or the float by testing code. The order is the write-back order:
    // kDensityUnit must stay before kDensity, because setting the unit converts the density and
    // the saved density has to replace the converted one.
    static const std::vector<DeviceValue> values{
        {kPrimaryVariableCode, &SavedValues::primaryVariableCode, nullptr},
        {kPressureUnits, &SavedValues::pressureUnit, nullptr},
        {kLevelUnits, &SavedValues::levelUnit, nullptr},
        {kDensityUnit, &SavedValues::densityUnit, nullptr},
        {kDensity, nullptr, &SavedValues::density},
        {kVolumeUnits, &SavedValues::volumeUnit, nullptr},
        {kScaleInLowLevel, nullptr, &SavedValues::scaleInLowLevel},
        {kScaleInLowPercent, nullptr, &SavedValues::scaleInLowPercent},
        {kScaleInHighLevel, nullptr, &SavedValues::scaleInHighLevel},
        {kScaleInHighPercent, nullptr, &SavedValues::scaleInHighPercent},
        {kScaleOutLowVolume, nullptr, &SavedValues::scaleOutLowVolume},
        {kScaleOutHighVolume, nullptr, &SavedValues::scaleOutHighVolume},
        {kVolumeLinMode, &SavedValues::volumeLinMode, nullptr},
    };
    return values;
}

// Both must go together: an id left over from an earlier run on the same object would make
// TakeDeviceValues skip the new run's value.
void CMethod_guided_setup::ClearSavedValues()
{
    m_saved = SavedValues{};
    m_takenFromDevice.clear();
}

void CMethod_guided_setup::Save(const DeviceValue& value)
{
    if (value.code != nullptr) {
        // The saved codes are single bytes, so a parameter listed here as a code must stay within
        // 0 to 255.
        m_saved.*value.code = static_cast<BYTE>(Integer(value.id));
    } else {
        m_saved.*value.number = Float(value.id);
    }
}

// Fills m_saved from the data set before anything is read. These entries are not written back as
// such, since RestoreStartValues skips ids that TakeDeviceValues has not noted; the two density
// copies, however, are restored from here in any case.
void CMethod_guided_setup::SaveStartValues()
{
    for (const DeviceValue& value : DeviceValues()) {
        Save(value);
    }
    m_saved.densityUnitCopy = static_cast<BYTE>(Integer(kCopyDensityUnit));
    m_saved.densityCopy = Float(kCopyDensity);
}

void CMethod_guided_setup::TakeDeviceValues(std::initializer_list<LONG> ids)
{
    // The first read of an id wins. After the confirmation step has written a new pressure unit,
    // going back to step 1 reads it again; without the check the user's own choice would then be
    // saved as the device's value.
    for (LONG id : ids) {
        // A value the read did not bring is not the device's.
        if (m_takenFromDevice.count(id) != 0 || !Parameter(id).IsValueUpToDate()) {
            continue;
        }
        for (const DeviceValue& value : DeviceValues()) {
            if (value.id == id) {
                Save(value);
                m_takenFromDevice.insert(id);
            }
        }
    }
}

void CMethod_guided_setup::RegisterAbortMethod()
{
    // Steps 3 and 4 both register and can be entered repeatedly, so clearing first leaves a single
    // entry and the restore runs once.
    RemoveAllAbortMethods();
    AddAbortMethod(GetEnvironment()->GetMethodStore()->GetMethod(kAbortMethod));
}

void CMethod_guided_setup::SetFrom(LONG target, LONG copy)
{
    // The target's type decides how the copy is read too, so both must be of the same kind.
    if (Parameter(target).GetValueType() == EFloat) {
        SetFloat(target, Float(copy));
    } else {
        SetInteger(target, Integer(copy));
    }
}

// An equal value is not set again, so the target's rules do not run without a change.
void CMethod_guided_setup::SetWhenDifferent(LONG target, LONG copy)
{
    if (Differs(target, copy)) {
        SetFrom(target, copy);
    }
}

void CMethod_guided_setup::ApplyPrimaryVariableCode()
{
    SetWhenDifferent(kPrimaryVariableCode, kCopyPrimaryVariableCode);
    // Written even when the code did not change, unlike the unit commands below, which are sent
    // after a difference.
    Communication(GetEnvironment()).WriteParameter(kPrimaryVariableCode, true);
}

void CMethod_guided_setup::ApplyPressureUnits()
{
    if (Differs(kPressureUnits, kCopyPressureUnits)) {
        SetFrom(kPressureUnits, kCopyPressureUnits);
        // Must precede the send: HART command 53 names the device variable whose unit it sets.
        // Here that is 1; the level unit uses 2 and the volume unit 3.
        AssignInt(kDeviceVariableCode, 1);
        SendCommandChecked(53);
    }
}

void CMethod_guided_setup::ApplyLevelUnits()
{
    if (Differs(kLevelUnits, kCopyLevelUnits)) {
        SetFrom(kLevelUnits, kCopyLevelUnits);
        AssignInt(kDeviceVariableCode, 2);
        SendCommandChecked(53);
        SendCommandChecked(54, 2);
    }
}

void CMethod_guided_setup::ApplyDensity()
{
    // The unit goes first because its rule converts the density; the next line then compares the
    // converted density with the copy and replaces it if they still differ. In the other order the
    // user's density would be converted once more.
    SetWhenDifferent(kDensityUnit, kCopyDensityUnit);
    SetWhenDifferent(kDensity, kCopyDensity);
    // Sent whether or not one of the two values changed.
    SendCommandChecked(166);
}

void CMethod_guided_setup::ApplyVolumeUnits()
{
    if (Differs(kVolumeUnits, device_parameters::kGuidedVolumeUnits)) {
        SetFrom(kVolumeUnits, device_parameters::kGuidedVolumeUnits);
        AssignInt(kDeviceVariableCode, 3);
        SendCommandChecked(53);
    }
}

void CMethod_guided_setup::ApplyVolumeScaling()
{
    // After ApplyVolumeUnits this usually finds no difference, but command 53 is still sent, so
    // the unit is on its way before the scaling values.
    SetWhenDifferent(kVolumeUnits, device_parameters::kGuidedVolumeUnits);
    AssignInt(kDeviceVariableCode, 3);
    SendCommandChecked(53);
    // The values are set in three groups, each right before its own command: the four input points
    // for 175, the mode for 174 and the two output volumes for 176.
    for (int i = 0; i < 4; ++i) {
        SetWhenDifferent(kScaleIn[i], kCopyScaleIn[i]);
    }
    SendCommandChecked(175);
    SetWhenDifferent(kVolumeLinMode, kCopyVolumeLinMode);
    SendCommandChecked(174);
    SetWhenDifferent(kScaleOutLowVolume, kCopyScaleOutLowVolume);
    SetWhenDifferent(kScaleOutHighVolume, kCopyScaleOutHighVolume);
    SendCommandChecked(176);
}

// True means the wizard may finish: either neither range value differs from its copy, or the
// device took command 35 with code 0. False keeps the run on step 7.
bool CMethod_guided_setup::ApplyRangeValues(bool writeCopies)
{
    if (!Differs(kUpperRangeValue, kCopyUpperRange) && !Differs(kLowerRangeValue, kCopyLowerRange)) {
        return true;
    }
    // With false, the data set's range values are sent as they stand and the copies serve just for
    // the comparison. With true, the copies replace them first, byte for byte and without rules.
    if (writeCopies) {
        Copy(kCopyUpperRange, kUpperRangeValue);
        Copy(kCopyLowerRange, kLowerRangeValue);
    }
    return !SendCommandChecked(35);
}

void CMethod_guided_setup::RunSteps(CParameterFactory&)
{
    // With the masks set to ignore, a device answer is left to SendCommandChecked, which shows the
    // code and lets the wizard go on.
    Masks().IgnoreAllResponseCodes();
    Masks().XmtrIgnoreAllResponseCodes();
    Masks().XmtrIgnoreAllDeviceStatus();
    Masks().IgnoreAllDeviceStatus();
    // The run itself keeps the value-age limit off.
    Library().DisplayMessage(MethodText(L"CHECKING_WRITE_PROTECT_MODE"));
    SendCommandChecked(15);
    if (Integer(kWriteProtect) != 0) {
        Library().PutMessage(MethodText(L"TXT_Warning__write_protect_mode_is_enabled"));
        Library().SignalCancel();
    }
    // Clearing comes before saving, and both come before the first step, because step 0 already
    // starts noting device values.
    ClearSavedValues();
    SaveStartValues();
    GoToStep(0);

    ICommunication& communication = Communication(GetEnvironment());
    // Highest read level done so far. Setting it to 0 makes the step entered next read from the
    // device again and refill its copies.
    int progress = 0;
    bool done = false;
    LONG application = 0;
    // The flag is a member and outlives a run, so it has to be reset before the first step.
    m_bRestoreOnAbort = false;
    auto readOnce = [&progress](int level, const std::function<void()>& read) {
        // Going back keeps the user's entries. After step 2 progress is 3, so returning to step 1
        // with level 2 reads nothing and kCopyPressureUnits keeps the choice. The level is raised
        // after the read, so a read that throws does not count as done.
        if (progress < level) {
            read();
            progress = level;
        }
    };

    // Leaves through step 7 when the range values are settled, or through an exception from an
    // abort or cancel.
    while (!done) {
        switch (m_nStep) {
        case 0: {
            readOnce(1, [&] {
                communication.ReadParameter(kPrimaryVariableCode);
                TakeDeviceValues({kPrimaryVariableCode});
                Copy(kPrimaryVariableCode, kCopyPrimaryVariableCode);
            });
            const ULONG sel = MenuDisplay(1005023, kOptions);
            if (sel == 0) {
                MethodAbort();
            }
            // Taken from the copy, because the user's choice has not been written to the device
            // yet. It decides the path through the later steps.
            application = Integer(kCopyPrimaryVariableCode);
            // The image is optional: a data set without it, or with another kind of parameter
            // under that id, leaves the wizard working. An application outside 1 to 3 keeps the
            // image as it is.
            if (IVirtualMemory* dataSet = GetDataSet(); dataSet->HasParameter(kBreadcrumbImage)) {
                if (auto* image = dynamic_cast<CImageParameter*>(dataSet->GetParameter(kBreadcrumbImage))) {
                    const wchar_t* paths[] = {L"Breadcrumb_Selected_Pressure", L"Breadcrumb_Selected_Level",
                                              L"Breadcrumb_Selected_Volume"};
                    if (application >= 1 && application <= 3) {
                        image->SetImagePath(_bstr_t(paths[application - 1]));
                    }
                }
            }
            // For applications 2 and 3 command 165 goes out here, and the reset makes step 1 and
            // the following ones read afresh, even if they were read before the user came back to
            // step 0.
            if (application > 1) {
                SendCommandChecked(165);
                progress = 0;
            }
            GoToStep(1);
            break;
        }
        case 1: {
            readOnce(2, [&] {
                communication.ReadParameter(kPressureUnits);
                TakeDeviceValues({kPressureUnits});
                Copy(kPressureUnits, kCopyPressureUnits);
            });
            const ULONG sel = MenuDisplay(1005014, kOptions);
            // Application 1 skips the level unit and density and goes from step 1 to the
            // confirmation in step 4; 2 and 3 pass through steps 2 and 3.
            GoToStep(sel == kForward ? (application > 1 ? 2 : 4) : 0);
            break;
        }
        case 2: {
            readOnce(3, [&] {
                communication.ReadParameter(kLevelUnits);
                TakeDeviceValues({kLevelUnits});
                Copy(kLevelUnits, kCopyLevelUnits);
            });
            const ULONG sel = MenuDisplay(1005015, kOptions);
            GoToStep(sel == kForward ? 3 : 1);
            break;
        }
        case 3: {
            RegisterAbortMethod();
            readOnce(4, [&] {
                // One read is issued for the density, while the unit is taken along with it;
                // TakeDeviceValues leaves the unit out if it is not up to date afterwards.
                communication.ReadParameter(kDensity);
                TakeDeviceValues({kDensityUnit, kDensity});
                Copy(kDensity, kCopyDensity);
                Copy(kDensityUnit, kCopyDensityUnit);
                // The copy of the density is in the device's unit: its rule converts from there.
                Copy(kDensityUnit, kCopyLastDensityUnit);
            });
            const ULONG sel = MenuDisplay(1005016, kOptions);
            GoToStep(sel == kForward ? 4 : 2);
            break;
        }
        case 4: {
            RegisterAbortMethod();
            if (application == 1) {
                const ULONG sel = MenuDisplay(1005022, kOptions);
                if (sel == kForward) {
                    // Set before the first write, so that an abort in the middle of the Apply
                    // calls already restores.
                    BeginWriting();
                    ApplyPrimaryVariableCode();
                    ApplyPressureUnits();
                }
                // Reset in both directions: going back to step 1 reads the pressure unit again and
                // overwrites the choice in its copy.
                progress = 0;
                GoToStep(sel == kForward ? 7 : 1);
            } else {
                const ULONG sel = MenuDisplay(1005024, kOptions);
                // Level 3 means the level unit's copy was filled. Coming from step 3, progress is
                // at least 4. With an application below 1, a first pass comes straight from step 1
                // with progress 2, and nothing is written.
                if (sel == kForward && progress >= 3) {
                    BeginWriting();
                    ApplyPrimaryVariableCode();
                    ApplyPressureUnits();
                    ApplyLevelUnits();
                    ApplyDensity();
                }
                progress = 0;
                // Application 3 continues with the volume scaling in step 5, application 2 goes
                // directly to the range values in step 7.
                GoToStep(sel == kForward ? (application == 3 ? 5 : 7) : 3);
            }
            break;
        }
        case 5: {
            m_bRestoreOnAbort = true;
            readOnce(5, [&] {
                // Runs before the volume values are written on a first pass, so what is taken and
                // copied here is still the device's own state.
                SendCommandChecked(172);
                TakeDeviceValues({kScaleInLowLevel, kScaleInLowPercent, kScaleInHighLevel, kScaleInHighPercent,
                                  kScaleOutLowVolume, kScaleOutHighVolume, kVolumeLinMode, kVolumeUnits});
                for (int i = 0; i < 4; ++i) {
                    Copy(kScaleIn[i], kCopyScaleIn[i]);
                }
                Copy(kScaleOutHighVolume, kCopyScaleOutHighVolume);
                Copy(kScaleOutLowVolume, kCopyScaleOutLowVolume);
                Copy(kVolumeLinMode, kCopyVolumeLinMode);
                Copy(kVolumeUnits, device_parameters::kGuidedVolumeUnits);
                Copy(kVolumeUnits, kCopyVolumeUnitsGuidedSetup);
            });
            const ULONG sel = MenuDisplay(1005018, kOptions);
            // Back leads to the density in step 3, not to the confirmation in step 4.
            GoToStep(sel == kForward ? 6 : 3);
            break;
        }
        case 6: {
            // Refills kGuidedVolumeUnits on the first entry. Afterwards progress is 6, so a unit
            // chosen here survives going back to step 5 and forward again.
            readOnce(6, [&] {
                communication.ReadParameter(kCustomerVolumeUnitText);
                communication.ReadParameter(kVolumeUnits);
                Copy(kVolumeUnits, device_parameters::kGuidedVolumeUnits);
            });
            const ULONG sel = MenuDisplay(1005019, kOptions);
            // Repeats the writes of step 4 before the volume ones. Units that already match send
            // nothing, but the primary variable and the density command go out again. Going back
            // leaves progress alone, so the entries stay.
            if (sel == kForward) {
                BeginWriting();
                ApplyPrimaryVariableCode();
                ApplyPressureUnits();
                ApplyLevelUnits();
                ApplyDensity();
                ApplyVolumeUnits();
                ApplyVolumeScaling();
                progress = 0;
            }
            GoToStep(sel == kForward ? 7 : 5);
            break;
        }
        case 7: {
            m_bRestoreOnAbort = true;
            readOnce(7, [&] {
                SendCommandChecked(15);
                // Commands 54 and 33 come after the assignments they depend on. The range values
                // copied at the end are the reference against which ApplyRangeValues later detects
                // an edit.
                AssignInt(kDeviceVariableCode, Integer(kPrimaryVariableCode));
                SendCommandChecked(54);
                for (int i = 0; i < 4; ++i) {
                    AssignInt(kSlots[i], i);
                }
                SendCommandChecked(33);
                Copy(kUpperRangeValue, kCopyUpperRange);
                Copy(kLowerRangeValue, kCopyLowerRange);
            });
            const ULONG sel = MenuDisplay(1005020, kOptions);
            if (sel == kForward) {
                // On a refusal m_nStep stays 7 and progress stays 7, so the same menu appears
                // again without a new read, and the entered range values are marked as current.
                done = ApplyRangeValues(false);
                if (!done) {
                    Parameter(kUpperRangeValue).SetValueUpToDate(true);
                    Parameter(kLowerRangeValue).SetValueUpToDate(true);
                }
            } else {
                // Indexed by application minus 1: 1 returns to the pressure unit, 2 to the density
                // and 3 to step 6.
                const int back[] = {1, 3, 6};
                if (application >= 1 && application <= 3) {
                    GoToStep(back[application - 1]);
                }
            }
            break;
        }
        default:
            break;
        }
    }
    MenuDisplay(1005027, L"guided_setup_menu_options_Close");
}

void CMethod_guided_setup::RestoreStartValues()
{
    // Fetched before the flag is tested, so without a communication service the method throws and
    // the density copies are not restored either.
    ICommunication& communication = Communication(GetEnvironment());
    if (m_bRestoreOnAbort) {
        // Every value the run wrote was read from the device before.
        for (const DeviceValue& value : DeviceValues()) {
            // Skips values that this run never read from the device; m_saved holds the data set's
            // starting value for them.
            if (m_takenFromDevice.count(value.id) == 0) {
                continue;
            }
            if (value.code != nullptr) {
                SetInteger(value.id, m_saved.*value.code);
            } else {
                SetFloat(value.id, m_saved.*value.number);
            }
            communication.WriteParameter(value.id, true);
        }
    }
    // The local copies as a pair, the density in its saved unit: nothing is converted.
    SetInteger(kCopyLastDensityUnit, m_saved.densityUnitCopy);
    SetInteger(kCopyDensityUnit, m_saved.densityUnitCopy);
    SetFloat(kCopyDensity, m_saved.densityCopy);
}

void CMethod_guided_setup_abort::RunSteps(CParameterFactory&)
{
    // The restore needs the very object that ran, since the saved values are its members. The cast
    // gives null for no caller or another method, and the second test also rejects a run the
    // wizard started in some other way than as its abort method.
    auto* wizard = dynamic_cast<CMethod_guided_setup*>(GetCaller());
    if (wizard == nullptr || !Library().IsAbortMethodRun()) {
        LogInfo(_bstr_t(L"The guided setup's abort method runs only for the guided setup; nothing restored"));
        return;
    }
    Library().DisplayMessage(MethodText(L"Guided_Setup_restoring_data_label"));
    wizard->RestoreStartValues();
}
