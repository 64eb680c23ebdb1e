// WS-BaseFaults: the notification fault kinds, the fault element with its UTC time stamp and
// description, and the whole fault answer a refused pull-point subscription gets.
#include "xml/ws_base_fault.h"

#include "testing/case_check.h"
#include "testing/time_zone.h"
#include "tools/clock.h"
#include "xml/tests/xml_test_support.h"
#include "xml/ws_envelope.h"
#include "xml/ws_notification.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxml/tree.h>

#include <string>

TEST(WsBaseFault_KindsAreNamedByTheirElement)
{
    // Samples of the numbering: both ends of the named range, 1 and 20, two values in between, and
    // 0, 21 and -1, which have no name.
    struct Case {
        int value;
        char const* name;
    } const cases[] = {{0, ""},
                       {1, "SubscribeCreationFailedFault"},
                       {9, "UnrecognizedPolicyRequestFaultType"},
                       {16, "UnableToCreatePullPointFault"},
                       {20, "ResumeFailedFault"},
                       {21, ""},
                       {-1, ""}};
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(std::to_string(c.value), c.name,
                         WSBaseNotificationFault::toString(static_cast<WSBaseNotificationFault::Type>(c.value)));
}

TEST(WsBaseFault_RefusedPullPointIsASenderFaultWithItsUtcTimestamp)
{
    // Helsinki is two hours ahead of UTC in December, so a stamp in local time would read 12:00:00
    // and fail the comparison below.
    dvr::testing::TimeZoneScope zone("Europe/Helsinki");
    // Zone and clock are in place before the fault is built and stay so until the test ends. The
    // 750 milliseconds do not appear in the expected stamp.
    dvr::FixedClock clock(dvrTime(1450173600, 750)); // 2015-12-15T10:00:00.750Z
    WSEnvelope envelope(std::make_unique<WSFault>(
        std::make_unique<WSBaseNotificationFault>(WSBaseNotificationFault::UnableToCreatePullPointFault)));
    std::string const text = xmltest::afterDeclaration(envelope.toXml());
    CHECK(xmltest::xmllintAccepts(envelope.toXml().getUTF8()));
    CHECK(text.find("xmlns:ns1=\"http://docs.oasis-open.org/wsrf/bf-2\"") != std::string::npos);
    CHECK(text.find("<wsa:Action>http://docs.oasis-open.org/wsrf/fault</wsa:Action>") != std::string::npos);
    // The comparison starts at the Fault element; the header before it is only searched for the
    // action.
    std::size_t const fault = text.find("<s:Fault>");
    REQUIRE CHECK(fault != std::string::npos);
    // The name of the fault kind appears twice: as the English reason text and as the element
    // inside Detail. The code is Sender, without a subcode.
    CHECK_EQUAL("<s:Fault><s:Code><s:Value>s:Sender</s:Value></s:Code><s:Reason><s:Text xml:lang=\"en\">"
                "UnableToCreatePullPointFault</s:Text></s:Reason><s:Detail><ns1:UnableToCreatePullPointFault>"
                "<ns1:Timestamp>2015-12-15T10:00:00Z</ns1:Timestamp></ns1:UnableToCreatePullPointFault></s:Detail>"
                "</s:Fault></s:Body></s:Envelope>\n",
                text.substr(fault));
}

TEST(WsBaseFault_DescriptionFollowsTheTimestampAndReadsBackByLocalName)
{
    WSBaseNotificationFault fault(WSBaseNotificationFault::PauseFailedFault);
    fault.description = "a < b";
    // The root already binds the namespace to "bf", and the fault has to use that prefix instead
    // of declaring its own.
    xmltest::Document document(dvr::UString("<r xmlns:bf=\"http://docs.oasis-open.org/wsrf/bf-2\"/>"));
    fault.addXml(XMLElement::docRoot(document.get()));
    std::string const text = xmltest::afterDeclaration(XMLElement::toString(document.get(), false));
    // The clock is not fixed here, so only the place of the stamp is checked, not its value.
    CHECK(text.find("<bf:PauseFailedFault><bf:Timestamp>") != std::string::npos);
    CHECK(text.find("</bf:Timestamp><bf:Description>a &lt; b</bf:Description></bf:PauseFailedFault>") !=
          std::string::npos);
    CHECK(fault.namespaces() == XMLNamespaceURIs{"http://docs.oasis-open.org/wsrf/bf-2"});

    // The first Timestamp is in a foreign namespace and still counts. The unreadable second one
    // must not spoil it, the later Description wins, and Other is ignored.
    xmltest::Document read(dvr::UString("<F><x:Timestamp xmlns:x=\"urn:x\">2014-06-09T07:05:51Z</x:Timestamp>"
                                        "<Timestamp>garbage</Timestamp><Description>one</Description>"
                                        "<Description>two</Description><Other>three</Other></F>"));
    WSBaseNotificationFault parsed(WSBaseNotificationFault::NoFault);
    parsed.parse(XMLElement::docRoot(read.get()));
    CHECK_EQUAL("two", parsed.description);
    // 2014-06-09T07:05:51Z in seconds since 1970: 16230 days make 1402272000, and 07:05:51 adds
    // 25551.
    CHECK_EQUAL(1402297551, parsed.timestamp.time.secs());

    WSFault forReading;
    std::unique_ptr<SOAPDetail> const detail = forReading.createDetail();
    // Unlike the default SOAP detail, this one is valid before it has read anything, and it asks
    // for no namespaces.
    CHECK(detail->isValid() && detail->namespaces().empty());
    // With a fault inside, the detail passes on the namespace of that fault.
    CHECK(
        WSDetail(std::make_unique<WSBaseNotificationFault>(WSBaseNotificationFault::InvalidFilterFault)).namespaces() ==
        XMLNamespaceURIs{"http://docs.oasis-open.org/wsrf/bf-2"});
}
