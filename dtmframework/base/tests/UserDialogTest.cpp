#include "dtmframework/base/UserDialog.h"
#include "dtmframework/base/ContainerServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingContainer : public IContainerServices {
public:
    LONG ShowUserMessage(const _bstr_t& userMessage) override
    {
        m_messages.push_back(userMessage.wstr());
        return m_answer;
    }
    std::vector<std::wstring> m_messages;
    LONG m_answer = CUserDialog::ButtonNo;
};

std::wstring Attribute(const std::wstring& xml, const std::wstring& name)
{
    const std::wstring start = L" " + name + L"=\"";
    const std::size_t from = xml.find(start);
    if (from == std::wstring::npos) {
        return L"<missing>";
    }
    const std::size_t value = from + start.size();
    return xml.substr(value, xml.find(L'"', value) - value);
}

TEST(UserDialog, MessageTypesButtonsAndDefaultsAreNamed)
{
    struct Case {
        LONG value;
        const wchar_t* type;
        const wchar_t* buttons;
        const wchar_t* defaultButton;
    } cases[] = {
        {0, L"messageExclamation", L"buttonsAbortRetryIgnore", L"buttonAbort"},
        {1, L"messageInformation", L"buttonsOk", L"buttonRetry"},
        {2, L"messageQuestion", L"buttonsOkCancel", L"buttonIgnore"},
        {3, L"messageStop", L"buttonsRetryCancel", L"buttonOk"},
        {4, L"messageInformation", L"buttonsYesNo", L"buttonCancel"},
        {5, L"messageInformation", L"buttonsYesNoCancel", L"buttonYes"},
        {6, L"messageInformation", L"buttonsOk", L"buttonNo"},
        {-1, L"messageInformation", L"buttonsOk", L"buttonOk"},
    };
    for (const Case& c : cases) {
        const std::wstring xml =
            CUserDialog::BuildUserMessage(c.value, _bstr_t(L"T"), _bstr_t(L"x"), c.value, c.value).wstr();
        EXPECT_EQ(Attribute(xml, L"messageType"), c.type) << c.value;
        EXPECT_EQ(Attribute(xml, L"messageButtons"), c.buttons) << c.value;
        EXPECT_EQ(Attribute(xml, L"messageDefault"), c.defaultButton) << c.value;
        EXPECT_EQ(Attribute(xml, L"title"), L"T") << c.value;
    }
}

TEST(UserDialog, TitleAndTextAreEscaped)
{
    const std::wstring xml =
        CUserDialog::BuildUserMessage(CUserDialog::MessageStop, _bstr_t(L"A \"B\" & <C>"), _bstr_t(L"1 < 2 & 'x'"),
                                      CUserDialog::ButtonsOk, CUserDialog::ButtonOk)
            .wstr();
    EXPECT_EQ(Attribute(xml, L"title"), L"A &quot;B&quot; &amp; &lt;C&gt;");
    EXPECT_NE(xml.find(L"1 &lt; 2 &amp; &apos;x&apos;"), std::wstring::npos) << xml;
}

TEST(UserDialog, ShowsThroughTheContainerAndAnswersThePressedButton)
{
    RecordingContainer container;
    CUserDialog dialog(&container);
    EXPECT_EQ(dialog.ShowDialog(CUserDialog::MessageQuestion, _bstr_t(L"Title"), _bstr_t(L"Text"),
                                CUserDialog::ButtonsYesNo, CUserDialog::ButtonYes),
              CUserDialog::ButtonNo);
    ASSERT_EQ(container.m_messages.size(), 1u);
    EXPECT_EQ(container.m_messages[0],
              CUserDialog::BuildUserMessage(CUserDialog::MessageQuestion, _bstr_t(L"Title"), _bstr_t(L"Text"),
                                            CUserDialog::ButtonsYesNo, CUserDialog::ButtonYes)
                  .wstr());

    CUserDialog alone(nullptr);
    EXPECT_EQ(alone.ShowDialog(CUserDialog::MessageStop, _bstr_t(L"T"), _bstr_t(L"x"), CUserDialog::ButtonsOk,
                               CUserDialog::ButtonOk),
              CUserDialog::ButtonOk)
        << "without a frame the default button is the answer";
}

} // namespace
