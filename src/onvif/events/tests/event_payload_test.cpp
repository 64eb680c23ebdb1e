// The notification payload: written with its UTC time and Source, Key and Data items in a fixed order,
// read back under any prefix with lists appended to and bounded, and the message descriptions.
#include "onvif/events/onvif_message.h"
#include "testing/case_check.h"
#include "testing/time_zone.h"
#include "tools/clock.h"
#include "xml/tests/xml_test_support.h"
#include "xml/xml_element.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

namespace {

// Writes ONVIFMessage payloads under a small root and compares the text, then parses hand-written
// payloads and compares their item lists. writtenUnder adds the element to a new document each
// time, and itemsOf flattens a list so that one comparison covers names, values and order. The
// clock is fixed before any message is made, because a message given no time is written with the
// current one.
std::string const ttRoot = "<r xmlns:tt=\"http://www.onvif.org/ver10/schema\"/>";

std::string writtenUnder(XMLElement const& element, std::string const& root)
{
    xmltest::Document document(dvr::UString::fromUTF8(root));
    element.addXml(XMLElement::docRoot(document.get()));
    return xmltest::afterDeclaration(XMLElement::toString(document.get(), false));
}

std::string itemsOf(ONVIFItemList const& list)
{
    std::string text;
    for (ONVIFSimpleItem const& item : list.items)
        text += item.name.getUTF8() + "=" + item.value.getUTF8() + ";";
    return text;
}

} // namespace

SUITE(EventPayload)
{
    TEST(WrittenSourceKeyDataWithTheUtcTimeWhateverTheLocalZone)
    {
        dvr::testing::TimeZoneScope zone("Europe/Helsinki");
        dvr::FixedClock clock(dvrTime(1000220770, 995)); // 2001-09-11T15:06:10.995Z
        // With no items the message gets no Source, Key or Data element at all. The 995 ms are cut
        // off, not rounded up to second 11.
        ONVIFMessage empty;
        CHECK_EQUAL(
            "<r xmlns:tt=\"http://www.onvif.org/ver10/schema\"><tt:Message UtcTime=\"2001-09-11T15:06:10Z\"/></r>\n",
            writtenUnder(empty, ttRoot));

        ONVIFMessage message;
        message.data.items.emplace_back("State", "true");
        message.source.items.emplace_back("VideoSourceConfigurationToken", "1");
        // An item with neither name nor value is still written, with both attributes empty.
        message.source.items.emplace_back("", "");
        CHECK_EQUAL("<r xmlns:tt=\"http://www.onvif.org/ver10/schema\"><tt:Message UtcTime=\"2001-09-11T15:06:10Z\">"
                    "<tt:Source><tt:SimpleItem Name=\"VideoSourceConfigurationToken\" Value=\"1\"/>"
                    "<tt:SimpleItem Name=\"\" Value=\"\"/></tt:Source>"
                    "<tt:Data><tt:SimpleItem Name=\"State\" Value=\"true\"/></tt:Data></tt:Message></r>\n",
                    writtenUnder(message, ttRoot));
        CHECK(message.namespaces() == XMLNamespaceURIs{"http://www.onvif.org/ver10/schema"});
    }

    TEST(ReadAppendsEveryListUnderAnyPrefixAndStopsAtTheBound)
    {
        xmltest::Document document(dvr::UString(
            "<m:Message xmlns:m=\"urn:any\" UtcTime=\"2014-06-09T07:05:51Z\"><Data><SimpleItem Name=\"d\" Value=\"1\"/>"
            "</Data><m:Source><SimpleItem Name=\"a\" Value=\"2\"/><Other/><SimpleItem/></m:Source><Other/>"
            "<Source><SimpleItem Name=\"b\" Value=\"3\"/></Source></m:Message>"));
        ONVIFMessage message;
        // Put in before parsing to show that parse adds to the lists and does not clear them
        // first.
        message.key.items.emplace_back("kept", "0");
        message.parse(XMLElement::docRoot(document.get()));
        // The two Source elements are joined in document order. Other is skipped, while the bare
        // SimpleItem becomes an item with empty name and value, the "=;" in the middle.
        CHECK_EQUAL("a=2;=;b=3;", itemsOf(message.source));
        CHECK_EQUAL("kept=0;", itemsOf(message.key));
        CHECK_EQUAL("d=1;", itemsOf(message.data));
        CHECK(message.utcTime.time.IsValid());
        CHECK_EQUAL(1402297551, static_cast<long>(message.utcTime.time.GetTicks()));

        xmltest::Document untimed(dvr::UString("<Message UtcTime=\"soon\"/>"));
        // Parsing into the same message again replaces the valid time with an invalid one, which
        // is then written without a UtcTime attribute. The source items of the first parse are
        // still there.
        message.parse(XMLElement::docRoot(untimed.get()));
        CHECK(!message.utcTime.time.IsValid());
        CHECK_EQUAL("<r xmlns:tt=\"http://www.onvif.org/ver10/schema\"><tt:Message><tt:Source>",
                    writtenUnder(message, ttRoot).substr(0, 71));

        std::string huge = "<Message><Source>";
        for (int i = 0; i < 5000; ++i)
            huge += "<SimpleItem Name=\"n\" Value=\"v\"/>";
        huge += "</Source></Message>";
        xmltest::Document big(dvr::UString::fromUTF8(huge));
        ONVIFMessage bounded;
        bounded.parse(XMLElement::docRoot(big.get()));
        // Reading stops adding at 1024 items of the 5000 and reports no error.
        CHECK_EQUAL(1024u, bounded.source.items.size());
    }
}
