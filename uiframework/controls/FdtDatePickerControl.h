// A date parameter in the system's date picker (short date with a drop-down calendar), with label
// and state icon. The value travels as "yyyy-mm-dd"; an edited date goes to the edit model as one
// GenericSet event when the calendar closes, on Return or when the field loses the focus. The
// picker is never disabled: while editing is not allowed it swallows keys, undoes calendar choices
// and is painted in the face colour.
#pragma once

#include "uiframework/controls/FdtPickerControlBase.h"

#include <memory>

class IValidator;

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

    CFdtDatePickerControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                          bool showInstanceDatasetIcon);
    ~CFdtDatePickerControl() override;
    void Destroy() override;

    void Create() override;
    _bstr_t GetTypeName() override { return L"FdtDatePickerControl"; }
    bool Update(IXMLDOMNode* controlData) override;
    void UpdateEnableState() override {}

    // "yyyy-mm-dd" of a date.
    static _bstr_t DateText(const SYSTEMTIME& date);
    // The date of a "yyyy-mm-dd" text (fields of at most 4, 2 and 2 digits) over the current UTC
    // date and time: today when the text has no three fields, 1 January 1900 for a day that does
    // not exist or a year outside 1601 to 9999, which the picker cannot show.
    static SYSTEMTIME ParseDate(const _bstr_t& text);

    bool Validate();
    void UpdateStateIcon();
    // Fires the picker's date; false when the control was deleted meanwhile.
    bool Commit();
    SYSTEMTIME GetPickerDate() const;
    bool IsEdited() const { return m_edited; }
    _bstr_t GetValidationMessage() const { return m_validationMessage; }

private:
    // State icon, then the commit when the date is valid; false when the control was deleted.
    bool CommitIfValid();
    LRESULT OnReflectedNotify(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnChar(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnKeyUp(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled);

    std::unique_ptr<IValidator> m_validator;
    _bstr_t m_validationMessage = L"";
    bool m_blockEvents = false;
    bool m_edited = false;
    SYSTEMTIME m_shownDate{};
    SYSTEMTIME m_appliedDate{};
    // Set while the edit model handles this control's event.
    bool m_committing = false;
};
