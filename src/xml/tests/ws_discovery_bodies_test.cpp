// The WS-Discovery bodies read from the datagrams of real clients of both versions through the WS
// envelope, written back in the fixed child order in the 2009/01 namespaces, with their matches.
#include "xml/ws_discovery_bodies.h"

#include "testing/case_check.h"
#include "xml/tests/xml_test_support.h"
#include "xml/ws_envelope.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>

namespace {

// The action URIs are these namespaces with a slash and the message name appended, so editing a
// constant changes the namespace and every action built from it.
std::string const d9 = "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01";
std::string const d5 = "http://schemas.xmlsoap.org/ws/2005/04/discovery";

// A SOAP 1.2 envelope with WS-Addressing 1.0, the 2009/01 action, the given body and root declarations.
std::string datagram(std::string const& action, std::string const& body, std::string const& declarations = "")
{
    // The extra declarations land on the root element, so a prefix passed there, such as tds, is
    // in scope for the names inside the body. The prefixes s, a, d and dn are already taken and
    // must not be declared again.
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:a=\"http://www.w3.org/2005/08/addressing\" xmlns:d=\"" +
           d9 + "\" xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" " + declarations + "><s:Header><a:Action>" +
           action + "</a:Action><a:MessageID>urn:uuid:1</a:MessageID></s:Header><s:Body>" + body +
           "</s:Body></s:Envelope>";
}

// Null stands both for a datagram that was refused and for a body of another type, so one REQUIRE
// on the result covers both. The pointer refers into the envelope and is used only while that
// envelope lives.
template <typename Body> Body* bodyOf(std::unique_ptr<WSEnvelope> const& envelope)
{
    return envelope == nullptr ? nullptr : dynamic_cast<Body*>(envelope->body());
}

std::string bodyText(WSEnvelope const& envelope)
{
    std::string const text = envelope.toXml().getUTF8();
    // The 8 is the length of the opening tag, so the text starts at the body's first child. The
    // envelope must write a body with content under the prefix s: if the tag were not found, npos
    // + 8 would wrap to 7 and the text would start inside the document's head.
    std::size_t const start = text.find("<s:Body>") + 8;
    return text.substr(start, text.find("</s:Body>") - start);
}

} // namespace

TEST(WsDiscovery_ProbesOfRealClientsReadTheirTypesAndScopes)
{
    struct Case {
        char const* name;
        std::string text;
        // Counts the types that were recognised, not the names in the text. The i:PrintBasic case
        // expects 0. Where Types appears twice the later element replaces the earlier one, so
        // dn:NetworkVideoTransmitter followed by dn:Other leaves 0, not 1.
        std::size_t types;
        // An empty Scopes element and an absent one both give 0, "a b" gives 2, and the ldap scope
        // stays one entry because its commas do not separate.
        std::size_t scopes;
        // The MatchBy attribute exactly as received, or empty when the probe has none. At this
        // level no default rule is filled in; the discovery envelope does that.
        char const* matchBy;
    } const cases[] = {
        {"conformance client, 2005 default namespace",
         "<?xml version=\"1.0\"?><Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\"><Header>"
         "<wsa:MessageID xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">uuid:0a6dc791</wsa:MessageID>"
         "<wsa:To xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">urn:schemas-xmlsoap-org:ws:2005:04:"
         "discovery</wsa:To><wsa:Action xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">" +
             d5 + "/Probe</wsa:Action></Header><Body><Probe xmlns=\"" + d5 +
             "\"><Types>dn:NetworkVideoTransmitter</Types><Scopes/></Probe></Body></Envelope>",
         1, 0, ""},
        {"types declaring their own prefixes",
         "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\"><s:Header>"
         "<a:Action s:mustUnderstand=\"1\">" +
             d5 + "/Probe</a:Action></s:Header><s:Body><Probe xmlns=\"" + d5 + "\"><d:Types xmlns:d=\"" + d5 +
             "\" xmlns:dp0=\"http://www.onvif.org/ver10/network/wsdl\">dp0:NetworkVideoTransmitter</d:Types>"
             "</Probe></s:Body></s:Envelope>",
         1, 0, ""},
        {"2009 action, 2005 probe, two types",
         datagram(d9 + "/Probe",
                  "<p:Probe xmlns:p=\"" + d5 +
                      "\"><p:Types>dn:NetworkVideoTransmitter tds:Device</p:Types><p:Scopes/></p:Probe>",
                  "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""),
         2, 0, ""},
        {"printer and ldap scope",
         datagram(d9 + "/Probe",
                  "<d:Probe><d:Types xmlns:i=\"urn:printer\">i:PrintBasic</d:Types><d:Scopes MatchBy=\"" + d9 +
                      "/ldap\">ldap:///ou=engineering,o=examplecom,c=us</d:Scopes></d:Probe>"),
         0, 1, "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/ldap"},
        {"second types counts, other child skipped",
         datagram(d9 + "/Probe", "<d:Probe><d:Types>dn:NetworkVideoTransmitter</d:Types><x:Ext xmlns:x=\"urn:x\"/>"
                                 "<d:Types>dn:Other</d:Types><d:Scopes>a b</d:Scopes></d:Probe>"),
         0, 2, ""},
        {"empty probe", datagram(d9 + "/Probe", "<d:Probe/>"), 0, 0, ""},
    };
    for (Case const& c : cases) {
        std::unique_ptr<WSEnvelope> const envelope = WSEnvelope::parse(dvr::UString::fromUTF8(c.text));
        auto* probe = bodyOf<WSProbeBody>(envelope);
        // REQUIRE ends the test on failure, which keeps the lines below from dereferencing a null
        // body.
        REQUIRE CHECK_CASE(c.name, probe != nullptr);
        CHECK_CASE_EQUAL(c.name, c.types, probe->types.types.size());
        CHECK_CASE_EQUAL(c.name, c.scopes, probe->scopes.scopes.size());
        CHECK_CASE_EQUAL(c.name, c.matchBy, probe->scopes.matchByA);
        // Written back and read again: the same content.
        std::unique_ptr<WSEnvelope> const again = WSEnvelope::parse(envelope->toXml());
        auto* reread = bodyOf<WSProbeBody>(again);
        REQUIRE CHECK_CASE(c.name, reread != nullptr);
        // The counts must survive although this envelope writes the type names without a prefix,
        // so the reader has to accept bare names as well.
        CHECK_CASE_EQUAL(c.name, c.types, reread->types.types.size());
        CHECK_CASE_EQUAL(c.name, c.scopes, reread->scopes.scopes.size());
    }
}

// The WS envelope declares no prefix for the ONVIF network namespace, so the types are written bare.
TEST(WsDiscovery_HelloAndByeWriteTheirPartsInTheFixedOrder)
{
    // The children arrive out of order and partly in foreign namespaces: Scopes is in urn:o and
    // Types is in none, yet both are read, so the local name decides. Letter case matters, which
    // is why the trailing metadataVersion of 9 does not replace the 1.
    std::unique_ptr<WSEnvelope> const hello = WSEnvelope::parse(dvr::UString::fromUTF8(datagram(
        d9 + "/Hello", "<d:Hello><d:MetadataVersion>1</d:MetadataVersion><d:XAddrs>http://10.0.0.5/onvif/device_service"
                       "</d:XAddrs><o:Scopes xmlns:o=\"urn:o\">onvif://www.onvif.org/type/video_encoder</o:Scopes>"
                       "<Types>dn:NetworkVideoTransmitter</Types><a:EndpointReference><a:Address>urn:uuid:5</a:Address>"
                       "</a:EndpointReference><d:metadataVersion>9</d:metadataVersion></d:Hello>")));
    auto* body = bodyOf<WSHelloBody>(hello);
    REQUIRE CHECK(body != nullptr);
    CHECK_EQUAL("urn:uuid:5", body->endpointReference.address);
    CHECK_EQUAL(1u, body->metadataVersion);
    // The address comes first and the version last, whatever order was read. Scopes gets an empty
    // MatchBy attribute although the datagram carried none.
    CHECK_EQUAL("<d:Hello><wsa:EndpointReference><wsa:Address>urn:uuid:5</wsa:Address></wsa:EndpointReference>"
                "<d:Types>NetworkVideoTransmitter</d:Types><d:Scopes MatchBy=\"\">onvif://www.onvif.org/type/"
                "video_encoder</d:Scopes><d:XAddrs>http://10.0.0.5/onvif/device_service</d:XAddrs>"
                "<d:MetadataVersion>1</d:MetadataVersion></d:Hello>",
                bodyText(*hello));

    // With only an address given, Types, Scopes and XAddrs are left out when writing, but
    // MetadataVersion is still written, as 0.
    std::unique_ptr<WSEnvelope> const bye = WSEnvelope::parse(dvr::UString::fromUTF8(datagram(
        d9 + "/Bye", "<d:Bye><a:EndpointReference><a:Address>urn:uuid:6</a:Address></a:EndpointReference></d:Bye>")));
    REQUIRE CHECK(bodyOf<WSByeBody>(bye) != nullptr);
    CHECK_EQUAL("<d:Bye><wsa:EndpointReference><wsa:Address>urn:uuid:6</wsa:Address></wsa:EndpointReference>"
                "<d:MetadataVersion>0</d:MetadataVersion></d:Bye>",
                bodyText(*bye));

    // The action picks the body class, not the element found in the Body. A Hello element under
    // the Bye action gives a Bye body, and its version stays 0 because the 4 inside the Hello is
    // not taken over.
    std::unique_ptr<WSEnvelope> const wrongBody = WSEnvelope::parse(
        dvr::UString::fromUTF8(datagram(d9 + "/Bye", "<d:Hello><d:MetadataVersion>4</d:MetadataVersion></d:Hello>")));
    REQUIRE CHECK(bodyOf<WSByeBody>(wrongBody) != nullptr);
    CHECK_EQUAL(0u, bodyOf<WSByeBody>(wrongBody)->metadataVersion);

    struct Version {
        char const* text;
        // Leading blanks are skipped and reading stops at the first character that is no digit, so
        // "7abc" gives 7 and "abc" gives 0. A minus sign is accepted and -1 wraps to 4294967295,
        // while a number that is too large stops at 2147483647, the signed 32-bit limit.
        std::uint32_t value;
    } const versions[] = {{" 12", 12}, {"7abc", 7}, {"abc", 0}, {"-1", 4294967295u}, {"99999999999", 2147483647u}};
    for (Version const& v : versions) {
        std::unique_ptr<WSEnvelope> const read = WSEnvelope::parse(dvr::UString::fromUTF8(datagram(
            d9 + "/Hello", std::string("<d:Hello><d:MetadataVersion>") + v.text + "</d:MetadataVersion></d:Hello>")));
        REQUIRE CHECK_CASE(v.text, bodyOf<WSHelloBody>(read) != nullptr);
        CHECK_CASE_EQUAL(v.text, v.value, bodyOf<WSHelloBody>(read)->metadataVersion);
    }
}

TEST(WsDiscovery_MatchesAndResolvesCarryTheirTargets)
{
    // Of the three type names only the last is known. The lower-case probeMatch is skipped,
    // whereas the empty ProbeMatch counts as a match, which makes two.
    std::unique_ptr<WSEnvelope> const matches = WSEnvelope::parse(dvr::UString::fromUTF8(datagram(
        d9 + "/ProbeMatches",
        "<d:ProbeMatches><d:ProbeMatch><a:EndpointReference><a:Address>urn:uuid:7</a:Address></a:EndpointReference>"
        "<d:Types xmlns:o=\"urn:o\">o:A o:B dn:NetworkVideoTransmitter</d:Types><d:XAddrs>http://x/1 http://x/2"
        "</d:XAddrs><d:MetadataVersion>75965</d:MetadataVersion></d:ProbeMatch><d:probeMatch/><d:ProbeMatch/>"
        "</d:ProbeMatches>")));
    auto* body = bodyOf<WSProbeMatchesBody>(matches);
    REQUIRE CHECK(body != nullptr);
    std::vector<WSProbeMatch> const list = body->probeMatches();
    REQUIRE CHECK_EQUAL(2u, list.size());
    CHECK_EQUAL(1u, list[0].types.types.size());
    CHECK_EQUAL(75965u, list[0].metadataVersion);
    // The empty match is written too: its address element and version 0 are there, while its Types
    // and XAddrs are omitted because they hold nothing.
    CHECK_EQUAL("<d:ProbeMatches><d:ProbeMatch><wsa:EndpointReference><wsa:Address>urn:uuid:7</wsa:Address>"
                "</wsa:EndpointReference><d:Types>NetworkVideoTransmitter</d:Types><d:XAddrs>http://x/1 http://x/2"
                "</d:XAddrs><d:MetadataVersion>75965</d:MetadataVersion></d:ProbeMatch><d:ProbeMatch>"
                "<wsa:EndpointReference><wsa:Address/></wsa:EndpointReference><d:MetadataVersion>0</d:MetadataVersion>"
                "</d:ProbeMatch></d:ProbeMatches>",
                bodyText(*matches));

    // A probe match can answer a resolve: the conversion carries over the address, both transport
    // addresses, the version and the types, as the checks here and after the round trip show.
    WSResolveMatch const resolved = list[0].toResolveMatch();
    CHECK_EQUAL("urn:uuid:7", resolved.endpointReference.address);
    CHECK_EQUAL(2u, resolved.xAddrs.xAddrs.size());
    // Building an envelope from an action also creates the body that belongs to it, so the match
    // can be added without setting a body first.
    WSEnvelope answer(WSActionHeader::ResolveMatches);
    auto* resolveMatches = dynamic_cast<WSResolveMatchesBody*>(answer.body());
    REQUIRE CHECK(resolveMatches != nullptr);
    resolveMatches->add(resolved);
    std::unique_ptr<WSEnvelope> const reread = WSEnvelope::parse(answer.toXml());
    REQUIRE CHECK(bodyOf<WSResolveMatchesBody>(reread) != nullptr);
    std::vector<WSResolveMatch> const back = bodyOf<WSResolveMatchesBody>(reread)->resolveMatches();
    REQUIRE CHECK_EQUAL(1u, back.size());
    CHECK_EQUAL(75965u, back[0].metadataVersion);
    CHECK_EQUAL(1u, back[0].types.types.size());

    // The endpoint reference sits in the 2004/08 addressing namespace inside an envelope that uses
    // 2005/08, and its address is still read.
    std::unique_ptr<WSEnvelope> const resolve = WSEnvelope::parse(dvr::UString::fromUTF8(datagram(
        d9 + "/Resolve", "<d:Resolve><EndpointReference xmlns=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
                         "<Address>urn:uuid:2419d68a-2dd2-21b2-a205-ec2a1b8f5ae0f</Address></EndpointReference>"
                         "</d:Resolve>")));
    REQUIRE CHECK(bodyOf<WSResolveBody>(resolve) != nullptr);
    CHECK_EQUAL("urn:uuid:2419d68a-2dd2-21b2-a205-ec2a1b8f5ae0f",
                bodyOf<WSResolveBody>(resolve)->endpointReference.address);
    // This envelope class writes a Resolve even when its address is empty. Refusing incomplete
    // messages is left to the discovery envelope.
    WSEnvelope empty(WSActionHeader::Resolve);
    CHECK_EQUAL("<d:Resolve><wsa:EndpointReference><wsa:Address/></wsa:EndpointReference></d:Resolve>",
                bodyText(empty));
}
