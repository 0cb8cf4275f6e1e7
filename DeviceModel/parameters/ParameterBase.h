// The base of every parameter, record, reference array and image of the device model, with the
// three interfaces through which the rest of the system works with parameters without knowing
// their types.
#pragma once

#include "DeviceModel/parameters/ParameterTexts.h"
#include "DeviceModel/parameters/SharedTexts.h"
#include "platform/com/Bstr.h"
#include "platform/com/Types.h"

#include <map>

class CValueWrapper;
class IVirtualMemory;

// What a parameter is: only primitive parameters carry value bytes.
enum ParameterKind : LONG {
    PARAMETER_KIND_PRIMITIVE = 1,
    PARAMETER_KIND_STANDARD_COLLECTION = 4,
    PARAMETER_KIND_HART_INDEX_ARRAY = 5,
    PARAMETER_KIND_IMAGE = 6,
};

// UI notification code of a changed parameter attribute.
constexpr LONG NOTIFICATION_ATTRIBUTE_CHANGED = 110;

// The value as raw bytes, as the communication layer moves it.
class ITransmittable {
public:
    virtual ~ITransmittable() = default;
    // Takes GetSize bytes.
    virtual void SetData(const BYTE* bytes) = 0;
    virtual DWORD GetSize() = 0;
    // The value's bytes in the data set's main buffer.
    virtual BYTE* GetData() = 0;
    virtual BYTE* GetRawData() = 0;
    virtual LONG GetKind() const = 0;
    virtual _bstr_t GetAdditionalDescription() const = 0;
};

// The typed view of the value's bytes.
class IRuntimeEvaluation {
public:
    virtual ~IRuntimeEvaluation() = default;
    virtual CValueWrapper* GetValueWrapper() const = 0;
};

// The value as engineering text with its unit, help and label keys.
class IDisplayable {
public:
    virtual ~IDisplayable() = default;
    virtual _bstr_t GetEngineeringValue() = 0;
    // False with a translated message when the text is not a valid value.
    virtual bool SetFromEngineeringValue(const _bstr_t& text, _bstr_t& message) = 0;
    virtual _bstr_t GetUnitText() = 0;
    virtual _bstr_t GetHelp() const = 0;
    virtual _bstr_t GetLabel() const = 0;
};

class CParameterBase : public ITransmittable, public IRuntimeEvaluation, public IDisplayable {
public:
    CParameterBase(LONG kind, IVirtualMemory* owner, LONG id);
    CParameterBase(const CParameterBase&) = delete;
    CParameterBase& operator=(const CParameterBase&) = delete;
    ~CParameterBase() override;

    LONG GetKind() const override { return m_kind; }
    _bstr_t GetAdditionalDescription() const override;
    _bstr_t GetHelp() const override { return m_hasTexts ? m_texts->help : SharedTexts::Empty(); }
    _bstr_t GetLabel() const override { return m_hasTexts ? m_texts->label : SharedTexts::Empty(); }

    _bstr_t GetName() const { return m_hasTexts ? m_texts->name : m_name; }
    LONG GetId() const { return m_id; }
    IVirtualMemory* GetOwner() const { return m_owner; }
    void SetLabel(const _bstr_t& labelKey);
    void SetLabel(const CSharedText& labelKey);
    void SetHelp(const _bstr_t& helpKey);
    void SetHelp(const CSharedText& helpKey);
    void SetDeviceParameter(bool deviceParameter) { m_deviceParameter = deviceParameter; }
    bool IsDeviceParameter() const { return m_deviceParameter; }
    // The label of the context, or GetLabel when the context has none.
    _bstr_t GetLabelForContext(LONG context) const;
    void SetLabelForContext(LONG context, const _bstr_t& label);
    void SetLabelForContext(LONG context, const CSharedText& label);
    // The labels of the contexts that have one of their own, by context id.
    const std::map<LONG, _bstr_t>& GetContextLabels() const;

    // Takes texts that other parameters may share in place of its own, its name included: they are
    // never changed through this one, the first change of any of them gives it a copy of its own.
    void ShareTexts(const CSharedParameterTexts& texts);
    // The block of texts the parameter reads; null while it has its name alone.
    const CParameterTexts* GetTexts() const { return m_hasTexts ? m_texts : nullptr; }

    // Seconds since 1970 of the last stored value (or of the construction).
    LONGLONG GetTimeStamp() const { return m_timeStamp; }
    void SetTimeStamp(LONGLONG timeStamp) { m_timeStamp = timeStamp; }
    // Seconds since 1970-01-01 00:00:00 UTC (0 when the clock cannot be read).
    static LONGLONG CurrentTimeStamp();

    // A change of a bit of a bit enumeration goes to the device at once instead of waiting for
    // the user's apply; off unless a definition asks.
    void SetApplyImmediately(bool applyImmediately) { m_applyImmediately = applyImmediately; }
    bool IsApplyImmediately() const { return m_applyImmediately; }

    // While set, attribute setters report code 110 to the owner; off unless a caller asks.
    void SetNotifyAttributeChanges(bool notify) { m_notify = notify; }
    bool GetNotifyAttributeChanges() const { return m_notify; }

    // A secret value (a password, a PIN) is masked wherever values are traced.
    void SetSecret(bool secret) { m_secret = secret; }
    bool IsSecret() const { return m_secret; }

protected:
    void SetName(const _bstr_t& name);
    void SetName(const CSharedText& name);
    // Reports code 110 with the id to the owner when the notify flag is set.
    void ReportAttributeChanged();
    // The constant unit's key (primitive parameters): empty unless one was set.
    const _bstr_t& ConstantUnitKey() const { return m_hasTexts ? m_texts->constantUnit : SharedTexts::Empty(); }
    // The texts to change: a parameter with its name alone gets a block, a shared block is copied.
    CParameterTexts& EditTexts();

private:
    // Ordered by size so that a data set's many parameters waste no padding. A parameter that has
    // nothing but its name keeps the name here; one with further texts refers to a block with them.
    union {
        _bstr_t m_name;
        const CParameterTexts* m_texts;
    };
    IVirtualMemory* m_owner;
    LONGLONG m_timeStamp;
    LONG m_kind;
    LONG m_id;
    bool m_deviceParameter = true;
    bool m_notify = false;
    bool m_secret = false;
    bool m_applyImmediately = false;
    // Which member of the union holds the texts.
    bool m_hasTexts = false;
};
