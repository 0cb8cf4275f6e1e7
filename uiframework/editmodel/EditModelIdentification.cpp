// Identification items: the company and device items of the identification area, the serial number
// line and the tag lines of the identification view.
#include "uiframework/editmodel/EditModel.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/DomCalls.h"
#include "dtmframework/foundation/Logger.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "uiframework/editmodel/StringParameterDescriptor.h"
#include "uiframework/editmodel/ZelkIdentificationView.h"
#include "uiframework/shell/UIController.h"

#include <algorithm>

using dom_calls::Check;

// Raises E_POINTER without base services instead of returning quietly. All four texts are read and
// converted before the area is touched, so a failed conversion leaves the area as it was.
void CEditModel::ReadCompanyAndDeviceItems()
{
    if (!m_baseServices)
        _com_issue_error(E_POINTER);
    _bstr_t texts[4];
    const wchar_t* items[4] = {L"CompanyLogoPath", L"DeviceImagePath", L"DeviceCategory", L"CompanyHomePageURL"};
    for (int i = 0; i < 4; ++i) {
        _variant_t value;
        m_baseServices->GetItem(_bstr_t(items[i]).GetBSTR(), &value);
        // An item left at VT_EMPTY keeps its text empty, and that empty text is still handed to
        // the area.
        if (value.vt != VT_EMPTY) {
            // The conversion goes into a second variant, which frees its string at the end of the
            // block; texts keeps its own copy.
            _variant_t text;
            Check(VariantChangeType(&text, &value, 0, VT_BSTR));
            texts[i] = _bstr_t(text.bstrVal);
        }
    }
    IIdentificationArea* area = m_controller ? m_controller->GetIdentificationArea() : nullptr;
    if (!area)
        return;
    area->SetCompanyLogoFromFile(texts[0]);
    area->SetDevicePictureFromFile(texts[1]);
    area->SetDeviceDescription(texts[2]);
    area->SetCompanyHomePage(texts[3]);
    area->SetController(m_controller);
}

_bstr_t CEditModel::ValueText(ULONG parameterId)
{
    if (!m_descriptions)
        return _bstr_t(L"");
    IParameterDescription* description = m_descriptions->GetParameterDescription(m_uiKind, parameterId);
    return description ? description->GetValue() : _bstr_t(L"");
}

_bstr_t CEditModel::GetPackedAsciiText(ULONG parameterId)
{
    if (!m_descriptions)
        return _bstr_t(L"");
    // The cast gives null both for a missing description and for one of another type, so both
    // cases end in the log entry below.
    auto* descriptor =
        dynamic_cast<CStringParameterDescriptor*>(m_descriptions->GetParameterDescription(m_uiKind, parameterId));
    if (!descriptor) {
        // The DTM describes the parameter as no text: the line shows none.
        GetLogger().Log(LOG_LEVEL_ERROR, L"", FRAMEWORK_LOCATION(L"CEditModel::GetPackedAsciiText"),
                        L"The parameter has no text descriptor", CConversions::to_string(parameterId));
        return _bstr_t(L"");
    }
    const std::wstring value = descriptor->GetValue().wstr();
    const bool unset = static_cast<LONG>(value.size()) == descriptor->GetStringLength() &&
                       std::all_of(value.begin(), value.end(), [](wchar_t c) { return c == L'?'; });
    return unset ? Text(L"PACKED_ASCII_NOTSET", L"not set") : descriptor->GetValue();
}

// Uses ValueText, so question marks are shown unchanged here. The line goes to the identification
// area, not to the identification view as the tag lines do.
void CEditModel::UpdateSerialNumberItem()
{
    IIdentificationArea* area = m_controller ? m_controller->GetIdentificationArea() : nullptr;
    const _bstr_t line = Text(L"v_serial_number_Label", L"Serial number") + L": " + ValueText(kSerialNumberParameter);
    if (area)
        area->SetAdditionalText(line);
}

// The text is built before the view is checked, so a parameter without a text descriptor is logged
// even when no view is there. Without the view the line is dropped, not kept for later.
void CEditModel::UpdateLongTagLine()
{
    const _bstr_t line = Text(L"long_tag", L"Long tag") + L": " + GetPackedAsciiText(kLongTagParameter);
    if (m_identificationView)
        m_identificationView->SetLongTagText(line);
}

void CEditModel::UpdateHartTagLine()
{
    const _bstr_t line = Text(L"STANDARD_HART_TAG_LABEL", L"Tag") + L": " + GetPackedAsciiText(kHartTagParameter);
    if (m_identificationView)
        m_identificationView->SetHartTagText(line);
}

void CEditModel::UpdateProcessUnitTagLine()
{
    const _bstr_t line =
        Text(L"process_unit_tag_Label", L"Process unit tag") + L": " + GetPackedAsciiText(kProcessUnitTagParameter);
    if (m_identificationView)
        m_identificationView->SetProcessUnitTagText(line);
}
