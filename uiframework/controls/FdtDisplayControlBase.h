// What the analog display and the gauge controls share: a control window of their own beside a
// label, the value shown read-only through component hosts, the host of the digital readout, the
// validator of the shown value, the precision of "./@editFormat", the ControlData steps both take
// in the same order, and the size and position of the bounding rectangle that T::GetBoundingRect
// gives. An attached control leaves its windows to the view.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/AnalogDisplayHost.h"
#include "uiframework/controls/EditFormat.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/editmodel/Validator.h"
#include "uiframework/editmodel/ValidatorFactory.h"
#include "uiframework/editmodel/ValueType.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIHelpers.h"

#include <exception>
#include <memory>

template <class T>
class CFdtDisplayControlBase : public ATL::CWindowImpl<T, ATL::CWindow, ATL::CNullTraits>, public CFdtControlBase {
public:
    using CFdtControlBase::CFdtControlBase;

    SIZE GetSize() override
    {
        const RECT r = static_cast<const T*>(this)->GetBoundingRect();
        return SIZE{r.right - r.left, r.bottom - r.top};
    }
    POINT GetPosition() override
    {
        const RECT r = static_cast<const T*>(this)->GetBoundingRect();
        POINT corner{r.left, r.top};
        if (HWND view = ViewWindow())
            ::ScreenToClient(view, &corner);
        return corner;
    }

    void SetValidator(IValidator* validator) { m_validator.reset(validator); }
    // True without a validator; else the validator's verdict on the shown value's text, whose message
    // is kept for a failure.
    bool Validate()
    {
        if (!m_validator)
            return true;
        if (m_validator->Validate(_variant_t(m_valueText))) {
            m_validationMessage = L"";
            return true;
        }
        m_validationMessage = m_validator->GetMessage();
        return false;
    }
    _bstr_t GetValidationMessage() const { return m_validationMessage; }
    // "%W.Pf" sets P decimals; "%Wd" and "%Wx" check W only. A width or precision beyond its range
    // raises "Value is out of range".
    void ParseEditFormat(const _bstr_t& format) { m_precision = PrecisionOfEditFormat(format, m_precision); }

    unsigned char GetPrecision() const { return m_precision; }
    _bstr_t GetValueText() const { return m_valueText; }
    HWND GetLabelWindow() const { return m_labelWindow; }

protected:
    // For the destructor of T: an attached control gives its window back, another destroys its windows.
    void ReleaseWindows()
    {
        if (IsAttached()) {
            if (this->m_hWnd)
                this->UnsubclassWindow(TRUE);
        } else {
            static_cast<T*>(this)->T::Destroy();
        }
    }
    // Neither attached nor created before.
    bool CanCreate() const { return !IsAttached() && !this->m_hWnd; }
    void CreateOwnWindow(RECT place, DWORD style, DWORD extendedStyle = 0)
    {
        ATL::CWindowImpl<T, ATL::CWindow, ATL::CNullTraits>::Create(ViewWindow(), place, L"", style, extendedStyle);
    }
    // A digital readout of height x width in the view, kept in readout before its component is
    // created: a component that cannot be created raises its _com_error and leaves the host to the
    // destructor.
    void CreateReadout(std::unique_ptr<CAnalogDisplayHost>& readout, int height, int width) const
    {
        readout = std::make_unique<CAnalogDisplayHost>(ViewWindow());
        readout->SetSize(height, width);
        readout->Create();
    }
    void ApplyHelpContextId()
    {
        if (this->m_hWnd)
            ::SetWindowContextHelpId(this->m_hWnd, m_helpContextId);
    }

    // The first steps of an update: refreshing cleared, the validator of the ControlData, the
    // availability and the value type; a present "./@value" becomes the shown value's text and is
    // handed back. False without a value.
    bool ReadValue(IXMLDOMNode* controlData, _bstr_t& value)
    {
        m_refreshing = false;
        SetValidator(CValidatorFactory::Instance().CreateValidator(
            controlData, m_controller ? m_controller->GetTextResource() : nullptr, nullptr));
        ReadAvailable(controlData);
        _bstr_t type;
        if (GetOptionalNodeValue(controlData, L"./@valueType", type))
            m_valueType = ParseValueTypeText(type);
        if (!GetOptionalNodeValue(controlData, L"./@value", value))
            return false;
        m_valueText = value;
        return true;
    }
    // A non-empty "./@editFormat" sets the precision, which the readout shows.
    void ReadPrecision(IXMLDOMNode* controlData, CAnalogDisplayHost* readout)
    {
        const _bstr_t format = GetNodeValueByXPath(controlData, L"./@editFormat", L"");
        if (format.length())
            ParseEditFormat(format);
        if (readout)
            readout->SetPrecision(m_precision);
    }
    // The precision first (ReadPrecision), then, with a value, show(): the readout formats a text
    // with the precision it has when the text comes. An edit format out of range still ends the
    // update once the value is shown.
    template <class Show>
    void ShowWithPrecision(IXMLDOMNode* controlData, CAnalogDisplayHost* readout, bool hasValue, Show&& show)
    {
        std::exception_ptr formatError;
        try {
            ReadPrecision(controlData, readout);
        } catch (...) {
            formatError = std::current_exception();
        }
        if (hasValue)
            show();
        if (formatError)
            std::rethrow_exception(formatError);
    }
    // The label (through SetLabel), the tooltip on it and the refreshing flag.
    void ReadCaption(IXMLDOMNode* controlData)
    {
        ReadLabel(controlData, m_labelWindow);
        SetLabel(GetWindowTextOf(m_labelWindow));
        ReadTooltip(controlData, m_labelWindow);
        ReadRefreshing(controlData);
    }
    // The last steps: enabled and visible flags, the help context id and the state.
    void ReadInputState(IXMLDOMNode* controlData)
    {
        m_enabled = ReadFlag(controlData, L"./@enabled");
        UpdateEnableState();
        static_cast<T*>(this)->SetVisible(ReadFlag(controlData, L"./@visible"));
        ReadHelpContextId(controlData);
        ApplyHelpContextId();
        static_cast<T*>(this)->UpdateStateIcon();
    }

    HWND m_labelWindow = nullptr;
    std::unique_ptr<IValidator> m_validator;
    _bstr_t m_validationMessage = L"";
    _bstr_t m_valueText = L"";
    unsigned char m_precision = 0;
    EValueType m_valueType = EUnknownValueType;
};
