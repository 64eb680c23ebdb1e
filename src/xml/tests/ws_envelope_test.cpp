// WS actions and their URIs, the body factory, WS envelopes built and parsed, addressing headers, and
// the username token with its digest checked against Debian's python3.
#include "xml/ws_envelope.h"

#include "testing/case_check.h"
#include "xml/namespace_names.h"
#include "xml/ws_addressing_headers.h"
#include "xml/ws_body.h"
#include "xml/ws_discovery_bodies.h"
#include "xml/ws_notification.h"
#include "xml/ws_security.h"
#include "xml_test_support.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

namespace {

using Action = WSActionHeader::Action;

// Stem of the notification action URIs, to which the table appends a port type and an operation.
// The namespace of the notification elements themselves is taken separately, from
// dvr::xmlns::baseNotification.
std::string const wsnt = "http://docs.oasis-open.org/wsn/bw-2";
std::string const events = "http://www.onvif.org/ver10/events/wsdl";

// One row for each action number from 0 to 31. The rows must stay in numeric order, because the
// tests below also use the number as an index: actionCases[4] has to be Probe and actionCases[26]
// GetServiceCapabilities.
struct ActionCase {
    int action;
    std::string uri;
    // Key for groupNamespace. An empty key means that nameSpace() must return nothing for the
    // action. Both Notify rows, 8 and 15, carry a discovery key although their URI is built from
    // wsnt, and that key is the one difference between them.
    char const* group;
};

// The action URIs as the published standards spell them.
std::vector<ActionCase> const actionCases = {
    {0, "", ""},
    {1, "http://docs.oasis-open.org/wsrf/fault", ""},
    {2, "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/Hello", "d9"},
    {3, "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/Bye", "d9"},
    {4, "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/Probe", "d9"},
    {5, "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/ProbeMatches", "d9"},
    {6, "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/Resolve", "d9"},
    {7, "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/ResolveMatches", "d9"},
    {8, wsnt + "/NotificationConsumer/Notify", "d9"},
    {9, "http://schemas.xmlsoap.org/ws/2005/04/discovery/Hello", "d5"},
    {10, "http://schemas.xmlsoap.org/ws/2005/04/discovery/Bye", "d5"},
    {11, "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe", "d5"},
    {12, "http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches", "d5"},
    {13, "http://schemas.xmlsoap.org/ws/2005/04/discovery/Resolve", "d5"},
    {14, "http://schemas.xmlsoap.org/ws/2005/04/discovery/ResolveMatches", "d5"},
    {15, wsnt + "/NotificationConsumer/Notify", "d5"},
    {16, wsnt + "/SubscriptionManager/UnsubscribeRequest", "n"},
    {17, wsnt + "/SubscriptionManager/UnsubscribeResponse", "n"},
    {18, wsnt + "/SubscriptionManager/RenewRequest", "n"},
    {19, wsnt + "/SubscriptionManager/RenewResponse", "n"},
    {20, wsnt + "/SubscriptionManager/PauseSubscriptionRequest", "n"},
    {21, wsnt + "/SubscriptionManager/PauseSubscriptionResponse", "n"},
    {22, wsnt + "/SubscriptionManager/ResumeSubscriptionRequest", "n"},
    {23, wsnt + "/SubscriptionManager/ResumeSubscriptionResponse", "n"},
    {24, events + "/EventPortType/CreatePullPointSubscriptionRequest", ""},
    {25, events + "/EventPortType/GetEventPropertiesRequest", ""},
    {26, events + "/EventPortType/GetServiceCapabilities", ""},
    {27, events + "/PullPointSubscription/SetSynchronizationPointRequest", ""},
    {28, events + "/EventPortType/CreatePullPointSubscriptionResponse", ""},
    {29, events + "/EventPortType/GetEventPropertiesResponse", ""},
    {30, events + "/EventPortType/GetServiceCapabilitiesResponse", ""},
    {31, events + "/PullPointSubscription/SetSynchronizationPointResponse", ""},
};

// Turns the key of a row into the text expected from WSActionHeader::nameSpace. A key that matches
// none of the three tests falls through to an empty string, so a mistyped key would make its row
// expect no namespace.
std::string groupNamespace(std::string const& group)
{
    if (group == "d9")
        return dvr::xmlns::discovery;
    if (group == "d5")
        return dvr::xmlns::discovery2005;
    if (group == "n")
        return dvr::xmlns::baseNotification;
    return {};
}

// The class name of the body createBody makes for an action.
std::string bodyKind(SOAPBody const* body)
{
    // Null is a normal result of createBody, so it gets a name of its own and the tables can
    // expect it like a class.
    if (body == nullptr)
        return "-";
    if (dynamic_cast<WSHelloBody const*>(body))
        return "Hello";
    if (dynamic_cast<WSByeBody const*>(body))
        return "Bye";
    if (dynamic_cast<WSProbeBody const*>(body))
        return "Probe";
    if (dynamic_cast<WSProbeMatchesBody const*>(body))
        return "ProbeMatches";
    if (dynamic_cast<WSResolveBody const*>(body))
        return "Resolve";
    if (dynamic_cast<WSResolveMatchesBody const*>(body))
        return "ResolveMatches";
    if (dynamic_cast<WSSubscriptionManagerUnsubscribe const*>(body))
        return "Unsubscribe";
    if (dynamic_cast<WSSubscriptionManagerUnsubscribeResponse const*>(body))
        return "UnsubscribeResponse";
    if (dynamic_cast<WSSubscriptionManagerRenew const*>(body))
        return "Renew";
    if (dynamic_cast<WSSubscriptionManagerRenewResponse const*>(body))
        return "RenewResponse";
    // Has to stay behind the tests for particular classes: dynamic_cast also succeeds for a base
    // class, so a body whose class derives from WSBody would otherwise be reported here. The
    // element name is added because several actions share plain WSBody; action 20, for example,
    // gives WSBody:PauseSubscription.
    if (auto const* plain = dynamic_cast<WSBody const*>(body))
        return "WSBody:" + plain->elementName().getUTF8();
    return "other";
}

// Copies of the library's constants as std::string, so that they can be joined to literals with +
// below.
std::string const wsSoap12 = dvr::xmlns::soap12;
std::string const wsa = dvr::xmlns::addressing;

// Builds a SOAP 1.2 envelope around two fragments. They are inserted as they are, without
// escaping, so each must be well-formed markup. The prefixes s and a are bound here; any other
// prefix has to be declared in the fragment, and an element without a prefix is in no namespace.
std::string request(std::string const& header, std::string const& body)
{
    return "<s:Envelope xmlns:s=\"" + wsSoap12 + "\" xmlns:a=\"" + wsa + "\"><s:Header>" + header +
           "</s:Header><s:Body>" + body + "</s:Body></s:Envelope>";
}

} // namespace

// Takes each row from number to URI, back to number, and on to its namespace. Row 0 covers the
// empty case both ways: its text is empty, and empty text reads as 0.
TEST(WsAction_AllActionUrisBothWays)
{
    // REQUIRE ends the test when the size is wrong, so the indexing further down cannot run past a
    // shortened table.
    REQUIRE CHECK_EQUAL(32u, actionCases.size());
    for (auto const& c : actionCases) {
        auto const action = static_cast<Action>(c.action);
        CHECK_CASE_EQUAL(c.action, c.uri, WSActionHeader::toString(action).getUTF8());
        // The shared Notify URI always reads as Notify.
        int const expected = c.action == 15 ? 8 : c.action;
        CHECK_CASE_EQUAL(c.action, expected, static_cast<int>(WSActionHeader::toAction(dvr::UString::fromUTF8(c.uri))));
        CHECK_CASE_EQUAL(c.action, groupNamespace(c.group), WSActionHeader::nameSpace(action).getUTF8());
    }
    // 32 is the first number after the table, -1 lies before it and 1000 far outside. Each must
    // give an empty string.
    for (int outside : {32, -1, 1000})
        CHECK_CASE_EQUAL(outside, "", WSActionHeader::toString(static_cast<Action>(outside)).getUTF8());
    std::string const hello = actionCases[2].uri;
    // Action URIs are compared exactly. A slash at the end, blanks or line feeds around the text,
    // or a scheme in capitals each turn Hello into NoAction; nothing is trimmed or folded to lower
    // case.
    for (std::string const& near : {hello + "/", " " + hello, "\n" + hello + "\n", std::string("HTTP://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/Hello")})
        CHECK_CASE_EQUAL(near, WSActionHeader::NoAction, WSActionHeader::toAction(dvr::UString::fromUTF8(near)));
}

TEST(WsAction_BodyFactory)
{
    // The bodies made in the loop are given the address of this envelope, so it is declared
    // outside the loop and outlives them.
    WSEnvelope owner;
    // Indexed by action number, with the names bodyKind returns. The fault action (1), both Notify
    // actions (8 and 15) and the event service actions (24 to 31) have an action URI but no body
    // class, hence the dash.
    std::string const expected[32] = {
        "-", "-", "Hello", "Bye", "Probe", "ProbeMatches", "Resolve", "ResolveMatches", "-",
        "Hello", "Bye", "Probe", "ProbeMatches", "Resolve", "ResolveMatches", "-",
        "Unsubscribe", "UnsubscribeResponse", "Renew", "RenewResponse",
        "WSBody:PauseSubscription", "WSBody:PauseSubscriptionResponse", "WSBody:ResumeSubscription",
        "WSBody:ResumeSubscriptionResponse", "-", "-", "-", "-", "-", "-", "-", "-"};
    for (int value = 0; value < 32; ++value) {
        WSActionHeader const header(static_cast<Action>(value));
        std::unique_ptr<SOAPBody> body = header.createBody(&owner);
        CHECK_CASE_EQUAL(value, expected[value], bodyKind(body.get()));
        auto const* ws = dynamic_cast<WSBody const*>(body.get());
        // From action 16 on, a WSBody must point back at the envelope passed to createBody. If a
        // body below 16 is a WSBody at all, its pointer must not be the owner. The comparison is
        // by address, and null bodies are skipped by the cast above.
        if (ws != nullptr)
            CHECK_CASE_EQUAL(value, value >= 16, ws->envelope == &owner);
    }
}

TEST(WsEnvelope_BuiltByActionOrAroundAFault)
{
    // A default envelope holds nothing, and asking for a header must return null instead of
    // creating one. The action of an envelope without an action header reads as NoAction.
    WSEnvelope none;
    CHECK(none.headers().empty() && none.body() == nullptr);
    CHECK(none.securityHeader() == nullptr && none.actionHeader() == nullptr && none.messageIdHeader() == nullptr &&
          none.replyToHeader() == nullptr && none.toHeader() == nullptr && none.relatesToHeader() == nullptr);
    CHECK_EQUAL(WSActionHeader::NoAction, none.action());

    // These are the actions with a dash in the body factory test, apart from 0. Such an envelope
    // still gets exactly one header, its action header, and keeps a null body.
    for (int value : {1, 8, 15, 24, 25, 26, 27, 28, 29, 30, 31}) {
        WSEnvelope bodiless(static_cast<Action>(value));
        CHECK_CASE_EQUAL(value, 1u, bodiless.headers().size());
        CHECK_CASE_EQUAL(value, value, static_cast<int>(bodiless.action()));
        CHECK_CASE(value, bodiless.body() == nullptr);
    }
    // For an action that does have a body class, the constructor fills in the body as well, so a
    // caller only needs to cast and set its fields.
    WSEnvelope hello(WSActionHeader::Hello);
    CHECK(dynamic_cast<WSHelloBody*>(hello.body()) != nullptr);

    // The envelope takes over the fault through the unique_ptr. A WSFault also brings the Fault
    // action with it, whereas the plain SOAPFault below leaves the header list empty; isFault()
    // holds for both.
    WSEnvelope wsFault(std::make_unique<WSFault>());
    CHECK(wsFault.isFault());
    CHECK_EQUAL(WSActionHeader::Fault, wsFault.action());
    WSEnvelope plainFault(std::make_unique<SOAPFault>());
    CHECK(plainFault.isFault() && plainFault.headers().empty());
    CHECK(xmltest::xmllintAccepts(wsFault.toXml().getUTF8()));
    CHECK(xmltest::xmllintAccepts(hello.toXml().getUTF8()));
    // The action is looked for with the wsa prefix, which shows that the fault's envelope declares
    // the addressing namespace and writes its header in it.
    CHECK(xmltest::afterDeclaration(wsFault.toXml()).find("<wsa:Action>http://docs.oasis-open.org/wsrf/fault</wsa:Action>") !=
          std::string::npos);
}

TEST(WsEnvelope_WritesItsNamespacesAndHeaders)
{
    WSEnvelope reply(WSActionHeader::PauseSubscriptionResponse);
    auto relates = std::make_unique<WSRelatesToHeader>();
    relates->value = "urn:uuid:1";
    auto replyTo = std::make_unique<WSReplyToHeader>();
    replyTo->address = "http://127.0.0.1/x?a=1&b=2";
    // The body's namespace is declared by the caller here, as a body that needs it would.
    struct Declaring : WSEnvelope {
        using WSEnvelope::WSEnvelope;
        // The base call comes first because it declares wsa, d and xs, and the expected text below
        // has wsnt after them. Leaving it out would lose those declarations. The final true asks
        // addNamespace for null instead of a generated prefix when wsnt is already taken on the
        // element.
        void addEnvelopeNamespaces(_xmlNode* envelope) const override
        {
            WSEnvelope::addEnvelopeNamespaces(envelope);
            XMLElement::addNamespace(envelope, dvr::xmlns::baseNotification, "wsnt", true);
        }
    } declaring(WSActionHeader::PauseSubscriptionResponse);
    std::string const header = "<s:Header><wsa:Action>" + wsnt + "/SubscriptionManager/PauseSubscriptionResponse</wsa:Action></s:Header>";
    // Left open without its closing bracket, so that one check can close it at once and the other
    // can first append the wsnt declaration. The order of the declarations is part of the
    // expectation.
    std::string const start = "<s:Envelope xmlns:s=\"" + wsSoap12 + "\" xmlns:wsa=\"" + wsa + "\" xmlns:d=\"" +
                              dvr::xmlns::discovery + "\" xmlns:xs=\"" + dvr::xmlns::schema + "\"";
    // Nothing declares the notification namespace in this envelope, so the body element falls back
    // to the namespace of its parent and is written as s:PauseSubscriptionResponse. In the
    // declaring envelope below the same element becomes wsnt:PauseSubscriptionResponse.
    CHECK_EQUAL(start + ">" + header + "<s:Body><s:PauseSubscriptionResponse/></s:Body></s:Envelope>\n",
                xmltest::afterDeclaration(reply.toXml()));
    CHECK(xmltest::xmllintAccepts(reply.toXml().getUTF8()));
    // Written once and kept, so that the text comparison and xmllint judge the same output.
    std::string const declared = declaring.toXml().getUTF8();
    CHECK_EQUAL(start + " xmlns:wsnt=\"" + dvr::xmlns::baseNotification + "\">" + header +
                    "<s:Body><wsnt:PauseSubscriptionResponse/></s:Body></s:Envelope>\n",
                xmltest::afterDeclaration(dvr::UString::fromUTF8(declared)));
    CHECK(xmltest::xmllintAccepts(declared));

    // SOAP 1.1: only xsi and xs, so addressing headers take the Header element's namespace; the
    // security header writes nothing.
    WSEnvelope old(WSActionHeader::Probe2005);
    // The version is set after the constructor has already made the action header and the body.
    // The output must still follow SOAP 1.1, so namespaces have to be chosen while writing and not
    // while building.
    old.setVersion(SOAPEnvelope::SOAP11);
    // The input uses the prefix a, but the last check of this test expects wsa. Prefixes are thus
    // not carried over from a parsed document; headers are written afresh from the values read.
    auto parsed = WSEnvelope::parse(dvr::UString::fromUTF8(request("<a:Security/><a:To>t</a:To>", "")));
    REQUIRE CHECK(parsed != nullptr);
    std::string const oldText = old.toXml().getUTF8();
    // The expected text stops inside the Action element, because only the declarations and the
    // header's prefix matter here. With wsa undeclared in SOAP 1.1, the header is written as
    // s:Action.
    CHECK(xmltest::afterDeclaration(dvr::UString::fromUTF8(oldText)).starts_with(
        "<s:Envelope xmlns:s=\"" + std::string(dvr::xmlns::soap11) + "\" xmlns:xsi=\"" + dvr::xmlns::schemaInstance +
        "\" xmlns:xs=\"" + dvr::xmlns::schema + "\"><s:Header><s:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe"));
    CHECK(xmltest::xmllintAccepts(oldText));
    CHECK(xmltest::afterDeclaration(parsed->toXml()).find("<s:Header><wsa:To>t</wsa:To></s:Header>") != std::string::npos);
}

TEST(WsEnvelope_ParsesHeadersByLocalNameAndTheBodyByAction)
{
    std::string const pause = wsnt + "/SubscriptionManager/PauseSubscriptionRequest";
    // The input mixes prefixes, missing prefixes and repeated elements on purpose. It holds two
    // Action headers, the first without a namespace and the second naming Probe, two Address
    // elements in ReplyTo, and three body children. The checks below tell which of the repeated
    // ones counts.
    auto const parsed = WSEnvelope::parse(dvr::UString::fromUTF8(request(
        "<a:MessageID>urn:uuid:9</a:MessageID>\n<Action>" + pause + "</Action><x:Action xmlns:x=\"urn:x\">" +
            actionCases[4].uri + "</x:Action><a:ReplyTo><a:Address>first</a:Address><a:ReferenceParameters/>"
                                 "<Address>second</Address></a:ReplyTo><a:To>http://127.0.0.1/onvif</a:To>"
                                 "<a:RelatesTo RelationshipType=\"r\">urn:uuid:8</a:RelatesTo><d:AppSequence xmlns:d=\"urn:d\"/>"
                                 "<!-- note -->",
        "<PauseSubscription/><w:PauseSubscription xmlns:w=\"urn:w\"/><Other/>")));
    REQUIRE CHECK(parsed != nullptr);
    // Seven header elements are sent and six headers are kept. The line feed and the comment
    // between them do not count as headers.
    CHECK_EQUAL(6u, parsed->headers().size());
    // Of the two Action headers the first decides, so the Probe URI in x:Action has no effect.
    CHECK_EQUAL(WSActionHeader::PauseSubscriptionRequest, parsed->action());
    CHECK_EQUAL("urn:uuid:9", parsed->messageIdHeader()->value.getUTF8());
    // Here the later element wins, unlike with Action: the second Address replaces the first, even
    // though it has no namespace and another element stands between them.
    CHECK_EQUAL("second", parsed->replyToHeader()->address.getUTF8());
    CHECK_EQUAL("http://127.0.0.1/onvif", parsed->toHeader()->value.getUTF8());
    CHECK_EQUAL("urn:uuid:8", parsed->relatesToHeader()->value.getUTF8());
    CHECK(parsed->securityHeader() == nullptr);
    // The three children of Body give a single body object, of the kind that belongs to the
    // action.
    CHECK_EQUAL("WSBody:PauseSubscription", bodyKind(parsed->body()));

    // Each case gives the action number expected from the parsed envelope and the bodyKind name of
    // its body. A header may be understood while the body stays null, so the two are checked
    // separately.
    struct Case {
        char const* name;
        std::string text;
        int action;
        char const* body;
    } const cases[] = {
        {"action with line breaks", request("<a:Action>\n" + actionCases[4].uri + "\n</a:Action>", "<Probe/>"), 0, "-"},
        {"header after body",
         "<s:Envelope xmlns:s=\"" + wsSoap12 + "\"><s:Body><Probe/></s:Body><s:Header><Action>" + actionCases[4].uri +
             "</Action></s:Header></s:Envelope>",
         4, "-"},
        {"body of another name", request("<Action>" + actionCases[4].uri + "</Action>", "<Hello/>"), 4, "Probe"},
        {"unknown action", request("<Action>urn:nothing</Action>", "<Probe/>"), 0, "-"},
        {"action without body class", request("<Action>" + actionCases[26].uri + "</Action>", "<GetServiceCapabilities/>"),
         26, "-"},
    };
    // The line feeds around a URI are kept, so the first case reads as action 0. In the second,
    // Body comes before Header: the action is still read as 4, but it was not yet known when Body
    // was reached, and the body stays null. The third shows that the action alone picks the class:
    // a Hello element under the Probe action becomes a Probe body.
    for (auto const& c : cases) {
        auto const envelope = WSEnvelope::parse(dvr::UString::fromUTF8(c.text));
        // A null envelope ends the whole test here, since the next two lines dereference it.
        REQUIRE CHECK_CASE(c.name, envelope != nullptr);
        CHECK_CASE_EQUAL(c.name, c.action, static_cast<int>(envelope->action()));
        CHECK_CASE_EQUAL(c.name, std::string(c.body), bodyKind(envelope->body()));
    }
    // An element called Envelope is not enough: without a SOAP namespace and without content the
    // result is null.
    CHECK(WSEnvelope::parse("<Envelope/>") == nullptr);
}

TEST(WsSecurity_UsernameTokenIsReadAsSent)
{
    std::string const digest = "tuOSpGlFlIXsozq4HFNeeGeFLEI=";
    // wsse and wsu are bound to made-up URIs, so the security elements must be recognised by local
    // name. The user name is sent twice, and the check for admin below shows that the last one is
    // kept.
    auto const parsed = WSEnvelope::parse(dvr::UString::fromUTF8(request(
        "<wsse:Security xmlns:wsse=\"urn:wsse\" xmlns:wsu=\"urn:wsu\"><wsu:Timestamp/><wsse:UsernameToken>"
        "<wsse:Username>first</wsse:Username><wsse:Username>admin</wsse:Username><wsse:Password Type=\"" +
            std::string(dvr::xmlns::passwordDigest) + "\">" + digest + "</wsse:Password><wsse:Nonce EncodingType=\"e\">"
            "LKqI6G/AikKCQrN0zqZFlg==</wsse:Nonce><wsu:Created>2010-09-16T07:50:45Z</wsu:Created>"
            "</wsse:UsernameToken></wsse:Security>",
        "")));
    REQUIRE CHECK(parsed != nullptr && parsed->securityHeader() != nullptr);
    // A reference into the parsed envelope, valid for as long as parsed is alive.
    WSSecurityUsernameToken const& token = parsed->securityHeader()->usernameToken;
    CHECK_EQUAL("admin", token.username.getUTF8());
    CHECK_EQUAL(digest, token.password.getUTF8());
    CHECK_EQUAL(WSSecurityUsernameToken::PasswordDigestType, token.passwordType);
    CHECK_EQUAL("LKqI6G/AikKCQrN0zqZFlg==", token.nonce.getUTF8());
    CHECK_EQUAL("2010-09-16T07:50:45Z", token.created.getUTF8());
    // The creation time is kept as text and turned into a date on request. Comparing just the year
    // makes the check independent of the time zone, as the date lies in mid-September.
    CHECK_EQUAL(2010, token.createdDate().GetYear());
    // The published example of the token profile's digest: password "userpassword".
    CHECK(token.digestMatches("userpassword"));
    // One letter differs in case, which must be enough to fail. The empty password after it must
    // fail as well.
    CHECK(!token.digestMatches("userpassworD"));
    CHECK(!token.digestMatches(""));

    // Has the right digest, nonce and type, and lacks only the creation time. The password that
    // matched above must now be refused, and the date must come out invalid.
    WSSecurityUsernameToken partial;
    partial.password = dvr::UString::fromUTF8(digest);
    partial.nonce = token.nonce;
    partial.passwordType = WSSecurityUsernameToken::PasswordDigestType;
    CHECK(!partial.digestMatches("userpassword")); // no creation time
    CHECK(!partial.createdDate().IsValid());

    // The type numbers are 1 for text, 2 for digest and 0 for unknown. As with actions, the URI is
    // compared exactly, so a trailing space or a scheme in capitals gives 0.
    struct Case {
        std::string uri;
        int type;
    } const cases[] = {{dvr::xmlns::passwordText, 1},
                       {dvr::xmlns::passwordDigest, 2},
                       {"", 0},
                       {std::string(dvr::xmlns::passwordText) + " ", 0},
                       {"HTTP://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText", 0}};
    for (auto const& c : cases)
        CHECK_CASE_EQUAL(c.uri, c.type, static_cast<int>(WSSecurityUsernameToken::toPasswordType(dvr::UString::fromUTF8(c.uri))));
    CHECK_EQUAL("", WSSecurityUsernameToken::toURI(WSSecurityUsernameToken::UnknownPasswordType).getUTF8());
    // 3 is the first value after the digest type. Like the unknown type, it has no URI.
    CHECK_EQUAL("", WSSecurityUsernameToken::toURI(static_cast<WSSecurityUsernameToken::PasswordType>(3)).getUTF8());
}

TEST(WsSecurity_DigestMatchesPythonHashlib)
{
    // Works out the digest independently of the library: decode the nonce from Base64, append the
    // creation time and then the password as UTF-8, hash with SHA-1 and encode the result. The
    // arguments come in the order nonce, created, password.
    std::string const script = "import base64, hashlib, sys\n"
                               "nonce = base64.b64decode(sys.argv[1])\n"
                               "print(base64.b64encode(hashlib.sha1(nonce + sys.argv[2].encode() + sys.argv[3].encode())"
                               ".digest()).decode())\n";
    // The first password holds a letter that takes two bytes in UTF-8, so a digest made from
    // another encoding would differ. The second creation time has milliseconds, which must be
    // hashed as written and not reformatted. The nonce ending in zero bytes catches code that
    // treats the decoded bytes as a C string.
    struct Case {
        char const* name;
        char const* password;
        char const* nonce;
        char const* created;
    } const cases[] = {
        {"16-byte nonce", "s3cr\xc3\xa9t", "MTIzNDU2Nzg5MGFiY2RlZg==", "2024-01-31T12:00:00Z"},
        {"milliseconds as written", "pw", "MTIzNDU2Nzg5MGFiY2RlZg==", "2024-01-31T12:00:00.120Z"},
        {"22 bytes ending in zeros", "pw", "AQIDBAUGBwgJCgsMDQ4PEBESEwAAAA==", "2024-01-31T12:00:00Z"},
        {"empty password", "", "AAAA", "2024-01-31T12:00:00Z"},
    };
    for (auto const& c : cases) {
        // Each argument is put in single quotes, so that the empty password still arrives as an
        // argument. Values in the table must therefore not contain a single quote.
        std::string const expected = xmltest::runPython(script, std::string("'") + c.nonce + "' '" + c.created + "' '" + c.password + "'");
        dvr::UString const digest = WSSecurityUsernameToken::toDigest(dvr::UString::fromUTF8(c.password),
                                                                      dvr::UString::fromUTF8(c.nonce),
                                                                      dvr::UString::fromUTF8(c.created));
        CHECK_CASE_EQUAL(c.name, expected, digest.getUTF8());
        // A SHA-1 hash has 20 bytes. Base64 writes 4 characters for each started group of 3 bytes,
        // so 7 groups give 28 characters.
        CHECK_CASE_EQUAL(c.name, 28u, digest.length());
    }
    // The order of the parts matters, and a nonce that is not Base64 gives no digest at all.
    dvr::UString const nonce = "MTIzNDU2Nzg5MGFiY2RlZg==";
    // The same nonce with password and creation time swapped. Only the order in which the two are
    // hashed differs, so equal results would mean that the order is ignored.
    CHECK(WSSecurityUsernameToken::toDigest("pw", nonce, "2024-01-31T12:00:00Z") !=
          WSSecurityUsernameToken::toDigest("2024-01-31T12:00:00Z", nonce, "pw"));
    // The nonce has a line feed in the middle. It is refused as a whole, without skipping the line
    // feed or hashing the part before it.
    CHECK_EQUAL("", WSSecurityUsernameToken::toDigest("pw", "MTIz\nNDU2", "c").getUTF8());
}
