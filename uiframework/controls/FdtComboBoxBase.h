// What the combo box and the custom combo box share: the row of label, state icon, drop-down list
// (CBS_DROPDOWNLIST, 150 x 24 after a gap of 10) and unit (30 x 24 after a gap of 10) with its
// windows, the list's items from the choice collection, the height of the dropped list (seven
// items), and the state icon: not available, a semantic error, modified (also while the selection
// is not the DTM's value), the instance data set, refreshing, else normal.
#pragma once

#include "platform/controls/ComboBoxControl.h"
#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/ControlWindows.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/editmodel/ChoiceCollection.h"
#include "uiframework/shell/DefaultLabelWidth.h"
#include "uiframework/shell/FdtControlFactory.h"

template <class T>
class CFdtComboBoxBase : public ATL::CWindowImpl<T, ATL::CWindow, ATL::CNullTraits>, public CFdtControlBase {
    using Window = ATL::CWindowImpl<T, ATL::CWindow, ATL::CNullTraits>;

public:
    CFdtComboBoxBase(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                     bool showInstanceDatasetIcon)
        : CFdtControlBase(controlId, view, controller, enableIconTooltip, showInstanceDatasetIcon)
    {
        SetLabelledGeometry(DefaultLabelWidth(), 150, 24);
        SetUnitGeometry(30, 24);
    }

    void Create() override
    {
        if (this->m_hWnd)
            return;
        HWND parent = ViewWindow();
        m_labelWindow = CreateLabelWindow();
        m_iconWindow = CreateStateIconWindow();
        const int boxX = ControlLeft();
        RECT place{boxX, 0, boxX + m_controlWidth, m_controlHeight};
        Window::Create(parent, place, L"",
                       WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                       WS_EX_CLIENTEDGE);
        if (this->m_hWnd)
            ::SendMessageW(this->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)),
                           FALSE);
        m_unitWindow = controls::CreateChild(L"Static", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                             boxX + m_controlWidth + m_unitGap, 0, m_unitWidth, m_unitHeight, parent);
    }
    void Destroy() override
    {
        controls::DestroyChild(m_labelWindow);
        controls::DestroyChild(m_unitWindow);
        controls::DestroyChild(m_iconWindow);
        if (this->m_hWnd && ::IsWindow(this->m_hWnd))
            this->DestroyWindow();
    }
    void SetLabel(const _bstr_t& text) override { SetWindowTextOf(m_labelWindow, text); }

    void UpdateStateIcon()
    {
        int state = kStateNormal;
        _bstr_t error = L"";
        if (!IsAvailable()) {
            state = kStateNotAvailable;
        } else if (HasSemanticError()) {
            state = kStateInvalid;
            error = GetSemanticErrorText();
        } else if (m_modified || (m_hasValue && Selection() != m_valueIndex)) {
            state = kStateModified;
        } else if (m_showInstanceDatasetIcon) {
            state = kStateDataSet;
        } else if (m_refreshing) {
            state = kStateRefreshing;
        }
        ApplyState(state, error, m_iconWindow, false);
    }

    HWND GetLabelWindow() const { return m_labelWindow; }
    HWND GetIconWindow() const { return m_iconWindow; }
    HWND GetUnitWindow() const { return m_unitWindow; }
    const CChoiceCollection& GetChoices() const { return m_choices; }

protected:
    // Every window of the row.
    std::vector<HWND> AllWindows() const { return {m_labelWindow, m_unitWindow, this->m_hWnd, m_iconWindow}; }
    // The list's selected index; -1 for none or without the window.
    long Selection() const
    {
        return this->m_hWnd ? static_cast<long>(::SendMessageW(this->m_hWnd, CB_GETCURSEL, 0, 0)) : -1;
    }
    // A ".//ChoiceCollection" other than the current choices replaces them; true when it did.
    bool ReadChoiceCollection(IXMLDOMNode* controlData)
    {
        CComPtr<IXMLDOMNode> collection;
        if (FAILED(controlData->selectSingleNode(_bstr_t(L".//ChoiceCollection").GetBSTR(), &collection)) ||
            !collection)
            return false;
        CChoiceCollection choices;
        CFdtControlFactory::ReadChoices(collection, choices);
        if (choices.IsEqual(m_choices))
            return false;
        m_choices.Assign(choices);
        return true;
    }
    // The list's items: the choices' captions in order.
    void FillItems()
    {
        if (!this->m_hWnd)
            return;
        ::SendMessageW(this->m_hWnd, CB_RESETCONTENT, 0, 0);
        for (long i = 0; i < m_choices.GetCount(); ++i)
            ::SendMessageW(this->m_hWnd, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(m_choices.GetAt(i).GetCaption().c_str()));
    }
    // The dropped list as tall as the visible items, the field's width kept.
    void SizeDroppedList()
    {
        if (!this->m_hWnd)
            return;
        const int fieldHeight =
            static_cast<int>(::SendMessageW(this->m_hWnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
        const RECT place = controls::PlaceInParent(this->m_hWnd);
        ::SetWindowPos(this->m_hWnd, nullptr, 0, 0, place.right - place.left, fieldHeight * m_visibleItems,
                       SWP_NOMOVE | SWP_NOZORDER);
    }

    HWND m_labelWindow = nullptr;
    HWND m_unitWindow = nullptr;
    HWND m_iconWindow = nullptr;
    bool m_blockEvents = false;
    // The last Update had a "./@value", and the index of its choice.
    bool m_hasValue = false;
    long m_valueIndex = -1;
    CChoiceCollection m_choices;
    int m_visibleItems = 7;
};
