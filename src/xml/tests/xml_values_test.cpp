// The XML value types: namespace lists, date-time and duration values, and language texts.
#include "xml/soap_text.h"
#include "xml/xml_namespaces.h"
#include "xml/xml_time.h"

#include "testing/assert_capture.h"
#include "testing/case_check.h"
#include "tools/timestamp.h"
#include "xml/namespace_names.h"
#include "xml_test_support.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxml/tree.h>

namespace {

// Writes the value into the root of a document parsed from "<time></time>".
std::string writtenTime(XMLAbsoluteOrRelativeTimeType const& value)
{
    xmlDoc* doc = XMLElement::toDoc(dvr::UString("<time></time>"));
    value.addXml(XMLElement::docRoot(doc));
    return xmltest::afterDeclaration(XMLElement::toString(doc, true));
}

} // namespace

TEST(XmlValues_TimeValuesWriteDurationsAndDateTimes)
{
    XMLAbsoluteOrRelativeTimeType relative(false);
    // 3670 seconds are 3600 + 60 + 10, so one hour, one minute and ten seconds, each written with
    // two digits.
    relative.setRelativeTime(dvrTime(3670));
    CHECK_EQUAL("<time>PT01H01M10S</time>\n", writtenTime(relative));

    XMLAbsoluteOrRelativeTimeType absolute(false);
    absolute.setAbsoluteTime(ts::fromISO8601("2001-09-11T08:46:10Z"));
    // The value was constructed as relative, so the setter itself must have switched the kind as
    // well as marked the value present.
    CHECK(absolute.absolute && absolute.hasValue);
    CHECK_EQUAL("<time>2001-09-11T08:46:10Z</time>\n", writtenTime(absolute));

    // Collects the assertion that the invalid date-time raises below; the value then holds -1
    // seconds.
    dvr::testing::ExpectAsserts expected;
    XMLAbsoluteOrRelativeTimeType invalid(true);
    invalid.setAbsoluteTime(wxDateTime());
    CHECK_EQUAL(-1, invalid.time.secs());
    CHECK_EQUAL(1u, expected.count());
}

TEST(XmlValues_TimeValueKindFollowsTheText)
{
    // In the rows that parse, constructedAbsolute is the opposite of the expected kind, so a pass
    // proves that the text decides. In the rows that fail, the expected kind equals the
    // constructed one, because unreadable text leaves it alone.
    struct Case {
        char const* text;
        bool constructedAbsolute;
        bool hasValue;
        bool absolute;
        // Worked out by hand: PT2H11M34S is 7200 + 660 + 34 = 7894, and P1DT10S is 86400 + 10 =
        // 86410. Rows without a relative value hold an unchecked 0.
        int seconds; // for relative values
    } const cases[] = {
        {"<t>PT2H11M34S</t>", true, true, false, 7894},
        {"<t>P1DT10S</t>", true, true, false, 86410},
        {"<t>2001-09-11T08:46:10Z</t>", false, true, true, 0},
        {"<t></t>", false, false, false, 0},
        {"<t>soon</t>", true, false, true, 0},
        {"<t>20140365T083000Z</t>", false, false, false, 0},
    };
    for (auto const& c : cases) {
        xmltest::Document doc{dvr::UString::fromUTF8(c.text)};
        XMLAbsoluteOrRelativeTimeType value(c.constructedAbsolute);
        value.parse(XMLElement::docRoot(doc.get()));
        CHECK_CASE_EQUAL(c.text, c.hasValue, value.hasValue);
        CHECK_CASE_EQUAL(c.text, c.absolute, value.absolute);
        // The number is compared only when a relative value was read; the other rows have nothing
        // meaningful to compare.
        if (c.hasValue && !c.absolute)
            CHECK_CASE_EQUAL(c.text, c.seconds, value.relativeTime().secs());
        if (c.hasValue && c.absolute) {
            CHECK_CASE_EQUAL(c.text, 2001, value.absoluteTime().GetYear());
            CHECK_CASE_EQUAL(c.text, 46, value.absoluteTime().GetMinute());
        }
    }
}

TEST(XmlValues_TimeAttributeKeepsMilliseconds)
{
    XMLAbsoluteTimeAttribute written("UtcTime");
    // The input uses the compact form without separators, while the attribute is expected in the
    // extended form with the .995 fraction kept.
    written.time = ts::fromISO8601("20010911T084610.995Z");
    xmlNode* node = XMLElement::newNode("Message");
    written.addXml(node);
    CHECK_EQUAL("2001-09-11T08:46:10.995Z", XMLElement::attributeValue(node, "UtcTime").getUTF8());

    XMLAbsoluteTimeAttribute read("UtcTime");
    read.parse(node);
    // Validity is tested first, so the comparison runs only on a date-time that was really read.
    CHECK(read.time.IsValid() && read.time == written.time);
    // An attribute that the node lacks leaves the time invalid.
    XMLAbsoluteTimeAttribute missing("Other");
    missing.parse(node);
    CHECK(!missing.time.IsValid());
    // The node was never linked into a document, so no xmlFreeDoc would release it.
    xmlFreeNode(node);
}

TEST(XmlValues_LanguageTexts)
{
    struct Case {
        char const* text;
        // The rows show that case is ignored but the whole text must match: "EN" is English,
        // "en-GB" is unknown.
        SOAPText::Language language;
    } const cases[] = {{"en", SOAPText::English},         {"EN", SOAPText::English},
                       {"En", SOAPText::English},         {"fi", SOAPText::Finnish},
                       {"de", SOAPText::UnknownLanguage}, {"en-GB", SOAPText::UnknownLanguage},
                       {"", SOAPText::UnknownLanguage}};
    for (auto const& c : cases)
        CHECK_CASE_EQUAL(c.text, c.language, SOAPText::toLanguage(dvr::UString::fromUTF8(c.text)));
    // A number cast into the enumeration without a matching language gives an empty text.
    CHECK_EQUAL("", SOAPText::toString(static_cast<SOAPText::Language>(3)).getUTF8());

    // Read from the Reason element (past a whitespace text) and written back under one.
    xmltest::Document doc{dvr::UString(
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\"><SOAP-ENV:Reason>\n"
        "  <SOAP-ENV:Text xml:lang=\"fi\">Operation not Permitted</SOAP-ENV:Text></SOAP-ENV:Reason></SOAP-ENV:Envelope>")};
    // The first child is the Reason element only because the literal has no whitespace between the
    // Envelope and Reason tags; a line break there would make it a text node.
    xmlNode* reason = XMLElement::docRoot(doc.get())->children;
    SOAPText text;
    text.parse(reason);
    CHECK_EQUAL("Operation not Permitted", text.text.getUTF8());
    CHECK_EQUAL(SOAPText::Finnish, text.language);

    // Added under the same root, so the new Reason can use the SOAP-ENV prefix declared there; the
    // string expected below has no second declaration.
    xmlNode* again = XMLElement::addChild(XMLElement::docRoot(doc.get()), "Reason", dvr::xmlns::soap12, dvr::UString());
    SOAPText english("a&b", SOAPText::English);
    english.addXml(again);
    std::string const written = XMLElement::toString(doc.get(), false).getUTF8();
    // Searches for a part of the output because the document still holds the first, Finnish
    // Reason. The ampersand of "a&b" must come out escaped.
    CHECK(written.find("<SOAP-ENV:Reason><SOAP-ENV:Text xml:lang=\"en\">a&amp;b</SOAP-ENV:Text></SOAP-ENV:Reason>") !=
          std::string::npos);
    CHECK(xmltest::xmllintAccepts(written));

    // Starts after the valid writes, so the count of one belongs to the unknown language alone.
    dvr::testing::ExpectAsserts expected;
    SOAPText unknown("x", SOAPText::UnknownLanguage);
    unknown.addXml(again);
    CHECK_EQUAL(1u, expected.count());
    // The last child must be a newly added Text without a language; had nothing been added, last
    // would be the English one and give "en".
    CHECK_EQUAL("", XMLElement::attributeValue(again->last, "lang").getUTF8());
}

TEST(XmlValues_NamespaceLists)
{
    XMLNamespaces const bindings{{"a", "urn:1"}, {"b", "urn:1"}, {"c", "urn:2"}};
    // Two prefixes are bound to urn:1, and the first in the list wins.
    CHECK_EQUAL("a", bindings.prefix("urn:1").getUTF8());
    CHECK_EQUAL("urn:2", bindings.uri("c").getUTF8());
    CHECK_EQUAL("", bindings.uri("z").getUTF8());
    CHECK_EQUAL("", bindings.prefix("urn:3").getUTF8());

    XMLNamespaceURIs uris{"a", "b"};
    uris += XMLNamespaceURIs{"b", "c"};
    // Appending a list to itself must copy the original four entries once, giving eight, even
    // though the source grows during the operation. Duplicates such as "b" are kept.
    uris += uris;
    // Ends the test on a wrong count, since the loop below would otherwise index past the eight
    // expected entries.
    REQUIRE CHECK_EQUAL(8u, uris.size());
    char const* const expected[] = {"a", "b", "b", "c", "a", "b", "b", "c"};
    for (std::size_t i = 0; i < uris.size(); ++i)
        CHECK_CASE_EQUAL(i, expected[i], uris[i].getUTF8());
}
