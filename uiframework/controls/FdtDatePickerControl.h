// A date parameter in the system's date picker (short date with a drop-down calendar), with label
// and state icon. The value travels as "yyyy-mm-dd"; an edited date goes to the edit model as one
// GenericSet event when the calendar closes, on Return or when the field loses the focus. The
// picker is never disabled: while editing is not allowed it swallows keys, undoes calendar choices
// and is painted in the face colour.
#pragma once

#include "uiframework/controls/FdtPickerControlBase.h"

class CFdtDatePickerControl : public CFdtPickerControlBase<CFdtDatePickerControl> {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtDatePickerControl", L"SysDateTimePick32")

    BEGIN_MSG_MAP(CFdtDatePickerControl)
    MESSAGE_HANDLER(OCM_NOTIFY, OnReflectedNotify)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_CHAR, OnChar)
    MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    // No refreshing state; an update is applied also while the user edits; a calendar choice while
    // editing is not allowed is undone when the calendar closes.
    static constexpr bool kReadsRefreshing = false;
    static constexpr bool kKeepsFocusedEdit = false;
    static constexpr bool kRestoresSpinChange = false;
    static constexpr bool kRepaintsStateIcon = false;

    CFdtDatePickerControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                          bool showInstanceDatasetIcon);
    ~CFdtDatePickerControl() override;

    void Create() override;
    _bstr_t GetTypeName() override { return L"FdtDatePickerControl"; }
    void UpdateEnableState() override {}

    // "yyyy-mm-dd" of a date.
    static _bstr_t DateText(const SYSTEMTIME& date);
    // The date of a "yyyy-mm-dd" text (fields of at most 4, 2 and 2 digits) over the current UTC
    // date and time: today when the text has no three fields, 1 January 1900 for a day that does
    // not exist or a year outside 1601 to 9999, which the picker cannot show.
    static SYSTEMTIME ParseDate(const _bstr_t& text);
    static _bstr_t ValueText(const SYSTEMTIME& date) { return DateText(date); }
    static SYSTEMTIME ParseValue(const _bstr_t& text) { return ParseDate(text); }
    static bool SameValue(const SYSTEMTIME& a, const SYSTEMTIME& b);

    void UpdateStateIcon() { UpdateState(); }
    SYSTEMTIME GetPickerDate() const { return GetPickerTime(); }
    bool IsEdited() const { return m_changed; }
};
