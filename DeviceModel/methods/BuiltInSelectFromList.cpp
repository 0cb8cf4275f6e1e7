/*
 * Shows a prompt with a list of choices and turns the answer back into a choice index. The
 * constructor splits the options text, counts the pieces it offers in m_choices and presets the
 * first one in both the control data and the response. GetSelection later reads whichever document
 * the base holds, so before an answer arrives it sees the preset, and it checks the index against
 * that same count.
 */
#include "DeviceModel/methods/BuiltInSelectFromList.h"

#include "DeviceModel/uidescription/DeviceModelUILayoutDescription.h"
#include "dtmframework/base/LanguageSupport.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Conversions.h"
#include "dtmframework/foundation/XmlUtilities.h"

#include <string>

CBuiltInSelectFromList::CBuiltInSelectFromList(const _bstr_t& title, CMethodEnvironment* environment,
                                               ILocalVariableAccess* localVariables, const _bstr_t& prompt,
                                               const VariableIdList* variableIds, const _bstr_t& options,
                                               IVirtualMemory* dataSet)
    : CBuiltInUIBase(title), CBuiltInEmbedVarBase(environment, localVariables, variableIds, dataSet)
{
    {
        CDeviceModelUILayoutDescription writer(m_pPage);
        BeginLayout(writer);
        const _bstr_t text = StripLeadingLineFeed(ExpandMessage(prompt));
        CComPtr<IXMLDOMElement> combo = writer.AddComboBoxControl(2, _bstr_t(L"user_selection"), text, false);
        // The height grows with the expanded prompt: two lines of text give 8 label lines.
        writer.SetOverwriteLabelLines(4 * CountLines(text));
        writer.SetCurrentControl(combo);
        const std::wstring all = options.wstr();
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = all.find(L';', start);
            const std::wstring piece = all.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
            if (!piece.empty()) {
                // The tag is the running count of offered pieces, not the position in the text:
                // "A;;B" offers A as 0 and B as 1.
                writer.AddChoiceToCurrentControl(_bstr_t(piece.c_str()),
                                                 CConversions::to_string(static_cast<int>(m_choices)));
                ++m_choices;
            }
            if (end == std::wstring::npos) {
                break;
            }
            // After a trailing ';' start equals the text's length, which substr still accepts; the
            // last piece is then empty and is skipped.
            start = end + 1;
        }
        writer.AddButtonControl(3, _bstr_t(L"ok"), GetLanguageText(_bstr_t(L"METHOD_LABEL_OK")), 0, false);
        writer.SetGroupType(1);
        writer.AddButtonControl(4, _bstr_t(L"cancel"), GetLanguageText(_bstr_t(L"METHOD_LABEL_CANCEL")), 0, false);
        writer.SetGroupType(1);
    }
    SetControlDataAttribute(L"tag", _bstr_t(L"user_selection"));
    SetControlDataAttribute(L"value", _bstr_t(L"0"));
    const _bstr_t tag(L"user_selection");
    const _bstr_t value(L"0");
    AppendResponseValue(&tag, &value);
    SetResponseAttribute(L"clicked", _bstr_t(L"ok"));
}

ULONG CBuiltInSelectFromList::GetSelection() const
{
    const _bstr_t text = CXMLUtilities::GetNodeValue(m_pPage, _bstr_t(L"//Value/@value"), false);
    const ULONG selection = CConversions::to_ulong(text.c_str(), 10);
    // Valid indexes run from 0 to m_choices - 1: with three choices "2" passes and "3" is refused.
    // Without a single choice even the preset 0 is refused.
    if (selection >= m_choices) {
        throw CBaseException(FRAMEWORK_LOCATION(L"CBuiltInSelectFromList::GetSelection"), 512,
                             _bstr_t(L"The answer names no offered choice"));
    }
    return selection;
}
