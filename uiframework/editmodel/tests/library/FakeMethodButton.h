// The controls that the tests' control library adds to the real ones: a button of the tests' own
// views that starts the device method its tag names ("FakeMethodButton": tag, label, actionId,
// controlId), made by the library's custom control factory, which leaves every other name to the
// second control library's factory.
#pragma once

#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/controls/FdtButtonControl.h"

namespace edittest {

class CFakeMethodButton : public CFdtButtonControl {
public:
    using CFdtButtonControl::CFdtButtonControl;
    _bstr_t GetTypeName() override { return L"FakeMethodButton"; }
};

class CEditModelTestControlFactory : public ICustomFdtControlFactory {
public:
    IFdtControl* CreateControl(IXMLDOMNode* description, IApplicationView* view, IUIController* controller) override;

private:
    CCustomControlFactory m_second;
};

} // namespace edittest
