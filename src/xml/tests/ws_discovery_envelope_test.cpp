// The WS-Discovery envelope: its version from the Envelope element's declarations, the AppSequence
// header, a Probe's defaults, equality by MessageID, stamping, the declarations it writes and the
// check that refuses to write an incomplete answer.
#include "xml/ws_discovery_envelope.h"

#include "testing/assert_capture.h"
#include "testing/case_check.h"
#include "xml/tests/xml_test_support.h"
#include "xml/ws_addressing_headers.h"
#include "xml/ws_app_sequence_header.h"
#include "xml/ws_discovery_bodies.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

namespace {

std::string const discovery2009 = "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01";
std::string const discovery2005 = "http://schemas.xmlsoap.org/ws/2005/04/discovery";

// No discovery namespace is declared here. A caller has to pass it in the declarations or put it
// on the body, and that choice is what the version test varies.
std::string envelopeWith(std::string const& declarations, std::string const& headers, std::string const& body)
{
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:a=\"http://www.w3.org/2005/08/addressing\" " +
           declarations + "><s:Header>" + headers + "</s:Header><s:Body>" + body + "</s:Body></s:Envelope>";
}

// Returns null when the text is refused, so callers check the pointer before they use it.
std::unique_ptr<WSDiscoveryEnvelope> parsed(std::string const& text)
{
    return WSDiscoveryEnvelope::parse(dvr::UString::fromUTF8(text));
}

} // namespace

TEST(WsDiscoveryEnvelope_VersionComesFromTheEnvelopesOwnDeclarations)
{
    // The action and the To address name the 2009 version in every case. A case that still expects
    // 2005 therefore shows that neither header has a say in the version.
    std::string const hello = "<a:Action>" + discovery2009 +
                              "/Hello</a:Action><a:To>urn:docs-oasis-open-org:ws-dd:ns:discovery:2009:01</a:To>";
    struct Case {
        char const* name;
        std::string text;
        // Only a prefix bound to the 2009 namespace on the Envelope element itself gives 2009.
        // Declared on the body, or as the default namespace, it leaves the version at 2005.
        WSDiscoveryVersion version;
    } const cases[] = {
        {"2009 prefix", envelopeWith("xmlns:x=\"" + discovery2009 + "\"", hello, "<x:Hello/>"), WSDiscovery2009},
        {"2005 only", envelopeWith("xmlns:d=\"" + discovery2005 + "\"", hello, "<d:Hello/>"), WSDiscovery2005},
        {"2009 on the body only", envelopeWith("", hello, "<d:Hello xmlns:d=\"" + discovery2009 + "\"/>"),
         WSDiscovery2005},
        {"2009 as default", envelopeWith("xmlns=\"" + discovery2009 + "\"", hello, "<Hello/>"), WSDiscovery2005},
    };
    for (Case const& c : cases) {
        auto const envelope = parsed(c.text);
        REQUIRE CHECK_CASE(c.name, envelope != nullptr);
        CHECK_CASE_EQUAL(c.name, c.version, envelope->version());
        // The Hello body is found in all four cases, so reading the body does not depend on the
        // version that was detected.
        CHECK_CASE(c.name, envelope->helloBody() != nullptr);
    }
    // Being well-formed is not enough: an Envelope element in no namespace or in a foreign one is
    // refused just like text that is not XML.
    for (char const* refused : {"not xml", "<Envelope/>", "<s:Envelope xmlns:s=\"urn:other\"/>"})
        CHECK_CASE(refused, parsed(refused) == nullptr);
    // The SOAP 1.1 namespace is accepted as well, and the Header element may be absent.
    auto const soap11 =
        parsed("<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body/></e:Envelope>");
    REQUIRE CHECK(soap11 != nullptr);
}

TEST(WsDiscoveryEnvelope_ProbesGetTheirDefaultsAndAppSequenceHeadersAreKept)
{
    std::string const action = "<a:Action>" + discovery2009 + "/Probe</a:Action>";
    std::string const sequence = "<d:AppSequence InstanceId=\"1077004800\" SequenceId=\"urn:s\" MessageNumber=\"2\"/>";
    struct Case {
        char const* name;
        std::string headers;
        std::string probe;
        // An absent ReplyTo, one with an empty address and the 2004 anonymous address all become
        // the 2005/08 anonymous address. Any other address, such as urn:me, is kept.
        char const* replyTo;
        // The rfc3986 rule is filled in whether Scopes is absent or merely has no MatchBy. A rule
        // that was given is kept unchanged, even one that is not known, such as urn:rule.
        char const* matchBy;
    } const cases[] = {
        {"nothing given", action + sequence, "<d:Probe/>", "http://www.w3.org/2005/08/addressing/anonymous",
         "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/rfc3986"},
        {"empty reply address", action + "<a:ReplyTo><a:Address/></a:ReplyTo>", "<d:Probe><d:Scopes/></d:Probe>",
         "http://www.w3.org/2005/08/addressing/anonymous",
         "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/rfc3986"},
        {"2004 anonymous",
         action + "<a:ReplyTo><a:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/"
                  "anonymous</a:Address></a:ReplyTo>",
         "<d:Probe/>", "http://www.w3.org/2005/08/addressing/anonymous",
         "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/rfc3986"},
        {"kept", action + "<a:ReplyTo><a:Address>urn:me</a:Address></a:ReplyTo>",
         "<d:Probe><d:Scopes MatchBy=\"urn:rule\">x</d:Scopes></d:Probe>", "urn:me", "urn:rule"},
    };
    for (Case const& c : cases) {
        auto const envelope = parsed(envelopeWith("xmlns:d=\"" + discovery2009 + "\"", c.headers, c.probe));
        REQUIRE CHECK_CASE(c.name, envelope != nullptr && envelope->probeBody() != nullptr);
        CHECK_CASE_EQUAL(c.name, c.replyTo, envelope->replyTo());
        CHECK_CASE_EQUAL(c.name, c.matchBy, envelope->probeBody()->scopes.matchByA);
    }
    auto const stamped = parsed(envelopeWith("xmlns:d=\"" + discovery2009 + "\"", action + sequence, "<d:Probe/>"));
    REQUIRE CHECK(stamped->appSequenceHeader() != nullptr);
    CHECK_EQUAL(1077004800u, stamped->appSequenceHeader()->instanceId);
    // Stamping updates the header that was received: the message number goes from 2 to 9, while
    // the sequence id urn:s stays.
    stamped->prepareONVIFtoXML(7, 9);
    CHECK_EQUAL("urn:s", stamped->appSequenceHeader()->sequenceId);
    CHECK_EQUAL(9u, stamped->appSequenceHeader()->messageNumber);

    // The defaults belong to probes. A Hello without ReplyTo reports an empty reply address, and
    // asking for it does not create the header.
    auto const hello = parsed(envelopeWith("xmlns:d=\"" + discovery2009 + "\"",
                                           "<a:Action>" + discovery2009 + "/Hello</a:Action>", "<d:Hello/>"));
    REQUIRE CHECK(hello != nullptr);
    CHECK(hello->replyTo().empty() && hello->replyToHeader() == nullptr);
}

TEST(WsDiscoveryEnvelope_EqualByMessageIdAndBuiltByAction)
{
    auto withId = [](char const* id) {
        return parsed(envelopeWith("", std::string("<a:MessageID>") + id + "</a:MessageID>", ""));
    };
    // Two separate parses are equal when their ids are. An empty MessageID element still counts as
    // an id and equals another empty one, but without the header an envelope is not even equal to
    // itself.
    CHECK(*withId("aaa") == *withId("aaa"));
    CHECK(!(*withId("aaa") == *withId("bbb")));
    CHECK(*withId("") == *withId(""));
    auto const none = parsed(envelopeWith("", "", ""));
    CHECK(!(*none == *none));

    WSDiscoveryEnvelope first(WSActionHeader::Hello);
    WSDiscoveryEnvelope second(WSActionHeader::Hello);
    // The 45 characters are the 9 of "urn:uuid:" and the 36 of a UUID with its hyphens. Each
    // constructed envelope gets a fresh one, so two Hellos built alike differ.
    CHECK_EQUAL(45u, first.messageId().size());
    CHECK(first.messageId().getUTF8().rfind("urn:uuid:", 0) == 0);
    CHECK(!(first == second));
    CHECK_EQUAL("urn:docs-oasis-open-org:ws-dd:ns:discovery:2009:01", first.to());

    // NoAction creates neither headers nor a body, and the accessors must answer with null or
    // empty text instead of failing.
    WSDiscoveryEnvelope empty(WSActionHeader::NoAction);
    CHECK(empty.headers().empty() && empty.body() == nullptr && empty.appSequenceHeader() == nullptr);
    CHECK(empty.probeBody() == nullptr && empty.messageId().empty());

    WSDiscoveryEnvelope answer(WSActionHeader::ProbeMatches);
    auto* matches = answer.probeMatchesBody();
    REQUIRE CHECK(matches != nullptr);
    WSProbeMatch match;
    match.endpointReference.address = "urn:uuid:5";
    match.types.types.push_back(std::make_unique<WSDiscoveryType>(WSDiscoveryType::NetworkVideoTransmitterType));
    matches->add(match);
    answer.relatesToHeader()->value = "urn:uuid:probe";
    // The generated id is overwritten because the exact text is compared below, and a random id
    // would change it on every run.
    answer.messageIdHeader()->value = "urn:uuid:answer";
    answer.prepareONVIFtoXML(1, 1);
    // Stamping twice must leave a single AppSequence header carrying the later number, so the
    // expected text shows MessageNumber 2 once.
    answer.prepareONVIFtoXML(1, 2);
    std::string const text = xmltest::afterDeclaration(answer.toXml());
    CHECK(xmltest::xmllintAccepts(answer.toXml().getUTF8()));
    // Addressing and discovery are each declared under two prefixes, but the elements use wsa and
    // d. As dn is declared too, the type is written as dn:NetworkVideoTransmitter, where the plain
    // WS envelope writes it bare.
    CHECK_EQUAL(
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:wsa=\"http://www.w3.org/2005/08/"
        "addressing\" xmlns:d=\"" +
            discovery2009 +
            "\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:a=\"http://www.w3.org/"
            "2005/08/addressing\" xmlns:ns1=\"" +
            discovery2009 +
            "\" xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" "
            "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"><s:Header><wsa:Action>" +
            discovery2009 +
            "/ProbeMatches</wsa:Action><wsa:MessageID>urn:uuid:answer</wsa:MessageID><wsa:ReplyTo><wsa:Address/>"
            "</wsa:ReplyTo><wsa:RelatesTo>urn:uuid:probe</wsa:RelatesTo><wsa:To>http://www.w3.org/2005/08/addressing/"
            "anonymous</wsa:To><d:AppSequence InstanceId=\"1\" "
            "SequenceId=\"\" MessageNumber=\"2\"/></s:Header><s:Body><d:ProbeMatches><d:ProbeMatch>"
            "<wsa:EndpointReference><wsa:Address>urn:uuid:5</wsa:Address></wsa:EndpointReference>"
            "<d:Types>dn:NetworkVideoTransmitter</d:Types><d:MetadataVersion>0</d:MetadataVersion></d:ProbeMatch>"
            "</d:ProbeMatches></s:Body></s:Envelope>\n",
        text);
    auto const reread = WSDiscoveryEnvelope::parse(answer.toXml());
    REQUIRE CHECK(reread != nullptr && reread->probeMatchesBody() != nullptr);
    // Equality looks at the MessageID, so it says nothing about the body. The type count on the
    // next line checks that separately.
    CHECK(*reread == answer);
    CHECK_EQUAL(1u, reread->probeMatchesBody()->probeMatches().at(0).types.types.size());
}

TEST(WsDiscoveryEnvelope_IncompleteAnswersWriteNothing)
{
    // Must exist before the first refused write, because every refusal below raises an assertion
    // that this object is to count.
    dvr::testing::ExpectAsserts asserts;
    WSDiscoveryEnvelope noMatch(WSActionHeader::ProbeMatches);
    // With RelatesTo filled in, the absent match is what remains to make this answer incomplete.
    noMatch.relatesToHeader()->value = "x";
    WSDiscoveryEnvelope noRelates(WSActionHeader::ResolveMatches);
    WSDiscoveryEnvelope helloZero(WSActionHeader::Hello);
    // The first argument is what fails here: the Hello further down is stamped with 1 and 1 and is
    // written.
    helloZero.prepareONVIFtoXML(0, 1);
    WSDiscoveryEnvelope bye(WSActionHeader::Bye);
    WSDiscoveryEnvelope resolve(WSActionHeader::Resolve);
    resolve.resolveBody()->endpointReference.address = "urn:uuid:5";
    // The address is set, so the 2005 To address is the reason for the refusal. Changing only that
    // value below makes the same envelope writable.
    resolve.toHeader()->value = "urn:schemas-xmlsoap-org:ws:2005:04:discovery";
    // The list holds pointers so that the envelopes themselves are checked, one assertion for each
    // of the five.
    for (WSDiscoveryEnvelope const* envelope : {&noMatch, &noRelates, &helloZero, &bye, &resolve})
        CHECK(envelope->toXml().empty());
    CHECK_EQUAL(5u, asserts.count());

    resolve.toHeader()->value = "urn:docs-oasis-open-org:ws-dd:ns:discovery:2009:01";
    CHECK(!resolve.toXml().empty());
    WSDiscoveryEnvelope hello(WSActionHeader::Hello);
    hello.prepareONVIFtoXML(1, 1);
    CHECK(!hello.toXml().empty());
    // A probe is complete as constructed and needs no stamp, unlike the Bye above, which is
    // refused in that state.
    WSDiscoveryEnvelope probe(WSActionHeader::Probe);
    CHECK(!probe.toXml().empty());
    // The count is still 5, so the three complete messages raised no assertion.
    CHECK_EQUAL(5u, asserts.count());
}
