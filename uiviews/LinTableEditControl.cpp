/*
 * Shows a parameter's value in an edit field, filters what is typed or pasted into it, and marks
 * its state with an icon and a tooltip. Initialize picks the typing pattern and limits from the
 * value type and the optional edit format, then ShowValue fetches the value and keeps it as the
 * baseline. Typing and pasting are judged on the text they would leave behind, against the range
 * of the type. Validate then compares the actual text with the baseline and the descriptor's
 * narrower range and sets the state. Enter and the loss of focus hand the text to the owner.
 */
#include "uiviews/LinTableEditControl.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/StringUtilities.h"
#include "platform/controls/StaticControl.h"
#include "platform/controls/ToolTips.h"
#include "platform/win32/Hooks.h"
#include "uiframework/editmodel/EnumParameterDescriptor.h"
#include "uiframework/editmodel/NumericParameterDescriptor.h"
#include "uiframework/editmodel/ParameterDescription.h"
#include "uiframework/editmodel/StringParameterDescriptor.h"
#include "uiframework/shell/IconTable.h"
#include "uiframework/shell/TextResource.h"
#include "uiframework/shell/UIController.h"
#include "uiviews/ClipboardText.h"

#include <algorithm>
#include <cwctype>

namespace {

// Used when the descriptor is no string descriptor, reports a negative length or throws.
constexpr unsigned kDefaultTextLength = 64;
// In pixels; setting a maximum width also makes the tooltip wrap long texts over several lines.
constexpr LPARAM kMaxTipWidth = 300;

// What a value type name implies for typing. The braces in the patterns are the ATL regex's
// capture groups, whose lengths IsTextInvalid measures.
struct ValueTypeRow {
    const wchar_t* name;
    LinTableValueKind kind;
    const wchar_t* pattern; // null: unchanged
    unsigned maxLength;     // 0 with the ASCII kind: from the descriptor
    // When false, min and max are ignored and the control's type range stays as it was.
    bool limits;
    double min;
    double max;
};

// clang-format off
const ValueTypeRow kValueTypes[] = {
    {L"EUInt8",  LinTableValueUnsigned, L"^{\\d+}$", 3,  true, 0, 255},
    {L"EUInt16", LinTableValueUnsigned, L"^{\\d+}$", 5,  true, 0, 65535},
    {L"EUInt24", LinTableValueUnsigned, L"^{\\d+}$", 8,  true, 0, 16777215},
    {L"EUInt32", LinTableValueUnsigned, L"^{\\d+}$", 10, true, 0, 4294967295.0},
    {L"EInt8",   LinTableValueSigned,   L"^(-)?{\\d+}$", 4,  true, -128, 127},
    {L"EInt16",  LinTableValueSigned,   L"^(-)?{\\d+}$", 6,  true, -32768, 32767},
    {L"EInt24",  LinTableValueSigned,   L"^(-)?{\\d+}$", 8,  true, -8388608, 8388607},
    {L"EInt32",  LinTableValueSigned,   L"^(-)?{\\d+}$", 11, true, -2147483648.0, 2147483647.0},
    {L"EFloat",  LinTableValueReal,     L"(-)?{\\d+}(\\.{\\d+})?([eE](-)?(\\d)?)?", 40, true, -3.4e38, 3.4e38},
    {L"EDouble", LinTableValueReal,     L"(-)?{\\d+}(\\.{\\d+})?([eE](-)?(\\d)?(\\d)?\\d)?", 310, true, -1.7e308, 1.7e308},
    {L"ReadOnlyText",     LinTableValueReadOnlyText, nullptr, 65536, false, 0, 0},
    {L"ReadOnlyTextEnum", LinTableValueReadOnlyEnum, nullptr, 65536, false, 0, 0},
    {L"EAscii",  LinTableValueAscii,    nullptr, 0, false, 0, 0},
};
// clang-format on

std::wstring Trimmed(const std::wstring& text)
{
    // Text of nothing but white space gives an empty string: first runs up to last, so the second
    // loop does not start.
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::iswspace(text[first]))
        ++first;
    while (last > first && std::iswspace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// The length of a group of the last match; 0 for one that took no part.
std::size_t GroupLength(const CAtlREMatchContext<>& match, UINT group)
{
    const wchar_t* start = nullptr;
    const wchar_t* end = nullptr;
    match.GetMatch(group, &start, &end);
    return start && end ? static_cast<std::size_t>(end - start) : 0;
}

std::wstring GroupText(const CAtlREMatchContext<>& match, UINT group)
{
    const wchar_t* start = nullptr;
    const wchar_t* end = nullptr;
    match.GetMatch(group, &start, &end);
    return start && end ? std::wstring(start, end) : std::wstring();
}

// Unchanged, and a value outside the listed states, gets icon 34.
int IconOfState(int state)
{
    switch (state) {
    case LinTableEditModified:
        return 31;
    case LinTableEditInvalid:
        return 30;
    case LinTableEditNotAvailable:
        return 29;
    default:
        return 34;
    }
}

} // namespace

CLinTableEditControl::CLinTableEditControl(IZelkParameterAccess* access, long uiKind, ILinTableEditOwner* owner)
    : m_access(access), m_uiKind(uiKind), m_owner(owner)
{
    // Zero or more dots without an anchor match at the start of ordinary text, so the pattern
    // refuses nothing until a value type or edit format replaces it.
    SetPattern(L"\\.*");
}

CLinTableEditControl::~CLinTableEditControl() = default;

void CLinTableEditControl::SetPattern(const wchar_t* pattern)
{
    m_patternText = pattern;
    m_pattern.Parse(pattern, TRUE);
}

// The icon window has to be set before ShowValue: without a live one Validate returns early and
// m_state is not updated. The tooltip is optional.
void CLinTableEditControl::SetStatusWindows(HWND icon, HWND toolTip)
{
    m_iconWindow = icon;
    m_toolTip = toolTip;
}

// The order matters. SetValueType may read the text length from the descriptor, so that is stored
// first; the edit format comes after the type because its pattern replaces the type's; the
// descriptor range comes last because it starts from the type's limits. Controller and descriptor
// are used later as well, so they must outlive their use here.
void CLinTableEditControl::Initialize(IUIController* controller, IParameterDescription* descriptor, ULONG parameterId,
                                      const _bstr_t& valueType, const _bstr_t& editFormat)
{
    m_controller = controller;
    m_descriptor = descriptor;
    m_parameterId = parameterId;
    m_storedValue.clear();
    m_state = LinTableEditUnchanged;
    SetValueType(valueType);
    if (editFormat.length())
        SetEditFormat(editFormat);
    ApplyDescriptorRange();
}

// The name must match a row exactly, including case. An unknown name changes nothing, so the
// earlier kind, pattern and limits stay in force.
void CLinTableEditControl::SetValueType(const _bstr_t& name)
{
    const std::wstring wanted = name.wstr();
    for (const ValueTypeRow& row : kValueTypes) {
        if (wanted != row.name)
            continue;
        m_valueKind = row.kind;
        if (row.pattern)
            SetPattern(row.pattern);
        m_maxTextLength = row.kind == LinTableValueAscii ? ReadMaxTextLength() : row.maxLength;
        if (row.limits) {
            m_typeMin = row.min;
            m_typeMax = row.max;
        }
        return;
    }
}

// Reads a printf-like format, but the number before the point limits the integer digits instead of
// the total width. "%5.2f" gives m_integerDigits 5 and m_precision 2, so up to five digits before
// the point and two after it. A format that fits none of the three forms changes nothing.
void CLinTableEditControl::SetEditFormat(const _bstr_t& format)
{
    const std::wstring text = format.wstr();
    CAtlRegExp<> fixed;
    CAtlRegExp<> decimal;
    CAtlRegExp<> hex;
    fixed.Parse(L"^%{\\d*}(\\.{\\d+})?f$");
    decimal.Parse(L"^%{\\d*}d$");
    hex.Parse(L"^%{\\d*}[xX]$");
    CAtlREMatchContext<> match;
    try {
        if (fixed.Match(text.c_str(), &match)) {
            const std::wstring digits = GroupText(match, 0);
            const std::wstring precision = GroupText(match, 1);
            m_formatKind = EditFormatFixed;
            // Digits are optional around the point and after the e, so a half-typed "12." or "1e"
            // still fits the pattern; AcceptsText must also be able to convert it.
            SetPattern(L"^(-)?{\\d*}(\\.{\\d*})?([eE](-)?(\\d)?(\\d)?)?$");
            if (!digits.empty())
                m_integerDigits = CConversions::to_uint(digits.c_str(), 10);
            if (!precision.empty())
                m_precision = CConversions::to_uint(precision.c_str(), 10);
        } else if (decimal.Match(text.c_str(), &match)) {
            const std::wstring width = GroupText(match, 0);
            m_formatKind = EditFormatDecimal;
            SetPattern(L"^(-)?{\\d+}$");
            if (!width.empty())
                m_integerWidth = CConversions::to_uint(width.c_str(), 10);
        } else if (hex.Match(text.c_str(), &match)) {
            const std::wstring width = GroupText(match, 0);
            m_formatKind = EditFormatHex;
            SetPattern(L"^{[0-9A-Fa-f]+}$");
            if (!width.empty())
                m_integerWidth = CConversions::to_uint(width.c_str(), 10);
        }
    } catch (...) {
        // A width beyond 32 bits: the pattern stays, without that width.
        LogCurrentException(FRAMEWORK_LOCATION(L"CLinTableEditControl::SetEditFormat"));
    }
}

// A reported length of 0 is taken as it is, and then no character can be typed into an ASCII
// field.
unsigned CLinTableEditControl::ReadMaxTextLength() const
{
    try {
        if (const auto* text = dynamic_cast<const CStringParameterDescriptor*>(m_descriptor)) {
            const LONG length = text->GetStringLength();
            if (length >= 0)
                return static_cast<unsigned>(length);
        }
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CLinTableEditControl::ReadMaxTextLength"));
    }
    return kDefaultTextLength;
}

// Keeps two ranges apart: the type's limits decide what may be typed, the shown limits decide the
// state. With EUInt8 and a descriptor range of 10 to 200, the "1" of "150" can be typed although
// it is below 10; Validate marks it invalid until the number is complete.
void CLinTableEditControl::ApplyDescriptorRange()
{
    if (m_valueKind == LinTableValueReadOnlyText || m_valueKind == LinTableValueReadOnlyEnum ||
        m_valueKind == LinTableValueAscii)
        return;
    m_shownMin = m_typeMin;
    m_shownMax = m_typeMax;
    const auto* numeric = dynamic_cast<const CNumericParameterDescriptor*>(m_descriptor);
    if (!numeric)
        return;
    try {
        m_shownMin = CConversions::to_double(numeric->GetMin().c_str());
        m_shownMax = CConversions::to_double(numeric->GetMax().c_str());
    } catch (...) {
        // What was set before the failing text stays.
    }
}

// Measures the captured digits, so a sign does not count: under "%5.2f" "-12345" passes and
// "1.234" fails on its three decimals. A width or precision of 0 means no limit. The overall text
// length counts only when no edit format is set.
bool CLinTableEditControl::IsTextInvalid(const std::wstring& text) const
{
    CAtlREMatchContext<> match;
    if (!m_pattern.Match(text.c_str(), &match))
        return true;
    switch (m_formatKind) {
    case EditFormatFixed:
        return (m_integerDigits && GroupLength(match, 0) > m_integerDigits) ||
               (m_precision && GroupLength(match, 1) > m_precision);
    case EditFormatDecimal:
    case EditFormatHex:
        return m_integerWidth && GroupLength(match, 0) > m_integerWidth;
    default:
        return text.size() > m_maxTextLength;
    }
}

// Decides whether a text may stand in the field. ASCII values are limited by length alone; others
// must fit the pattern, convert and lie within the type's range, bounds included. For EUInt8 "256"
// passes the pattern and the three-character limit but fails on the maximum of 255.
bool CLinTableEditControl::AcceptsText(const std::wstring& text) const
{
    if (m_valueKind == LinTableValueAscii)
        return text.size() <= m_maxTextLength;
    if (IsTextInvalid(text))
        return false;
    double value = 0;
    try {
        // Hex digits such as "FF" are read in base 16, so that 255 is what the range check sees.
        value = m_formatKind == EditFormatHex ? static_cast<double>(CConversions::to_ulong(text.c_str(), 16))
                                              : CConversions::to_double(text.c_str());
    } catch (...) {
        return false;
    }
    return value >= m_typeMin && value <= m_typeMax;
}

_bstr_t CLinTableEditControl::GetText() const
{
    if (!m_hWnd)
        return _bstr_t(L"");
    const int length = ::GetWindowTextLengthW(m_hWnd);
    // One character more than the length leaves room for the terminating null, which the resize
    // below cuts off again.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = ::GetWindowTextW(m_hWnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return _bstr_t(text.c_str());
}

// Builds the text an insertion would produce without touching the field. With "125" and the "2"
// selected, inserting "7" gives "175"; with an empty selection the text goes in at the caret.
std::wstring CLinTableEditControl::WithSelectionReplaced(const std::wstring& insert) const
{
    std::wstring text = GetText().wstr();
    int start = 0;
    int end = 0;
    GetSel(start, end);
    // Both ends are forced into the text, and the end not before the start, because replace throws
    // on a start beyond the text and a negative count would turn into a huge one.
    start = std::clamp(start, 0, static_cast<int>(text.size()));
    end = std::clamp(end, start, static_cast<int>(text.size()));
    text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), insert);
    return text;
}

// Loads the value through the descriptor and makes it the new baseline, overwriting what the user
// had typed.
void CLinTableEditControl::ShowValue(bool editable)
{
    if (!m_descriptor)
        return;
    m_descriptor->Update(m_uiKind);
    _bstr_t value = m_descriptor->GetValue();
    if (m_valueKind == LinTableValueReadOnlyEnum)
        if (const auto* choices = dynamic_cast<const CEnumParameterDescriptor*>(m_descriptor))
            value = choices->GetValueCaption();
    const std::wstring text = Trimmed(value.wstr());
    if (m_hWnd)
        SetWindowText(text.c_str());
    // Must be set before Validate, which would otherwise compare with the previous value and
    // report a modification.
    m_storedValue = text;
    // These kinds stay read-only whatever the caller asks for, and their state is not evaluated.
    if (m_valueKind == LinTableValueReadOnlyText || m_valueKind == LinTableValueReadOnlyEnum) {
        if (m_hWnd)
            SetReadOnly(TRUE);
        return;
    }
    if (m_hWnd)
        SetReadOnly(editable ? FALSE : TRUE);
    Validate(_bstr_t(text.c_str()));
}

// Works out the state and stores it in m_state. Out of range outranks modified, and a stored value
// can be invalid without any edit. With limits 0 to 100 and a baseline of "50", "60" is modified
// and "120" invalid; text that does not convert is not available.
void CLinTableEditControl::Validate(const _bstr_t& text)
{
    if (!m_iconWindow || !::IsWindow(m_iconWindow))
        return;
    int state = LinTableEditUnchanged;
    if (m_valueKind != LinTableValueReadOnlyText && m_valueKind != LinTableValueReadOnlyEnum) {
        const std::wstring value = text.wstr();
        state = value != m_storedValue ? LinTableEditModified : LinTableEditUnchanged;
        if (m_valueKind == LinTableValueAscii) {
            if (value.size() > m_maxTextLength)
                state = LinTableEditInvalid;
        } else {
            try {
                const double number = CConversions::to_double(value.c_str());
                if (number < m_shownMin || number > m_shownMax)
                    state = LinTableEditInvalid;
            } catch (...) {
                state = LinTableEditNotAvailable;
            }
        }
    }
    ShowState(state);
    m_state = state;
}

// For a numeric descriptor the invalid text names the permitted range, with {min} and {max}
// replaced by the descriptor's own texts. Without a controller or text resource the result is
// empty.
_bstr_t CLinTableEditControl::StateText(int state) const
{
    ITextResource* texts = m_controller ? m_controller->GetTextResource() : nullptr;
    if (!texts)
        return _bstr_t(L"");
    switch (state) {
    case LinTableEditModified:
        return texts->GetText(30);
    case LinTableEditInvalid:
        if (const auto* numeric = dynamic_cast<const CNumericParameterDescriptor*>(m_descriptor)) {
            const _bstr_t withMin = CStringUtilities::Format(texts->GetText(20), L"{min}", numeric->GetMin());
            return CStringUtilities::Format(withMin, L"{max}", numeric->GetMax());
        }
        return texts->GetText(35);
    case LinTableEditNotAvailable:
        return texts->GetText(28);
    default:
        return _bstr_t(L"");
    }
}

// Changes only the display; m_state is left to the caller.
void CLinTableEditControl::ShowState(int state)
{
    if (!m_iconWindow || !::IsWindow(m_iconWindow))
        return;
    if (HICON icon = GetIconById(IconOfState(state)))
        ::SendMessageW(m_iconWindow, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    if (!m_toolTip || !::IsWindow(m_toolTip))
        return;
    TOOLINFOW tool;
    // The size without the newest structure member, which common controls before version 6 accept
    // too.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND;
    // Parent and icon window together identify the tool, so the old tip is deleted and the new one
    // added under the same pair. Deleting first keeps tips from piling up over repeated calls.
    tool.hwnd = ::GetParent(m_iconWindow);
    tool.uId = reinterpret_cast<UINT_PTR>(m_iconWindow);
    ::SendMessageW(m_toolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // An unchanged value has no tip; the deletion above has removed the earlier one.
    if (state == LinTableEditUnchanged)
        return;
    std::wstring text = StateText(state).wstr();
    tool.lpszText = text.data();
    ::SendMessageW(m_toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(m_toolTip, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
}

// Like the two setters below, this changes icon and tip while m_state keeps the result of the last
// Validate.
void CLinTableEditControl::SetStateNotAvailable()
{
    ShowState(LinTableEditNotAvailable);
}

void CLinTableEditControl::SetStateModified()
{
    ShowState(LinTableEditModified);
}

void CLinTableEditControl::SetStateInvalid()
{
    ShowState(LinTableEditInvalid);
}

// Sets the icon alone; unlike ShowState with the unchanged state, it leaves an existing tip in
// place.
void CLinTableEditControl::ShowNeutralState()
{
    if (!m_iconWindow || !::IsWindow(m_iconWindow))
        return;
    if (HICON icon = GetIconById(IconOfState(LinTableEditUnchanged)))
        ::SendMessageW(m_iconWindow, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

LRESULT CLinTableEditControl::OnChar(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    const auto character = static_cast<wchar_t>(wParam);
    if (character == 0x16) {
        // Ctrl+V pastes through the checked path.
        SendMessage(WM_PASTE);
        // handled is still TRUE here, so the edit control does not act on the character as well
        // and paste a second time.
        return 0;
    }
    // Control characters such as backspace go to the edit control unchecked.
    if (character < 32) {
        handled = FALSE;
        return 0;
    }
    // A handled message never reaches the edit control, so a refused character is dropped. With
    // EUInt8 and "25" in the field, "5" gives "255" and passes, while "6" gives "256" and is
    // swallowed.
    handled = !AcceptsText(WithSelectionReplaced(std::wstring(1, character)));
    return 0;
}

LRESULT CLinTableEditControl::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // Shift+Insert is the other paste key of edit controls and is sent through the same check;
    // with Ctrl also down the key is passed on.
    if (wParam == VK_INSERT && (::GetKeyState(VK_SHIFT) & 0x8000) && !(::GetKeyState(VK_CONTROL) & 0x8000)) {
        SendMessage(WM_PASTE);
        return 0;
    }
    handled = FALSE;
    return 0;
}

// Enter reports the text to the owner before validating, and the text is read again afterwards, so
// the state reflects whatever the owner did to the field. Exceptions are logged here so that they
// do not escape into the window procedure.
LRESULT CLinTableEditControl::OnKeyUp(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    try {
        if (wParam == VK_RETURN && m_owner)
            m_owner->OnEditValueChanged(m_parameterId, GetText());
        Validate(GetText());
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CLinTableEditControl::OnKeyUp"));
    }
    return 0;
}

// The owner is told at each loss of focus, even when the text is unchanged.
LRESULT CLinTableEditControl::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled)
{
    try {
        if (m_owner)
            m_owner->OnEditValueChanged(m_parameterId, GetText());
        Validate(GetText());
    } catch (...) {
        LogCurrentException(FRAMEWORK_LOCATION(L"CLinTableEditControl::OnKillFocus"));
    }
    // The edit control needs the message too, to remove its caret and selection display.
    handled = FALSE;
    return 0;
}

LRESULT CLinTableEditControl::OnPaste(UINT, WPARAM, LPARAM, BOOL& handled)
{
    std::wstring pasted;
    // When no text can be read, the message stays handled and nothing is pasted.
    if (!ReadClipboardText(m_hWnd, pasted))
        return 0;
    // The text that the paste would leave in the field keeps the typing rules, or nothing is pasted.
    handled = !AcceptsText(WithSelectionReplaced(pasted));
    return 0;
}
