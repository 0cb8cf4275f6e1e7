// One bit of a bit set as a round LED with its text, coloured by the bit's status: the state icon
// is the control's own window, the LED row stands 10 pixels right of it. A display: it fires
// nothing. The row comes with the first ControlData whose BitEnumerator carries the control's bit.
#pragma once

#include "platform/ui/AtlWindow.h"
#include "uiframework/controls/FdtControlBase.h"
#include "uiframework/controls/LEDItem.h"

#include <cstdint>
#include <memory>
#include <vector>

class CFdtBitControl : public ATL::CWindowImpl<CFdtBitControl, ATL::CWindow, ATL::CNullTraits>, public CFdtControlBase {
public:
    DECLARE_WND_SUPERCLASS(L"ZelkFdtBitControl", L"Static")

    BEGIN_MSG_MAP(CFdtBitControl)
    END_MSG_MAP()

    CFdtBitControl(long controlId, IApplicationView* view, IUIController* controller, bool enableIconTooltip,
                   bool showInstanceDatasetIcon);
    ~CFdtBitControl() override;

    void Create() override;
    void Destroy() override;
    // The text of the icon window; the control shows no label.
    void SetLabel(const _bstr_t& text) override;
    _bstr_t GetTypeName() override { return L"FdtBitControl"; }
    // True when the node made the row. Raises the conversion's error for a value that is no
    // unsigned decimal number; rows updated before keep their new look.
    bool Update(IXMLDOMNode* controlData) override;
    void UpdateEnableState() override;

    SIZE GetSize() override;
    POINT GetPosition() override { return PositionOf({m_hWnd}); }
    void SetPosition(int x, int y) override;

    // The bit (or bits) shown; set by the factory before Create.
    void SetBitMask(std::uint32_t mask) { m_bitMask = mask; }
    std::uint32_t GetBitMask() const { return m_bitMask; }

    // On when the value has a bit of the mask set; a mask of 0 is on exactly when the value is 0.
    static bool IsOn(std::uint32_t value, std::uint32_t bit) { return (value & bit) != 0 || (value == 0 && bit == 0); }

    const std::vector<std::unique_ptr<CLEDItem>>& GetRows() const { return m_rows; }

private:
    void ArrangeRows();
    void UpdateStateIcon();

    std::vector<std::unique_ptr<CLEDItem>> m_rows;
    // The tooltip each row was last given, beside m_rows.
    std::vector<_bstr_t> m_rowTooltips;
    bool m_blockEvents = false;
    std::uint32_t m_bitMask = 0;
};
