// The WS-Discovery Types, Scopes and XAddrs lists: known types resolved by the prefixes in scope,
// space-only splitting, writing back, containment, and the versions' namespaces.
#include "xml/ws_discovery_lists.h"

#include "xml/ws_app_sequence_header.h"

#include "testing/case_check.h"
#include "xml/namespace_names.h"
#include "xml/tests/xml_test_support.h"
#include "xml/xml_element.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxml/tree.h>

#include <string>

namespace {

// Left open on purpose, since the helpers append an element and the closing tag. The prefixes
// declared here are the ones in scope when a list is read and the ones used when it is written.
std::string const envelopeOpen = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                                 "xmlns:d=\"http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01\" "
                                 "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" "
                                 "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">";

// The one element below the envelope of a document holding it.
struct Listed {
    explicit Listed(std::string const& element)
        : document(dvr::UString::fromUTF8(envelopeOpen + element + "</s:Envelope>"))
    {
    }
    // Takes the root's first child, so the text given must begin with the element, without blanks
    // before it. The node belongs to the document member and is valid only while this object
    // lives.
    _xmlNode* element() const { return XMLElement::docRoot(document.get())->children; }
    xmltest::Document document;
};

// Writes each type's number followed by a semicolon in list order, so "1;2;" stands for
// NetworkVideoTransmitter and then Device. An empty list gives an empty string.
std::string typesOf(WSDiscoveryTypes const& list)
{
    std::string text;
    for (auto const& type : list.types)
        text += std::to_string(type->type()) + ";";
    return text;
}

std::string writtenList(XMLElement const& list)
{
    xmltest::Document document(dvr::UString::fromUTF8(envelopeOpen + "</s:Envelope>"));
    list.addXml(XMLElement::docRoot(document.get()));
    std::string const text = xmltest::afterDeclaration(XMLElement::toString(document.get(), false));
    // Cuts out what lies between the first '>' and the last closing tag: with those at 10 and 15,
    // the 4 characters from 11 on. This relies on no attribute value containing '>' and on the
    // list writing something, as an empty envelope may have no separate closing tag.
    return text.substr(text.find('>') + 1, text.rfind("</s:Envelope>") - text.find('>') - 1);
}

} // namespace

TEST(WsDiscovery_VersionsNameTheirNamespacesAndUnboundPartsWrite2009)
{
    CHECK_EQUAL(dvr::xmlns::addressing, addressingNamespace(WSDiscovery2009));
    CHECK_EQUAL(dvr::xmlns::discovery, discoveryNamespace(WSDiscovery2009));
    // Only the 2009 value selects the newer namespaces. Every number tried here, 7 included, falls
    // back to the older pair and is not rejected.
    for (int value : {1, 0, 7}) {
        CHECK_CASE_EQUAL(std::to_string(value), dvr::xmlns::addressing2004,
                         addressingNamespace(static_cast<WSDiscoveryVersion>(value)));
        CHECK_CASE_EQUAL(std::to_string(value), dvr::xmlns::discovery2005,
                         discoveryNamespace(static_cast<WSDiscoveryVersion>(value)));
    }
    WSDiscoveryXAddrs unbound;
    // A list that was not parsed from a document reports version 2005 and yet answers with the
    // 2009 namespaces, so its version must not be used to work out which namespace it writes.
    CHECK_EQUAL(WSDiscovery2005, unbound.version());
    CHECK_EQUAL(dvr::xmlns::discovery, unbound.discoveryNamespace());
    CHECK_EQUAL(dvr::xmlns::addressing, unbound.addressingNamespace());
}

TEST(WsDiscovery_TypesResolveOnlyTheNearestPrefixOfTheirNamespace)
{
    struct Case {
        char const* name;
        char const* element;
        // Only the nearest prefix bound to a namespace is recognised: with x declared on the
        // element, dn:NetworkVideoTransmitter is dropped although dn is bound to the same
        // namespace. A bare name resolves once dn and tds are bound elsewhere. A line break does
        // not separate, so two names joined by one form a single unknown name.
        char const* types;
    } const cases[] = {
        {"two known", "<d:Types>dn:NetworkVideoTransmitter tds:Device</d:Types>", "1;2;"},
        {"unknown dropped", "<d:Types xmlns:o=\"urn:other\">o:A o:B dn:NetworkVideoTransmitter</d:Types>", "1;"},
        {"only unknown", "<d:Types xmlns:o=\"urn:other\">o:A</d:Types>", ""},
        {"own declaration",
         "<d:Types xmlns:dp0=\"http://www.onvif.org/ver10/network/wsdl\">dp0:NetworkVideoTransmitter</d:Types>", "1;"},
        {"nearer prefix wins",
         "<d:Types xmlns:x=\"http://www.onvif.org/ver10/network/wsdl\">x:NetworkVideoTransmitter "
         "dn:NetworkVideoTransmitter</d:Types>",
         "1;"},
        {"bare without declaration",
         "<Types xmlns:dn=\"urn:rebound\" xmlns:tds=\"urn:rebound2\">NetworkVideoTransmitter</Types>", "1;"},
        {"proxy 2009", "<d:Types>d:DiscoveryProxy</d:Types>", "3;"},
        {"proxy 2005",
         "<d:Types xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">d:DiscoveryProxy</d:Types>", "3;"},
        {"two spaces", "<d:Types>dn:NetworkVideoTransmitter  tds:Device</d:Types>", "1;2;"},
        {"line break", "<d:Types>dn:NetworkVideoTransmitter\ntds:Device</d:Types>", ""},
        {"empty", "<d:Types/>", ""},
        {"letter case", "<d:Types>dn:networkVideoTransmitter</d:Types>", ""},
    };
    for (Case const& c : cases) {
        Listed listed(c.element);
        REQUIRE CHECK(listed.document.valid());
        WSDiscoveryTypes types;
        // The list starts with a Device type so that each case also proves that parsing replaces
        // the old content, even when the new text is empty.
        types.types.push_back(std::make_unique<WSDiscoveryType>(WSDiscoveryType::DeviceType));
        types.parse(listed.element());
        CHECK_CASE_EQUAL(c.name, c.types, typesOf(types));
        // A list is valid exactly when at least one known type was left after parsing.
        CHECK_CASE_EQUAL(c.name, std::string(c.types) != "", types.isValid());
    }

    WSDiscoveryTypes own;
    own.types.push_back(std::make_unique<WSDiscoveryType>(WSDiscoveryType::NetworkVideoTransmitterType));
    CHECK_EQUAL("<d:Types>dn:NetworkVideoTransmitter</d:Types>", writtenList(own));
    WSDiscoveryTypes probe;
    // An empty list is not contained, so a caller that wants a probe without types to match
    // everything has to handle that before asking.
    CHECK(!own.contains(probe));
    probe.types.push_back(std::make_unique<WSDiscoveryType>(WSDiscoveryType::DeviceType));
    probe.types.push_back(std::make_unique<WSDiscoveryType>(WSDiscoveryType::NetworkVideoTransmitterType));
    // One shared type is enough: the probe also asks for Device, which this list does not hold.
    CHECK(own.contains(probe));
    // The elements are held by unique pointers, so the list supplies its own copying. The copy
    // must keep the order, here 2 before 1.
    WSDiscoveryTypes copy = probe;
    CHECK_EQUAL("2;1;", typesOf(copy));
    CHECK_EQUAL("<d:Types>tds:Device dn:NetworkVideoTransmitter</d:Types>", writtenList(copy));

    // With no prefix declared in the target document, both the element and the type names are
    // written bare instead of under an undeclared prefix.
    xmltest::Document bare(dvr::UString("<r/>"));
    copy.addXml(XMLElement::docRoot(bare.get()));
    CHECK_EQUAL("<r><Types>Device NetworkVideoTransmitter</Types></r>\n",
                xmltest::afterDeclaration(XMLElement::toString(bare.get(), false)));
}

TEST(WsDiscovery_ScopesSplitAtSpacesKeepTheirRuleAndMatchNothingAsText)
{
    struct Case {
        char const* name;
        char const* element;
        // Each scope is followed by a bar, which makes empty pieces visible. Repeated, leading and
        // trailing spaces produce none, while tabs and line breaks stay inside the scope's text.
        char const* texts;
    } const cases[] = {
        {"one space", "<d:Scopes>a b</d:Scopes>", "a|b|"},
        {"two spaces and ends", "<d:Scopes> a  b </d:Scopes>", "a|b|"},
        {"tabs and line breaks", "<d:Scopes>a\n\tb</d:Scopes>", "a\n\tb|"},
        {"empty", "<d:Scopes/>", ""},
    };
    for (Case const& c : cases) {
        Listed listed(c.element);
        WSDiscoveryScopes scopes;
        scopes.parse(listed.element());
        std::string texts;
        for (auto const& scope : scopes.scopes)
            texts += scope->toString().getUTF8() + "|";
        CHECK_CASE_EQUAL(c.name, c.texts, texts);
        // A text scope matches nothing, not even itself, so a list compared with itself gives
        // false. The empty list does too.
        CHECK_CASE(c.name, !scopes.matches(scopes));
    }

    Listed ldap(
        "<d:Scopes MatchBy=\"http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/ldap\">ldap:///ou=x</d:Scopes>");
    WSDiscoveryScopes rule;
    rule.parse(ldap.element());
    // The rule is kept as the full text of the attribute, with no mapping to a known value.
    CHECK_EQUAL("http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/ldap", rule.matchByA);
    REQUIRE CHECK_EQUAL(1u, rule.scopes.size());
    CHECK_EQUAL("ldap:///ou=x", rule.scopes[0]->toString());

    WSDiscoveryScopes written;
    written.scopes.push_back(std::make_unique<WSDiscoveryTextScope>("a"));
    written.scopes.push_back(std::make_unique<WSDiscoveryTextScope>("b"));
    // MatchBy is written even though it was not set, as an empty attribute.
    CHECK_EQUAL("<d:Scopes MatchBy=\"\">a b</d:Scopes>", writtenList(written));
}

TEST(WsDiscovery_XAddrsKeepEveryPieceAndCompareWholeTexts)
{
    struct Case {
        char const* name;
        char const* element;
        // Empty pieces count here, unlike in Types and Scopes: "a  b" splits into a, an empty text
        // and b, and " a " also gives three. An empty element holds one empty address, so a count
        // of 1 does not prove that there is an address.
        std::size_t count;
    } const cases[] = {
        {"one", "<d:XAddrs>http://10.0.0.1/onvif/device_service</d:XAddrs>", 1},
        {"two", "<d:XAddrs>a b</d:XAddrs>", 2},
        {"two spaces", "<d:XAddrs>a  b</d:XAddrs>", 3},
        {"ends", "<d:XAddrs> a </d:XAddrs>", 3},
        {"empty", "<d:XAddrs/>", 1},
        {"line break", "<d:XAddrs>a\nb</d:XAddrs>", 1},
    };
    for (Case const& c : cases) {
        Listed listed(c.element);
        WSDiscoveryXAddrs addresses;
        addresses.parse(listed.element());
        CHECK_CASE_EQUAL(c.name, c.count, addresses.xAddrs.size());
    }
    Listed one("<d:XAddrs>http://10.0.0.1/onvif/device_service</d:XAddrs>");
    WSDiscoveryXAddrs addresses;
    addresses.parse(one.element());
    CHECK(addresses.contains("http://10.0.0.1/onvif/device_service"));
    // Addresses are compared as text without normalising, so another letter case in the scheme, a
    // trailing slash or the explicit default port each makes a different address.
    for (char const* other : {"HTTP://10.0.0.1/onvif/device_service", "http://10.0.0.1/onvif/device_service/",
                              "http://10.0.0.1:80/onvif/device_service"})
        CHECK_CASE(other, !addresses.contains(dvr::UString::fromUTF8(other)));
    addresses.xAddrs.push_back("b");
    CHECK_EQUAL("<d:XAddrs>http://10.0.0.1/onvif/device_service b</d:XAddrs>", writtenList(addresses));

    std::string huge = "<d:XAddrs>";
    // The 5000 pairs would split into 5001 pieces, counting the empty one after the last space.
    // Parsing stops at 1024 entries, which bounds what one datagram can make the list hold.
    for (int i = 0; i < 5000; ++i)
        huge += "a ";
    Listed big(huge + "</d:XAddrs>");
    WSDiscoveryXAddrs bounded;
    bounded.parse(big.element());
    CHECK_EQUAL(1024u, bounded.xAddrs.size());
}

TEST(WsDiscovery_AppSequenceReadsUnsignedNumbersAndWritesEveryAttribute)
{
    struct Case {
        char const* attributes;
        // Numbers use the full unsigned range, so 3000000000 is read unchanged and 99999999999
        // stops at 4294967295. That differs from MetadataVersion, which stops at the signed limit.
        std::uint32_t instance;
        char const* sequence;
        // Reading ends at the first character that is no digit, so "12x" gives 12 and "abc" gives
        // 0. An absent number is also 0 and cannot be told apart from a written zero.
        std::uint32_t number;
    } const cases[] = {
        {"InstanceId=\"1\" SequenceId=\"urn:uuid:9\" MessageNumber=\"1\"", 1, "urn:uuid:9", 1},
        {"InstanceId=\"1077004800\" MessageNumber=\"2\"", 1077004800, "", 2},
        {"InstanceId=\"3000000000\" MessageNumber=\"12x\"", 3000000000u, "", 12},
        {"InstanceId=\"99999999999\" MessageNumber=\"abc\"", 4294967295u, "", 0},
        {"", 0, "", 0},
    };
    for (Case const& c : cases) {
        Listed listed(std::string("<d:AppSequence ") + c.attributes + "/>");
        WSAppSequenceHeader header;
        header.parse(listed.element());
        CHECK_CASE_EQUAL(c.attributes, c.instance, header.instanceId);
        CHECK_CASE_EQUAL(c.attributes, c.sequence, header.sequenceId);
        CHECK_CASE_EQUAL(c.attributes, c.number, header.messageNumber);
    }
    WSAppSequenceHeader header;
    header.instanceId = 3000000000u;
    header.messageNumber = 12;
    // The sequence id was not set and is still written as an empty attribute. The instance id must
    // appear unsigned, as 3000000000 would turn negative in a signed 32-bit conversion.
    CHECK_EQUAL("<d:AppSequence InstanceId=\"3000000000\" SequenceId=\"\" MessageNumber=\"12\"/>", writtenList(header));
}
