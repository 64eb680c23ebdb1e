// The XML helpers: documents written and read, namespaces of new children and attributes, value
// forms, readers, XPath, stylesheets under their security limits, and parsing hostile text.
#include "xml/xml_element.h"

#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "xml/namespace_names.h"
#include "xml_test_support.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxslt/xsltInternals.h>

#include <clocale>
#include <filesystem>
#include <string>

namespace {

// Start of each text that XMLElement::toString returns for a document. The line feed after it is
// part of the output and is compared too.
std::string const declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A document with root element "r" built with the helpers.
struct BuiltDocument {
    xmlNode* root = XMLElement::newNode("r");
    xmlDoc* doc = XMLElement::toDoc(root);
    // Frees the whole tree, including root and the children added by a test, so those nodes must
    // not be freed on their own.
    ~BuiltDocument() { xmlFreeDoc(doc); }
    // The false leaves the document alive, so text() can be called repeatedly and the destructor
    // still has something to free.
    std::string text() const { return XMLElement::toString(doc, false).getUTF8(); }
};

} // namespace

TEST(XmlElement_ToStringWritesDeclarationTreeAndLineFeed)
{
    xmlDoc* doc = XMLElement::toDoc(dvr::UString("<time></time>"));
    REQUIRE CHECK(doc != nullptr);
    XMLElement::setNodeValue(XMLElement::docRoot(doc), "PT01H01M10S");
    // With true the call also frees the document, so doc must not be used after this line.
    dvr::UString const text = XMLElement::toString(doc, true);
    CHECK_EQUAL(declaration + "<time>PT01H01M10S</time>\n", text.getUTF8());
    CHECK(xmltest::xmllintAccepts(text.getUTF8()));
    // The cast picks the overload for documents, as toString also accepts a node. Null gives an
    // empty string, without even the declaration.
    CHECK_EQUAL("", XMLElement::toString(static_cast<xmlDoc*>(nullptr), true).getUTF8());

    // A node written alone goes into a document of its own, freed with it.
    xmlNode* node = XMLElement::newNode("a", "x");
    CHECK_EQUAL(declaration + "<a>x</a>\n", XMLElement::toString(node).getUTF8());
}

// Shows how a new child gets its namespace: from a declaration of the URI that can be found in the
// document, and otherwise from its parent.
TEST(XmlElement_NewChildTakesRootDeclarationOrParentNamespace)
{
    BuiltDocument built;
    dvr::UString const uri = "urn:example:p";
    // The URI is not declared yet, so the child gets no namespace. Declaring it on the next line
    // does not change this child: it is still written as before, without a prefix.
    XMLElement::addChild(built.root, "before", uri, dvr::UString());
    CHECK(XMLElement::addNamespace(built.root, uri, "p", true) != nullptr);
    // The URI is now found on the root, so the child is written as p:after, with the number 0 as
    // its text.
    xmlNode* declared = XMLElement::addChild(built.root, "after", uri, 0);
    XMLElement::addChild(declared, "inner", dvr::UString(), "v");
    // An undeclared URI is neither declared nor reported. The child takes its parent's namespace
    // and becomes p:flag, just as inner does with an empty URI.
    XMLElement::addBoolChild(declared, "flag", "urn:undeclared", true);
    // Seconds are written as one number without minutes or hours, so 600 gives PT600S. A negative
    // duration is written like zero.
    XMLElement::addDurationChild(built.root, "d1", dvr::UString(), 600);
    XMLElement::addDurationChild(built.root, "d2", dvr::UString(), -1);
    XMLElement::addDurationChild(built.root, "d3", dvr::UString(), 0);
    CHECK_EQUAL(declaration +
                    "<r xmlns:p=\"urn:example:p\"><before/><p:after>0<p:inner>v</p:inner><p:flag>true</p:flag>"
                    "</p:after><d1>PT600S</d1><d2>PT0S</d2><d3>PT0S</d3></r>\n",
                built.text());
    // The first child of declared is its text 0, so next is needed to reach the inner element.
    CHECK_EQUAL(uri.getUTF8(), XMLElement::nameSpace(declared->children->next).getUTF8());
    CHECK(xmltest::xmllintAccepts(built.text()));

    // Without a document no namespace is found at all.
    xmlNode* loose = XMLElement::newNode("loose");
    // The URI cannot be looked up for a node outside a document, and the parent has no namespace
    // to pass on, so ns stays null. Freeing loose frees the child with it.
    xmlNode* child = XMLElement::addChild(loose, "c", uri, dvr::UString());
    CHECK(child->ns == nullptr);
    xmlFreeNode(loose);
}

TEST(XmlElement_ValuesAreEscapedOnceAndReadBack)
{
    dvr::UString const value = "a<b&c \"q\" >";
    BuiltDocument built;
    xmlNode* child = XMLElement::addChild(built.root, "c", dvr::UString(), value);
    // Set after the child was added, yet the checks below still find the c element. Setting the
    // value of a node therefore does not remove its child elements.
    XMLElement::setNodeValue(built.root, value);
    XMLElement::addAttribute(built.root, "at", value);
    std::string const text = built.text();
    CHECK(text.find("<c>a&lt;b&amp;c \"q\" &gt;</c>") != std::string::npos);
    // Quotes are escaped in an attribute but left alone in element text. A value escaped twice
    // would show &amp;lt; here and fail.
    CHECK(text.find("at=\"a&lt;b&amp;c &quot;q&quot; &gt;\"") != std::string::npos);
    CHECK(xmltest::xmllintAccepts(text));

    // Parsing the text again must give back the original value from both the element and the
    // attribute, which shows that writing and reading are each other's inverse.
    xmltest::Document reread{dvr::UString::fromUTF8(text)};
    REQUIRE CHECK(reread.valid());
    xmlNode* root = XMLElement::docRoot(reread.get());
    CHECK_EQUAL(value.getUTF8(), XMLElement::nodeValue(root->children).getUTF8());
    CHECK_EQUAL(value.getUTF8(), XMLElement::attributeValue(root, "at").getUTF8());
    CHECK_EQUAL(value.getUTF8(), XMLElement::nodeValue(child).getUTF8());
}

TEST(XmlElement_AttributeForms)
{
    // The attributes are written in the order in which they were added, and an empty value is kept
    // as empty="" instead of being dropped.
    BuiltDocument built;
    // The XML namespace is bound in every document; a loose node has none to find.
    XMLElement::addAttribute(built.root, "lang", "en", dvr::xmlns::xml);
    XMLElement::addAttribute(built.root, "empty", dvr::UString());
    XMLElement::addIntAttribute(built.root, "i", -12);
    XMLElement::addBoolAttribute(built.root, "b", false);
    CHECK_EQUAL(declaration + "<r xml:lang=\"en\" empty=\"\" i=\"-12\" b=\"false\"/>\n", built.text());
    xmlNode* loose = XMLElement::newNode("n");
    XMLElement::addAttribute(loose, "lang", "en", dvr::xmlns::xml);
    // toString takes over the loose node and frees it, so there is no xmlFreeNode here.
    CHECK_EQUAL(declaration + "<n lang=\"en\"/>\n", XMLElement::toString(loose).getUTF8());

    // Doubles as %g writes them, whatever the process locale.
    std::string const previous = std::setlocale(LC_ALL, nullptr);
    // Finnish writes a decimal comma, so a conversion that followed the locale would give 0,5. If
    // the locale is not installed, the loop still runs in the old one and the last check of the
    // test reports it.
    bool const finnish = std::setlocale(LC_ALL, "fi_FI.UTF-8") != nullptr;
    // Six significant digits are kept: 0.1234567 is rounded to 0.123457, and 1234567 needs an
    // exponent because it has seven digits before the point.
    struct Case {
        double value;
        char const* text;
    } const cases[] = {{1.0, "1"}, {0.5, "0.5"}, {-0.25, "-0.25"}, {0.1234567, "0.123457"},
                       {1234567.0, "1.23457e+06"}, {0.0000001, "1e-07"}};
    for (auto const& c : cases) {
        xmlNode* node = XMLElement::newNode("n");
        XMLElement::addAttribute(node, "v", c.value);
        CHECK_CASE_EQUAL(c.text, c.text, XMLElement::attributeValue(node, "v").getUTF8());
        xmlFreeNode(node);
    }
    // Restored before the final check, so that later tests run in the locale they expect.
    std::setlocale(LC_ALL, previous.c_str());
    CHECK(finnish);
}

TEST(XmlElement_NamespaceDeclarations)
{
    BuiltDocument built;
    // Without a prefix and without the flag a prefix is generated, here ns1.
    CHECK(XMLElement::addNamespace(built.root, "urn:a", dvr::UString(), false) != nullptr);
    CHECK(XMLElement::addNamespace(built.root, "urn:b", "x", false) != nullptr);
    // A prefix already declared on the node: null with the flag, a generated one without.
    CHECK(XMLElement::addNamespace(built.root, "urn:c", "x", true) == nullptr);
    // The prefix x already belongs to urn:b and is not rebound. The new declaration gets the next
    // generated prefix, ns2.
    CHECK(XMLElement::addNamespace(built.root, "urn:c", "x", false) != nullptr);
    // An empty URI is refused even without the flag. An empty prefix is refused when the flag is
    // set, because the flag rules out a generated one.
    CHECK(XMLElement::addNamespace(built.root, dvr::UString(), "y", false) == nullptr);
    CHECK(XMLElement::addNamespace(built.root, "urn:d", dvr::UString(), true) == nullptr);
    // A text node cannot carry a namespace declaration, so the call on it must return null. Once
    // added to the root, the node is freed with the document.
    xmlNode* text = xmlNewText(BAD_CAST "t");
    xmlAddChild(built.root, text);
    CHECK(XMLElement::addNamespace(text, "urn:e", "e", false) == nullptr);
    CHECK_EQUAL(declaration + "<r xmlns:ns1=\"urn:a\" xmlns:x=\"urn:b\" xmlns:ns2=\"urn:c\">t</r>\n", built.text());
}

// Reads each text three ways, both as node content and as an attribute where a reader for that
// exists. Text that does not fit a reader gives 0 or false and no error.
TEST(XmlElement_ReadersOfNumbersFlagsAndDurations)
{
    // Numbers are read from the start, after leading blanks, up to the first character that does
    // not fit, so 12px gives 12; a value too large stops at 2147483647. Only the exact word true
    // is a true flag, not True, a blank before it, or 1. A duration with several parts, such as
    // PT01M05S, reads as 0.
    struct Case {
        char const* text;
        int number;
        bool flag;
        long long duration;
    } const cases[] = {
        {"12px", 12, false, 0},        {"  -7", -7, false, 0},         {"letters", 0, false, 0},
        {"true", 0, true, 0},          {"True", 0, false, 0},          {" true", 0, false, 0},
        {"1", 1, false, 0},            {"PT05S", 0, false, 5},         {"PT600S", 0, false, 600},
        {"PT01M05S", 0, false, 0},     {"PT01H01M10S", 0, false, 0},   {"PT5", 0, false, 0},
        {"PT10M", 0, false, 10},       {"", 0, false, 0},              {"PT-3S", 0, false, -3},
        {"99999999999", 2147483647, false, 0},
    };
    for (auto const& c : cases) {
        dvr::UString const text = dvr::UString::fromUTF8(c.text);
        xmlNode* node = XMLElement::newNode("v", text);
        XMLElement::addAttribute(node, "a", text);
        CHECK_CASE_EQUAL(c.text, c.number, XMLElement::intNodeValue(node));
        CHECK_CASE_EQUAL(c.text, c.flag, XMLElement::boolNodeValue(node));
        CHECK_CASE_EQUAL(c.text, c.duration, static_cast<long long>(XMLElement::durationNodeValue(node)));
        CHECK_CASE_EQUAL(c.text, c.number, XMLElement::intAttributeValue(node, "a"));
        CHECK_CASE_EQUAL(c.text, c.flag, XMLElement::boolAttributeValue(node, "a"));
        // An attribute that is present but empty counts as missing, so the row with empty text
        // expects false.
        CHECK_CASE_EQUAL(c.text, *c.text != 0, XMLElement::hasAttribute(node, "a"));
        xmlFreeNode(node);
    }
}

// Elements and attributes are found by local name: r matches s:r, and lang finds t:lang.
TEST(XmlElement_NamesChildValuesAndAttributesIgnoreNamespaces)
{
    xmltest::Document doc{dvr::UString("<s:r xmlns:s=\"urn:s\" xmlns:t=\"urn:t\" t:lang=\"fi\">\n <s:a>1</s:a>"
                                       "<b>2</b><c>3<d>4</d></c></s:r>")};
    REQUIRE CHECK(doc.valid());
    xmlNode* root = XMLElement::docRoot(doc.get());
    CHECK(XMLElement::isElement("r", root));
    CHECK_EQUAL("", XMLElement::name(root->children).getUTF8()); // the whitespace text node
    // libxml2 names text nodes "text" internally. isElement must look at the node type as well, or
    // whitespace would pass for an element of that name.
    CHECK(!XMLElement::isElement("text", root->children));
    CHECK_EQUAL("1", XMLElement::childElementValue("a", root).getUTF8());
    CHECK_EQUAL("", XMLElement::childElementValue("b", root).getUTF8()); // the third child
    // Three steps on from the whitespace node is the element c. Its value joins its own text with
    // that of its child d, 3 and 4.
    CHECK_EQUAL("34", XMLElement::nodeValue(root->children->next->next->next).getUTF8());
    CHECK_EQUAL("fi", XMLElement::attributeValue(root, "lang").getUTF8());
    CHECK_EQUAL("", XMLElement::attributeValue(root, "missing").getUTF8());
    CHECK_EQUAL("urn:s", XMLElement::nameSpace(root).getUTF8());
}

TEST(XmlElement_NamespaceLookupsAndQualifiedValues)
{
    xmltest::Document doc{dvr::UString("<r xmlns:tns1=\"http://www.onvif.org/ver10/topics\" "
                                       "xmlns:tt=\"http://www.onvif.org/ver10/schema\" xmlns=\"urn:default\">"
                                       "<a xmlns:x=\"urn:x\"><b/></a></r>")};
    REQUIRE CHECK(doc.valid());
    xmlNode* root = XMLElement::docRoot(doc.get());
    // The markup has no blanks between the tags, so the first child of the root is a and its first
    // child is b. Adding whitespace to the text would break this line.
    xmlNode* b = root->children->children;
    // The prefix comes from a declaration on an ancestor, and the value is returned as prefix,
    // colon and value. With an unknown URI, as in the last of these checks, the value comes back
    // unchanged.
    CHECK_EQUAL("tns1:Device/Trigger",
                XMLElement::setNamespaceForValue("Device/Trigger", dvr::xmlns::onvifTopics, b).getUTF8());
    CHECK_EQUAL(dvr::xmlns::onvifSchema, XMLElement::nameSpaceUri("tt", b).getUTF8());
    CHECK_EQUAL("", XMLElement::nameSpaceUri("x", b).getUTF8()); // only the root's declarations count
    // Going from URI to prefix also finds declarations between the node and the root, unlike
    // nameSpaceUri above, which does not find x.
    CHECK_EQUAL("x", XMLElement::namespacePrefix("urn:x", b).getUTF8());
    CHECK_EQUAL("", XMLElement::namespacePrefix("urn:nothing", b).getUTF8());
    // The default namespace has no prefix, so the answer is the same empty string as for an
    // unknown URI. A caller cannot tell the two apart from it.
    CHECK_EQUAL("", XMLElement::namespacePrefix("urn:default", b).getUTF8());
    CHECK_EQUAL("v", XMLElement::setNamespaceForValue("v", "urn:nothing", b).getUTF8());

    // The nearest declarations come first: x from the element a, then tns1 and tt from the root.
    // The default namespace is left out, which makes three entries and not four.
    XMLNamespaces const found = XMLElement::namespaces(b);
    REQUIRE CHECK_EQUAL(3u, found.size());
    CHECK_EQUAL("x", found[0].prefix.getUTF8());
    CHECK_EQUAL("tns1", found[1].prefix.getUTF8());
    CHECK_EQUAL(dvr::xmlns::onvifSchema, found[2].uri.getUTF8());
    xmlNode* loose = XMLElement::newNode("loose");
    CHECK(XMLElement::namespaces(loose).empty());
    xmlFreeNode(loose);
}

TEST(XmlElement_XPathMatchesOnlyBooleanTrue)
{
    xmltest::Document doc{dvr::UString("<m xmlns:tt=\"http://www.onvif.org/ver10/schema\"><tt:SimpleItem "
                                       "Name=\"State\" Value=\"true\"/></m>")};
    REQUIRE CHECK(doc.valid());
    std::vector<XMLNamespace> const tt{{"tt", dvr::xmlns::onvifSchema}};
    // An expression matches when it evaluates to the boolean true. A node set or a number is not
    // converted, so //tt:SimpleItem fails although it finds a node. An unbound prefix, a missing
    // parenthesis and a binding without a prefix give false as well, with no other sign of an
    // error.
    struct Case {
        char const* expression;
        std::vector<XMLNamespace> bindings;
        bool matched;
    } const cases[] = {
        {"boolean(//tt:SimpleItem)", tt, true},
        {"//tt:SimpleItem", tt, false},
        {"//tt:SimpleItem[@Name='State']/@Value = 'true'", tt, true},
        {"boolean(//zz:SimpleItem)", tt, false},
        {"boolean(//tt:SimpleItem", tt, false},
        {"count(//tt:SimpleItem)", tt, false},
        {"boolean(//tt:SimpleItem)", {{"", dvr::xmlns::onvifSchema}}, false},
        {"boolean(//tt:Other)", tt, false},
        {"boolean(SimpleItem)", tt, false},
    };
    for (auto const& c : cases)
        CHECK_CASE_EQUAL(c.expression, c.matched, XMLElement::xpathBooleanMatch(dvr::UString::fromUTF8(c.expression), doc.get(), c.bindings));
    // Without a document the answer is false, even for an expression that needs no document.
    CHECK(!XMLElement::xpathBooleanMatch("true()", nullptr, tt));
}

TEST(XmlElement_StylesheetTransformsButMayNotWriteFiles)
{
    dvr::testing::TempFolder folder;
    auto const sheet = folder.write("page.xsl", R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><html><xsl:value-of select="/w/@title"/></html></xsl:template></xsl:stylesheet>)");
    // The raw string is closed and opened again around the path, because the output file must lie
    // inside the temporary folder. xsl:document makes the transformation write a second file,
    // which is what has to be refused.
    auto const writer = folder.write("writer.xsl", R"(<xsl:stylesheet version="1.1" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><xsl:document href=")" + folder.file("written.txt").string() + R"(" method="text">x</xsl:document><done/></xsl:template></xsl:stylesheet>)");

    xsltStylesheet* page = XMLElement::parseStylesheet(dvr::UString::fromUTF8(sheet.string()));
    REQUIRE CHECK(page != nullptr);
    // Handed over to the next call, whose last argument makes it free the input. The stylesheet
    // stays with the test and is freed below, after its second use.
    xmlDoc* input = XMLElement::toDoc(dvr::UString("<w title=\"a&amp;b\"/>"));
    // The title is read as a&b, and the ampersand is escaped again when the result is written.
    CHECK_EQUAL(declaration + "<html>a&amp;b</html>\n", XMLElement::toString(input, page, true).getUTF8());
    CHECK_EQUAL("", XMLElement::toString(nullptr, page, true).getUTF8());
    xsltFreeStylesheet(page);

    xsltStylesheet* blocked = XMLElement::parseStylesheet(dvr::UString::fromUTF8(writer.string()));
    // The stylesheet itself loads without complaint; the refusal comes only when it is applied.
    REQUIRE CHECK(blocked != nullptr);
    // A refused write makes the whole result empty. The done element, which the template would
    // produce after the write, is not returned either.
    CHECK_EQUAL("", XMLElement::toString(XMLElement::toDoc(dvr::UString("<w/>")), blocked, true).getUTF8());
    CHECK(!std::filesystem::exists(folder.file("written.txt")));
    xsltFreeStylesheet(blocked);

    CHECK(XMLElement::parseStylesheet(dvr::UString::fromUTF8(folder.file("missing.xsl").string())) == nullptr);
}

namespace {

// Global because libxml2 calls the loader through a plain function pointer that carries no data of
// the test.
int g_entityLoads = 0;

// Takes the place of libxml2's loader and reads no file or address. It counts the call and returns
// a declaration of the entity e, so a load would show up twice: in the counter and as LEAKED in
// the document.
xmlParserInput* countingLoader(char const*, char const*, xmlParserCtxt* context)
{
    ++g_entityLoads;
    return xmlNewStringInputStream(context, BAD_CAST "<!ENTITY e \"LEAKED\">");
}

// Switches on every process-wide parser default that would load or substitute entities, as other
// code of the process may, and counts the external loads that still happen.
struct UnsafeDefaults {
    // This setter returns the previous value, so saving and switching are one step; keepBlanks
    // below works the same way. The two plain variables and the loader are only saved here and
    // changed in the constructor body, after all members are initialised.
    int substitute = xmlSubstituteEntitiesDefault(1);
    int loadDtd = xmlLoadExtDtdDefaultValue;
    int validate = xmlDoValidityCheckingDefaultValue;
    int keepBlanks = xmlKeepBlanksDefault(0);
    xmlExternalEntityLoader loader = xmlGetExternalEntityLoader();
    UnsafeDefaults()
    {
        // Any value other than zero makes libxml2 load external DTDs; these flags also ask it to
        // fill in default attributes.
        xmlLoadExtDtdDefaultValue = XML_DETECT_IDS | XML_COMPLETE_ATTRS;
        xmlDoValidityCheckingDefaultValue = 1;
        xmlSetExternalEntityLoader(countingLoader);
        // The counter outlives the object, so each use has to start again from zero.
        g_entityLoads = 0;
    }
    // The defaults belong to the whole process. Without this, later tests would parse with
    // entities substituted, blanks dropped and the counting loader in place.
    ~UnsafeDefaults()
    {
        xmlSubstituteEntitiesDefault(substitute);
        xmlLoadExtDtdDefaultValue = loadDtd;
        xmlDoValidityCheckingDefaultValue = validate;
        xmlKeepBlanksDefault(keepBlanks);
        xmlSetExternalEntityLoader(loader);
    }
};

} // namespace

TEST(XmlElement_OutsideTextLoadsNothingWhateverTheDefaults)
{
    // Declared first, so the defaults are in force before anything is parsed and are restored only
    // after the documents below are gone.
    UnsafeDefaults unsafe;
    dvr::testing::TempFolder folder;
    // The file holds the same word as the loader's text, so one search for LEAKED covers both ways
    // in.
    auto const secret = folder.write("secret.txt", "LEAKED");
    auto const dtd = folder.write("evil.dtd", "<!ENTITY e SYSTEM \"file://" + secret.string() + "\">");

    // An external DTD subset stays unread; its entity is only a reference.
    xmltest::Document external{dvr::UString::fromUTF8("<!DOCTYPE r SYSTEM \"file://" + dtd.string() + "\"><r> <a>&e;</a></r>")};
    REQUIRE CHECK(external.valid());
    {
        xmlNode* root = XMLElement::docRoot(external.get());
        // The blank between the r and a tags survives although the process default is to drop it,
        // so the parser's own options must decide.
        CHECK_EQUAL(" ", XMLElement::nodeValue(root).getUTF8().substr(0, 1)); // blanks kept
        CHECK(XMLElement::nodeValue(root).getUTF8().find("LEAKED") == std::string::npos);
    }
    // Entities declared in the document (external, parameter, or nested internal ones) refuse it.
    char const* const refused[] = {
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://SECRET\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://SECRET\"> %p;]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"http://127.0.0.1:9/x\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">"
        "<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]><r>&i;</r>",
    };
    // Any of these documents must be refused as a whole, not just stripped of the entity. In the
    // last one each level repeats the one before ten times: a has 10 characters, b 100, and i
    // would have 1,000,000,000.
    for (char const* text : refused) {
        std::string document = text;
        // 6 is the length of the placeholder SECRET, which gives way to the path of the real file.
        // The entries without it are used as they are.
        if (auto at = document.find("SECRET"); at != std::string::npos)
            document.replace(at, 6, secret.string());
        xmltest::Document doc{dvr::UString::fromUTF8(document)};
        CHECK_CASE(text, !doc.valid());
    }
    // Covers the whole test, from the external DTD to the last refused document: the loader was
    // not called once.
    CHECK_EQUAL(0, g_entityLoads);
}

TEST(XmlElement_MalformedAndDeepTextGiveNull)
{
    // 5000 nested elements, properly closed, so the depth is the only reason to refuse the text.
    // libxml2 limits nesting unless it is told to accept huge documents.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    for (int i = 0; i < 5000; ++i)
        deep += "</a>";
    // Each text breaks one rule: no content, no markup, an open tag, a wrong end tag, two roots,
    // an unquoted attribute, an undeclared entity. The last is an error here because the document
    // has no DTD. In the test above, an external DTD might have declared the entity, so the
    // reference was accepted.
    char const* const malformed[] = {"", "not xml", "<a>", "<a></b>", "<a/><b/>", "<a x=1/>", "<a>&undefined;</a>"};
    for (char const* text : malformed) {
        xmltest::Document doc{dvr::UString::fromUTF8(text)};
        CHECK_CASE(text, !doc.valid());
    }
    xmltest::Document tooDeep{dvr::UString::fromUTF8(deep)};
    CHECK(!tooDeep.valid());
}
