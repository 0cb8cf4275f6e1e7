// The about view's address rule, the host handler it installs on pages and the notice line of the
// about edit model.
#include "controls/about/AboutView.h"
#include "controls/about/AboutEditModel.h"
#include "controls/about/DocHostUIHandlerImpl.h"
#include "platform/controls/Shell.h"
#include "uiframework/shell/UIController.h"
#include "uiframework/shell/UIEvents.h"

#include <gtest/gtest.h>

TEST(AboutView, OnlyTheAboutPagesOwnAddressInEitherFormStaysOnThePage)
{
    const std::wstring about = L"/opt/zelk/ZELK_HART_PELTO\\HTML\\About.html";
    struct Case {
        const wchar_t* address;
        bool same;
    };
    // A fragment makes a different address, so About.html#part does not count as the page itself.
    // An empty address is no match either.
    const Case cases[] = {
        {L"/opt/zelk/ZELK_HART_PELTO\\HTML\\About.html", true},
        {L"/opt/zelk/ZELK_HART_PELTO/HTML/About.html", true},
        {L"file:///opt/zelk/ZELK_HART_PELTO/HTML/About.html", true},
        {L"FILE:///opt/zelk/ZELK_HART_PELTO/HTML/About.html", true},
        // File names differ by case here: another file.
        {L"/opt/zelk/ZELK_HART_PELTO\\HTML\\about.html", false},
        {L"/opt/zelk/ZELK_HART_PELTO\\HTML\\Other.html", false},
        {L"/opt/zelk/ZELK_HART_PELTO\\HTML\\About.html#part", false},
        {L"http://www.example.com/", false},
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAboutView::IsSameAddress(c.address, about), c.same) << _bstr_t(c.address).utf8();
}

TEST(AboutView, ANewWindowOpensOnlyWithPrivateDialogsAndThenThroughTheShell)
{
    platform::controls::RecordShellRequests(true);
    platform::controls::ClearRecordedShellRequests();
    CUIController controller;
    // The view gets no window here; its event handlers are called directly, as the browser would
    // call them.
    CAboutView view(nullptr, L"7");
    view.SetController(&controller);
    const _bstr_t address = L"http://www.example.com/Window";
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "private dialogs" : "no private dialogs");
        controller.SetPrivateDialogEnabled(allowed);
        // Each answer starts as the opposite of the one expected.
        VARIANT_BOOL cancel = allowed ? VARIANT_TRUE : VARIANT_FALSE;
        // A permitted window is not cancelled at this event, which carries no address;
        // OnNewWindow3 gets the address and deals with it.
        view.OnNewWindow2(nullptr, &cancel);
        EXPECT_EQ(cancel, allowed ? VARIANT_FALSE : VARIANT_TRUE);
        // Starts as FALSE, so the TRUE expected in both rounds has to come from the handler. The
        // permission decides only whether the address goes to the shell.
        cancel = VARIANT_FALSE;
        view.OnNewWindow3(nullptr, &cancel, 0, nullptr, address.GetBSTR());
        EXPECT_EQ(cancel, VARIANT_TRUE) << "the browser opens no window of its own";
        // The record is not cleared between the rounds: 0 after the forbidden one, 1 after the
        // permitted one. OnNewWindow2 therefore adds no request itself.
        EXPECT_EQ(platform::controls::RecordedShellRequests().size(), allowed ? 1u : 0u);
    }
    ASSERT_EQ(platform::controls::RecordedShellRequests().size(), 1u);
    EXPECT_EQ(platform::controls::RecordedShellRequests()[0].target, address.wstr());
    // Without a controller nothing is allowed.
    CAboutView alone(nullptr, L"8");
    VARIANT_BOOL cancel = VARIANT_FALSE;
    alone.OnNewWindow2(nullptr, &cancel);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    platform::controls::ClearRecordedShellRequests();
    platform::controls::RecordShellRequests(false);
}

TEST(AboutView, TheHostHandlerTakesEveryKeyButTabAndShowsNoContextMenu)
{
    CDocHostUIHandlerImpl* created = nullptr;
    ASSERT_EQ(CDocHostUIHandlerImpl::CreateInstance(nullptr), E_POINTER);
    ASSERT_EQ(CDocHostUIHandlerImpl::CreateInstance(&created), S_OK);
    // CreateInstance hands the object out without a reference; this pointer takes the first one
    // and destroys the handler when it goes.
    CComPtr<IDocHostUIHandler> handler(created);
    // S_OK tells the browser that the host has dealt with the menu, so the browser shows none of
    // its own.
    EXPECT_EQ(handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, nullptr, nullptr, nullptr), S_OK);
    struct Case {
        UINT message;
        WPARAM key;
        HRESULT result;
    };
    // S_OK means the host has taken the key and the browser does nothing with it; S_FALSE leaves
    // it to the browser. Only pressing Tab is left, which moves the focus between the links; its
    // release is taken like the other keys.
    const Case cases[] = {
        {WM_KEYDOWN, VK_TAB, S_FALSE}, {WM_KEYUP, VK_TAB, S_OK}, {WM_KEYDOWN, VK_F1, S_OK},
        {WM_KEYDOWN, VK_RETURN, S_OK}, {WM_CHAR, L'p', S_OK},
    };
    for (const Case& c : cases) {
        MSG message{};
        message.message = c.message;
        message.wParam = c.key;
        EXPECT_EQ(handler->TranslateAccelerator(&message, nullptr, 0), c.result) << c.message << " " << c.key;
    }
    // A missing message counts as a key other than Tab and must not be read.
    EXPECT_EQ(handler->TranslateAccelerator(nullptr, nullptr, 0), S_OK);
    DOCHOSTUIINFO info;
    EXPECT_EQ(handler->GetHostInfo(&info), E_NOTIMPL);
    EXPECT_EQ(handler->TranslateUrl(0, nullptr, nullptr), E_NOTIMPL);
    CComPtr<ICustomDoc> notOffered;
    EXPECT_EQ(handler->QueryInterface(IID_ICustomDoc, reinterpret_cast<void**>(&notOffered)), E_NOINTERFACE);
}

TEST(AboutView, AHandlerHoldsTheLibraryLoadedWhileItLives)
{
    // The count belongs to the whole module and need not be 0 here, so the test compares with the
    // value before.
    const LONG before = platform::ComModule::Instance().LockCount();
    CDocHostUIHandlerImpl* created = nullptr;
    ASSERT_EQ(CDocHostUIHandlerImpl::CreateInstance(&created), S_OK);
    // The new object has no reference yet; this first one is what the Release below gives back,
    // destroying the handler.
    created->AddRef();
    EXPECT_EQ(platform::ComModule::Instance().LockCount(), before + 1);
    created->Release();
    EXPECT_EQ(platform::ComModule::Instance().LockCount(), before);
}

TEST(AboutEditModel, TheNoticeLineFillsTheFirstPercentSOnly)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* manufacturer;
        const wchar_t* line;
    };
    // The text is not run through a printf: "%d" and "%n" stay as they are, and a second "%s" does
    // too. The manufacturer is inserted as it is, so the "%s" in "50%s" is not filled again.
    const Case cases[] = {
        {L"Copyright %s. All rights reserved.", L"Zelk", L"Copyright Zelk. All rights reserved."},
        {L"%s and %s", L"Zelk", L"Zelk and %s"},
        {L"100% %d %n %s", L"Zelk", L"100% %d %n Zelk"},
        {L"No placeholder", L"Zelk", L"No placeholder"},
        {L"(c) %s", L"", L"(c) "},
        {L"", L"Zelk", L""},
        {L"%s", L"50%s", L"50%s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAboutEditModel::NoticeLine(c.text, c.manufacturer), _bstr_t(c.line)) << _bstr_t(c.text).utf8();
}

TEST(AboutEditModel, AnswersNoEventAndIgnoresNotificationsWithoutAController)
{
    CAboutEditModel model;
    CStatusAreaEventImpl statusClick(6);
    EXPECT_FALSE(model.HandleEvent(&statusClick));
    // Without a controller or services nothing is shown, and nothing fails.
    model.UpdateUI(1, L"<DTMInfo languageChanged='1'/>");
    // Text that is not XML must be passed over without an exception.
    model.UpdateUI(1, L"not xml");
    // Start creates no view without a controller, hence the null below.
    model.Start();
    EXPECT_EQ(model.GetAboutView(), nullptr);
}
