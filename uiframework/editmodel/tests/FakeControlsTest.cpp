// Controls as the layout builds them: the edit model hands its custom control factory to the
// controller at start; the factory of the tests makes fake controls from the layout's elements, and
// they fire the controls' events through the controller and show what came back.
#include "uiframework/editmodel/tests/EditModelTestSupport.h"

#include "uiframework/shell/CustomFdtControlFactory.h"
#include "uiframework/shell/FdtControl.h"
#include "uiframework/shell/FdtControlFactory.h"
#include "uiframework/shell/UIHelpers.h"

#include <cwchar>
#include <memory>

namespace {

using namespace edittest;

constexpr long kView = 1005020;

// A control of the tests: a text entry ("FakeText") or a button with a BUTTON window ("FakeButton")
// that fires its event through the controller and keeps the state and error text that came back.
class FakeControl : public IFdtControl {
public:
    FakeControl(bool button, IXMLDOMNode* description, IApplicationView* view, IUIController* controller)
        : m_button(button), m_view(view), m_controller(controller)
    {
        m_tag = GetNodeValueByXPath(description, L"./@tag", L"");
        m_instance = GetNodeValueByXPath(description, L"./@showInstanceDatasetIcon", L"0") == _bstr_t(L"1");
    }
    ~FakeControl() override { Destroy(); }
    void Create() override
    {
        if (m_button)
            m_window = CreateWindowExW(0, L"BUTTON", m_tag.c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 80, 22,
                                       m_view ? m_view->GetHwnd() : nullptr, nullptr, nullptr, nullptr);
    }
    void Destroy() override
    {
        if (m_window && IsWindow(m_window))
            DestroyWindow(m_window);
        m_window = nullptr;
    }
    void SetLabel(const _bstr_t&) override {}
    _bstr_t GetTypeName() override { return m_button ? L"FakeButton" : L"FakeText"; }
    long GetControlId() override { return 20001; }
    _bstr_t GetTag() override { return m_tag; }
    void SetViewId(long viewId) override { m_viewId = viewId; }
    bool Update(IXMLDOMNode*) override { return false; }
    int GetState() override { return m_state; }
    bool GetShowInstanceDatasetIcon() override { return m_instance; }
    void SetShowInstanceDatasetIcon(bool show) override { m_instance = show; }
    void UpdateEnableState() override {}
    bool IsSharedControl() override { return false; }
    void Reposition() override {}
    void AttachToView(IApplicationView*) override {}
    void DetachFromView(HWND) override {}

    // The user confirmed a text: the event goes out and a refusal shows as the semantic error.
    bool Enter(const _bstr_t& text)
    {
        CTextDataSetEventImpl event(m_viewId, GetControlId(), m_tag, text, true, m_instance);
        const bool handled = m_controller->FireEvent(&event);
        m_state = event.IsError() ? 5 : 0;
        m_error = event.GetErrorText();
        return handled;
    }
    // A click on the button: the action with the button's tag as the method's name.
    bool Click(long actionId)
    {
        CActionEventImpl event(actionId);
        event.SetText(m_tag);
        return m_controller->FireEvent(&event);
    }
    HWND Window() const { return m_window; }
    _bstr_t Error() const { return m_error; }

private:
    bool m_button;
    IApplicationView* m_view;
    IUIController* m_controller;
    _bstr_t m_tag;
    bool m_instance = false;
    long m_viewId = 0;
    int m_state = 0;
    _bstr_t m_error;
    HWND m_window = nullptr;
};

class FakeControlFactory : public ICustomFdtControlFactory {
public:
    IFdtControl* CreateControl(IXMLDOMNode* description, IApplicationView* view, IUIController* controller) override
    {
        BSTR name = nullptr;
        if (FAILED(description->get_nodeName(&name)))
            return nullptr;
        const _bstr_t element(name, false);
        if (element == _bstr_t(L"FakeText") || element == _bstr_t(L"FakeButton"))
            return new FakeControl(element == _bstr_t(L"FakeButton"), description, view, controller);
        return nullptr;
    }
};

class FakeControlsTest : public EditModelFixture {
protected:
    void SetUp() override
    {
        EditModelFixture::SetUp();
        edit = std::make_unique<TestEditModel>(kOnlineFeatures, &factory, &controls);
        control = new shelltest::ShellTestControl;
        control->AddRef();
        control->SetProgId(kProgId);
        control->EnableDeferredUpdates(true);
        control->SetEditModel(edit.get());
        control->CreateAndInitialise(800, 600);
        controller().SetStatusArea(&status);
        controller().SetNavigationArea(&navigation);
        ASSERT_EQ(Init(), S_OK);
        view = AddView(kView, L"View");
        controller().ActivateView(kView);
        dtm->calls.clear();
    }
    // The control that the layout element names, made as the view builders make it.
    std::unique_ptr<FakeControl> Make(const wchar_t* element)
    {
        const CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(element);
        EXPECT_TRUE(document);
        CComPtr<IXMLDOMElement> root;
        document->get_documentElement(&root);
        IFdtControl* made = CFdtControlFactory::GetInstance().CreateControl(root, view, &controller(),
                                                                            controller().GetCustomControlFactory());
        auto* fake = dynamic_cast<FakeControl*>(made);
        if (fake) {
            fake->SetViewId(kView);
            fake->Create();
        }
        return std::unique_ptr<FakeControl>(fake);
    }

    FakeControlFactory controls;
    TestView* view = nullptr;
};

TEST_F(FakeControlsTest, TheStartedEditModelGivesTheControllerItsControlFactory)
{
    EXPECT_EQ(controller().GetCustomControlFactory(), &controls);
    EXPECT_EQ(Make(L"<FdtUnknownControl tag='1'/>"), nullptr);
}

TEST_F(FakeControlsTest, AFakeTextControlShowsTheDtmsRefusalAndTakesAnAcceptedValue)
{
    const std::unique_ptr<FakeControl> text = Make(L"<FakeText tag='536'/>");
    ASSERT_TRUE(text);
    dtm->refusal = L"The value is out of range.";
    EXPECT_TRUE(text->Enter(L"999"));
    EXPECT_EQ(text->GetState(), 5);
    EXPECT_EQ(text->Error(), _bstr_t(L"The value is out of range."));
    dtm->refusal.clear();
    EXPECT_TRUE(text->Enter(L"12"));
    EXPECT_EQ(text->GetState(), 0);
    EXPECT_EQ(text->Error(), _bstr_t(L""));
    EXPECT_EQ(dtm->CallsOf(L"RequestApplyData"),
              (Calls{std::wstring(L"RequestApplyData 2 ") + kProgId + L" 536 12 back"}));
}

TEST_F(FakeControlsTest, AFakeButtonWithABUTTONWindowStartsTheMethodOfItsTag)
{
    const std::unique_ptr<FakeControl> button = Make(L"<FakeButton tag='loop_test'/>");
    ASSERT_TRUE(button);
    ASSERT_NE(button->Window(), nullptr);
    wchar_t className[16] = {};
    GetClassNameW(button->Window(), className, 16);
    EXPECT_EQ(wcscasecmp(className, L"BUTTON"), 0) << "a window of the standard button class";
    EXPECT_EQ(GetParent(button->Window()), view->GetHwnd());
    EXPECT_TRUE(button->Click(600));
    EXPECT_EQ(dtm->CallsOf(L"ExecuteMethod"), (Calls{std::wstring(L"ExecuteMethod ") + kProgId + L" loop_test"}));
}

} // namespace
