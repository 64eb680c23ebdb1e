// Renew, RenewResponse, Unsubscribe and UnsubscribeResponse read through the WS envelope and written
// back with their times.
#include "testing/case_check.h"
#include "tools/clock.h"
#include "xml/tests/xml_test_support.h"
#include "xml/ws_envelope.h"
#include "xml/ws_notification.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>

namespace {

// Namespace of the elements, ending in b-2. The action URIs on the next line begin with bw-2
// instead, and the two must not be mixed up.
std::string const notificationNs = "http://docs.oasis-open.org/wsn/b-2";
std::string const actions = "http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/";

// Parses an envelope whose action is the given operation name appended to the common stem. The
// body text is inserted unescaped. The caller must check for null before using the result.
std::unique_ptr<WSEnvelope> received(std::string const& action, std::string const& body)
{
    return WSEnvelope::parse(dvr::UString::fromUTF8("<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                                                    "xmlns:a=\"http://www.w3.org/2005/08/addressing\">"
                                                    "<s:Header><a:Action>" +
                                                    actions + action + "</a:Action></s:Header><s:Body>" + body +
                                                    "</s:Body></s:Envelope>"));
}

// Writes the envelope again and cuts out what stands between the Body tags; 8 is the length of the
// opening tag. It needs an envelope whose body has content, so that both tags are in the text.
std::string managerBodyText(WSEnvelope const& envelope)
{
    std::string const text = envelope.toXml().getUTF8();
    std::size_t const start = text.find("<s:Body>") + 8;
    return text.substr(start, text.find("</s:Body>") - start);
}

} // namespace

TEST(WsSubscriptionManager_RenewKeepsItsInstantOrDuration)
{
    // children is what the request contains and written is what must come out after reading. The
    // two differ where the form is normalised: PT60S comes back as PT01M. Of two termination times
    // the last one counts, and an element with a small first letter is not recognised, which
    // leaves a duration of zero.
    struct Case {
        char const* name;
        char const* children;
        bool absolute;
        char const* written;
    } const cases[] = {
        {"duration", "<TerminationTime>PT60S</TerminationTime>", false,
         "<wsnt:Renew><wsnt:TerminationTime>PT01M</wsnt:TerminationTime></wsnt:Renew>"},
        {"instant", "<x:TerminationTime xmlns:x=\"urn:x\">2015-12-15T10:00:00Z</x:TerminationTime>", true,
         "<wsnt:Renew><wsnt:TerminationTime>2015-12-15T10:00:00Z</wsnt:TerminationTime></wsnt:Renew>"},
        {"second counts", "<TerminationTime>PT10S</TerminationTime><TerminationTime>PT20S</TerminationTime>", false,
         "<wsnt:Renew><wsnt:TerminationTime>PT20S</wsnt:TerminationTime></wsnt:Renew>"},
        {"missing", "<terminationTime>PT20S</terminationTime>", false,
         "<wsnt:Renew><wsnt:TerminationTime>PT0S</wsnt:TerminationTime></wsnt:Renew>"},
    };
    for (Case const& c : cases) {
        std::unique_ptr<WSEnvelope> const envelope =
            received("RenewRequest",
                     std::string("<wsnt:Renew xmlns:wsnt=\"") + notificationNs + "\">" + c.children + "</wsnt:Renew>");
        // Guards against a null envelope; a null body or one of another class also ends as null
        // through the cast. The REQUIRE then covers all three cases at once.
        auto* renew = envelope == nullptr ? nullptr : dynamic_cast<WSSubscriptionManagerRenew*>(envelope->body());
        REQUIRE CHECK_CASE(c.name, renew != nullptr);
        CHECK_CASE_EQUAL(c.name, c.absolute, renew->terminationTime.absolute);
        CHECK_CASE_EQUAL(c.name, c.written, managerBodyText(*envelope));
    }
}

TEST(WsSubscriptionManager_RenewResponseCarriesTheMomentItWasMade)
{
    // Must exist before the envelope is made, because the response takes its current time from the
    // clock when it is constructed. 1450173600 is 2015-12-15T10:00:00Z.
    dvr::FixedClock clock(dvrTime(1450173600));
    WSEnvelope answer(WSActionHeader::RenewResponse);
    auto* response = dynamic_cast<WSSubscriptionManagerRenewResponse*>(answer.body());
    REQUIRE CHECK(response != nullptr);
    // 100 seconds after the fixed clock, hence 10:01:40 in the expected text.
    response->terminationTime.setAbsoluteTime(wxDateTime(static_cast<time_t>(1450173700)));
    CHECK_EQUAL("<wsnt:RenewResponse><wsnt:TerminationTime>2015-12-15T10:01:40Z</wsnt:TerminationTime>"
                "<wsnt:CurrentTime>2015-12-15T10:00:00Z</wsnt:CurrentTime></wsnt:RenewResponse>",
                managerBodyText(answer));
    CHECK(xmltest::xmllintAccepts(answer.toXml().getUTF8()));
    // A negative time stands for none: the CurrentTime element is then left out instead of being
    // written with a date before 1970.
    response->currentTime.time = dvrTime(-1);
    CHECK_EQUAL(
        "<wsnt:RenewResponse><wsnt:TerminationTime>2015-12-15T10:01:40Z</wsnt:TerminationTime></wsnt:RenewResponse>",
        managerBodyText(answer));

    std::unique_ptr<WSEnvelope> const read =
        received("RenewResponse", "<RenewResponse><TerminationTime>PT30S</TerminationTime></RenewResponse>");
    auto* readResponse = read == nullptr ? nullptr : dynamic_cast<WSSubscriptionManagerRenewResponse*>(read->body());
    REQUIRE CHECK(readResponse != nullptr);
    CHECK(!readResponse->terminationTime.absolute);
    // The text read had no CurrentTime, so the field keeps the clock's moment from construction.
    CHECK_EQUAL(1450173600, readResponse->currentTime.time.secs());

    // The request's action ends in Request while its element is plain Unsubscribe; for the
    // response both names agree. Text and child elements inside are dropped, so only the empty
    // element is written back.
    for (char const* action : {"UnsubscribeRequest", "UnsubscribeResponse"}) {
        std::string const name = std::string(action) == "UnsubscribeRequest" ? "Unsubscribe" : "UnsubscribeResponse";
        std::unique_ptr<WSEnvelope> const unsubscribe = received(action, "<" + name + ">text<x/></" + name + ">");
        REQUIRE CHECK_CASE(action, unsubscribe != nullptr && unsubscribe->body() != nullptr);
        CHECK_CASE_EQUAL(action, "<wsnt:" + name + "/>", managerBodyText(*unsubscribe));
    }
}
