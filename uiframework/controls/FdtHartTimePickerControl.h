// A HART time of day in a spin-button picker ("HH:mm:ss"), with label and state icon. The value
// travels as "hh:mm:ss"; an edited time goes to the edit model as one GenericSet event on Enter or
// when the field loses the focus. While the user edits the focused field, view data do not
// overwrite it. The picker is never disabled by the control: while editing is not allowed it
// swallows keys, puts the DTM's time back after a spin click and is painted in the face colour.
#pragma once

#include "uiframework/controls/FdtPickerControlBase.h"

class CFdtHartTimePickerControl : public CFdtPickerControlBase<CFdtHartTimePickerControl> {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtHartTimePickerControl", L"SysDateTimePick32")

    BEGIN_MSG_MAP(CFdtHartTimePickerControl)
    MESSAGE_HANDLER(OCM_NOTIFY, OnReflectedNotify)
    MESSAGE_HANDLER(WM_CHAR, OnChar)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
    MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    static constexpr bool kReadsRefreshing = true;
    static constexpr bool kKeepsFocusedEdit = true;
    static constexpr bool kRestoresSpinChange = true;
    static constexpr bool kRepaintsStateIcon = true;

    CFdtHartTimePickerControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                              bool showInstanceDatasetIcon);
    ~CFdtHartTimePickerControl() override;

    void Create() override;
    _bstr_t GetTypeName() override { return L"FdtHartTimePickerControl"; }
    void UpdateEnableState() override {}

    // "hh:mm:ss" of a time.
    static _bstr_t TimeText(const SYSTEMTIME& time);
    // The time of an "h:m:s" text over the current UTC date and time: the current time when the
    // text has no three numbers, 00:00:00 for numbers that are no time of day.
    static SYSTEMTIME ParseTime(const _bstr_t& text);
    static _bstr_t ValueText(const SYSTEMTIME& time) { return TimeText(time); }
    static SYSTEMTIME ParseValue(const _bstr_t& text) { return ParseTime(text); }
    static bool SameValue(const SYSTEMTIME& a, const SYSTEMTIME& b);

    SYSTEMTIME GetShownTime() const { return GetPickerTime(); }
    bool IsChanged() const { return m_changed; }
    bool HasFocus() const { return m_hasFocus; }
};
