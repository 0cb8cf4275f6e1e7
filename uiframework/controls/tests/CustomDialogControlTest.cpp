// The custom control factory and the placeholder of a custom dialog: which names it builds, what a
// malformed description gives, and how the dialog follows the views that hold it.
#include "platform/controls/StaticControl.h"
#include "uiframework/controls/CustomControlFactory.h"
#include "uiframework/controls/FdtCustomDialogControl.h"
#include "uiframework/controls/tests/ControlTestSupport.h"
#include "uiframework/shell/CustomDialog.h"
#include "uiframework/shell/FdtControlFactory.h"

#include <stdexcept>

namespace {

using namespace controltest;

// A dialog of the controller: a real window that changes its parent as a custom dialog does, and
// records its activation.
class TestDialog : public ICustomDialog {
public:
    // The window starts as a popup without WS_VISIBLE and nothing in this class shows it, so a
    // dialog seen later was shown by the code under test. The flag behind deleted is written by
    // the destructor and has to outlive the dialog; null is allowed.
    TestDialog(bool* deleted, int width, int height) : m_deleted(deleted)
    {
        m_window =
            CreateWindowExW(0, L"Static", L"dialog", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
    }
    ~TestDialog() override
    {
        // A dialog that is a child of a view window is destroyed by Windows together with that
        // window, so the handle can be dead already when the dialog itself goes.
        if (m_window && IsWindow(m_window))
            DestroyWindow(m_window);
        if (m_deleted)
            *m_deleted = true;
    }
    void UpdateUI(long, const _bstr_t&) override {}
    HWND GetHwnd() override { return m_window; }
    bool IsActive() override { return active; }
    void Activate() override
    {
        active = true;
        ++activations;
    }
    void Deactivate() override { active = false; }
    void AttachToHost(IApplicationView* view) override
    {
        host = view;
        SetParentWindow(view ? view->GetHwnd() : nullptr);
    }
    void SetParentWindow(HWND parent) override
    {
        const LONG style = GetWindowLongW(m_window, GWL_STYLE);
        // WS_CHILD and WS_POPUP exclude each other and SetParent changes neither, so the style is
        // switched here. As a child, the window is placed in the client coordinates of its parent;
        // as a popup, in screen coordinates.
        SetWindowLongW(m_window, GWL_STYLE, parent ? (style & ~WS_POPUP) | WS_CHILD : (style & ~WS_CHILD) | WS_POPUP);
        SetParent(m_window, parent);
    }
    bool PreventsTabChange() override { return false; }

    bool active = false;
    int activations = 0;
    IApplicationView* host = nullptr;

private:
    bool* m_deleted;
    HWND m_window = nullptr;
};

// A view as the views drive their controls: an activation attaches and repositions every shared
// control and then activates the dialogs, a deactivation deactivates them, Close hands the shared
// controls to the main window; the view deletes every control it holds when it goes.
class HostView : public RecordingView {
public:
    HostView(HWND window, HWND mainWindow) : RecordingView(window), m_main(mainWindow) {}
    ~HostView() override
    {
        for (IFdtControl* control : controls)
            delete control;
    }
    bool IsActive() override { return m_active; }
    void Activate() override
    {
        if (m_active)
            return;
        m_active = true;
        // Two passes: the shared controls are all attached and in place before the first dialog is
        // activated. Attaching has to come before Reposition, since the dialog may still be a
        // child of another view's window, and a position counts in the parent's client area.
        for (IFdtControl* control : controls)
            if (control->IsSharedControl()) {
                control->AttachToView(this);
                control->Reposition();
            }
        for (IFdtControl* control : controls)
            if (auto* dialog = dynamic_cast<CFdtCustomDialogControl*>(control))
                dialog->ActivateDialog();
    }
    void Deactivate() override
    {
        if (!m_active)
            return;
        m_active = false;
        for (IFdtControl* control : controls)
            if (auto* dialog = dynamic_cast<CFdtCustomDialogControl*>(control))
                dialog->DeactivateDialog();
    }
    void Close() override
    {
        // Close neither deletes the controls nor touches m_active, so after Deactivate and Close
        // the same view can be activated again and takes its dialog back.
        for (IFdtControl* control : controls)
            if (control->IsSharedControl())
                control->DetachFromView(m_main);
    }
    bool GetScrollOffset(POINT& offset) override
    {
        offset = scroll;
        return true;
    }

    std::vector<IFdtControl*> controls;
    POINT scroll{0, 0};

private:
    HWND m_main;
    bool m_active = false;
};

// The fixture answers the controller's request for dialog 700 with a TestDialog and refuses other
// ids. The controller owns the dialog, the test or its views own the placeholders, and several
// placeholders can show the one dialog. After a test the dialog goes before the main window, whose
// child it may still be.
class CustomFactoryTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        RECT place{0, 0, 200, 100};
        // The main window is created without WS_VISIBLE. IsWindowVisible also asks the parents, so
        // a dialog handed to this window reads as not visible.
        ASSERT_TRUE(mainWindow.Create(nullptr, place, L"", WS_POPUP | WS_CLIPCHILDREN));
        // The edit model creates the guided setup (700) on the controller's request.
        edit.onEvent = [this](CUIEventBase* event) {
            if (event->GetKind() != kCustomDialogRequestEventKind)
                return false;
            const long id = static_cast<CCustomDialogRequestEvent*>(event)->GetDialogId();
            if (id != 700)
                return false;
            // The raw pointer is kept for the checks, while ownership goes to the controller with
            // the registration. A second request for 700 would overwrite it, which the test with
            // two views uses to see that there is one dialog.
            dialog = new TestDialog(&dialogDeleted, 240, 120);
            return controller.RegisterCustomDialog(id, dialog);
        };
    }
    void TearDown() override
    {
        // Removing the dialog from the controller destroys its window and deletes it.
        controller.RemoveCustomDialog(700);
        mainWindow.DestroyWindow();
        ControlFixture::TearDown();
    }
    // The caller owns the returned control: it is either wrapped in a unique_ptr or put into
    // HostView::controls, which deletes it, but not both. The view passed in is the one the dialog
    // is attached to while the control is built.
    IFdtControl* Build(const std::wstring& xml, IApplicationView* into)
    {
        Snippet snippet = Parse(xml);
        return factory.CreateControl(snippet.node, into, &controller);
    }
    std::unique_ptr<IFdtControl> Create(const std::wstring& xml)
    {
        return std::unique_ptr<IFdtControl>(Build(xml, view.get()));
    }
    // A host view window at (10, 10) of the test window with its view object.
    std::unique_ptr<HostView> MakeView(ViewWindow& window)
    {
        // The view window is 400 x 300 and stands 10 pixels in from the test window's corner, so
        // the coordinates of the two differ: (8, 12) in the view is (18, 22) in the test window.
        // The parameter hides the fixture's window, hence this->.
        RECT place{10, 10, 410, 310};
        EXPECT_TRUE(window.Create(this->window.m_hWnd, place, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN));
        return std::make_unique<HostView>(window.m_hWnd, mainWindow.m_hWnd);
    }

    CCustomControlFactory factory;
    ViewWindow mainWindow;
    TestDialog* dialog = nullptr;
    bool dialogDeleted = false;
};

// Names are compared exactly, including letter case, and an unknown one gives null, not an error.
TEST_F(CustomFactoryTest, NamesOutsideTheBuiltControlsAndNonElementsGiveNone)
{
    const wchar_t* const none[] = {
        L"<FdtTextControl/>",                   // the first library's: never built here
        L"<fdtCustomDialogControl tag='700'/>", // letter case differs
        L"<FdtCustomDialogcontrol tag='700'/>",
        L"<Unknown/>",
    };
    for (const wchar_t* xml : none)
        EXPECT_EQ(Create(xml), nullptr) << _bstr_t(xml).utf8();
    // A text node is no element.
    Snippet snippet = Parse(L"<X>text</X>");
    CComPtr<IXMLDOMNode> text;
    ASSERT_TRUE(SUCCEEDED(snippet.node->get_firstChild(&text)) && text);
    EXPECT_EQ(factory.CreateControl(text, view.get(), &controller), nullptr);
    EXPECT_EQ(factory.CreateControl(nullptr, view.get(), &controller), nullptr);
}

TEST_F(CustomFactoryTest, AMalformedInstanceIconFlagFailsWhateverTheName)
{
    // An unknown name alone would give null, so the error for it shows that the flag is read
    // before the name decides anything.
    for (const wchar_t* xml : {L"<Unknown showInstanceDatasetIcon='maybe'/>",
                               L"<FdtCustomDialogControl tag='700' showInstanceDatasetIcon='maybe'/>"}) {
        try {
            Create(xml);
            ADD_FAILURE() << "no error for " << _bstr_t(xml).utf8();
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), "Input format is not valid");
        }
    }
}

TEST_F(CustomFactoryTest, TheDialogIdComesFromTheTagAndAnyOtherTagIsAnError)
{
    struct Case {
        const wchar_t* xml;
        const char* error;
    };
    // A missing and an empty tag give the same error. The id is decimal: '0x2BC' would be 700 in
    // hexadecimal and is still refused, while 99999999999 is well formed but too large for a
    // 32-bit long.
    const Case cases[] = {
        {L"<FdtCustomDialogControl/>", "Input is empty"},
        {L"<FdtCustomDialogControl tag=''/>", "Input is empty"},
        {L"<FdtCustomDialogControl tag='0x2BC'/>", "Input format is not valid"},
        {L"<FdtCustomDialogControl tag='guided'/>", "Input format is not valid"},
        {L"<FdtCustomDialogControl tag='99999999999'/>", "Value is out of range"},
    };
    for (const Case& c : cases) {
        try {
            Create(c.xml);
            ADD_FAILURE() << "no error for " << _bstr_t(c.xml).utf8();
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), c.error) << _bstr_t(c.xml).utf8();
        }
    }
    EXPECT_EQ(dialog, nullptr) << "no dialog is asked for before the tag is read";
}

TEST_F(CustomFactoryTest, TheGuidedSetupPlaceholderMeasuresAndPlacesTheDialog)
{
    // Read before the build and compared after it, so a number used up in between would show. The
    // id comes from the tag: 700, not the 5 of controlId.
    const long nextId = uiframework::testing::NextAutomaticControlId();
    std::unique_ptr<IFdtControl> control =
        Create(L"<FdtCustomDialogControl tag='700' controlId='5'><Location newRow='0' column='2' x='30' y='40'/>"
               L"</FdtCustomDialogControl>");
    ASSERT_TRUE(control);
    ASSERT_TRUE(dialog) << "building the control creates the dialog";
    EXPECT_EQ(uiframework::testing::NextAutomaticControlId(), nextId) << "no automatic id is taken";
    auto* placeholder = dynamic_cast<CFdtCustomDialogControl*>(control.get());
    ASSERT_TRUE(placeholder);
    auto* item = dynamic_cast<ILayoutItem*>(control.get());
    EXPECT_EQ(control->GetTypeName(), _bstr_t(L"FdtCustomDialogControl"));
    EXPECT_EQ(control->GetControlId(), 700);
    EXPECT_EQ(control->GetTag(), _bstr_t(L"")) << "the tag is the dialog's id, not a ControlData key";
    EXPECT_TRUE(control->IsSharedControl());
    EXPECT_FALSE(control->Update(Parse(L"<ControlData label='x'/>").node));
    EXPECT_EQ(control->GetState(), 0);
    // Row and column are taken from the Location element, its x and y are not: newRow='0' and
    // column='2' arrive here, while the position below stays (0, 0).
    EXPECT_FALSE(item->GetNewRow());
    EXPECT_EQ(item->GetColumn(), 2);
    EXPECT_EQ(item->GetColumnSpan(), 1);
    EXPECT_EQ(item->GetGroupType(), 0);
    EXPECT_EQ(item->GetControlKind(), FdtControlKind::CustomDialog);
    EXPECT_EQ(dialog->host, view.get()) << "attached to the view at once";
    EXPECT_EQ(GetParent(dialog->GetHwnd()), window.m_hWnd);
    EXPECT_TRUE(IsWindowVisible(dialog->GetHwnd())) << "Create shows it";
    EXPECT_EQ(item->GetSize().cx, 240);
    EXPECT_EQ(item->GetSize().cy, 120);
    // The location of the description is not read: the layout places it.
    EXPECT_EQ(item->GetPosition().x, 0);
    EXPECT_EQ(item->GetPosition().y, 0);

    // SetPosition moves the window at once and keeps its size: 15 + 240 = 255 and 25 + 120 = 145.
    // The remembered position is separate and follows with OnPositioned.
    item->SetPosition(15, 25);
    EXPECT_EQ(item->GetPosition().x, 15);
    EXPECT_EQ(item->GetPosition().y, 25);
    EXPECT_EQ(PlacedIn(window.m_hWnd, dialog->GetHwnd()), (RECT{15, 25, 255, 145}));
    EXPECT_EQ(placeholder->GetRememberedPosition().x, 0) << "remembered only when the layout says it is placed";
    item->OnPositioned();
    EXPECT_EQ(placeholder->GetRememberedPosition().x, 15);
    EXPECT_EQ(placeholder->GetRememberedPosition().y, 25);
    EXPECT_FALSE(placeholder->PreventsTabChange());

    // Destroy deactivates the dialog; the window stays, and deleting the control leaves the dialog.
    placeholder->ActivateDialog();
    EXPECT_TRUE(dialog->active);
    // The dialog was activated first so that the deactivation by Destroy can be seen. Neither
    // Destroy nor the deletion of the placeholder ends the dialog, since the controller owns it.
    control->Destroy();
    EXPECT_FALSE(dialog->active);
    control.reset();
    EXPECT_FALSE(dialogDeleted);
    EXPECT_TRUE(IsWindow(dialog->GetHwnd()));
}

TEST_F(CustomFactoryTest, TheFirstPlacementLandsInTheViewsClientAreaWhereverTheDialogStood)
{
    // The window object is declared before the view, so the view is destroyed first. The control
    // is not in host->controls and is deleted by its own pointer.
    ViewWindow viewWindow;
    std::unique_ptr<HostView> host = MakeView(viewWindow);
    // The dialog stands in another window when the view places it for the first time.
    std::unique_ptr<IFdtControl> control(Build(L"<FdtCustomDialogControl tag='700'/>", host.get()));
    ASSERT_TRUE(dialog);
    // The build attached the dialog to the view; this moves it to another parent without the
    // control's knowledge. SetPosition has to bring it back into the view's coordinates: (8, 12)
    // must come out as (8, 12), not shifted by the old place at (50, 60).
    dialog->SetParentWindow(mainWindow.m_hWnd);
    MoveWindow(dialog->GetHwnd(), 50, 60, 240, 120, TRUE);
    auto* item = dynamic_cast<ILayoutItem*>(control.get());
    item->SetPosition(8, 12);
    EXPECT_EQ(item->GetPosition().x, 8);
    EXPECT_EQ(item->GetPosition().y, 12);
    EXPECT_EQ(item->GetSize().cx, 240);
}

TEST_F(CustomFactoryTest, AViewScrolledByFortyShowsTheDialogFortyPixelsHigher)
{
    ViewWindow viewWindow;
    std::unique_ptr<HostView> host = MakeView(viewWindow);
    IFdtControl* control = Build(L"<FdtCustomDialogControl tag='700'/>", host.get());
    ASSERT_TRUE(control);
    host->controls.push_back(control);
    auto* item = dynamic_cast<ILayoutItem*>(control);
    // Placed and remembered while the scroll offset is still 0. Activate then repositions with the
    // offset of 40: 100 - 40 = 60 for the top and 60 + 120 = 180 for the bottom, with left and
    // right unchanged at 20 and 260.
    item->SetPosition(20, 100);
    item->OnPositioned();
    host->scroll = POINT{0, 40};
    host->Activate();
    EXPECT_EQ(PlacedIn(viewWindow.m_hWnd, dialog->GetHwnd()), (RECT{20, 60, 260, 180}));
    EXPECT_TRUE(dialog->active);
    EXPECT_EQ(dialog->activations, 1);
    host->Activate();
    EXPECT_EQ(dialog->activations, 1) << "an active view is not activated again";
    host->Deactivate();
    EXPECT_FALSE(dialog->active);
}

TEST_F(CustomFactoryTest, ASecondViewTakesTheDialogOverAndTheFirstShowsItAgainWhenActivated)
{
    ViewWindow firstWindow;
    ViewWindow secondWindow;
    std::unique_ptr<HostView> first = MakeView(firstWindow);
    std::unique_ptr<HostView> second = MakeView(secondWindow);
    first->controls.push_back(Build(L"<FdtCustomDialogControl tag='700'/>", first.get()));
    ASSERT_TRUE(dialog);
    TestDialog* const theDialog = dialog;
    // The controller already has 700, so no new request may come; if it did, dialog would point to
    // another object afterwards.
    second->controls.push_back(Build(L"<FdtCustomDialogControl tag='700'/>", second.get()));
    EXPECT_EQ(dialog, theDialog) << "both placeholders show the one dialog";

    first->Activate();
    EXPECT_EQ(GetParent(theDialog->GetHwnd()), firstWindow.m_hWnd);
    first->Deactivate();
    first->Close();
    EXPECT_EQ(GetParent(theDialog->GetHwnd()), mainWindow.m_hWnd) << "closing hands it to the main window";
    EXPECT_FALSE(IsWindowVisible(theDialog->GetHwnd()));

    // The second view was not told that the first had the dialog in between. Its Activate attaches
    // the dialog again, whatever parent it has at that time.
    second->Activate();
    EXPECT_EQ(theDialog->host, second.get());
    EXPECT_EQ(GetParent(theDialog->GetHwnd()), secondWindow.m_hWnd);
    EXPECT_TRUE(IsWindowVisible(theDialog->GetHwnd())) << "the view taking it over shows it";
    second->Deactivate();
    second->Close();
    EXPECT_FALSE(IsWindowVisible(theDialog->GetHwnd()));

    // The view built earlier, whose Create showed the dialog once, shows it again.
    first->Activate();
    EXPECT_EQ(GetParent(theDialog->GetHwnd()), firstWindow.m_hWnd);
    EXPECT_TRUE(IsWindowVisible(theDialog->GetHwnd()));

    // The views delete their placeholders; the controller keeps the dialog.
    first.reset();
    second.reset();
    EXPECT_FALSE(dialogDeleted);
    EXPECT_TRUE(IsWindow(theDialog->GetHwnd()));
}

// The fixture's handler refuses 800, so the placeholder has no dialog. The calls without a check
// of their own pass by returning: they have to cope with the missing dialog. SetPosition(5, 5) and
// OnPositioned leave the remembered position at 0.
TEST_F(CustomFactoryTest, WithoutADialogThePlaceholderMeasuresNothingAndDoesNothing)
{
    std::unique_ptr<IFdtControl> control = Create(L"<FdtCustomDialogControl tag='800'/>");
    ASSERT_TRUE(control);
    EXPECT_EQ(dialog, nullptr);
    auto* item = dynamic_cast<ILayoutItem*>(control.get());
    auto* placeholder = dynamic_cast<CFdtCustomDialogControl*>(control.get());
    EXPECT_EQ(item->GetSize().cx, 0);
    EXPECT_EQ(item->GetSize().cy, 0);
    EXPECT_EQ(item->GetPosition().x, 0);
    item->SetPosition(5, 5);
    item->OnPositioned();
    control->Reposition();
    control->AttachToView(view.get());
    control->DetachFromView(mainWindow.m_hWnd);
    placeholder->ActivateDialog();
    placeholder->DeactivateDialog();
    control->Destroy();
    EXPECT_FALSE(placeholder->PreventsTabChange());
    EXPECT_EQ(placeholder->GetRememberedPosition().x, 0);
}

TEST_F(CustomFactoryTest, TheControlFactoryHandsTheSecondLibrarysNamesOn)
{
    Snippet snippet = Parse(L"<FdtCustomDialogControl tag='700'/>");
    std::unique_ptr<IFdtControl> control(
        CFdtControlFactory::GetInstance().CreateControl(snippet.node, view.get(), &controller, &factory));
    ASSERT_TRUE(control);
    EXPECT_EQ(control->GetTypeName(), _bstr_t(L"FdtCustomDialogControl"));
}

TEST_F(CustomFactoryTest, TheFactorysOwnReaders)
{
    struct Case {
        const wchar_t* xml;
        bool enabled;
        long lines;
        unsigned long mask;
    };
    // Missing values give enabled, one label line and mask 0. For enabled, '1' counts as true and
    // 'true' does not. The line count is signed and taken as it stands, and 4294967295 is the
    // largest 32-bit mask.
    const Case cases[] = {
        {L"<X/>", true, 1, 0},
        {L"<X enabled='1' bitMask='16'><OverwriteLabelLines labelLines='3'/></X>", true, 3, 16},
        {L"<X enabled='true' bitMask='4294967295'><OverwriteLabelLines labelLines='-2'/></X>", false, -2, 0xFFFFFFFFu},
        {L"<X enabled='0'><OverwriteLabelLines labelLines='0'/></X>", false, 0, 0},
    };
    for (const Case& c : cases) {
        Snippet snippet = Parse(c.xml);
        EXPECT_EQ(CCustomControlFactory::ReadEnabled(snippet.node), c.enabled) << _bstr_t(c.xml).utf8();
        EXPECT_EQ(CCustomControlFactory::ReadLabelLines(snippet.node), c.lines) << _bstr_t(c.xml).utf8();
        EXPECT_EQ(CCustomControlFactory::ReadBitMask(snippet.node), c.mask) << _bstr_t(c.xml).utf8();
    }
    const struct {
        const wchar_t* xml;
        const char* error;
    } failing[] = {
        {L"<X bitMask='0x10'/>", "Input format is not valid"},
        {L"<X bitMask='-1'/>", "Input format is not valid"},
        {L"<X bitMask='4294967296'/>", "Value is out of range"},
    };
    // The mask is decimal and without sign, so '0x10' and '-1' are format errors. 4294967296 is 2
    // to the power of 32, one more than fits, and gives the range error.
    for (const auto& f : failing) {
        Snippet snippet = Parse(f.xml);
        try {
            CCustomControlFactory::ReadBitMask(snippet.node);
            ADD_FAILURE() << "no error for " << _bstr_t(f.xml).utf8();
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), f.error) << _bstr_t(f.xml).utf8();
        }
    }
}

} // namespace
