// The XDR schema cache: adding schemas, default attributes and validation on load.
#include "platform/win32/tests/CommaLocale.h"
#include "platform/xml/tests/XmlTestSupport.h"

#include <cstdlib>

using namespace xmltest;

namespace {

// ZELK_TEST_DATA overrides the root; without it the path is relative, so the working directory has
// to be the one that holds platform/. The widening goes char by char, which suits ASCII paths.
std::wstring DataFile(const char* name)
{
    const char* root = std::getenv("ZELK_TEST_DATA");
    std::string path = std::string(root ? root : "platform/xml/tests/data") + "/xml/" + name;
    return std::wstring(path.begin(), path.end());
}

// The key under which SetUp adds the schema. The documents below repeat the same string in xmlns,
// and that match is what ties an element to its schema.
const wchar_t* const kNamespace = L"x-schema:DeviceSchema.xml";

// GoogleTest builds a new fixture for each test, so a test starts with a cache of exactly one
// schema, whatever an earlier one added. A failed ASSERT in SetUp skips the test body, so no body
// runs with a null cache.
class SchemaCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, platform::xml::CreateSchemaCache(&cache));
        ASSERT_EQ(S_OK, cache->add(CComBSTR(kNamespace), CComVariant(DataFile("DeviceSchema.xml").c_str())));
    }

    // Loads with validation against the cache; the reason of the failure, or "" on success.
    std::wstring LoadValidated(const std::wstring& xml, CComPtr<IXMLDOMDocument2>& doc, bool validate = true)
    {
        // Each call puts a new document into the caller's pointer, so a test can reuse one
        // variable and nothing of the previous load carries over.
        doc = NewDocument().p;
        // Both the flag and the schemas have to be set before loadXML, since the check happens
        // during that call.
        doc->put_validateOnParse(validate ? VARIANT_TRUE : VARIANT_FALSE);
        // The cast picks the IUnknown constructor of CComVariant; the interface also derives from
        // IDispatch, which would give a VT_DISPATCH variant instead.
        EXPECT_EQ(S_OK, doc->putref_schemas(CComVariant(static_cast<IUnknown*>(cache.p))));
        // Starts as false, so a load that does not write the flag counts as failed. The HRESULT is
        // ignored; the flag alone decides.
        VARIANT_BOOL ok = VARIANT_FALSE;
        doc->loadXML(CComBSTR(xml.c_str()), &ok);
        if (ok == VARIANT_TRUE)
            return L"";
        CComPtr<IXMLDOMParseError> error;
        doc->get_parseError(&error);
        CComBSTR reason;
        error->get_reason(&reason);
        std::wstring text = platform::ToWString(reason);
        // A failure without a reason becomes "?", because callers read the empty string as
        // success.
        return text.empty() ? L"?" : text;
    }

    CComPtr<IXMLDOMSchemaCollection> cache;
};

TEST_F(SchemaCache, HoldsTheSchemaUnderItsNamespace)
{
    LONG length = 0;
    cache->get_length(&length);
    EXPECT_EQ(1, length);
    CComPtr<IXMLDOMNode> schema;
    ASSERT_EQ(S_OK, cache->get(CComBSTR(kNamespace), &schema));
    EXPECT_EQ(L"Schema", Name(schema));
    CComPtr<IXMLDOMNode> none;
    // An unknown namespace is no error: S_FALSE passes SUCCEEDED, so callers have to compare with
    // S_OK or look at the pointer.
    EXPECT_EQ(S_FALSE, cache->get(CComBSTR(L"x-schema:Other.xml"), &none));
    EXPECT_EQ(nullptr, none.p);
}

TEST_F(SchemaCache, RefusesFilesThatAreNoSchema)
{
    EXPECT_EQ(E_FAIL,
              cache->add(CComBSTR(L"x-schema:NotASchema.xml"), CComVariant(DataFile("NotASchema.xml").c_str())));
    EXPECT_EQ(E_FAIL, cache->add(CComBSTR(L"x-schema:Missing.xml"), CComVariant(DataFile("Missing.xml").c_str())));
    // Still the one schema from SetUp: neither refused add leaves an entry behind.
    LONG length = 0;
    cache->get_length(&length);
    EXPECT_EQ(1, length);
}

TEST_F(SchemaCache, ValidatingLoadFillsInAttributeDefaults)
{
    CComPtr<IXMLDOMDocument2> doc;
    ASSERT_EQ(L"", LoadValidated(L"<FDT xmlns='x-schema:DeviceSchema.xml'><Address shortAddress='3'/></FDT>", doc));
    EXPECT_EQ(L"@schemaVersion=1.2.1.0", Select(doc, L"//FDT/@schemaVersion"));
    EXPECT_EQ(L"@mode=off", Select(doc, L"//FDT/@mode"));

    // A value given in the document stays.
    ASSERT_EQ(
        L"", LoadValidated(L"<FDT xmlns='x-schema:DeviceSchema.xml' mode='on'><Address shortAddress='3'/></FDT>", doc));
    EXPECT_EQ(L"@mode=on", Select(doc, L"//FDT/@mode"));

    // Without validation nothing is filled in.
    ASSERT_EQ(L"", LoadValidated(L"<FDT xmlns='x-schema:DeviceSchema.xml'/>", doc, false));
    EXPECT_EQ(L"", Select(doc, L"//FDT/@schemaVersion"));
}

TEST_F(SchemaCache, NumbersHaveADecimalPointUnderACommaLocale)
{
    ASSERT_EQ(S_OK,
              cache->add(CComBSTR(L"x-schema:NumberSchema.xml"), CComVariant(DataFile("NumberSchema.xml").c_str())));
    // The locale changes after the schema is added. Under it strtod would stop at the point in 1.5
    // and take 1,5 whole, so number checks that followed the locale would turn both results round.
    testlocale::CommaLocale locale;
    ZELK_REQUIRE_COMMA_LOCALE(locale);
    CComPtr<IXMLDOMDocument2> doc;
    EXPECT_EQ(L"", LoadValidated(L"<Reading xmlns='x-schema:NumberSchema.xml'>1.5</Reading>", doc));
    EXPECT_NE(L"", LoadValidated(L"<Reading xmlns='x-schema:NumberSchema.xml'>1,5</Reading>", doc));
}

struct InvalidCase {
    const wchar_t* xml;
    const wchar_t* reasonPart;
};

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SchemaViolations : public SchemaCache, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(SchemaViolations, FailTheLoadWithAReason)
{
    CComPtr<IXMLDOMDocument2> doc;
    // An accepted document gives an empty reason, in which find returns npos, so a missing refusal
    // fails the test as surely as a different wording.
    std::wstring reason = LoadValidated(GetParam().xml, doc);
    EXPECT_NE(std::wstring::npos, reason.find(GetParam().reasonPart)) << platform::ToUtf8(reason);
    CComPtr<IXMLDOMElement> root;
    EXPECT_EQ(S_FALSE, doc->get_documentElement(&root));
}

// An element with no children at all where some are needed reports "incomplete", as with FDT and
// Pairs; children that do not fit report the content model. Limits shows the bounds: one Level is
// too few and four are too many, while ValidContentModelsPass accepts two and three. After the
// Levels, three Tags are too many, while a Tag and an Address pass.
const InvalidCase kViolations[] = {
    {L"<FDT xmlns='x-schema:DeviceSchema.xml'><Address/></FDT>", L"Required attribute 'shortAddress'"},
    {L"<FDT xmlns='x-schema:DeviceSchema.xml'><Address shortAddress='300'/></FDT>", L"invalid value '300'"},
    {L"<FDT xmlns='x-schema:DeviceSchema.xml' mode='auto'><Address shortAddress='1'/></FDT>", L"invalid value 'auto'"},
    {L"<FDT xmlns='x-schema:DeviceSchema.xml'><Address shortAddress='1'/><Tag>t</Tag></FDT>", L"content model"},
    {L"<FDT xmlns='x-schema:DeviceSchema.xml'><Tag>t</Tag></FDT>", L"content model"},
    {L"<FDT xmlns='x-schema:DeviceSchema.xml'/>", L"incomplete"},
    {L"<FDT xmlns='x-schema:DeviceSchema.xml'><Address shortAddress='1'>x</Address></FDT>", L"must be empty"},
    {L"<FDT xmlns='x-schema:DeviceSchema.xml'><Tag><Address shortAddress='1'/></Tag><Address shortAddress='1'/></FDT>",
     L"text only"},
    {L"<FDT xmlns='x-schema:DeviceSchema.xml'>text<Address shortAddress='1'/></FDT>", L"may not contain text"},
    {L"<FDT xmlns='x-schema:DeviceSchema.xml' other='1'><Address shortAddress='1'/></FDT>", L"not defined"},
    {L"<FDT xmlns='x-schema:DeviceSchema.xml'><Unknown/></FDT>", L"not declared"},
    {L"<FDT xmlns='x-schema:DeviceSchema.xml'><Address shortAddress='1'/><Choice><Tag/><Tag/></Choice></FDT>",
     L"content model"},
    {L"<Options xmlns='x-schema:DeviceSchema.xml'><Level>x</Level></Options>", L"invalid value 'x'"},
    {L"<Options xmlns='x-schema:DeviceSchema.xml'><Level>40000</Level></Options>", L"invalid value '40000'"},
    {L"<Options xmlns='x-schema:DeviceSchema.xml'><Tag/><Address shortAddress='1'/></Options>", L"content model"},
    {L"<Pairs xmlns='x-schema:DeviceSchema.xml'><Tag/><Level>1</Level><Tag/></Pairs>", L"content model"},
    {L"<Pairs xmlns='x-schema:DeviceSchema.xml'/>", L"incomplete"},
    {L"<Limits xmlns='x-schema:DeviceSchema.xml'><Level>1</Level></Limits>", L"content model"},
    {L"<Limits xmlns='x-schema:DeviceSchema.xml'><Level>1</Level><Level>1</Level><Level>1</Level><Level>1</Level>"
     L"</Limits>",
     L"content model"},
    {L"<Limits xmlns='x-schema:DeviceSchema.xml'><Level>1</Level><Level>1</Level><Tag/><Tag/><Tag/></Limits>",
     L"content model"},
};

INSTANTIATE_TEST_SUITE_P(Documents, SchemaViolations, ::testing::ValuesIn(kViolations));

TEST_F(SchemaCache, ValidContentModelsPass)
{
    CComPtr<IXMLDOMDocument2> doc;
    EXPECT_EQ(L"", LoadValidated(L"<FDT xmlns='x-schema:DeviceSchema.xml'><Tag>t</Tag><Address shortAddress='1'/>"
                                 L"<Address shortAddress='2'/><Choice><Address shortAddress='9'/></Choice></FDT>",
                                 doc));
    // Any order and number of the listed kinds.
    EXPECT_EQ(L"", LoadValidated(L"<Options xmlns='x-schema:DeviceSchema.xml'><Level>3</Level><Tag>a</Tag>"
                                 L"<Level>-4</Level><Tag/></Options>",
                                 doc));
    // Repeated groups and bounded occurrences.
    EXPECT_EQ(L"", LoadValidated(L"<Pairs xmlns='x-schema:DeviceSchema.xml'><Tag/><Level>1</Level><Tag/>"
                                 L"<Level>2</Level></Pairs>",
                                 doc));
    EXPECT_EQ(L"", LoadValidated(L"<Limits xmlns='x-schema:DeviceSchema.xml'><Level>1</Level><Level>2</Level>"
                                 L"</Limits>",
                                 doc));
    EXPECT_EQ(L"", LoadValidated(L"<Limits xmlns='x-schema:DeviceSchema.xml'><Level>1</Level><Level>2</Level>"
                                 L"<Level>3</Level><Tag/><Address shortAddress='4'/></Limits>",
                                 doc));
    // A long run of one element, followed by the optional group.
    std::wstring many = L"<FDT xmlns='x-schema:DeviceSchema.xml'>";
    // A matcher that recursed once for each Address would go 5,000 deep here. The second load ends
    // in a Tag, which may not follow an Address, as in the short row of kViolations.
    for (int i = 0; i < 5000; ++i)
        many += L"<Address shortAddress='1'/>";
    EXPECT_EQ(L"", LoadValidated(many + L"<Choice><Tag/></Choice></FDT>", doc));
    EXPECT_NE(L"", LoadValidated(many + L"<Tag/></FDT>", doc));
    // Documents of a namespace without a schema pass unvalidated.
    EXPECT_EQ(L"", LoadValidated(L"<Other xmlns='x-schema:Other.xml'><Anything/></Other>", doc));
    EXPECT_EQ(L"", LoadValidated(L"<NoNamespace/>", doc));
}

TEST_F(SchemaCache, ValidateChecksTheLoadedTree)
{
    CComPtr<IXMLDOMDocument2> doc;
    // Loaded without validation, the tree may break the schema. validate checks it later, although
    // validateOnParse is off, and reports a violation as S_FALSE with the error object filled, not
    // as a failed HRESULT.
    ASSERT_EQ(L"", LoadValidated(L"<FDT xmlns='x-schema:DeviceSchema.xml'/>", doc, false));
    CComPtr<IXMLDOMParseError> error;
    EXPECT_EQ(S_FALSE, doc->validate(&error));
    LONG code = 0;
    error->get_errorCode(&code);
    EXPECT_NE(0, code);
}

TEST_F(SchemaCache, CollectionsCombineAndForget)
{
    CComPtr<IXMLDOMSchemaCollection> other;
    ASSERT_EQ(S_OK, platform::xml::CreateSchemaCache(&other));
    ASSERT_EQ(S_OK, other->addCollection(cache));
    CComPtr<IXMLDOMNode> schema;
    EXPECT_EQ(S_OK, other->get(CComBSTR(kNamespace), &schema));
    ASSERT_EQ(S_OK, other->remove(CComBSTR(kNamespace)));
    LONG length = -1;
    other->get_length(&length);
    EXPECT_EQ(0, length);
}

} // namespace
