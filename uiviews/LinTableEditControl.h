// The edit field of one parameter of the linearisation table view (its description and its number
// of points): the value from the parameter's descriptor, keystrokes and pastes that would make the
// text invalid refused, the text's state beside the field as an icon with a tooltip, and a
// committed value reported to the view.
#pragma once

#include "dtmcore/DTMCoreInterfaces.h"
#include "platform/com/AtlRegExp.h"
#include "platform/controls/EditCommands.h"
#include "platform/controls/EditT.h"
#include "platform/ui/AtlWindow.h"

#include <string>

class IParameterDescription;
class IUIController;

// What the field tells the view that owns it.
class ILinTableEditOwner {
public:
    virtual ~ILinTableEditOwner() = default;
    // The user committed the text (Return or leaving the field).
    virtual void OnEditValueChanged(ULONG parameterId, const _bstr_t& text) = 0;
};

enum LinTableValueKind {
    LinTableValueNone = 0,
    LinTableValueReal = 10,
    LinTableValueSigned = 12,
    LinTableValueUnsigned = 13,
    LinTableValueReadOnlyText = 15,
    LinTableValueReadOnlyEnum = 16,
    LinTableValueAscii = 17,
};

enum EditFormatKind {
    EditFormatNone = 0,
    EditFormatFixed = 10,
    EditFormatDecimal = 11,
    EditFormatHex = 14,
};

enum LinTableEditState {
    LinTableEditUnchanged = 0,
    LinTableEditModified = 4,
    LinTableEditInvalid = 5,
    LinTableEditNotAvailable = 6,
};

class CLinTableEditControl
    : public ATL::CWindowImpl<CLinTableEditControl, WTL::CEditT<ATL::CWindow>, ATL::CControlWinTraits>,
      public WTL::CEditCommands<CLinTableEditControl> {
public:
    BEGIN_MSG_MAP(CLinTableEditControl)
    CHAIN_MSG_MAP_ALT(WTL::CEditCommands<CLinTableEditControl>, 1)
    MESSAGE_HANDLER(WM_CHAR, OnChar)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_PASTE, OnPaste)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    CLinTableEditControl(IZelkParameterAccess* access, long uiKind, ILinTableEditOwner* owner);
    ~CLinTableEditControl() override;
    CLinTableEditControl(const CLinTableEditControl&) = delete;
    CLinTableEditControl& operator=(const CLinTableEditControl&) = delete;

    void SetStatusWindows(HWND icon, HWND toolTip);
    // Takes the value type (a name of the type table), then the edit format when it is not empty,
    // then the descriptor's range.
    void Initialize(IUIController* controller, IParameterDescription* descriptor, ULONG parameterId,
                    const _bstr_t& valueType, const _bstr_t& editFormat);
    // Shows the descriptor's value, read again from the DTM; read-only unless editable.
    void ShowValue(bool editable);
    _bstr_t GetText() const;
    // Computes the state of the text and shows it.
    void Validate(const _bstr_t& text);
    int GetState() const { return m_state; }
    // Show the icon and tooltip of state 6, 4 or 5; the state value stays.
    void SetStateNotAvailable();
    void SetStateModified();
    void SetStateInvalid();
    // Shows the neutral icon; state value and tooltip stay.
    void ShowNeutralState();

    // The type table and the edit formats; an unknown name or format changes nothing.
    void SetValueType(const _bstr_t& name);
    void SetEditFormat(const _bstr_t& format);
    // Whether the whole text breaks the input pattern, the widths or the maximum length.
    bool IsTextInvalid(const std::wstring& text) const;
    // Whether the field takes the text as the result of a keystroke or a paste.
    bool AcceptsText(const std::wstring& text) const;

    LinTableValueKind GetValueKind() const { return m_valueKind; }
    EditFormatKind GetEditFormatKind() const { return m_formatKind; }
    unsigned GetMaxTextLength() const { return m_maxTextLength; }
    double GetShownMin() const { return m_shownMin; }
    double GetShownMax() const { return m_shownMax; }

private:
    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnKeyUp(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnPaste(UINT, WPARAM, LPARAM, BOOL& handled);

    void ApplyDescriptorRange();
    unsigned ReadMaxTextLength() const;
    // The text with the selection replaced by the insert.
    std::wstring WithSelectionReplaced(const std::wstring& insert) const;
    void ShowState(int state);
    _bstr_t StateText(int state) const;
    void SetPattern(const wchar_t* pattern);

    EditFormatKind m_formatKind = EditFormatNone;
    LinTableValueKind m_valueKind = LinTableValueNone;
    unsigned m_maxTextLength = 0;
    double m_typeMax = 1.7e308;
    double m_typeMin = -1.7e308;
    double m_shownMin = -1.7e308;
    double m_shownMax = 1.7e308;
    unsigned m_integerWidth = 0;
    unsigned m_integerDigits = 0;
    unsigned m_precision = 0;
    CAtlRegExp<> m_pattern;
    std::wstring m_patternText;
    ULONG m_parameterId = 0;
    IParameterDescription* m_descriptor = nullptr;
    IUIController* m_controller = nullptr;
    CComPtr<IZelkParameterAccess> m_access;
    long m_uiKind;
    std::wstring m_storedValue;
    HWND m_iconWindow = nullptr;
    HWND m_toolTip = nullptr;
    int m_state = LinTableEditUnchanged;
    ILinTableEditOwner* m_owner;
};
