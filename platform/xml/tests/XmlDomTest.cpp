// The document model: loading, output form, tree editing, attributes, namespaces, parse errors.
#include "platform/xml/tests/XmlTestSupport.h"

#include "platform/com/ComError.h"
#include "platform/xml/XmlNodeAccess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace xmltest;

namespace {

// Binary mode keeps line ends as stored, so a test can compare "\r\n" exactly. A file that does
// not open gives an empty string.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Owns a new directory for one test. The destructor removes it with everything in it, so files
// named through operator/ are gone once the object leaves scope.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal. The result points into the array, and path_ copies
        // it before the array goes out of scope.
        char pattern[] = "/tmp/xmldomtestXXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    std::filesystem::path operator/(const char* name) const { return path_ / name; }
    void Write(const char* name, const std::string& text) const
    {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete when Write returns. Binary mode stores bytes such as \xE4 unchanged.
        std::ofstream(path_ / name, std::ios::binary) << text;
    }

private:
    std::filesystem::path path_;
};

// The result of the call is dropped: the pointer starts null and stays so if the call writes
// nothing. Tests that need the element certain assert it themselves.
CComPtr<IXMLDOMElement> Root(IXMLDOMDocument2* doc)
{
    CComPtr<IXMLDOMElement> root;
    doc->get_documentElement(&root);
    return root;
}

TEST(XmlText, ATextOfTheTreeBecomesTheStringOfItsCharacters)
{
    using namespace std::string_literals;
    // The s suffix keeps the nul inside its string; a plain literal would end there. "\xc2\xb0"
    // and "C" are separate literals because C is a hex digit and would otherwise join the escape.
    const std::string texts[] = {
        "",
        "plain ASCII text with \t tab, \r\n line ends and ~ { } \x7f",
        "nul\0inside"s,
        "\xc3\xa4 at the front",
        "at the end \xe2\x82\xac",
        "\xf0\x9f\x98\x80 four bytes, \xc2\xb0"
        "C",
        "broken \xc3 sequence and a lone \x80 byte",
    };
    for (const std::string& text : texts) {
        BSTR converted = platform::xml::detail::ToBstr(text);
        ASSERT_NE(converted, nullptr);
        const std::wstring expected = platform::FromUtf8(text);
        EXPECT_EQ(SysStringLen(converted), expected.size()) << text;
        // Built with the stored length, because reading up to a nul would cut "nul\0inside" from
        // ten characters to three. The terminator after the last character is checked apart, as
        // SysStringLen does not count it.
        EXPECT_EQ(std::wstring(converted, SysStringLen(converted)), expected) << text;
        EXPECT_EQ(converted[SysStringLen(converted)], L'\0') << text;
        SysFreeString(converted);
    }
}

TEST(XmlText, AStringBecomesTheUtf8OfItsCharacters)
{
    using namespace std::string_literals;
    // These literals rely on a wchar_t of 32 bits: \x1f600 is one element here, not a surrogate
    // pair. The last string holds a lone surrogate and a value past the last code point, 10FFFF,
    // neither of which is a character.
    const std::wstring texts[] = {
        L"",
        L"plain ASCII text with \t tab, \r\n line ends and ~ { } \x7f",
        L"nul\0inside"s,
        L"\x00e4 at the front",
        L"at the end \x20ac",
        L"\x1f600 beyond the first plane, \x00b0"
        L"C",
        L"not characters: \xd800 and \x110000",
    };
    for (const std::wstring& text : texts) {
        // Both overloads are compared with platform::ToUtf8 as the reference: the one taking a
        // pointer and a length, and the one taking a BSTR, which carries its own length.
        EXPECT_EQ(platform::xml::detail::ToUtf8(text.data(), text.size()), platform::ToUtf8(text));
        BSTR string = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        EXPECT_EQ(platform::xml::detail::ToUtf8(string), platform::ToUtf8(text));
        SysFreeString(string);
    }
    // A null pointer gives an empty result even with a length of 3, so the length must not be
    // trusted before the pointer is tested.
    EXPECT_EQ(platform::xml::detail::ToUtf8(nullptr, 3), "");
}

TEST(XmlOutput, EmptyElementsDoubleQuotesAndNoDeclarationForNodes)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<?xml version='1.0'?><a x='1' y=\"q&quot;&amp;\"><b/><c></c>t&lt;</a>");
    // The declaration and the line end after it belong to the document's output; the element's own
    // markup on the next check starts at its tag. <c></c> was loaded without content, so it comes
    // back as <c/>.
    EXPECT_EQ(L"<?xml version=\"1.0\"?>\r\n<a x=\"1\" y=\"q&quot;&amp;\"><b/><c/>t&lt;</a>", Xml(doc));
    EXPECT_EQ(L"<a x=\"1\" y=\"q&quot;&amp;\"><b/><c/>t&lt;</a>", Xml(Root(doc)));
}

TEST(XmlOutput, CharactersXmlForbidsAreReplacedSoTheOutputReloads)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<a/>");
    CComPtr<IXMLDOMElement> root = Root(doc);
    // The literal is split after \x01 because the digits of 100 would be read as part of the
    // escape. XML 1.0 allows neither U+0001 nor U+FFFF, even as a character reference, so escaping
    // them would not help.
    ASSERT_EQ(S_OK, root->setAttribute(_bstr_t(L"tag"), _variant_t(L"PT\x01"
                                                                   L"100\xFFFF")));
    ASSERT_EQ(S_OK, root->put_text(_bstr_t(L"x\x1By\tz")));
    const std::wstring written = Xml(doc);
    // Each forbidden character becomes one U+FFFD, so the length stays the same, while the tab,
    // which XML allows, is kept. The tree itself is not loaded from text here, so the writer is
    // the place where the replacement must show.
    EXPECT_EQ(L"<a tag=\"PT\xFFFD"
              L"100\xFFFD\">x\xFFFDy\tz</a>",
              written);
    CComPtr<IXMLDOMDocument2> again = Load(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(written, Xml(again));
}

TEST(XmlOutput, WhiteSpaceOnlyTextIsDroppedUnlessPreserved)
{
    const wchar_t* text = L"<a>\n  <b> x </b>\n  <c/>\n</a>";
    CComPtr<IXMLDOMDocument2> dropped = Load(text);
    // The text " x " keeps its spaces because it holds more than white space; the runs between
    // elements are dropped whole.
    EXPECT_EQ(L"<a><b> x </b><c/></a>", Xml(dropped));

    CComPtr<IXMLDOMDocument2> kept = NewDocument();
    // Set before loadXML, because it is the load that decides which text becomes nodes. Setting it
    // afterwards could not bring dropped text back.
    kept->put_preserveWhiteSpace(VARIANT_TRUE);
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(S_OK, kept->loadXML(CComBSTR(text), &ok));
    EXPECT_EQ(L"<a>\n  <b> x </b>\n  <c/>\n</a>", Xml(kept));
}

TEST(XmlOutput, IndentedFormPutsElementsOnTheirOwnLines)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<Record level='1'><Message>text</Message><Details><x/></Details></Record>");
    CComBSTR indented;
    ASSERT_EQ(S_OK, platform::xml::GetIndentedXml(Root(doc), &indented));
    // Two spaces per level. Message holds only text and stays on one line, because line breaks put
    // around that text would change its value on reading; Details holds an element and is opened
    // up.
    EXPECT_EQ(L"<Record level=\"1\">\n  <Message>text</Message>\n  <Details>\n    <x/>\n  </Details>\n</Record>",
              platform::ToWString(indented));
}

// The written form of a node, plain and indented, in UTF-8.
struct WrittenForms {
    std::string plain;
    std::string indented;
};

WrittenForms Written(IXMLDOMNode* node)
{
    CComBSTR indented;
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function with a
    // result cannot do.
    EXPECT_EQ(S_OK, platform::xml::GetIndentedXml(node, &indented));
    return {platform::ToUtf8(Xml(node)), platform::ToUtf8(platform::ToWString(indented))};
}

// A new element in the namespace, appended to the parent.
CComPtr<IXMLDOMNode> AppendElement(IXMLDOMDocument2* doc, IXMLDOMNode* parent, const wchar_t* name, const wchar_t* uri)
{
    CComPtr<IXMLDOMNode> element;
    // Node type 1 is an element. createNode takes the namespace with the name, whereas
    // createElement makes an element without one.
    EXPECT_EQ(S_OK, doc->createNode(CComVariant(1), CComBSTR(name), CComBSTR(uri), &element));
    if (element) {
        // Parent and element belong to the same document, so the node itself is attached and the
        // returned pointer is the node in the tree, not a copy.
        EXPECT_EQ(S_OK, parent->appendChild(element, nullptr));
    }
    return element;
}

// Every kind of content the output knows, in both forms, as the text that stored documents hold.
TEST(XmlOutput, WrittenFormOfVariedDocuments)
{
    struct Case {
        const wchar_t* text;
        // Whether white space between elements is kept at loading, as in the last case.
        bool preserve;
        const char* plain;
        // In this form an element or a comment has its indent before it and a line end after it,
        // while text, CDATA and processing instructions get neither: x<e> becomes "x  <e>". A
        // closing tag is indented only when an element stands right before it, so y</i> stays
        // together and </k> after a comment starts at the margin.
        const char* indented;
    };
    // In attributes a tab, line feed and carriage return are written as references, because a
    // parser turns the bare characters into spaces. In text only the carriage return needs that,
    // since a parser reads a bare one as a line feed; the tab is written as it is. In the last
    // case the kept "\n  " and the writer's own two spaces add up to an indent of four.
    const Case cases[] = {
        // The five characters in text and attributes, empty elements, CDATA, comments and
        // processing instructions around and inside the document element.
        {L"<?xml version='1.0' standalone='yes'?><!--top--><?pi data?><r a='1' b='x&lt;&gt;&amp;&quot;&apos;'>"
         L"t&lt;&gt;&amp;\"'<e/><f></f><![CDATA[c<&]]>]<!-- c --><?p d?><g h='&#9;&#10;&#13; x'>&#13;x&#9;</g>"
         L"</r><!--after-->",
         false,
         "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<!--top-->\r\n<?pi data?>\r\n<r a=\"1\" "
         "b=\"x&lt;&gt;&amp;&quot;'\">t&lt;&gt;&amp;&quot;'<e/><f/><![CDATA[c<&]]>]<!-- c --><?p d?><g "
         "h=\"&#9;&#10;&#13; x\">&#13;x\t</g></r>\r\n<!--after-->",
         "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<!--top-->\n\r\n<?pi data?>\r\n<r a=\"1\" "
         "b=\"x&lt;&gt;&amp;&quot;'\">t&lt;&gt;&amp;&quot;'  <e/>\n  <f/>\n<![CDATA[c<&]]>]  <!-- c -->\n<?p d?>  <g "
         "h=\"&#9;&#10;&#13; x\">&#13;x\t</g>\n</r>\n\r\n<!--after-->"},
        // Declared namespaces, a prefixed attribute, an undeclared default namespace.
        {L"<n:r xmlns:n='urn:n' xmlns='urn:d' n:a='1'><c xmlns=''><n:d/></c><e xmlns:m='urn:m' m:x='&#x20AC;'/>"
         L"<n:f>v</n:f></n:r>",
         false,
         "<n:r xmlns:n=\"urn:n\" xmlns=\"urn:d\" n:a=\"1\"><c xmlns=\"\"><n:d/></c><e xmlns:m=\"urn:m\" "
         "m:x=\"\xE2\x82\xAC\"/><n:f>v</n:f></n:r>",
         "<n:r xmlns:n=\"urn:n\" xmlns=\"urn:d\" n:a=\"1\">\n  <c xmlns=\"\">\n    <n:d/>\n  </c>\n  <e "
         "xmlns:m=\"urn:m\" m:x=\"\xE2\x82\xAC\"/>\n  <n:f>v</n:f>\n</n:r>"},
        // Text beyond ASCII in names, attributes and content.
        {L"<r \x00e4='\x00f6\x20ac\x1f600'>\x00e4\x20ac\x1f600 \x00f1<\x00e9l/></r>", false,
         "<r \xC3\xA4=\"\xC3\xB6\xE2\x82\xAC\xF0\x9F\x98\x80\">\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80 "
         "\xC3\xB1<\xC3\xA9l/></r>",
         "<r \xC3\xA4=\"\xC3\xB6\xE2\x82\xAC\xF0\x9F\x98\x80\">\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80 \xC3\xB1  "
         "<\xC3\xA9l/>\n</r>"},
        // Mixed content at several depths: what the indented form puts on lines of its own.
        {L"<a><b><c>t</c><d/></b>x<e><f/></e><!--k--><g><![CDATA[z]]></g><h><?pi?></h><i><j/>y</i><k><!--l--></k>"
         L"</a>",
         false,
         "<a><b><c>t</c><d/></b>x<e><f/></e><!--k--><g><![CDATA[z]]></g><h><?pi?></h><i><j/>y</i><k><!--l--></k></a>",
         "<a>\n  <b>\n    <c>t</c>\n    <d/>\n  </b>\nx  <e>\n    <f/>\n  </e>\n  <!--k-->\n  <g><![CDATA[z]]></g>\n  "
         "<h><?pi?></h>\n  <i>\n    <j/>\ny</i>\n  <k>\n    <!--l-->\n</k>\n</a>"},
        // Kept white space between elements.
        {L"<a>\n  <b> x </b>\n  <c/>\n</a>", true, "<a>\n  <b> x </b>\n  <c/>\n</a>",
         "<a>\n    <b> x </b>\n\n    <c/>\n\n</a>"},
    };
    for (const Case& c : cases) {
        CComPtr<IXMLDOMDocument2> doc = NewDocument();
        doc->put_preserveWhiteSpace(c.preserve ? VARIANT_TRUE : VARIANT_FALSE);
        VARIANT_BOOL ok = VARIANT_FALSE;
        ASSERT_EQ(S_OK, doc->loadXML(CComBSTR(c.text), &ok)) << platform::ToUtf8(c.text);
        const WrittenForms written = Written(doc);
        EXPECT_EQ(c.plain, written.plain);
        EXPECT_EQ(c.indented, written.indented);
        // The document element alone, as its own xml.
        const WrittenForms root = Written(Root(doc));
        // Searched for and not compared, since the document's markup also has the declaration and
        // whatever stands around the element. The element's own form must be a piece of it,
        // without declarations added for standing alone.
        EXPECT_NE(std::string::npos, written.plain.find(root.plain)) << root.plain;
    }
}

// Trees made through the model: namespaces given at creation, empty and forbidden characters,
// fragments and nodes written on their own.
TEST(XmlOutput, WrittenFormOfBuiltTrees)
{
    CComPtr<IXMLDOMDocument2> doc = NewDocument();
    // The document itself is the parent, so this becomes the document element.
    CComPtr<IXMLDOMNode> root = AppendElement(doc, doc, L"p:R", L"urn:p");
    CComQIPtr<IXMLDOMElement> rootElement(root);
    // Split after \x01 because b is a hex digit. The value mixes two forbidden characters, U+0001
    // and U+FFFE, with a tab and the markup characters, so replacement and escaping are tested
    // side by side.
    ASSERT_EQ(S_OK, rootElement->setAttribute(CComBSTR(L"v"), CComVariant(L"a\x01"
                                                                          L"b\t\"<&>\xFFFE")));
    CComPtr<IXMLDOMNode> child = AppendElement(doc, root, L"q:C", L"urn:q");
    CComPtr<IXMLDOMNode> plain = AppendElement(doc, child, L"D", L"urn:d");
    CComPtr<IXMLDOMElement> unqualified;
    // Made without a namespace and placed below the default namespace urn:d. The writer must put
    // xmlns="" on it, or a reader would take U for an element of urn:d.
    ASSERT_EQ(S_OK, doc->createElement(CComBSTR(L"U"), &unqualified));
    ASSERT_EQ(S_OK, plain->appendChild(unqualified, nullptr));
    CComPtr<IXMLDOMAttribute> typed;
    // Type 2 is an attribute. createNode gives back the base interface, from which
    // IXMLDOMAttribute derives, hence the cast of the pointer's address. No value is set, so it is
    // written as t:at="", with a declaration of the prefix t that no ancestor supplies.
    ASSERT_EQ(S_OK, doc->createNode(CComVariant(2), CComBSTR(L"t:at"), CComBSTR(L"urn:t"),
                                    reinterpret_cast<IXMLDOMNode**>(&typed)));
    CComQIPtr<IXMLDOMElement> unqualifiedElement(unqualified);
    ASSERT_EQ(S_OK, unqualifiedElement->setAttributeNode(typed, nullptr));

    CComPtr<IXMLDOMElement> empty;
    ASSERT_EQ(S_OK, doc->createElement(CComBSTR(L"Empty"), &empty));
    ASSERT_EQ(S_OK, root->appendChild(empty, nullptr));
    CComPtr<IXMLDOMText> nothing;
    // An empty text node is still a child, so the element is written as <Empty></Empty> and not as
    // <Empty/>. The difference makes such a node visible in the output.
    ASSERT_EQ(S_OK, doc->createTextNode(CComBSTR(L""), &nothing));
    ASSERT_EQ(S_OK, empty->appendChild(nothing, nullptr));

    CComPtr<IXMLDOMElement> kinds;
    ASSERT_EQ(S_OK, doc->createElement(CComBSTR(L"K"), &kinds));
    ASSERT_EQ(S_OK, root->appendChild(kinds, nullptr));
    CComPtr<IXMLDOMText> text;
    ASSERT_EQ(S_OK, doc->createTextNode(CComBSTR(L"x\x1By<\r\n"), &text));
    CComPtr<IXMLDOMComment> comment;
    ASSERT_EQ(S_OK, doc->createComment(CComBSTR(L"c\x02<&"), &comment));
    CComPtr<IXMLDOMCDATASection> cdata;
    ASSERT_EQ(S_OK, doc->createCDATASection(CComBSTR(L"d\x03]]>&"), &cdata));
    CComPtr<IXMLDOMProcessingInstruction> pi;
    ASSERT_EQ(S_OK, doc->createProcessingInstruction(CComBSTR(L"go"), CComBSTR(L"e\x04<&"), &pi));
    CComPtr<IXMLDOMProcessingInstruction> bare;
    // With empty data the instruction is written <?bare?>, without a space after the target.
    ASSERT_EQ(S_OK, doc->createProcessingInstruction(CComBSTR(L"bare"), CComBSTR(L""), &bare));
    // The comment goes first, so the indented form opens a line for it after <K>. The text,
    // sections and instructions that follow get no lines of their own, and </K> closes right
    // behind the last one.
    IXMLDOMNode* const leaves[] = {comment, text, cdata, pi, bare};
    for (IXMLDOMNode* leaf : leaves)
        ASSERT_EQ(S_OK, kinds->appendChild(leaf, nullptr));

    const WrittenForms written = Written(doc);
    EXPECT_EQ("<p:R xmlns:p=\"urn:p\" v=\"a\xEF\xBF\xBD"
              "b&#9;&quot;&lt;&amp;&gt;\xEF\xBF\xBD\"><q:C xmlns:q=\"urn:q\"><D xmlns=\"urn:d\"><U xmlns=\"\" "
              "xmlns:t=\"urn:t\" "
              "t:at=\"\"/></D></q:C><Empty></"
              "Empty><K><!--c\xEF\xBF\xBD<&-->x\xEF\xBF\xBDy&lt;&#13;\n<![CDATA[d\xEF\xBF\xBD]]>&]]><?go "
              "e\x4<&?><?bare?></K></p:R>",
              written.plain);
    EXPECT_EQ("<p:R xmlns:p=\"urn:p\" v=\"a\xEF\xBF\xBD"
              "b&#9;&quot;&lt;&amp;&gt;\xEF\xBF\xBD\">\n  <q:C xmlns:q=\"urn:q\">\n    <D xmlns=\"urn:d\">\n      <U "
              "xmlns=\"\" xmlns:t=\"urn:t\" t:at=\"\"/>\n    </D>\n  </q:C>\n  <Empty></Empty>\n  <K>\n    "
              "<!--c\xEF\xBF\xBD<&-->\nx\xEF\xBF\xBDy&lt;&#13;\n<![CDATA[d\xEF\xBF\xBD]]>&]]><?go "
              "e\x4<&?><?bare?></K>\n</p:R>",
              written.indented);
    // A subtree below declarations of its ancestors.
    const WrittenForms below = Written(child);
    // Written alone, the subtree shows its own declarations of q, the default namespace and t, and
    // none for p, which nothing in it uses. In the indented form its depth counts from itself, so
    // q:C starts at the margin and not two spaces in.
    EXPECT_EQ("<q:C xmlns:q=\"urn:q\"><D xmlns=\"urn:d\"><U xmlns=\"\" xmlns:t=\"urn:t\" t:at=\"\"/></D></q:C>",
              below.plain);
    EXPECT_EQ("<q:C xmlns:q=\"urn:q\">\n  <D xmlns=\"urn:d\">\n    <U xmlns=\"\" xmlns:t=\"urn:t\" t:at=\"\"/>\n  "
              "</D>\n</q:C>",
              below.indented);

    // Nodes on their own.
    CComPtr<IXMLDOMAttribute> attribute;
    ASSERT_EQ(S_OK, rootElement->getAttributeNode(CComBSTR(L"v"), &attribute));
    // The attribute comes last and is expected to write nothing in either form, which is why the
    // joined text ends in three bars: one after the instruction and two around empty strings.
    IXMLDOMNode* const alone[] = {text, comment, cdata, pi, attribute};
    std::string each;
    for (IXMLDOMNode* node : alone) {
        const WrittenForms forms = Written(node);
        // Each node adds its plain and its indented form, so one comparison covers ten results. A
        // text on its own is written without escapes, and its indented form loses the line end at
        // its end.
        each += forms.plain + "|" + forms.indented + "|";
    }
    EXPECT_EQ("x\xEF\xBF\xBDy<\r\n|x\xEF\xBF\xBDy<|<!--c\xEF\xBF\xBD<&-->|<!--c\xEF\xBF\xBD<&-->|<![CDATA["
              "d\xEF\xBF\xBD]]>&]]>|<![CDATA[d\xEF\xBF\xBD]]>&]]>|<?go e\x4<&?>|<?go e\x4<&?>|||",
              each);

    // A fragment of an element, a text and a comment.
    CComPtr<IXMLDOMDocumentFragment> fragment;
    ASSERT_EQ(S_OK, doc->createDocumentFragment(&fragment));
    CComPtr<IXMLDOMElement> first;
    ASSERT_EQ(S_OK, doc->createElement(CComBSTR(L"F"), &first));
    CComPtr<IXMLDOMText> between;
    ASSERT_EQ(S_OK, doc->createTextNode(CComBSTR(L"a<b"), &between));
    CComPtr<IXMLDOMComment> last;
    ASSERT_EQ(S_OK, doc->createComment(CComBSTR(L"z"), &last));
    IXMLDOMNode* const parts[] = {first, between, last};
    for (IXMLDOMNode* part : parts)
        ASSERT_EQ(S_OK, fragment->appendChild(part, nullptr));
    const WrittenForms fragmentForms = Written(fragment);
    // The children follow one another without a wrapper. Text directly below the fragment is
    // written without escapes, as for a text node on its own, whereas the same text in an element
    // would have its < escaped.
    EXPECT_EQ("<F/>a<b<!--z-->", fragmentForms.plain);
    // Only the element brings a line end. The comment behind the text gets none, unlike a comment
    // inside an element.
    EXPECT_EQ("<F/>\na<b<!--z-->", fragmentForms.indented);
}

TEST(XmlNamespaces, DeclarationsAppearOnceInTheOutput)
{
    CComPtr<IXMLDOMDocument2> doc = NewDocument();
    CComPtr<IXMLDOMNode> root;
    ASSERT_EQ(S_OK, doc->createNode(CComVariant(1), CComBSTR(L"FDT"), CComBSTR(L"x-schema:A.xml"), &root));
    ASSERT_EQ(S_OK, doc->appendChild(root, nullptr));
    CComQIPtr<IXMLDOMElement> element(root);
    // Declares the prefix on the root before nodes that use it are added. The expected output
    // shows fdt:Type and fdt:tag relying on this declaration instead of repeating it.
    ASSERT_EQ(S_OK, element->setAttribute(CComBSTR(L"xmlns:fdt"), CComVariant(L"x-schema:F.xml")));
    CComPtr<IXMLDOMNode> child;
    ASSERT_EQ(S_OK, doc->createNode(CComVariant(1), CComBSTR(L"Child"), CComBSTR(L"x-schema:A.xml"), &child));
    ASSERT_EQ(S_OK, root->appendChild(child, nullptr));
    CComPtr<IXMLDOMNode> typed;
    ASSERT_EQ(S_OK, doc->createNode(CComVariant(1), CComBSTR(L"fdt:Type"), CComBSTR(L"x-schema:F.xml"), &typed));
    ASSERT_EQ(S_OK, child->appendChild(typed, nullptr));
    CComQIPtr<IXMLDOMElement> childElement(child);
    // Set once Child hangs below the root, so the declaration of fdt is in scope for the
    // attribute's prefix.
    ASSERT_EQ(S_OK, childElement->setAttribute(CComBSTR(L"fdt:tag"), CComVariant(L"T")));
    CComPtr<IXMLDOMElement> plain;
    // An element without a namespace below a default namespace: it needs xmlns="" in the output.
    // Child needs no declaration, as it shares the namespace of its parent.
    ASSERT_EQ(S_OK, doc->createElement(CComBSTR(L"Plain"), &plain));
    ASSERT_EQ(S_OK, root->appendChild(plain, nullptr));

    EXPECT_EQ(L"<FDT xmlns=\"x-schema:A.xml\" xmlns:fdt=\"x-schema:F.xml\"><Child fdt:tag=\"T\"><fdt:Type/></Child>"
              L"<Plain xmlns=\"\"/></FDT>",
              Xml(doc));
    CComBSTR uri;
    childElement->get_namespaceURI(&uri);
    EXPECT_EQ(L"x-schema:A.xml", platform::ToWString(uri));

    // The text reads back to the same namespaces.
    CComPtr<IXMLDOMDocument2> again = Load(Xml(doc), L"xmlns:a='x-schema:A.xml' xmlns:f='x-schema:F.xml'");
    EXPECT_EQ(L"@fdt:tag=T", Select(again, L"/a:FDT/a:Child/@f:tag"));
    EXPECT_EQ(L"fdt:Type", Select(again, L"//f:Type"));
    EXPECT_EQ(L"Plain", Select(again, L"/a:FDT/Plain"));
}

TEST(XmlNamespaces, AnElementsOwnDeclarationIsWrittenOnce)
{
    // An element made without namespace that declares the default namespace itself, and one
    // whose prefix its own declaration binds to another namespace: one declaration each.
    CComPtr<IXMLDOMDocument2> doc = NewDocument();
    CComPtr<IXMLDOMElement> root;
    ASSERT_EQ(S_OK, doc->createElement(CComBSTR(L"FDT"), &root));
    ASSERT_EQ(S_OK, doc->appendChild(root, nullptr));
    // The element was made without a namespace, so a writer that goes by the node alone would add
    // xmlns="" beside this attribute. Two declarations of one name are not well formed.
    ASSERT_EQ(S_OK, root->setAttribute(CComBSTR(L"xmlns"), CComVariant(L"x-schema:A.xml")));
    CComPtr<IXMLDOMNode> typed;
    ASSERT_EQ(S_OK, doc->createNode(CComVariant(1), CComBSTR(L"p:T"), CComBSTR(L"urn:one"), &typed));
    ASSERT_EQ(S_OK, root->appendChild(typed, nullptr));
    CComQIPtr<IXMLDOMElement> typedElement(typed);
    // The element's namespace is urn:one, yet its own attribute binds the prefix to urn:two. The
    // attribute wins in the output, so after a reload the element is in urn:two.
    ASSERT_EQ(S_OK, typedElement->setAttribute(CComBSTR(L"xmlns:p"), CComVariant(L"urn:two")));
    EXPECT_EQ(L"<FDT xmlns=\"x-schema:A.xml\"><p:T xmlns:p=\"urn:two\"/></FDT>", Xml(doc));
    CComPtr<IXMLDOMDocument2> again = NewDocument();
    VARIANT_BOOL ok = VARIANT_FALSE;
    // Loading is the proof that no attribute appears twice, as a parser refuses a repeated one.
    EXPECT_EQ(S_OK, again->loadXML(CComBSTR(Xml(doc).c_str()), &ok));
}

TEST(XmlNamespaces, DocumentListsTheNamespacesItUses)
{
    CComPtr<IXMLDOMDocument2> doc =
        Load(L"<T xmlns='x-schema:DTMTopologyScanSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'/>");
    CComPtr<IXMLDOMSchemaCollection> namespaces;
    ASSERT_EQ(S_OK, doc->get_namespaces(&namespaces));
    LONG length = 0;
    namespaces->get_length(&length);
    std::vector<std::wstring> uris;
    for (LONG i = 0; i < length; ++i) {
        CComBSTR uri;
        namespaces->get_namespaceURI(i, &uri);
        uris.push_back(platform::ToWString(uri));
    }
    // Listed in the order of declaration. The prefix fdt is declared but used by no node, and its
    // namespace is listed all the same.
    EXPECT_EQ((std::vector<std::wstring>{L"x-schema:DTMTopologyScanSchema.xml", L"x-schema:FDTDataTypesSchema.xml"}),
              uris);
    // The list a document gives out cannot be added to; schemas for validation go into a cache of
    // their own, which is set with putref_schemas.
    EXPECT_EQ(E_FAIL, namespaces->add(CComBSTR(L"x"), CComVariant(L"file.xml")));
}

TEST(XmlNodes, NodeValueOfAnElementIsNullAndDoesNotConvert)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<a x='1'>t</a>");
    CComVariant value;
    // S_FALSE is a success code, so a caller that tests only FAILED goes on with a VT_NULL value.
    // Turning that into a string throws, as the next checks show; test the result or the type
    // first.
    EXPECT_EQ(S_FALSE, Root(doc)->get_nodeValue(&value));
    EXPECT_EQ(VT_NULL, value.vt);
    EXPECT_THROW((void)static_cast<_bstr_t>(_variant_t(value)), _com_error);
    EXPECT_EQ(E_FAIL, Root(doc)->put_nodeValue(CComVariant(L"x")));

    CComPtr<IXMLDOMNode> attr;
    ASSERT_EQ(S_OK, doc->selectSingleNode(CComBSTR(L"//@x"), &attr));
    CComVariant attrValue;
    EXPECT_EQ(S_OK, attr->get_nodeValue(&attrValue));
    EXPECT_EQ(L"1", platform::ToWString(attrValue.bstrVal));
    CComPtr<IXMLDOMNode> parent;
    // An attribute belongs to its element but is not its child, so it has no parent node.
    EXPECT_EQ(S_FALSE, attr->get_parentNode(&parent));
}

TEST(XmlNodes, NamesPrefixesAndTypes)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<f:a xmlns:f='urn:f' f:x='1'><!--c--><?pi d?><![CDATA[<z>]]></f:a>");
    CComPtr<IXMLDOMElement> root = Root(doc);
    CComBSTR name, base, prefix, uri;
    root->get_nodeName(&name);
    root->get_baseName(&base);
    root->get_prefix(&prefix);
    root->get_namespaceURI(&uri);
    EXPECT_EQ(L"f:a", platform::ToWString(name));
    EXPECT_EQ(L"a", platform::ToWString(base));
    EXPECT_EQ(L"f", platform::ToWString(prefix));
    EXPECT_EQ(L"urn:f", platform::ToWString(uri));

    CComPtr<IXMLDOMNodeList> children;
    root->get_childNodes(&children);
    LONG length = 0;
    children->get_length(&length);
    ASSERT_EQ(3, length);
    std::vector<std::wstring> names;
    for (LONG i = 0; i < length; ++i) {
        CComPtr<IXMLDOMNode> child;
        children->get_item(i, &child);
        names.push_back(Name(child));
    }
    EXPECT_EQ((std::vector<std::wstring>{L"#comment", L"pi", L"#cdata-section"}), names);
    // The element's text takes in the CDATA content and leaves out the comment and the
    // instruction.
    EXPECT_EQ(L"<z>", Text(root));

    CComPtr<IXMLDOMNamedNodeMap> attributes;
    root->get_attributes(&attributes);
    attributes->get_length(&length);
    EXPECT_EQ(2, length); // the declaration is an attribute too
    CComPtr<IXMLDOMNode> byIndex, byName;
    // Index 0 is the declaration xmlns:f, so index 1 is f:x.
    attributes->get_item(1, &byIndex);
    attributes->getNamedItem(CComBSTR(L"f:x"), &byName);
    // Two ways to the same node give the same interface pointer while it is held, so callers may
    // compare pointers.
    EXPECT_EQ(byIndex.p, byName.p);
    EXPECT_TRUE(byName.IsEqualObject(byIndex));
}

// The list keeps a position and not a node. After a and b the position is 2; with b removed the
// children are a, c, d, so the next step gives d and passes over c. Code that removes nodes while
// walking must allow for that.
TEST(XmlNodes, ChildListsFollowChangesOfTheTree)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<r><a/><b/><c/><d/></r>");
    CComPtr<IXMLDOMNodeList> children;
    ASSERT_EQ(S_OK, Root(doc)->get_childNodes(&children));
    CComPtr<IXMLDOMNode> a, b, c;
    children->nextNode(&a);
    children->nextNode(&b);
    EXPECT_EQ(L"b", Name(b));
    ASSERT_EQ(S_OK, Root(doc)->removeChild(b, nullptr));
    // The list is live: the third child now is d, and the walk goes on from the changed tree.
    children->nextNode(&c);
    EXPECT_EQ(L"d", Name(c));
    CComPtr<IXMLDOMNode> first, second, none;
    children->get_item(1, &second);
    children->get_item(0, &first);
    EXPECT_EQ(L"c", Name(second));
    EXPECT_EQ(L"a", Name(first));
    // Past the end is S_FALSE and not a failure, so the pointer has to be tested as well as the
    // code.
    EXPECT_EQ(S_FALSE, children->get_item(3, &none));
    LONG length = 0;
    children->get_length(&length);
    EXPECT_EQ(3, length);
}

TEST(XmlNodes, EditingTheTree)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<r><a/><b/><c/></r>");
    CComPtr<IXMLDOMElement> root = Root(doc);
    CComPtr<IXMLDOMNode> a, b, c;
    doc->selectSingleNode(CComBSTR(L"//a"), &a);
    doc->selectSingleNode(CComBSTR(L"//b"), &b);
    doc->selectSingleNode(CComBSTR(L"//c"), &c);

    CComPtr<IXMLDOMElement> n;
    doc->createElement(CComBSTR(L"n"), &n);
    // The reference child goes in a variant that holds its IUnknown, since insertBefore takes a
    // VARIANT there.
    CComVariant before(static_cast<IUnknown*>(b.p));
    ASSERT_EQ(S_OK, root->insertBefore(n, before, nullptr));
    EXPECT_EQ(L"<r><a/><n/><b/><c/></r>", Xml(root));

    ASSERT_EQ(S_OK, root->appendChild(a, nullptr)); // moves
    EXPECT_EQ(L"<r><n/><b/><c/><a/></r>", Xml(root));

    CComPtr<IXMLDOMNode> old;
    // The new child comes first, the old one second. a is already a child of root, so it leaves
    // its place at the end: n, b, c, a becomes n, a, c. The replaced node comes back through the
    // last argument.
    ASSERT_EQ(S_OK, root->replaceChild(a, b, &old));
    EXPECT_EQ(L"<r><n/><a/><c/></r>", Xml(root));
    EXPECT_EQ(b.p, old.p);

    CComPtr<IXMLDOMNode> removed;
    ASSERT_EQ(S_OK, root->removeChild(c, &removed));
    EXPECT_EQ(L"<r><n/><a/></r>", Xml(root));
    CComPtr<IXMLDOMNode> parent;
    // The removed node lives on through the pointer c, but it no longer has a parent.
    EXPECT_EQ(S_FALSE, c->get_parentNode(&parent));

    EXPECT_EQ(E_INVALIDARG, root->removeChild(c, nullptr)); // not a child any more
    EXPECT_EQ(E_INVALIDARG, a->appendChild(root, nullptr)); // into its own subtree
    CComPtr<IXMLDOMElement> second;
    doc->createElement(CComBSTR(L"second"), &second);
    EXPECT_EQ(E_FAIL, doc->appendChild(second, nullptr)); // one root element
    // A name cannot start with a digit or contain a space; both are refused when the node is made,
    // so no unwritable name gets into the tree.
    EXPECT_EQ(E_FAIL, doc->createElement(CComBSTR(L"1bad"), &second));
    EXPECT_EQ(E_FAIL, root->setAttribute(CComBSTR(L"bad name"), CComVariant(L"v")));
}

TEST(XmlNodes, AttributesAndClones)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<r a='1'><x k='v'><y/></x></r>");
    CComPtr<IXMLDOMElement> root = Root(doc);
    ASSERT_EQ(S_OK, root->setAttribute(CComBSTR(L"a"), CComVariant(L"2")));
    // A number is stored as its text, here "42". Setting a name that exists, as with a, replaces
    // the value instead of adding a second attribute.
    ASSERT_EQ(S_OK, root->setAttribute(CComBSTR(L"n"), _variant_t(42u)));
    EXPECT_EQ(L"2", Attribute(root, L"a"));
    EXPECT_EQ(L"42", Attribute(root, L"n"));
    EXPECT_EQ(S_OK, root->removeAttribute(CComBSTR(L"a")));
    // Removing an attribute that is not there gives S_FALSE, a success code.
    EXPECT_EQ(S_FALSE, root->removeAttribute(CComBSTR(L"a")));

    CComPtr<IXMLDOMAttribute> attr;
    ASSERT_EQ(S_OK, doc->createAttribute(CComBSTR(L"m"), &attr));
    attr->put_nodeValue(CComVariant(L"z"));
    CComPtr<IXMLDOMNamedNodeMap> map;
    root->get_attributes(&map);
    // The map stands for the element's attributes and is no copy: what is set through it appears
    // in the element's markup, behind the attributes already there.
    ASSERT_EQ(S_OK, map->setNamedItem(attr, nullptr));
    EXPECT_EQ(L"<r n=\"42\" m=\"z\"><x k=\"v\"><y/></x></r>", Xml(root));

    CComPtr<IXMLDOMNode> x, copy, shallow;
    doc->selectSingleNode(CComBSTR(L"//x"), &x);
    ASSERT_EQ(S_OK, x->cloneNode(VARIANT_TRUE, &copy));
    ASSERT_EQ(S_OK, x->cloneNode(VARIANT_FALSE, &shallow));
    EXPECT_EQ(L"<x k=\"v\"><y/></x>", Xml(copy));
    // A shallow clone leaves out the children but keeps the attributes.
    EXPECT_EQ(L"<x k=\"v\"/>", Xml(shallow));
    CComPtr<IXMLDOMNode> parent;
    EXPECT_EQ(S_FALSE, copy->get_parentNode(&parent));
    CComPtr<IXMLDOMDocument> owner;
    copy->get_ownerDocument(&owner);
    // The clone has no parent yet belongs to the same document. Identity is compared as COM
    // objects, because the two pointers are of different interface types.
    EXPECT_TRUE(CComPtr<IXMLDOMNode>(owner.p).IsEqualObject(doc));
}

// The block drops the only direct reference to the document. The node left outside must keep the
// whole tree alive, not just itself: its owner is still reachable and finds the same node again.
TEST(XmlNodes, NodesOutliveTheirDocumentReference)
{
    CComPtr<IXMLDOMNode> node;
    {
        CComPtr<IXMLDOMDocument2> doc = Load(L"<r><a k='v'/></r>");
        doc->selectSingleNode(CComBSTR(L"//a"), &node);
    }
    EXPECT_EQ(L"<a k=\"v\"/>", Xml(node));
    CComPtr<IXMLDOMDocument> owner;
    ASSERT_EQ(S_OK, node->get_ownerDocument(&owner));
    CComPtr<IXMLDOMNode> again;
    EXPECT_EQ(S_OK, owner->selectSingleNode(CComBSTR(L"/r/a"), &again));
    EXPECT_EQ(node.p, again.p);
}

TEST(XmlNodes, NodesMoveBetweenDocumentsAsCopies)
{
    CComPtr<IXMLDOMDocument2> from = Load(L"<r><a k='v'/></r>");
    CComPtr<IXMLDOMDocument2> to = Load(L"<s/>");
    CComPtr<IXMLDOMNode> a, inserted;
    from->selectSingleNode(CComBSTR(L"//a"), &a);
    // Across documents appendChild puts in a copy: a stays where it was, and only the node
    // returned through inserted is in the new tree. Edits made through a afterwards would not
    // reach it.
    ASSERT_EQ(S_OK, Root(to)->appendChild(a, &inserted));
    EXPECT_EQ(L"<s><a k=\"v\"/></s>", Xml(to));
    EXPECT_EQ(L"<r><a k=\"v\"/></r>", Xml(from));
    CComPtr<IXMLDOMDocument> owner;
    inserted->get_ownerDocument(&owner);
    EXPECT_TRUE(CComPtr<IXMLDOMNode>(owner.p).IsEqualObject(to));
}

// A chain of elements far deeper than the parser accepts, built from the bottom through the DOM
// (each level one createElement and appendChild), is written, cloned, read and walked whole.
TEST(XmlNodes, TreesDeeperThanTheStackAllowsAreWrittenAndCloned)
{
    // A walk that called itself once per level would need 200000 stack frames here, so writing,
    // cloning, selecting and validating must all keep their own list of open elements.
    constexpr int kDepth = 200000;
    CComPtr<IXMLDOMDocument2> doc = NewDocument();
    CComPtr<IXMLDOMText> text;
    ASSERT_EQ(S_OK, doc->createTextNode(CComBSTR(L"x"), &text));
    CComPtr<IXMLDOMNode> chain = text.p;
    // Wraps the chain from the inside out. Level 0, the innermost, is f; the odd levels are e, so
    // level 199999, the document element, is e.
    for (int level = 0; level < kDepth; ++level) {
        CComPtr<IXMLDOMElement> element;
        ASSERT_EQ(S_OK, doc->createElement(CComBSTR(level % 2 ? L"e" : L"f"), &element));
        ASSERT_EQ(S_OK, element->appendChild(chain, nullptr));
        chain = element.p;
    }
    ASSERT_EQ(S_OK, doc->appendChild(chain, nullptr));

    std::wstring expected;
    // The opening tags run from the outermost level down and the closing tags back up. At seven
    // characters a level plus the x, the result has 1400001 characters.
    for (int level = kDepth - 1; level >= 0; --level)
        expected += level % 2 ? L"<e>" : L"<f>";
    expected += L"x";
    for (int level = 0; level < kDepth; ++level)
        expected += level % 2 ? L"</e>" : L"</f>";
    // EXPECT_TRUE on the comparison, so that a failure does not print both long strings.
    EXPECT_TRUE(Xml(chain) == expected);
    EXPECT_TRUE(Xml(doc) == expected);
    EXPECT_EQ(L"x", Text(chain));

    CComPtr<IXMLDOMNode> clone;
    ASSERT_EQ(S_OK, chain->cloneNode(VARIANT_TRUE, &clone));
    EXPECT_TRUE(Xml(clone) == expected);
    CComPtr<IXMLDOMNode> documentClone;
    ASSERT_EQ(S_OK, doc->cloneNode(VARIANT_TRUE, &documentClone));
    EXPECT_TRUE(Xml(documentClone) == expected);

    CComPtr<IXMLDOMNodeList> found;
    ASSERT_EQ(S_OK, doc->getElementsByTagName(CComBSTR(L"e"), &found));
    LONG length = 0;
    found->get_length(&length);
    EXPECT_EQ(kDepth / 2, length);
    CComPtr<IXMLDOMSchemaCollection> schemas;
    ASSERT_EQ(S_OK, platform::xml::CreateSchemaCache(&schemas));
    // The cache is empty, so validation has no schema to apply and must succeed.
    ASSERT_EQ(S_OK, doc->putref_schemas(CComVariant(static_cast<IUnknown*>(schemas.p))));
    CComPtr<IXMLDOMParseError> error;
    EXPECT_EQ(S_OK, doc->validate(&error)); // walks every element, none of a schema's namespace
}

// Each item gives three nodes: the element, its id attribute and its text. The tests on memory
// count on that, so a change here shifts their limits.
std::wstring Elements(int count)
{
    std::wstring xml = L"<list>";
    for (int i = 0; i < count; ++i)
        xml += L"<item id='" + std::to_wstring(i) + L"'>text</item>";
    return xml + L"</list>";
}

TEST(XmlMemory, ReloadingOneDocumentKeepsOnlyTheLastTree)
{
    CComPtr<IXMLDOMDocument2> doc = NewDocument();
    CComBSTR text(Elements(1000).c_str());
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(S_OK, doc->loadXML(text, &ok));
    // The size of one tree: 1000 items make 3000 nodes, and the list element and the document come
    // on top.
    const std::size_t one = platform::xml::Testing::NodeCount(doc);
    ASSERT_GT(one, 3000u); // element, attribute and text per item
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(S_OK, doc->loadXML(text, &ok));
    // If replaced trees stayed, the count would be near 201 times the first. The factor of two
    // leaves room for one earlier tree that has not been collected yet.
    EXPECT_LE(platform::xml::Testing::NodeCount(doc), 2 * one);
}

// Of the nodes of a document in document order (an element, its attributes, its children), how
// many lie in memory right after the one before them; and how many follow one before them.
std::pair<std::size_t, std::size_t> AdjacentInMemory(IXMLDOMDocument2* doc)
{
    CComPtr<IXMLDOMNodeList> all;
    // node() does not take in attributes, so they are added by the union, which comes back in
    // document order. The document node itself is not among the results.
    EXPECT_EQ(S_OK, doc->selectNodes(CComBSTR(L"//node() | //@*"), &all));
    std::size_t adjacent = 0;
    std::size_t pairs = 0;
    const platform::xml::detail::Node* last = nullptr;
    CComPtr<IXMLDOMNode> node;
    while (all->nextNode(&node) == S_OK && node) {
        const platform::xml::detail::Node* n = platform::xml::detail::NodeOf(node);
        // The first node has none before it, so n nodes give n - 1 pairs.
        if (last) {
            ++pairs;
            // Compares addresses: last + 1 is the place right behind the previous node, so this
            // holds only if both lie side by side in one block.
            adjacent += n == last + 1 ? 1 : 0;
        }
        last = n;
        // Emptied before the pointer's address is passed to nextNode again; otherwise the held
        // reference would be overwritten.
        node = nullptr;
    }
    return {adjacent, pairs};
}

TEST(XmlMemory, ALoadedTreeLiesInDocumentOrderInMemoryAlsoWhereItTakesThePlaceOfTheLast)
{
    // 800 items of an element, an attribute and a text. The nodes come in blocks that need not
    // follow one another: between blocks a node does not lie next to the one before it.
    CComPtr<IXMLDOMDocument2> doc = NewDocument();
    const CComBSTR text(Elements(800).c_str());
    // The first load fills a new document; the five after it replace a tree, when freed places
    // could be reused out of order.
    for (int load = 0; load < 6; ++load) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        ASSERT_EQ(S_OK, doc->loadXML(text, &ok));
        const auto [adjacent, pairs] = AdjacentInMemory(doc);
        // 800 items of three nodes and the list element are 2401 nodes, which makes 2400 pairs.
        ASSERT_GE(pairs, 2400u);
        // Multiplied out to stay in whole numbers. Of 2400 pairs at least 2352 must be adjacent,
        // which leaves 48 for the steps from one block to the next.
        EXPECT_GE(adjacent * 100, pairs * 98) << "load " << load << ": " << adjacent << " of " << pairs;
    }
}

TEST(XmlMemory, RemovedAndReplacedNodesAreFreed)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<r><slot/></r>");
    CComPtr<IXMLDOMElement> root;
    ASSERT_EQ(S_OK, doc->get_documentElement(&root));
    constexpr int kCycles = 20000;
    for (int i = 0; i < kCycles; ++i) {
        CComPtr<IXMLDOMElement> element;
        ASSERT_EQ(S_OK, doc->createElement(CComBSTR(L"e"), &element));
        ASSERT_EQ(S_OK, element->setAttribute(CComBSTR(L"n"), CComVariant(i)));
        CComPtr<IXMLDOMNode> slot;
        ASSERT_EQ(S_OK, root->get_firstChild(&slot));
        // Takes turns between the two ways to drop a node. Both leave exactly one child, so the
        // first child of the next cycle is the element this one made. Its pointers end with the
        // cycle, so nothing outside holds the removed node.
        if (i % 2) {
            ASSERT_EQ(S_OK, root->replaceChild(element, slot, nullptr));
        } else {
            ASSERT_EQ(S_OK, root->appendChild(element, nullptr));
            ASSERT_EQ(S_OK, root->removeChild(slot, nullptr));
        }
    }
    // Two nodes made per cycle; what the document holds is its root, one element and an attribute.
    EXPECT_LT(platform::xml::Testing::NodeCount(doc), static_cast<std::size_t>(kCycles) / 4);
    EXPECT_EQ(L"<r><e n=\"" + std::to_wstring(kCycles - 1) + L"\"/></r>", Xml(doc));
}

// Four subtrees are removed, each held by one kind of holder only: a node object deep inside, a
// selection, a child list and an attribute map.
TEST(XmlMemory, HeldNodesOfRemovedSubtreesStayValid)
{
    CComPtr<IXMLDOMDocument2> doc =
        Load(L"<r><a><b>deep text</b></a><s><t id='1'/><t id='2'/></s><k><x/><y/></k><m id='m1'/></r>");
    CComPtr<IXMLDOMNode> text;
    CComPtr<IXMLDOMNodeList> selected;
    CComPtr<IXMLDOMNodeList> children;
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    {
        // Finds a node, detaches it from its parent and returns it. The returned pointer is a
        // temporary for the callers below and is gone at the end of their statement, so after that
        // only the list or map taken from it holds the subtree.
        auto take = [&](const wchar_t* query) {
            CComPtr<IXMLDOMNode> node;
            EXPECT_EQ(S_OK, doc->selectSingleNode(CComBSTR(query), &node));
            CComPtr<IXMLDOMNode> parent;
            EXPECT_EQ(S_OK, node->get_parentNode(&parent));
            EXPECT_EQ(S_OK, parent->removeChild(node, nullptr));
            return node;
        };
        // Taken before the removal, while the query can still reach it from the document. The
        // result of the next call is dropped, which leaves this text node as the only hold on the
        // subtree of a.
        ASSERT_EQ(S_OK, doc->selectSingleNode(CComBSTR(L"//b/text()"), &text));
        take(L"/r/a");
        // The query is relative and runs on the detached s, so selecting works outside the
        // document's tree too.
        ASSERT_EQ(S_OK, take(L"/r/s")->selectNodes(CComBSTR(L"t/@id"), &selected));
        ASSERT_EQ(S_OK, take(L"/r/k")->get_childNodes(&children));
        ASSERT_EQ(S_OK, take(L"/r/m")->get_attributes(&attributes));
    }
    // Collections run while the document makes and drops many nodes.
    for (int i = 0; i < 20; ++i) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        // Each load also replaces the tree before it, the first one the rest of r, so the removed
        // subtrees must survive although their document now has other content.
        ASSERT_EQ(S_OK, doc->loadXML(CComBSTR(Elements(500).c_str()), &ok));
    }

    EXPECT_EQ(L"deep text", Text(text));
    CComPtr<IXMLDOMNode> b, a, above;
    // Walking up shows that holding one inner node kept its ancestors as well. The way ends at a,
    // which lost its parent when it was removed.
    ASSERT_EQ(S_OK, text->get_parentNode(&b));
    ASSERT_EQ(S_OK, b->get_parentNode(&a));
    EXPECT_EQ(L"<a><b>deep text</b></a>", Xml(a));
    EXPECT_EQ(S_FALSE, a->get_parentNode(&above));
    std::wstring seen;
    CComPtr<IXMLDOMNode> node;
    while (selected->nextNode(&node) == S_OK && node)
        seen += (seen.empty() ? L"" : L" ") + Describe(node);
    EXPECT_EQ(L"@id=1 @id=2", seen);
    CComPtr<IXMLDOMNode> second;
    ASSERT_EQ(S_OK, children->get_item(1, &second));
    EXPECT_EQ(L"y", Name(second));
    CComPtr<IXMLDOMNode> id;
    ASSERT_EQ(S_OK, attributes->getNamedItem(CComBSTR(L"id"), &id));
    EXPECT_EQ(L"@id=m1", Describe(id));

    // Once nothing holds them, the removed nodes go at the next collection.
    const std::size_t held = platform::xml::Testing::NodeCount(doc);
    // All of them have to go: b and a were fetched from the text and would each keep the same
    // subtree alive, just as the lists and the map keep theirs.
    text = b = a = node = second = id = nullptr;
    selected = children = nullptr;
    attributes = nullptr;
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(S_OK, doc->loadXML(CComBSTR(L"<r/>"), &ok));
    EXPECT_LT(platform::xml::Testing::NodeCount(doc), held);
    EXPECT_EQ(2u, platform::xml::Testing::NodeCount(doc)); // the document and r
}

TEST(XmlParseErrors, ReportCodePositionReasonAndSource)
{
    CComPtr<IXMLDOMDocument2> doc = NewDocument();
    // Starts as VARIANT_TRUE, so the check below shows that a failed load clears it.
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(S_FALSE, doc->loadXML(CComBSTR(L"<a>\n  <b>\n</a>"), &ok));
    EXPECT_EQ(VARIANT_FALSE, ok);
    CComPtr<IXMLDOMParseError> error;
    ASSERT_EQ(S_OK, doc->get_parseError(&error));
    LONG code = 0, line = 0, linepos = 0, filepos = 0;
    error->get_errorCode(&code);
    error->get_line(&line);
    error->get_linepos(&linepos);
    error->get_filepos(&filepos);
    CComBSTR reason, source, url;
    error->get_reason(&reason);
    error->get_srcText(&source);
    error->get_url(&url);
    EXPECT_NE(0, code);
    EXPECT_EQ(3, line);
    EXPECT_GT(linepos, 0);
    EXPECT_GT(filepos, 10);
    EXPECT_FALSE(platform::ToWString(reason).empty());
    // The source text is the line of the error only, not the whole input. The url is empty because
    // the text came from a string.
    EXPECT_EQ(L"</a>", platform::ToWString(source));
    EXPECT_EQ(0u, url.Length());
    CComPtr<IXMLDOMElement> root;
    // A refused text leaves a document without an element.
    EXPECT_EQ(S_FALSE, doc->get_documentElement(&root));
}

TEST(XmlParseErrors, EmptyTextAndUndeclaredPrefixesAreRefused)
{
    // In turn: nothing at all, white space without an element, a prefix that nothing declares, and
    // a comment that is never closed.
    for (const wchar_t* text : {L"", L"   ", L"<p:a/>", L"<a><!-- open"}) {
        CComPtr<IXMLDOMDocument2> doc = NewDocument();
        VARIANT_BOOL ok = VARIANT_TRUE;
        EXPECT_EQ(S_FALSE, doc->loadXML(CComBSTR(text), &ok)) << platform::ToUtf8(std::wstring(text));
        CComPtr<IXMLDOMParseError> error;
        doc->get_parseError(&error);
        LONG code = 0;
        error->get_errorCode(&code);
        EXPECT_NE(0, code);
    }
}

TEST(XmlFiles, LoadSaveAndMissingFiles)
{
    TempFolder folder;
    // The byte E4 is ä in the declared ISO-8859-1 and would not be valid UTF-8 here, so the load
    // must follow the encoding in the declaration.
    folder.Write("in.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a v=\"\xE4\"/>");
    CComPtr<IXMLDOMDocument2> doc = NewDocument();
    VARIANT_BOOL ok = VARIANT_FALSE;
    std::wstring in = (folder / "in.xml").wstring();
    ASSERT_EQ(S_OK, doc->load(CComVariant(in.c_str()), &ok));
    EXPECT_EQ(L"\u00e4", Attribute(Root(doc), L"v"));
    CComBSTR url;
    doc->get_url(&url);
    EXPECT_EQ(in, platform::ToWString(url));

    std::wstring out = (folder / "out.xml").wstring();
    ASSERT_EQ(S_OK, doc->save(CComVariant(out.c_str())));
    // Saving writes UTF-8, so ä takes the two bytes C3 A4. The old encoding name must go from the
    // declaration, or a reader would take those bytes for two characters.
    EXPECT_EQ("<?xml version=\"1.0\"?>\r\n<a v=\"\xC3\xA4\"/>", ReadFile(folder / "out.xml"));

    std::wstring missing = (folder / "missing.xml").wstring();
    // A file that cannot be read is S_FALSE with a parse error, like malformed text, and not a
    // failure code. The error names the path that was tried.
    EXPECT_EQ(S_FALSE, doc->load(CComVariant(missing.c_str()), &ok));
    CComPtr<IXMLDOMParseError> error;
    doc->get_parseError(&error);
    CComBSTR errorUrl;
    error->get_url(&errorUrl);
    EXPECT_EQ(missing, platform::ToWString(errorUrl));
    // Loading and saving work on files: a web address is refused too, by S_FALSE when loading and
    // by E_INVALIDARG when saving.
    EXPECT_EQ(S_FALSE, doc->load(CComVariant(L"http://example.invalid/x.xml"), &ok));
    EXPECT_EQ(E_INVALIDARG, doc->save(CComVariant(L"http://example.invalid/x.xml")));
}

TEST(XmlSafety, ExternalEntitiesAndDtdsAreNeverResolved)
{
    TempFolder folder;
    folder.Write("secret.txt", "SECRET");
    // Holds two things that would show up in a tree if the file were read: the entity's text and a
    // default attribute on a.
    folder.Write("external.dtd", "<!ENTITY leak 'FROMDTD'><!ATTLIST a injected CDATA 'DEFAULTED'>");
    std::string secret = (folder / "secret.txt").string();
    std::string dtd = (folder / "external.dtd").string();
    std::string entityText =
        "<!DOCTYPE a [<!ENTITY ext SYSTEM \"file://" + secret + "\"><!ENTITY inner 'in'>]><a>&ext;&inner;</a>";
    std::string dtdText = "<!DOCTYPE a SYSTEM \"file://" + dtd + "\"><a/>";
    std::string parameterText = "<!DOCTYPE a [<!ENTITY % p SYSTEM \"file://" + dtd + "\"> %p;]><a>&leak;</a>";
    // The outcome must be the same with resolveExternals on: the property can be set but opens no
    // file.
    for (bool resolve : {false, true}) {
        CComPtr<IXMLDOMDocument2> doc = NewDocument();
        doc->put_resolveExternals(resolve ? VARIANT_TRUE : VARIANT_FALSE);
        VARIANT_BOOL ok = VARIANT_FALSE;
        // The load succeeds although ext stays unresolved. Building the wide string from the bytes
        // one by one is enough, as the markup is ASCII.
        ASSERT_EQ(S_OK, doc->loadXML(CComBSTR(std::wstring(entityText.begin(), entityText.end()).c_str()), &ok));
        EXPECT_EQ(L"in", Text(doc)); // the internal entity only
        EXPECT_EQ(std::wstring::npos, Xml(doc).find(L"SECRET"));

        CComPtr<IXMLDOMDocument2> withDtd = NewDocument();
        withDtd->put_resolveExternals(resolve ? VARIANT_TRUE : VARIANT_FALSE);
        ASSERT_EQ(S_OK, withDtd->loadXML(CComBSTR(std::wstring(dtdText.begin(), dtdText.end()).c_str()), &ok));
        // The reference to the DTD does no harm to the load, and a has no injected attribute, so
        // the file's defaults were not applied.
        EXPECT_EQ(L"<a/>", Xml(Root(withDtd)));

        // An external parameter entity is not read either: whatever the load makes of the
        // unresolved reference, nothing of the file gets in.
        CComPtr<IXMLDOMDocument2> withParameter = NewDocument();
        withParameter->put_resolveExternals(resolve ? VARIANT_TRUE : VARIANT_FALSE);
        withParameter->loadXML(CComBSTR(std::wstring(parameterText.begin(), parameterText.end()).c_str()), &ok);
        EXPECT_EQ(std::wstring::npos, Xml(withParameter).find(L"FROMDTD"));
        EXPECT_EQ(std::wstring::npos, Xml(withParameter).find(L"DEFAULTED"));
    }
}

TEST(XmlSafety, EntitiesThatExpandToNoTextLeaveNoTextNode)
{
    const std::wstring declarations = L"<!DOCTYPE r [<!ENTITY none ''><!ENTITY blank ' '><!ENTITY x 'x'>]>";
    // An empty text node would be written as <r></r>, so <r/> shows that none was made. White
    // space is judged on the joined text: &blank;&x; gives " x", which is kept whole, while
    // &blank; alone is dropped unless white space is preserved.
    struct Case {
        const wchar_t* body;
        bool preserve;
        const wchar_t* xml;
    } cases[] = {
        {L"<r>&none;</r>", false, L"<r/>"},          {L"<r>&none;</r>", true, L"<r/>"},
        {L"<r>&blank;</r>", false, L"<r/>"},         {L"<r>&blank;</r>", true, L"<r> </r>"},
        {L"<r>&blank;&x;</r>", false, L"<r> x</r>"}, {L"<r><a/>&none;<b/></r>", false, L"<r><a/><b/></r>"},
    };
    for (const Case& c : cases) {
        CComPtr<IXMLDOMDocument2> doc = NewDocument();
        doc->put_preserveWhiteSpace(c.preserve ? VARIANT_TRUE : VARIANT_FALSE);
        VARIANT_BOOL ok = VARIANT_FALSE;
        ASSERT_EQ(S_OK, doc->loadXML(CComBSTR((declarations + c.body).c_str()), &ok)) << c.body;
        const std::wstring xml = Xml(Root(doc));
        EXPECT_EQ(c.xml, xml) << c.body;
        // The markup loads again into the same markup.
        CComPtr<IXMLDOMDocument2> again = NewDocument();
        again->put_preserveWhiteSpace(c.preserve ? VARIANT_TRUE : VARIANT_FALSE);
        ASSERT_EQ(S_OK, again->loadXML(CComBSTR(xml.c_str()), &ok)) << c.body;
        EXPECT_EQ(xml, Xml(Root(again))) << c.body;
    }
}

TEST(XmlSafety, NestedEntityExpansionIsRefused)
{
    std::wstring bomb = L"<!DOCTYPE a [<!ENTITY e0 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>";
    // Each level names the one below ten times, so e12 stands for 10 to the power of 12 copies of
    // e0, from a text of a few hundred characters per level at most. The load must stop by a limit
    // instead of expanding it.
    for (int i = 1; i <= 12; ++i) {
        std::wstring previous = L"&e" + std::to_wstring(i - 1) + L";";
        bomb += L"<!ENTITY e" + std::to_wstring(i) + L" '";
        for (int k = 0; k < 10; ++k)
            bomb += previous;
        bomb += L"'>";
    }
    bomb += L"]><a>&e12;</a>";
    CComPtr<IXMLDOMDocument2> doc = NewDocument();
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(S_FALSE, doc->loadXML(CComBSTR(bomb.c_str()), &ok));
    EXPECT_EQ(VARIANT_FALSE, ok);
}

TEST(XmlSafety, MarkupInAnEntityIsJudgedAsIfWrittenInPlace)
{
    // A name that is no qualified name is refused in place; inside an entity's text too, so that
    // no loaded document serialises to markup that does not load again.
    const wchar_t* const texts[] = {
        L"<r><::r/></r>",
        L"<!DOCTYPE r [<!ENTITY e 'e<::r/>x'>]><r>&e;</r>",
    };
    for (const wchar_t* text : texts) {
        CComPtr<IXMLDOMDocument2> doc = NewDocument();
        VARIANT_BOOL ok = VARIANT_TRUE;
        EXPECT_EQ(S_FALSE, doc->loadXML(CComBSTR(text), &ok)) << text;
        EXPECT_EQ(VARIANT_FALSE, ok) << text;
    }
    CComPtr<IXMLDOMDocument2> doc = NewDocument();
    VARIANT_BOOL ok = VARIANT_FALSE;
    // The counterpart: a prefixed element whose declaration stands in the entity with it is
    // accepted and becomes part of the tree, between the pieces of text around it.
    ASSERT_EQ(S_OK, doc->loadXML(CComBSTR(L"<!DOCTYPE r [<!ENTITY e 'e<a:b xmlns:a=\"u\"/>x'>]><r>&e;</r>"), &ok));
    EXPECT_EQ(L"<r>e<a:b xmlns:a=\"u\"/>x</r>", Xml(Root(doc)));
}

TEST(XmlCreation, FailingCreationIsReported)
{
    // The switch stays on until it is reset, so the check in between is an EXPECT: a failing
    // ASSERT would leave the test with creation still failing for those that follow.
    platform::xml::Testing::SetCreationFails(true);
    CComPtr<IXMLDOMDocument2> doc;
    EXPECT_EQ(E_OUTOFMEMORY, platform::xml::CreateDOMDocument(&doc));
    platform::xml::Testing::SetCreationFails(false);
    CComPtr<IXMLDOMDocument2> byClass;
    EXPECT_EQ(S_OK, platform::xml::CreateXmlObject(CLSID_DOMDocument30, __uuidof(IXMLDOMDocument2),
                                                   reinterpret_cast<void**>(&byClass)));
    EXPECT_NE(nullptr, byClass.p);
    CComPtr<IUnknown> other;
    // An id that belongs to no XML class is answered with the code COM uses for an unregistered
    // class.
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              platform::xml::CreateXmlObject(GUID{}, IID_IUnknown, reinterpret_cast<void**>(&other)));
}

// Each kind of node answers the interfaces of its kind, and those of no other kind.
TEST(XmlNodeKinds, EachNodeAnswersTheInterfacesOfItsKind)
{
    CComPtr<IXMLDOMDocument2> doc = Load(L"<a/>");
    CComPtr<IXMLDOMText> text;
    CComPtr<IXMLDOMCDATASection> cdata;
    CComPtr<IXMLDOMComment> comment;
    CComPtr<IXMLDOMProcessingInstruction> pi;
    CComPtr<IXMLDOMDocumentFragment> fragment;
    CComPtr<IXMLDOMAttribute> attribute;
    ASSERT_EQ(S_OK, doc->createTextNode(_bstr_t(L"t"), &text));
    ASSERT_EQ(S_OK, doc->createCDATASection(_bstr_t(L"c"), &cdata));
    ASSERT_EQ(S_OK, doc->createComment(_bstr_t(L"m"), &comment));
    ASSERT_EQ(S_OK, doc->createProcessingInstruction(_bstr_t(L"p"), _bstr_t(L"d"), &pi));
    ASSERT_EQ(S_OK, doc->createDocumentFragment(&fragment));
    ASSERT_EQ(S_OK, doc->createAttribute(_bstr_t(L"x"), &attribute));
    CComPtr<IXMLDOMElement> element = Root(doc);
    ASSERT_NE(element, nullptr);

    const IID text_ = __uuidof(IXMLDOMText);
    const IID characterData = __uuidof(IXMLDOMCharacterData);
    const IID section = __uuidof(IXMLDOMCDATASection);
    const IID comment_ = __uuidof(IXMLDOMComment);
    const IID instruction = __uuidof(IXMLDOMProcessingInstruction);
    const IID fragment_ = __uuidof(IXMLDOMDocumentFragment);
    const IID attribute_ = __uuidof(IXMLDOMAttribute);
    const IID element_ = __uuidof(IXMLDOMElement);
    const IID document = __uuidof(IXMLDOMDocument);
    const IID document2 = __uuidof(IXMLDOMDocument2);
    const std::vector<IID> all{text_,     characterData, section,  comment_, instruction,
                               fragment_, attribute_,    element_, document, document2};
    struct Case {
        const char* kind;
        // Not counted as a reference: the smart pointers above own the nodes for the whole test.
        IUnknown* node;
        // Base interfaces count too: a CDATA section derives from text and text from character
        // data, so a section answers three ids and a comment two.
        std::vector<IID> answered;
    };
    const Case cases[] = {
        {"text", text, {text_, characterData}},
        {"CDATA section", cdata, {section, text_, characterData}},
        {"comment", comment, {comment_, characterData}},
        {"processing instruction", pi, {instruction}},
        {"fragment", fragment, {fragment_}},
        {"attribute", attribute, {attribute_}},
        {"element", element, {element_}},
        {"document", doc, {document, document2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        for (const IID& iid : all) {
            const bool answers = std::find(c.answered.begin(), c.answered.end(), iid) != c.answered.end();
            // Starts as a value that is not null, so a refusal that leaves the pointer untouched
            // is noticed. COM requires null there.
            void* out = reinterpret_cast<void*>(1);
            const HRESULT hr = c.node->QueryInterface(iid, &out);
            if (answers) {
                EXPECT_EQ(S_OK, hr);
                EXPECT_EQ(out, static_cast<void*>(c.node)) << "the node's own interface";
                // A successful QueryInterface has added a reference, which must be given back.
                if (SUCCEEDED(hr))
                    static_cast<IUnknown*>(out)->Release();
            } else {
                EXPECT_EQ(E_NOINTERFACE, hr);
                EXPECT_EQ(out, nullptr);
            }
        }
        CComPtr<IXMLDOMNode> node;
        // IXMLDOMNode is left out of the list above because all the kinds share it.
        EXPECT_EQ(S_OK, c.node->QueryInterface(__uuidof(IXMLDOMNode), reinterpret_cast<void**>(&node)));
    }
}

} // namespace
