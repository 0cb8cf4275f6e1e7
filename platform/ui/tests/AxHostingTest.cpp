// Hosting components: the host window classes, a component held as the host's child 0, the
// initialisation data of template items, property bags, OLE fonts and OLE colours.
#include "platform/com/ComObject.h"
#include "platform/ui/AxHost.h"
#include "platform/ui/OleFont.h"
#include "platform/ui/ResourceFile.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ui::DialogTemplate;
using platform::ui::ResourceFile;

// A component of the test: a plain child window, and what the host asked of it.
class TestComponent : public platform::ComObject<IHostedComponent> {
public:
    HRESULT CreateComponentWindow(HWND host, HWND* window) override
    {
        RECT client;
        // The host must already have its size, because the component's window is made to fill the
        // client area.
        GetClientRect(host, &client);
        // No menu or id is given, so the child's id is 0. This is what lets GetDlgItem find the
        // component under 0.
        m_window = CreateWindowExW(0, L"UiTest.Window", L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom,
                                   host, nullptr, nullptr, nullptr);
        *window = m_window;
        return m_window ? S_OK : E_FAIL;
    }
    HRESULT GetComponentWindow(HWND* window) override
    {
        *window = m_window;
        return S_OK;
    }
    HRESULT CloseComponent() override
    {
        ++closed;
        // The window may already be gone when the host ends, so it is destroyed only if it still
        // exists.
        if (IsWindow(m_window))
            DestroyWindow(m_window);
        // Cleared so that a holder who asks later gets null and not a dead handle.
        m_window = nullptr;
        return S_OK;
    }
    // Counts the calls, so a test can tell one orderly end from a repeated or a missing one.
    int closed = 0;

private:
    HWND m_window = nullptr;
};

class AxHostingTest : public ::testing::Test {
protected:
    uitest::Windows windows;
};

TEST_F(AxHostingTest, TheHostClassesAreRegisteredOnFirstUseAndUnregisteredOnceNoWindowUsesThem)
{
    ASSERT_TRUE(AtlAxWinInit());
    WNDCLASSEXW info;
    EXPECT_TRUE(GetClassInfoExW(nullptr, CAXWIN_CLASS, &info));
    EXPECT_TRUE(GetClassInfoExW(nullptr, CAXWINLIC_CLASS, &info));
    EXPECT_TRUE(AtlAxWinInit()) << "a second registration is no failure";
    HWND parent = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    // The window text is null, so the host starts without a component.
    HWND host = CreateWindowExW(0, CAXWINLIC_CLASS, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    // A class with living windows cannot be unregistered. The call still succeeds: it removes the
    // class without windows and leaves the other for a later call.
    ASSERT_TRUE(AtlAxWinTerm());
    EXPECT_FALSE(GetClassInfoExW(nullptr, CAXWIN_CLASS, &info)) << "no window of it lives";
    EXPECT_TRUE(GetClassInfoExW(nullptr, CAXWINLIC_CLASS, &info)) << "a host window of it lives";
    HWND second = CreateWindowExW(0, CAXWINLIC_CLASS, nullptr, WS_CHILD, 0, 0, 5, 5, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(second, nullptr) << "another owner of hosts still makes them";
    CComPtr<TestComponent> component(new TestComponent);
    // The earlier call to end the classes must not have disabled hosts that still live, so
    // attaching still works.
    EXPECT_EQ(AtlAxAttachControl(static_cast<IHostedComponent*>(component), host, nullptr), S_OK);
    // Both host windows have to go before the next call, since either one alone would keep the
    // class registered.
    DestroyWindow(second);
    DestroyWindow(host);
    ASSERT_TRUE(AtlAxWinTerm());
    EXPECT_FALSE(GetClassInfoExW(nullptr, CAXWINLIC_CLASS, &info)) << "its last window is gone";
    // With the class unregistered, creation fails. This also shows that hosts do not register
    // their classes by themselves.
    EXPECT_EQ(CreateWindowExW(0, CAXWINLIC_CLASS, nullptr, WS_CHILD, 0, 0, 5, 5, parent, nullptr, nullptr, nullptr),
              nullptr);
    // Registration can be repeated after a complete end, not only while the classes are still
    // there.
    ASSERT_TRUE(AtlAxWinInit());
    EXPECT_TRUE(GetClassInfoExW(nullptr, CAXWINLIC_CLASS, &info));
}

TEST_F(AxHostingTest, AHostedComponentIsTheHostsChildZeroAndEndsWithTheHost)
{
    ASSERT_TRUE(AtlAxWinInit());
    HWND parent = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    ATL::CAxWindow2 host;
    RECT place = uitest::Rect(10, 10, 110, 40);
    // A null window text means that no component is asked for, so the test can look at the empty
    // host first.
    ASSERT_NE(host.Create(parent, place, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN), nullptr);
    wchar_t name[64];
    GetClassNameW(host, name, 64);
    EXPECT_EQ(std::wstring(name), std::wstring(CAXWINLIC_CLASS));
    CComPtr<IUnknown> none;
    EXPECT_EQ(AtlAxGetControl(host, &none), E_FAIL) << "an empty host";
    CComPtr<TestComponent> component(new TestComponent);
    ASSERT_EQ(host.AttachControl(static_cast<IHostedComponent*>(component)), S_OK);
    // Child 0 of the host is the component's own window.
    HWND child = GetDlgItem(host, 0);
    ASSERT_NE(child, nullptr);
    CComPtr<IHostedComponent> asked;
    ASSERT_EQ(host.QueryControl(&asked), S_OK);
    // The query must lead to the very object that was attached and not to a wrapper around it.
    EXPECT_EQ(asked.p, static_cast<IHostedComponent*>(component));
    // A second component is refused; the window follows the host's size.
    CComPtr<TestComponent> second(new TestComponent);
    // A host holds one component at a time. The refused one leaves the first in place, as the
    // resize below shows.
    EXPECT_EQ(host.AttachControl(static_cast<IHostedComponent*>(second)), E_INVALIDARG);
    // Only the host is resized here. The child's new size of 150 by 60 shows that the host passes
    // its own size on.
    host.MoveWindow(10, 10, 150, 60);
    RECT r;
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, 150);
    EXPECT_EQ(r.bottom, 60);
    // The host's end closes the component; who holds it still may use it.
    host.DestroyWindow();
    // Exactly one close, although the component's window is a child of the host and would be
    // destroyed with it in any case.
    EXPECT_EQ(component->closed, 1);
    EXPECT_FALSE(IsWindow(child));
    HWND gone = nullptr;
    // The test's own reference keeps the object alive after the host has let go of it, so this
    // call is valid and reports that no window is left.
    component->GetComponentWindow(&gone);
    EXPECT_EQ(gone, nullptr);
}

TEST_F(AxHostingTest, ComponentsThatCannotBeMadeLeaveTheHostEmpty)
{
    ASSERT_TRUE(AtlAxWinInit());
    HWND parent = windows.Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    // The window text names the component to create. This name is not registered, and the failure
    // must not stop the window itself from being made.
    HWND host = CreateWindowExW(0, CAXWINLIC_CLASS, L"No.Such.ProgId", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr) << "the host window is made all the same";
    EXPECT_EQ(GetDlgItem(host, 0), nullptr);
    // A name that leads to no class and a malformed class id give the same code. An empty name, or
    // a window that is no host, counts as a wrong argument instead.
    EXPECT_EQ(AtlAxCreateControl(L"No.Such.ProgId", host, nullptr, nullptr), CO_E_CLASSSTRING);
    EXPECT_EQ(AtlAxCreateControl(L"{not a class id}", host, nullptr, nullptr), CO_E_CLASSSTRING);
    EXPECT_EQ(AtlAxCreateControl(L"", host, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(AtlAxCreateControl(L"No.Such.ProgId", parent, nullptr, nullptr), E_INVALIDARG) << "not a host";
    CComPtr<TestComponent> component(new TestComponent);
    EXPECT_EQ(AtlAxAttachControl(static_cast<IHostedComponent*>(component), parent, nullptr), E_INVALIDARG);
}

TEST(TemplateInitialisationData, BelongsToItsHostedComponentInOrder)
{
    // Each INITDATA line names the id of a hosted component above it, followed by a property name
    // and a value. Both belong to control 201, and the button after them gets none.
    const std::string text = R"(DIALOG 201 341 226
    CONTROL 201 "{8856F961-340A-11D0-A96B-00C04FD705A2}" "" 7 7 327 193 WS_VISIBLE
    INITDATA 201 "ExtentX" "12991"
    INITDATA 201 "ExtentY" "8308"
    CONTROL 203 "BUTTON" "Close" 263 205 65 16 WS_VISIBLE
END
)";
    ResourceFile file;
    std::string error;
    ASSERT_TRUE(ResourceFile::Parse(text, L".", file, &error)) << error;
    const DialogTemplate* d = file.Dialog(201);
    ASSERT_NE(d, nullptr);
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {{L"ExtentX", L"12991"}, {L"ExtentY", L"8308"}};
    // The pairs are kept as text and in file order. Numbers such as 12991 are not converted while
    // parsing.
    EXPECT_EQ(d->items[0].initData, expected);
    EXPECT_TRUE(d->items[1].initData.empty());

    // Each text breaks one rule, and the message is compared in full, including the line number,
    // which counts from 1. In the first the id belongs to a button, and in the second the
    // component comes only after its data.
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"DIALOG 1 10 10\nCONTROL 5 \"BUTTON\" \"\" 0 0 1 1\nINITDATA 5 \"a\" \"b\"\nEND\n",
         "line 3: INITDATA for 5, which is no hosted component above"},
        {"DIALOG 1 10 10\nINITDATA 5 \"a\" \"b\"\nCONTROL 5 \"{6262D3A0-531B-11CF-91F6-C2863C385E30}\" \"\" 0 0 1 "
         "1\nEND\n",
         "line 2: INITDATA for 5, which is no hosted component above"},
        {"DIALOG 1 10 10\nCONTROL 5 \"{6262D3A0-531B-11CF-91F6-C2863C385E30}\" \"\" 0 0 1 1\nINITDATA 5 \"\" "
         "\"b\"\nEND\n",
         "line 3: an empty property name"},
        {"DIALOG 1 10 10\nCONTROL 5 \"{6262D3A0-531B-11CF-91F6-C2863C385E30}\" \"\" 0 0 1 1\nINITDATA 5 \"a\"\nEND\n",
         "line 3: expected a value in quotes"},
        {"INITDATA 5 \"a\" \"b\"\n", "line 1: INITDATA outside a dialog"},
    };
    for (const auto& c : bad) {
        // A fresh object for each text, so nothing from an earlier parse can affect the next.
        ResourceFile refused;
        EXPECT_FALSE(ResourceFile::Parse(c.text, L".", refused, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(PropertyBags, NamedTextsAreReadInTheTypeAskedFor)
{
    CComPtr<IPropertyBag> bag;
    // Names are compared without regard to case, so "Rows" and "rows" are one property, and "ROWS"
    // below finds it too.
    ASSERT_EQ(platform::CreateTextPropertyBag({{L"Rows", L"33"}, {L"Visible", L"True"}, {L"rows", L"34"}}, &bag), S_OK);
    CComVariant rows;
    // The type set before Read is a request: the bag converts its text to it or refuses.
    rows.vt = VT_I4;
    ASSERT_EQ(bag->Read(L"ROWS", &rows, nullptr), S_OK);
    EXPECT_EQ(rows.vt, VT_I4);
    EXPECT_EQ(rows.lVal, 34) << "a later value of the same name replaces an earlier one";
    CComVariant visible;
    visible.vt = VT_BOOL;
    ASSERT_EQ(bag->Read(L"Visible", &visible, nullptr), S_OK);
    EXPECT_EQ(visible.boolVal, VARIANT_TRUE);
    // An empty variant asks for no type, so the text comes back as it is.
    CComVariant text;
    ASSERT_EQ(bag->Read(L"Rows", &text, nullptr), S_OK);
    EXPECT_EQ(text.vt, VT_BSTR);
    CComVariant missing;
    // A name that is not in the bag gives a different code from a value that cannot be converted,
    // so callers can tell the two apart.
    EXPECT_EQ(bag->Read(L"Cols", &missing, nullptr), E_INVALIDARG);
    CComVariant number;
    number.vt = VT_I4;
    EXPECT_EQ(bag->Read(L"Visible", &number, nullptr), DISP_E_TYPEMISMATCH) << "a flag's text is no number";
    CComVariant wrong;
    wrong.vt = VT_I4;
    CComPtr<IPropertyBag> words;
    platform::CreateTextPropertyBag({{L"Rows", L"many"}}, &words);
    EXPECT_EQ(words->Read(L"Rows", &wrong, nullptr), DISP_E_TYPEMISMATCH);
}

TEST(OleFonts, SizesAreCurrencyPointsAndTheGdiFontFollowsThem)
{
    FONTDESC description;
    // The description takes a pointer to writable text, which a literal is not. The string must
    // live as long as the description is used, down to the last call of this test.
    std::wstring face = L"Tahoma";
    description.lpstrName = face.data();
    description.cySize = platform::ui::PointsToCurrency(7);
    description.sWeight = FW_BOLD;
    CComPtr<IFont> font;
    ASSERT_EQ(OleCreateFontIndirect(&description, IID_IFont, reinterpret_cast<void**>(&font)), S_OK);
    CY size{};
    font->get_Size(&size);
    // A currency value counts ten-thousandths, so 7 points are 70000.
    EXPECT_EQ(size.int64, 70000);
    BOOL bold = FALSE;
    font->get_Bold(&bold);
    EXPECT_TRUE(bold);
    HFONT handle = nullptr;
    ASSERT_EQ(font->get_hFont(&handle), S_OK);
    LOGFONTW lf;
    GetObjectW(handle, sizeof lf, &lf);
    // 7 * 96 / 72 is 9.33, rounded to 9. The minus sign means the height of the characters and not
    // of the whole cell.
    EXPECT_EQ(lf.lfHeight, -9) << "7 points at 96 dots per inch";
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    // Made not bold and larger, as the controls do; the GDI font follows.
    ASSERT_EQ(font->put_Bold(FALSE), S_OK);
    ASSERT_EQ(font->put_Size(platform::ui::PointsToCurrency(10.5)), S_OK);
    // The handle is asked for again because a changed font needs a new GDI font. It belongs to the
    // font object, so the test does not delete it.
    font->get_hFont(&handle);
    GetObjectW(handle, sizeof lf, &lf);
    // 10.5 * 96 / 72 is exactly 14.
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    // Sizes must be above zero and below a limit: the next value, 20000000, would be 2000 points.
    EXPECT_EQ(font->put_Size(CY{0}), E_INVALIDARG);
    EXPECT_EQ(font->put_Size(CY{20000000}), E_INVALIDARG);
    EXPECT_EQ(font->put_Name(nullptr), E_INVALIDARG);
    EXPECT_EQ(font->put_Weight(0), E_INVALIDARG);
    CComPtr<IFont> copy;
    ASSERT_EQ(font->Clone(&copy), S_OK);
    EXPECT_EQ(copy->IsEqual(font), S_OK);
    // The change goes to the copy alone. If both shared their state, the comparison below would
    // still find them equal.
    copy->put_Italic(TRUE);
    EXPECT_EQ(copy->IsEqual(font), S_FALSE);
    CComQIPtr<IFontDisp> dispatch(font);
    EXPECT_TRUE(dispatch);
    // A negative size is refused at creation too, not only by put_Size.
    description.cySize = CY{-1};
    CComPtr<IFont> refused;
    EXPECT_EQ(OleCreateFontIndirect(&description, IID_IFont, reinterpret_cast<void**>(&refused)), E_INVALIDARG);
}

TEST(OleColours, PlainColoursAndSystemColours)
{
    COLORREF c = 0;
    // With a top byte of zero the value is already a colour and is passed through unchanged.
    EXPECT_EQ(OleTranslateColor(0x00FF9E00, nullptr, &c), S_OK);
    EXPECT_EQ(c, 0x00FF9E00u);
    // The top bit marks a system colour, and the low byte is then its index.
    EXPECT_EQ(OleTranslateColor(0x80000000 | COLOR_BTNFACE, nullptr, &c), S_OK);
    EXPECT_EQ(c, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(OleTranslateColor(0x01000005, nullptr, &c), E_INVALIDARG) << "a palette index";
    // The mark is right but the index 255 is out of range, so the call fails and does not make up
    // a colour.
    EXPECT_EQ(OleTranslateColor(0x800000FF, nullptr, &c), E_INVALIDARG) << "no such system colour";
}

} // namespace
