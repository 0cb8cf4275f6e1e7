// The menu display: one of the device's menus shown as a method page, with a row of option
// buttons below it. The user edits the menu's values and presses an option; the page takes over
// the values of the parameters it offered for writing, all or none, and the date and time of the
// answer.
//
// The whole page comes from the run's data set: the menu's controls, their control data and the
// preset answer, and the values are taken over into it.
#pragma once

#include "DeviceModel/methods/BuiltInUIBase.h"
#include "platform/com/Bstr.h"

#include <set>
#include <string>
#include <vector>

class CMethodEnvironment;
class IVirtualMemory;

class CBuiltInMenuDisplay : public CBuiltInUIBase {
public:
    // The user mask with which the menu is searched: the planning engineer's level.
    static constexpr DWORD kMenuUserMask = 8;
    static constexpr LONG kLastClockDate = 550;
    static constexpr LONG kLastClockTime = 551;

    // Builds the page of the menu of the control uiId. options: the option words, separated by
    // ';' (empty pieces are skipped); the first is the preset answer. Raises CBaseException for
    // options without a word and without a data set, std::runtime_error "Menu Layer is not
    // available!" when the UI service is not the menu builder and "Menu item not found!" when the
    // control's layout has no such menu for the mask; failures of the menu builder pass on.
    CBuiltInMenuDisplay(const _bstr_t& title, CMethodEnvironment* environment, LONG menuId, const _bstr_t& options,
                        const _bstr_t& uiId, IVirtualMemory* dataSet);

    bool WaitsForResponse() const override { return true; }
    // Takes over the answer's values, all or none: every Value must name, as an unsigned decimal
    // id, a parameter that the page offered for writing (or carry back unchanged the preset value
    // of one it shows read-only), and every parameter must take its value. Otherwise
    // CBaseException, and no parameter is changed. A value carried back unchanged and an empty
    // value of a secret change nothing. Control data of a picture offers no value.
    void Execute() override;
    // The index of the option word that equals the answer's clicked text exactly; 0 for none.
    ULONG GetSelectedButton() const;
    // Writes year-month-day of the answer into the last clock date and hour:minute:second into
    // the last clock time, each only when all three parts are given; a part missing or refused
    // leaves that parameter as it is. Never fails.
    void TakeOverDateTime();
    // The language text of the standard button the word names (ButtonIndexFromCaption), else
    // the word itself.
    static _bstr_t ButtonLabel(const _bstr_t& word);

    // Renames every GenericView element of the page MethodView; attributes and children stay.
    void RenameViewsToMethodViews();

    const std::vector<std::wstring>& GetButtonTags() const { return m_vecButtonTags; }
    // The parameters whose control data the page holds, and those of them it takes values for.
    const std::set<ULONG>& GetParameterIds() const { return m_setParameterIds; }
    const std::set<ULONG>& GetWritableParameterIds() const { return m_setWritableIds; }

private:
    void BuildLayout();
    void AddMenuContent();
    void AddButtons(CDeviceModelUILayoutDescription& writer);
    void BuildControlData();
    void PresetResponse();

    CMethodEnvironment* m_pEnvironment;
    _bstr_t m_strUIId;
    LONG m_nMenuId;
    IVirtualMemory* m_pDataSet;
    _bstr_t m_options;
    std::vector<std::wstring> m_vecButtonTags;
    std::set<ULONG> m_setParameterIds;
    std::set<ULONG> m_setWritableIds;
};
