/*
 * Checks how a user information document is turned into a user level and two rights, and what an
 * object answers when it has no document or was given a bad one. The fixture loads the schemas
 * before each test and wraps attribute lists into a document of the expected namespace. Failures
 * are caught with CatchFramework and compared by code: 528 for asking for a right before a
 * document was loaded, 526 for a document that is refused.
 */
#include "dtmframework/documents/UserInfo.h"
#include "dtmframework/documents/tests/DocumentsTestSupport.h"

#include <gtest/gtest.h>

using namespace documents_test;

namespace {

class UserInfoTest : public ::testing::Test {
protected:
    void SetUp() override { LoadSchemas(); }

    static _bstr_t Document(const std::wstring& attributes)
    {
        return _bstr_t(L"<FDT xmlns='x-schema:FDTUserInformationSchema.xml'><UserInformation " + attributes +
                       L"/></FDT>");
    }
};

} // namespace

// The levels are operator 1, maintenance 2 and planningEngineer 3. Names are case-sensitive, and
// one that is not known gives 0 without an error. A right that is left out is false, and
// administrator='true' does not grant it, while '1' does.
TEST_F(UserInfoTest, ReadsRoleAndRights)
{
    struct Case {
        const wchar_t* attributes;
        LONG level;
        bool administrator;
        bool oem;
    };
    const Case cases[] = {
        {L"userLevel='planningEngineer' administrator='1' oemService='1'", 3, true, true},
        {L"userLevel='maintenance' administrator='true' oemService='0'", 2, false, false},
        {L"userLevel='Maintenance'", 0, false, false},
        {L"userLevel='operator' oemService='1'", 1, false, true},
        {L"userLevel='administrator'", 0, false, false},
    };
    for (const Case& c : cases) {
        CUserInfo info;
        info.LoadFromXML(Document(c.attributes));
        EXPECT_EQ(info.GetUserLevel(), c.level) << c.attributes;
        EXPECT_EQ(info.IsAdministrator(), c.administrator) << c.attributes;
        EXPECT_EQ(info.IsOEMService(), c.oem) << c.attributes;
    }
}

// The level has a harmless default of 0, but the rights raise, so that a missing document is not
// mistaken for a refusal.
TEST_F(UserInfoTest, WithoutDocumentTheRightsAreNotInitialized)
{
    CUserInfo info;
    EXPECT_EQ(info.GetUserLevel(), 0);
    CBaseException administrator = CatchFramework([&] { info.IsAdministrator(); });
    EXPECT_EQ(administrator.GetErrorCode(), 528);
    EXPECT_NE(administrator.GetLocation().wstr().find(L"CUserInfo::IsAdministrator"), std::wstring::npos);
    EXPECT_EQ(CatchFramework([&] { info.IsOEMService(); }).GetErrorCode(), 528);
}

TEST_F(UserInfoTest, RefusedDocumentsRaiseWithTheLoadLocation)
{
    // Without this schema the refusal below would not show that the required attribute is checked.
    ASSERT_TRUE(HasSchema(L"x-schema:FDTUserInformationSchema.xml"));
    CUserInfo info;
    // Does not validate: userLevel is required.
    CBaseException invalid = CatchFramework([&] { info.LoadFromXML(Document(L"administrator='1'")); });
    EXPECT_EQ(invalid.GetErrorCode(), 526);
    EXPECT_NE(invalid.GetLocation().wstr().find(L"CUserInfo::LoadFromXML"), std::wstring::npos);
    EXPECT_EQ(info.GetUserLevel(), 0);
    // Text that is not well-formed gives the same code as a document that breaks the schema.
    EXPECT_EQ(CatchFramework([&] { info.LoadFromXML(L"<FDT"); }).GetErrorCode(), 526);
}

// A refused document grants nothing: the role and rights of the earlier document stay, and
// without one there is still none.
TEST_F(UserInfoTest, ARefusedDocumentKeepsTheEarlierOne)
{
    // Each text carries a level other than the operator loaded first, so a value taken over from a
    // refused document would show: 2 or 3 instead of 1.
    const wchar_t* const refused[] = {
        L"<FDT xmlns='urn:other'><User userLevel='maintenance' administrator='0'/></FDT>",
        L"<FDT xmlns='urn:other' userLevel='planningEngineer' administrator='1' oemService='1'/>",
        L"<FDT xmlns='x-schema:FDTUserInformationSchema.xml'><UserInformation userLevel='planningEngineer'",
    };
    for (const wchar_t* text : refused) {
        CUserInfo info;
        info.LoadFromXML(Document(L"userLevel='operator' administrator='1'"));
        EXPECT_EQ(CatchFramework([&] { info.LoadFromXML(text); }).GetErrorCode(), 526) << text;
        EXPECT_EQ(info.GetUserLevel(), 1) << text;
        EXPECT_TRUE(info.IsAdministrator()) << text;
        EXPECT_FALSE(info.IsOEMService()) << text;

        // The same text given to an object that never had a document must leave the rights
        // uninitialized, not set them to false.
        CUserInfo none;
        EXPECT_EQ(CatchFramework([&] { none.LoadFromXML(text); }).GetErrorCode(), 526) << text;
        EXPECT_EQ(none.GetUserLevel(), 0) << text;
        EXPECT_EQ(CatchFramework([&] { none.IsAdministrator(); }).GetErrorCode(), 528) << text;
    }
    CUserInfo info;
    CBaseException error = CatchFramework([&] { info.LoadFromXML(refused[0]); });
    // The message names the namespace that was expected, not the one found.
    EXPECT_EQ(error.GetMessage().wstr(), L"x-schema:FDTUserInformationSchema.xml");
}
