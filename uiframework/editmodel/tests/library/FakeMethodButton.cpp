/*
 * Turns a view description's XML node into a control. A node named FakeMethodButton becomes a
 * button set up from its attributes, and a node with another name goes on to the second factory
 * with the same view and controller.
 */
#include "uiframework/editmodel/tests/library/FakeMethodButton.h"

#include "dtmframework/foundation/Conversions.h"
#include "uiframework/shell/UIHelpers.h"

#include <memory>

namespace edittest {

IFdtControl* CEditModelTestControlFactory::CreateControl(IXMLDOMNode* description, IApplicationView* view,
                                                         IUIController* controller)
{
    BSTR name = nullptr;
    if (!description || FAILED(description->get_nodeName(&name)))
        return nullptr;
    // The string from get_nodeName belongs to the caller; attaching it without a copy frees it
    // when this comparison is done.
    if (_bstr_t(name, false) != _bstr_t(L"FakeMethodButton"))
        return m_second.CreateControl(description, view, controller);
    const long id = static_cast<long>(
        CConversions::to_ulong(GetNodeValueByXPath(description, L"./@controlId", L"30000").c_str(), 10));
    auto button = std::make_unique<CFakeMethodButton>(id, view, controller);
    button->Create();
    button->SetActionId(static_cast<long>(
        CConversions::to_ulong(GetNodeValueByXPath(description, L"./@actionId", L"600").c_str(), 10)));
    button->SetLabel(GetNodeValueByXPath(description, L"./@label", L""));
    button->SetTag(GetNodeValueByXPath(description, L"./@tag", L""));
    button->SetResizingAllowed(true);
    button->AdjustWidth();
    // Ownership passes to the caller here; until then the unique_ptr deletes the button if a step
    // throws.
    return button.release();
}

} // namespace edittest
