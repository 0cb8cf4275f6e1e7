// The base of every parameter that carries a value: update rules, dependents, observers,
// validation, access handling, unit, edit and transfer actions, and the mapping of an update scope
// to a user-interface notification.
#pragma once

#include "DeviceModel/parameters/ParameterAction.h"
#include "DeviceModel/parameters/ParameterBase.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "DeviceModel/parameters/UpdaterBase.h"
#include "DeviceModel/parameters/ValueWrapper.h"

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

class CValueWrapper;
class IOperations;
class IParameterObserver;
class IParameterValidator;

// How the user may access a value.
enum ParameterHandling : LONG {
    PARAMETER_HANDLING_READ = 0,
    PARAMETER_HANDLING_WRITE = 1,
    PARAMETER_HANDLING_READ_WRITE = 2,
    PARAMETER_HANDLING_NONE = 3,
};

// How a value was last set.
constexpr LONG PARAMETER_STATUS_SET_BY_USER = 1;
constexpr LONG PARAMETER_STATUS_SET_FROM_DEVICE = 4;

class CPrimitiveParameter : public CParameterBase, public IParameterAction {
public:
    CPrimitiveParameter(IVirtualMemory* owner, LONG id);
    ~CPrimitiveParameter() override;

    // ITransmittable: raw bytes through the value wrapper.
    void SetData(const BYTE* bytes) override;
    BYTE* GetData() override;
    BYTE* GetRawData() override;

    virtual LONG GetValueType() const { return m_valueType; }
    // Takes ownership of the rule.
    virtual void AddUpdater(CUpdaterBase* updater);
    // Takes ownership; the previous validator is deleted.
    virtual void SetValidator(IParameterValidator* validator);
    // The re-evaluation after a typed write: rules (first entry point), dependents, validator,
    // observers. Returns the largest scope of the rules.
    virtual UpdateScope OnValueChanged();
    // 2 -> 122, 3 -> 123, 4 -> 120, 5 -> 124, 6 -> 125, 7 -> 130, any other 0.
    virtual LONG GetUpdateNotificationCode(UpdateScope scope) const;
    // The handling after SetData stored a value: rules (second entry point; a failing rule is logged
    // and the others run), validator, observers.
    virtual UpdateScope OnValueStored();
    virtual _bstr_t GetConstantUnit() const { return ConstantUnitKey(); }
    virtual void ApplyDefaultValue() = 0;
    virtual bool Validate(_bstr_t& message);

    CValueWrapper* GetValueWrapper() const override { return m_valueWrapper; }
    _bstr_t GetUnitText() override;

    // IParameterAction
    void SetPreEditAction(LONG methodId, IOperations* operations) override;
    LONG GetPreEditAction() const override { return ReadLinks().preEditAction; }
    void AddPostEditAction(LONG methodId, IOperations* operations) override;
    LONG GetPostEditAction() const override { return ReadLinks().postEditAction; }
    void SetPreReadAction(LONG methodId) override { EditLinks().preReadAction = methodId; }
    LONG GetPreReadAction() const override { return ReadLinks().preReadAction; }
    void SetPreWriteAction(LONG methodId) override { EditLinks().preWriteAction = methodId; }
    LONG GetPreWriteAction() const override { return ReadLinks().preWriteAction; }
    void SetPostReadAction(LONG methodId) override { EditLinks().postReadAction = methodId; }
    LONG GetPostReadAction() const override { return ReadLinks().postReadAction; }
    void SetPostWriteAction(LONG methodId) override { EditLinks().postWriteAction = methodId; }
    LONG GetPostWriteAction() const override { return ReadLinks().postWriteAction; }

    // Edit actions around a user's edit; exceptions are logged and answered false.
    bool ExecutePreEditAction();
    bool ExecutePostEditAction();
    // First entry point of every rule, largest result; 0 when disabled or without rules.
    UpdateScope RunUpdaters();

    // Attributes that report code 110 while the notify flag is set.
    void SetHandling(LONG handling);
    LONG GetHandling() const { return m_handling; }
    void SetVisible(bool visible);
    bool IsVisible() const { return m_visible; }
    void SetUnitParameter(CPrimitiveParameter* unitParameter);
    CPrimitiveParameter* GetUnitParameter() const { return m_unitParameter; }
    void SetConstantUnit(const _bstr_t& unitKey);
    void SetConstantUnit(const CSharedText& unitKey);
    void SetDynamic(bool dynamic);
    bool IsDynamic() const { return m_dynamic; }

    // Attributes without report.
    void SetSignalType(LONG signalType) { EditLinks().signalType = signalType; }
    LONG GetSignalType() const { return ReadLinks().signalType; }
    void SetValueUpToDate(bool upToDate) { m_valueUpToDate = upToDate; }
    bool IsValueUpToDate() const { return m_valueUpToDate; }
    void SetValidity(bool valid) { m_valid = valid; }
    bool IsValid() const { return m_valid; }
    void SetParameterAlignment(LONG alignment) { EditLinks().parameterAlignment = alignment; }
    LONG GetParameterAlignment() const { return ReadLinks().parameterAlignment; }
    void SetShowLowerLimit(bool show) { m_showLowerLimit = show; }
    bool GetShowLowerLimit() const { return m_showLowerLimit; }
    void SetShowUpperLimit(bool show) { m_showUpperLimit = show; }
    bool GetShowUpperLimit() const { return m_showUpperLimit; }
    void SetSimulated(bool simulated) { m_simulated = simulated; }
    bool IsSimulated() const { return m_simulated; }
    void SetStatus(LONG status) { m_status = status; }
    LONG GetStatus() const { return m_status; }
    void SetUpdateOrder(LONG order) { EditLinks().updateOrder = order; }
    LONG GetUpdateOrder() const { return ReadLinks().updateOrder; }
    // 0: the value's bytes are reversed on the HART wire; 1: they travel as stored.
    LONG GetByteOrder() const { return m_byteOrder; }
    void SetUpdatersEnabled(bool enabled) { m_updatersEnabled = enabled; }
    bool AreUpdatersEnabled() const { return m_updatersEnabled; }
    void SetValidationEnabled(bool enabled) { m_validationEnabled = enabled; }
    void SetAskValidatorAgain(bool ask) { m_askValidatorAgain = ask; }
    // A text and a value that belong to the generated definitions and the description builders.
    void SetDefinitionText(const _bstr_t& text) { EditLinks().definitionText = text; }
    _bstr_t GetDefinitionText() const { return ReadLinks().definitionText; }
    void SetDefinitionValue(LONG value) { EditLinks().definitionValue = value; }
    LONG GetDefinitionValue() const { return ReadLinks().definitionValue; }

    bool HasUpdaters() const { return !ReadLinks().updaters.empty(); }
    const std::vector<std::unique_ptr<CUpdaterBase>>& GetUpdaters() const { return ReadLinks().updaters; }
    void AddDependentParameter(CPrimitiveParameter* dependent);
    const std::vector<CPrimitiveParameter*>& GetDependentParameters() const { return ReadLinks().dependents; }
    // Removes every occurrence of the dependent.
    void RemoveDependentParameter(CPrimitiveParameter* dependent);
    // The post-edit actions in the order added: method id and the method layer that runs it.
    const std::vector<std::pair<LONG, IOperations*>>& GetPostEditActions() const { return ReadLinks().postEditActions; }
    void AddObserver(IParameterObserver* observer);
    IOperations* GetOperations() const { return ReadLinks().operations; }

protected:
    void SetValueType(LONG valueType) { m_valueType = valueType; }
    // Takes ownership of the wrapper; the previous one is deleted.
    void SetValueWrapper(CValueWrapper* wrapper);
    // Makes the wrapper in the parameter's own room when it fits there (every wrapper of the
    // model's value types does), otherwise on the heap; the previous one is deleted.
    template <typename Wrapper, typename... Arguments> Wrapper* EmplaceValueWrapper(Arguments&&... arguments)
    {
        static_assert(std::is_base_of_v<CValueWrapper, Wrapper>);
        if constexpr (sizeof(Wrapper) <= sizeof(m_wrapperRoom) && alignof(Wrapper) <= alignof(CValueWrapper)) {
            ReleaseValueWrapper();
            auto* wrapper = new (m_wrapperRoom) Wrapper(std::forward<Arguments>(arguments)...);
            m_valueWrapper = wrapper;
            m_wrapperInRoom = true;
            return wrapper;
        } else {
            auto* wrapper = new Wrapper(std::forward<Arguments>(arguments)...);
            SetValueWrapper(wrapper);
            return wrapper;
        }
    }
    // The unsigned wrapper of the width (1 to 4 bytes; any other the 4-byte one), in the room.
    void EmplaceUnsignedValueWrapper(DWORD width, LONG parameterId, IVirtualMemory* dataSet);
    void SetByteOrder(LONG byteOrder) { m_byteOrder = byteOrder; }
    // The value wrapper's size; std::logic_error "Parameter without value" without a wrapper.
    DWORD GetWrapperSize() const;
    // Largest result of the rules' first or second entry point.
    UpdateScope RunRules(bool firstEntryPoint);
    // Step of OnValueChanged: clears the up-to-date flag of device-parameter dependents.
    void InvalidateDependents();
    void NotifyObservers(bool updated);
    bool HasValidator() const { return Validator() != nullptr; }
    LONG OwnerDataSetId() const;
    _bstr_t FirstNotificationTarget() const;

private:
    // What few parameters have (rules, dependents, edit and transfer actions, observers, a
    // validator, an update order, a signal type, an alignment, definition text and value), in a
    // block made when the first of them is set.
    struct Links {
        std::vector<std::unique_ptr<CUpdaterBase>> updaters;
        std::vector<std::pair<LONG, IOperations*>> postEditActions;
        std::vector<CPrimitiveParameter*> dependents;
        std::vector<IParameterObserver*> observers;
        std::unique_ptr<IParameterValidator> validator;
        _bstr_t definitionText = SharedTexts::Empty();
        IOperations* operations = nullptr;
        LONG definitionValue = 0;
        LONG preEditAction = 0;
        LONG postEditAction = 0;
        LONG preReadAction = 0;
        LONG preWriteAction = 0;
        LONG postReadAction = 0;
        LONG postWriteAction = 0;
        LONG updateOrder = 0;
        LONG signalType = 0;
        LONG parameterAlignment = 0;
    };
    void ReleaseValueWrapper() noexcept;
    Links& EditLinks();
    // The parameter's links, or an empty block shared by all that have none.
    const Links& ReadLinks() const;
    IParameterValidator* Validator() const { return m_links ? m_links->validator.get() : nullptr; }

    // Ordered by size so that a data set's many parameters waste no padding.
    CValueWrapper* m_valueWrapper = nullptr;
    std::unique_ptr<Links> m_links;
    CPrimitiveParameter* m_unitParameter = nullptr;
    LONG m_valueType = 0;
    LONG m_handling = PARAMETER_HANDLING_READ_WRITE;
    LONG m_status = 0;
    LONG m_byteOrder = 1;
    bool m_updatersEnabled = true;
    bool m_validationEnabled = true;
    bool m_askValidatorAgain = false;
    bool m_dynamic = false;
    bool m_visible = true;
    bool m_valueUpToDate = true;
    bool m_valid = true;
    bool m_showLowerLimit = true;
    bool m_showUpperLimit = true;
    bool m_simulated = false;
    // The wrapper lives in m_wrapperRoom (destroyed in place) rather than on the heap.
    bool m_wrapperInRoom = false;
    // Room for the value wrapper: the largest of the model's wrappers, those of the integers and
    // strings.
    alignas(CValueWrapper) unsigned char m_wrapperRoom[40];
};
