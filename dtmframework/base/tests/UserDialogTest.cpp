/*
 * Checks the XML that CUserDialog builds for a user message and the way ShowDialog passes it on.
 * BuildUserMessage is tested directly by reading single attributes out of its text, while
 * ShowDialog runs against a recording container whose answer is set beforehand. The schemas must
 * be loaded before the tests, because a message that fails validation is never handed to the
 * container. The number of recorded messages therefore shows whether a dialog got through.
 */
#include "dtmframework/base/UserDialog.h"
#include "dtmframework/base/ContainerServices.h"
#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/Logger.h"
#include "dtmframework/foundation/XMLLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Container services that keep the documents; the question's answer is scripted.
class RecordingContainer : public IContainerServices {
public:
    void UserDialog(_bstr_t& answer, const _bstr_t& userMessage) override
    {
        m_messages.push_back(userMessage.wstr());
        answer = _bstr_t(L"");
    }
    // Returns the scripted answer whatever the message says, so a test sets m_answer before it
    // calls ShowDialog.
    LONG ShowUserMessage(const _bstr_t& userMessage) override
    {
        m_messages.push_back(userMessage.wstr());
        return m_answer;
    }
    std::vector<std::wstring> m_messages;
    LONG m_answer = 0;
};

std::wstring Attribute(const std::wstring& xml, const std::wstring& name)
{
    // The leading space makes the whole attribute name match: asking for "string" does not find
    // "fdt:string". The value ends at the next double quote and keeps its entities, so a quote in
    // a text reads as &quot;.
    const std::wstring start = L" " + name + L"=\"";
    const std::size_t from = xml.find(start);
    if (from == std::wstring::npos)
        return L"<missing>";
    const std::size_t value = from + start.size();
    return xml.substr(value, xml.find(L'"', value) - value);
}

class UserDialogTest : public ::testing::Test {
protected:
    // Loaded once for the whole suite, since the loader is shared by its tests. ZELK_TEST_DATA
    // names the data folder, with the current folder as fallback.
    static void SetUpTestSuite()
    {
        const char* data = std::getenv("ZELK_TEST_DATA");
        const std::wstring folder =
            (data ? std::wstring(data, data + std::strlen(data)) : std::wstring(L".")) + L"/schemas";
        GetXMLLoader()->AddSchemasFromFolder(_bstr_t(folder.c_str()), true);
    }
    static std::wstring Answer(const wchar_t* button)
    {
        return std::wstring(
                   L"<FDT xmlns=\"x-schema:FDTUserMessageSchema.xml\"><FDTUserMessageAnswer resultMessage=\"") +
               button + L"\"/></FDT>";
    }
    RecordingContainer m_container;
};

TEST_F(UserDialogTest, MessageTypesButtonsAndDefaultsAreNamed)
{
    // Values outside the known range, such as -1 and 9, fall back to an information message with
    // an OK button.
    const struct {
        LONG value;
        const wchar_t* type;
        const wchar_t* buttons;
    } cases[] = {
        {0, L"messageExclamation", L"buttonsAbortRetryIgnore"},
        {1, L"messageInformation", L"buttonsOk"},
        {3, L"messageStop", L"buttonsRetryCancel"},
        {7, L"messageInformation", L"buttonsYesNo"},
        {-1, L"messageInformation", L"buttonsOk"},
        {9, L"messageInformation", L"buttonsOk"},
    };
    for (const auto& c : cases) {
        // Type 7 is paired with buttons 4 so that the two fallbacks are separate: the type becomes
        // messageInformation while the buttons stay buttonsYesNo. The other rows use one number
        // for both.
        const std::wstring xml =
            CUserDialog::BuildUserMessage(c.value, L"T", L"x", true, c.value == 7 ? 4 : c.value, 5).wstr();
        EXPECT_EQ(Attribute(xml, L"messageType"), c.type) << c.value;
        EXPECT_EQ(Attribute(xml, L"messageButtons"), c.buttons) << c.value;
        EXPECT_EQ(Attribute(xml, L"messageDefault"), L"buttonYes") << c.value;
    }
    // With the flag false, the buttons 4 and the default 5 are overruled by OK; with true, the
    // same numbers gave buttonsYesNo and buttonYes above.
    const std::wstring ok = CUserDialog::BuildUserMessage(2, L"T", L"x", false, 4, 5).wstr();
    EXPECT_EQ(Attribute(ok, L"messageButtons"), L"buttonsOk");
    EXPECT_EQ(Attribute(ok, L"messageDefault"), L"buttonOk");
}

TEST_F(UserDialogTest, TextsWithMarkupStayAttributeValues)
{
    // The message text tries to close its attribute with an apostrophe and start one named x. It
    // has to stay inside the double-quoted value.
    const std::wstring xml =
        CUserDialog::BuildUserMessage(CUserDialog::MessageStop, L"A \"B\" & <C>", L"1 < 2' x='", false, 0, 0).wstr();
    EXPECT_EQ(Attribute(xml, L"title"), L"A &quot;B&quot; &amp; &lt;C&gt;");
    EXPECT_EQ(Attribute(xml, L"fdt:string"), L"1 &lt; 2' x='");
    EXPECT_EQ(xml.find(L" x=\""), std::wstring::npos);
}

TEST_F(UserDialogTest, QuestionAnswersThePressedButton)
{
    CUserDialog dialog(&m_container);
    m_container.m_answer = CUserDialog::ResultYes;
    EXPECT_EQ(dialog.ShowDialog(CUserDialog::MessageQuestion, L"Device", L"Other device. Continue?",
                                CUserDialog::ButtonsYesNo, CUserDialog::ButtonYes),
              CUserDialog::ResultYes);
    ASSERT_EQ(m_container.m_messages.size(), 1u);
    EXPECT_EQ(Attribute(m_container.m_messages[0], L"messageButtons"), L"buttonsYesNo");
    EXPECT_EQ(Attribute(m_container.m_messages[0], L"messageDefault"), L"buttonYes");
    EXPECT_EQ(Attribute(m_container.m_messages[0], L"fdt:string"), L"Other device. Continue?");
    // With no container there is nobody to ask, and the answer is 0, meaning no button.
    CUserDialog alone(nullptr);
    EXPECT_EQ(alone.ShowDialog(CUserDialog::MessageStop, L"T", L"x", CUserDialog::ButtonsOk, 3), 0);
}

TEST_F(UserDialogTest, MessageThatDoesNotValidateIsRefusedBeforeTheFrameSeesIt)
{
    CUserDialog dialog(&m_container);
    // A valid message goes through first, which proves that the container is reached and sets the
    // count to 1 for the check below.
    dialog.ShowDialog(CUserDialog::MessageInformation, L"Upload", L"Done");
    ASSERT_EQ(m_container.m_messages.size(), 1u);

    // A default button outside the enumeration leaves messageDefault empty, which the schema refuses.
    EXPECT_EQ(dialog.ShowDialog(CUserDialog::MessageQuestion, L"T", L"x", CUserDialog::ButtonsYesNo, 42), 0);
    // Still 1: the refused question was not recorded, so the 0 above did not come from the
    // container's default answer.
    EXPECT_EQ(m_container.m_messages.size(), 1u);
}

} // namespace
