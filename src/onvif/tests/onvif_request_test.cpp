// The ONVIF request catalogue, the filling and signing of requests, reading replies by path, and
// posting to a local HTTP server.
#include "onvif/onvif_request.h"

#include "network/tests/local_http_server.h"
#include "onvif/onvif_templates.h"
#include "testing/case_check.h"
#include "xml/tests/xml_test_support.h"

#include <UnitTest++/UnitTestPP.h>

#include <regex>
#include <string>

namespace {

std::string const soapBegin = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// Every remaining "[name]" filled with a harmless value, so the text can be read as XML.
std::string fillEveryPlaceholder(onvifRequest& request)
{
    // The same setters run on every type, because the caller does not know which placeholders a
    // template holds.
    request.setCredentials(dvr::US("admin"), dvr::US("pw"), 0);
    request.setCredentialsNoHeaders(dvr::US("admin"), dvr::US("pw"), 0);
    request.setSubscriptionId(dvr::US("7"));
    request.setPullpointUnsubscribeAddress(dvr::US("http://cam/events"));
    request.setPullpointRenewAddress(dvr::US("http://cam/events"));
    request.setParameter(dvr::US("ENCODING"), dvr::US("H264"));
    // What the setters left, such as "[token]", becomes "1". Only names of letters and underscores
    // are matched, so brackets around anything else stay. The replacement is made in a copy, and
    // the request keeps its own text.
    return std::regex_replace(request.getXml().getUTF8(), std::regex("\\[[A-Za-z_]+\\]"), "1");
}

} // namespace

TEST(OnvifTemplates_EveryTypeIsAWellFormedSoapEnvelope)
{
    // The numbers are cast straight to the enum, so a type added to the catalogue has to raise
    // this bound and the 34 in the list of unknown types below.
    for (int type = 1; type <= 33; ++type) {
        onvifRequest request(static_cast<onvifRequest::Type>(type));
        std::string const name = "type " + std::to_string(type);
        CHECK_CASE_EQUAL(name, true, request.isOk());
        std::string const& text = request.getXml().getUTF8();
        // Three openings are expected: type 5 starts at the envelope with no XML declaration,
        // types 29 to 32 write the encoding in capitals, and the rest write it in lower case.
        std::string const begin = type == 5 ? "<s:Envelope" : type >= 29 && type <= 32 ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" : soapBegin;
        CHECK_CASE_EQUAL(name, begin, text.substr(0, begin.size()));
        std::string const filled = fillEveryPlaceholder(request);
        // The text is judged twice, by xmllintAccepts and by the parser that also reads replies,
        // so a lenient parser of our own cannot hide a broken template.
        CHECK_CASE_EQUAL(name, true, xmltest::xmllintAccepts(filled));
        onvifResponse parsed;
        CHECK_CASE_EQUAL(name, true, parsed.parseStringToCleanXml(dvr::UString::fromUTF8(filled)));
        // Exactly one element under Body, so each request asks for one operation.
        CHECK_CASE_EQUAL(name, 1u, parsed.getChildCount(dvr::US("Body")));
    }
    // The values just outside the catalogue and a negative one. Constructing such a request is
    // allowed; it has an empty text, and isOk tells it apart.
    for (int type : {0, 34, -1}) {
        onvifRequest request(static_cast<onvifRequest::Type>(type));
        CHECK_CASE_EQUAL(type, true, request.getXml().empty());
        CHECK_CASE_EQUAL(type, false, request.isOk());
    }
    CHECK(onvifRequest(onvifRequest::CONTINUOUS_MOVE).isReplaceable());
    CHECK(!onvifRequest(onvifRequest::CONTINUOUS_MOVE_ZOOM).isReplaceable());
}

TEST(OnvifRequest_PlaceholdersFillAsTextOnly)
{
    onvifRequest move(onvifRequest::CONTINUOUS_MOVE);
    for (char const* name : {"token", "pan", "tilt", "zoom"})
        move.setParameter(dvr::UString::fromUTF8(name), dvr::US("0.5"));
    move.setCredentials(dvr::US("admin"), dvr::US("secret"), 0);
    // The filled values, the Base64 texts and the time contain no bracket, so any "[" found here
    // is a placeholder that nobody filled, in the body or in the security header.
    CHECK_EQUAL(std::string::npos, move.getXml().getUTF8().find('['));
    // The clear password never appears, only its digest.
    CHECK_EQUAL(std::string::npos, move.getXml().getUTF8().find("secret"));

    onvifRequest zoom(onvifRequest::CONTINUOUS_MOVE_ZOOM);
    // The zoom request has no pan and tilt part at all, rather than one with empty or zero values.
    CHECK_EQUAL(std::string::npos, zoom.getXml().getUTF8().find("PanTilt"));
    CHECK_EQUAL(std::string::npos, zoom.getXml().getUTF8().find("[pan]"));

    onvifRequest encoder(onvifRequest::SET_VIDEO_ENCODER_CONFIGURATION);
    // One ENCODING value is expected both in element names and in text. "[ENCODING_PROFILE]"
    // begins with the same word and must stay, so a placeholder is matched up to its closing
    // bracket.
    encoder.setParameter(dvr::US("ENCODING"), dvr::US("H264"));
    std::string const& text = encoder.getXml().getUTF8();
    CHECK(text.find("<tt:H264>") != std::string::npos);
    CHECK(text.find("<tt:H264Profile>[ENCODING_PROFILE]</tt:H264Profile>") != std::string::npos);
    CHECK(text.find("<tt:Encoding>H264</tt:Encoding>") != std::string::npos);

    // A value cannot change the structure of the request; a placeholder not filled stays.
    onvifRequest preset(onvifRequest::SET_PRESET);
    // The value tries to close its own element and open another. It holds all five characters that
    // XML escapes, and each must arrive as its entity, which leaves the whole value as plain text.
    preset.setParameter(dvr::US("presetname"), dvr::UString::fromUTF8("a</tptz:PresetName><x y='1'>&\""));
    CHECK(preset.getXml().getUTF8().find("a&lt;/tptz:PresetName&gt;&lt;x y=&apos;1&apos;&gt;&amp;&quot;") != std::string::npos);
    CHECK(preset.getXml().getUTF8().find("[token]") != std::string::npos);
    // Placeholder names are matched with their letter case: "TOKEN" does not fill "[token]".
    preset.setParameter(dvr::US("TOKEN"), dvr::US("x"));
    CHECK(preset.getXml().getUTF8().find("[token]") != std::string::npos);

    // Requests without a security placeholder take no credentials.
    for (auto type : {onvifRequest::GET_DEVICE_INFORMATION, onvifRequest::GET_SYSTEM_DATE_AND_TIME}) {
        onvifRequest plain(type);
        plain.setCredentials(dvr::US("admin"), dvr::US("pw"), 0);
        // Compared with the untouched template, so the credentials may not change even one
        // character.
        CHECK_CASE_EQUAL(type, onvif::requestTemplate(type).getUTF8(), plain.getXml().getUTF8());
    }
    // An empty subscription id leaves no trace; a filled one is its own element.
    onvifRequest pull(onvifRequest::PULL_MESSAGES);
    pull.setSubscriptionId(dvr::UString());
    CHECK_EQUAL(std::string::npos, pull.getXml().getUTF8().find("SUBID"));
    onvifRequest pull2(onvifRequest::PULL_MESSAGES);
    // The id is escaped like any other value, here "<" to "&lt;".
    pull2.setSubscriptionId(dvr::US("4<2"));
    CHECK(pull2.getXml().getUTF8().find(">4&lt;2</dom0:SubscriptionId>") != std::string::npos);
    // The security header of a "soap:" or "SOAP-ENV:" envelope declares its own "s".
    onvifRequest subscribe(onvifRequest::CREATE_PULL_POINT_SUBSCRIPTION);
    subscribe.setCredentials(dvr::US("admin"), dvr::US("pw"), 0);
    CHECK(subscribe.getXml().getUTF8().find("<s:Header xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><wsse:Security") !=
          std::string::npos);
}

TEST(OnvifRequest_UsernameTokenMatchesPythonAndTheNoncesFollowEachOther)
{
    // The nonce and the time are fixed here, because the digest depends on both and could not be
    // compared if they changed from run to run.
    std::string const nonce = "123456789123456790";
    dvr::UString const created = dvr::US("2026-12-28T10:00:00Z");
    dvr::UString const piece =
        onvifRequest::securityPiece(onvif::securityHeaderTemplate, dvr::US("ad<min"), dvr::UString::fromUTF8("p\xc3\xa4ss"), nonce, created);
    // Works out the digest independently of the C++ code: SHA-1 over the raw nonce, then the time,
    // then the password, in that order. Base64 is applied to the nonce only for sending and does
    // not enter the hash.
    std::string const script = "import base64, hashlib, sys\n"
                               "n = sys.argv[1].encode()\n"
                               "print(base64.b64encode(n).decode(), base64.b64encode(hashlib.sha1(n + sys.argv[2].encode()"
                               " + sys.argv[3].encode()).digest()).decode())\n";
    // The argument order must follow the script: nonce, time, password. The password has a letter
    // outside ASCII, so both sides must hash its UTF-8 bytes.
    std::string const both = xmltest::runPython(script, "'" + nonce + "' '" + created.getUTF8() + "' 'p\xc3\xa4ss'");
    std::string const nonce64 = both.substr(0, both.find(' '));
    std::string const digest = both.substr(both.find(' ') + 1);
    // 18 nonce bytes make 6 groups of 3, so 24 Base64 characters. The 20 bytes of a SHA-1 digest
    // need 7 groups, so 28. A stray line end in the script's output would show here.
    CHECK_EQUAL(24u, nonce64.size());
    CHECK_EQUAL(28u, digest.size());
    std::string expected = onvif::securityHeaderTemplate.getUTF8();
    // The user name is expected escaped. Each placeholder is replaced once, at its first place; if
    // one were missing from the template, find would give npos and replace would throw.
    for (auto const& [from, to] : std::initializer_list<std::pair<std::string, std::string>>{
             {"[USERNAME]", "ad&lt;min"}, {"[PASSWORD]", digest}, {"[NONCE]", nonce64}, {"[CREATED]", created.getUTF8()}})
        expected.replace(expected.find(from), from.size(), to);
    CHECK_EQUAL(expected, piece.getUTF8());

    // Each text is two consecutive numbers written without a separator. With a counter at 122 they
    // are "123124" and "124125".
    std::string const first = onvifRequest::nextNonceText();
    std::string const second = onvifRequest::nextNonceText();
    // c+1 c+2, then c+2 c+3: the second number of the first text is the first of the second.
    long long const a = std::stoll(first.substr(0, first.size() / 2));
    long long const b = std::stoll(second.substr(0, second.size() / 2));
    // Halving works only while both numbers have the same count of digits. Passing from 99 to 100
    // gives "99100", which has no middle, so the comparison is left out there.
    if (first.size() % 2 == 0 && second.size() % 2 == 0 && first.size() == second.size()) {
        CHECK_EQUAL(a + 1, b);
        CHECK_EQUAL(second.substr(0, second.size() / 2), first.substr(first.size() / 2));
    }
}

TEST(OnvifResponse_PathsIgnorePrefixesAndCase)
{
    // None of the prefixes is declared, and the parser has to accept that. The spaces and line
    // ends between elements are there to show that they do not count as children.
    std::string const reply =
        "<SOAP-ENV:Envelope><SOAP-ENV:Body><tds:Answer>"
        "<tt:Item tt:token=\"first\"><tt:value>one</tt:value><tt:Inner key=\"in\"/></tt:Item>"
        "<tt:Item tt:token=\"second\"><tt:value>two</tt:value></tt:Item>\n   "
        "<tt:Name>a</tt:Name> <tt:Name>\xc3\xa4\xc3\xb6</tt:Name>\n<tt:Name><![CDATA[c<d]]></tt:Name><tt:Name/>"
        "<tt:Flag>TRUE</tt:Flag><tt:One>1</tt:One><tt:Spaced> true</tt:Spaced>"
        "</tds:Answer></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    onvifResponse response;
    CHECK(response.parseStringToCleanXml(dvr::UString::fromUTF8(reply)));
    dvr::UString const answer = dvr::US("Body/Answer");
    // Elements are found without their prefix, but an attribute keeps its own: "tt:token" is found
    // and plain "token" is not. Of the two Item elements the first is taken.
    CHECK_EQUAL("first", response.getAttribute(dvr::US("Body/Answer/Item"), dvr::US("tt:token")).getUTF8());
    CHECK_EQUAL("", response.getAttribute(dvr::US("Body/Answer/Itme"), dvr::US("tt:token")).getUTF8());
    CHECK_EQUAL("", response.getAttribute(dvr::US("Body/Answer/Item"), dvr::US("token")).getUTF8());
    // The index counts from zero among the children of the path, and an empty third argument means
    // that child itself.
    CHECK_EQUAL("first", response.getAttributeofNthChild(answer, 0, dvr::UString(), dvr::US("tt:token")).getUTF8());
    CHECK_EQUAL("second", response.getAttributeofNthChild(answer, 1, dvr::UString(), dvr::US("tt:token")).getUTF8());
    CHECK_EQUAL("in", response.getAttributeofNthChild(answer, 0, dvr::US("Inner"), dvr::US("key")).getUTF8());
    CHECK_EQUAL("", response.getAttributeofNthChild(answer, 0, dvr::US("Nothing"), dvr::US("key")).getUTF8());
    CHECK_EQUAL("", response.getAttributeofNthChild(dvr::US("Body/None"), 0, dvr::UString(), dvr::US("tt:token")).getUTF8());
    CHECK_EQUAL("two", response.getStringValueOfNthChild(answer, 1, dvr::US("Value")).getUTF8());
    CHECK_EQUAL("one", response.getStringValue(dvr::US("body/answer/item/VALUE")).getUTF8());
    // Item holds only elements and no text of its own; the text of its descendants is not
    // gathered.
    CHECK_EQUAL("", response.getStringValue(dvr::US("Body/Answer/Item")).getUTF8());
    // An empty step inside a path matches nothing, whereas the single slash at the end of a path,
    // tried below, is ignored.
    CHECK_EQUAL("", response.getStringValue(dvr::US("Body//Answer")).getUTF8());
    // Two Item, four Name, Flag, One and Spaced make nine.
    CHECK_EQUAL(9u, response.getChildCount(answer));
    CHECK_EQUAL(9u, response.getChildCount(dvr::US("Body/Answer/")));
    std::vector<dvr::UString> const names = response.getStringValuesOfChilds(answer, dvr::US("name"));
    CHECK_EQUAL(4u, names.size());
    // A failed size check does not stop the test, so this guard keeps the indexes in range. The
    // empty Name must keep its place in the list, and CDATA must read as ordinary text.
    if (names.size() == 4) {
        CHECK_EQUAL("a", names[0].getUTF8());
        CHECK_EQUAL("\xc3\xa4\xc3\xb6", names[1].getUTF8());
        CHECK_EQUAL("c<d", names[2].getUTF8());
        CHECK_EQUAL("", names[3].getUTF8());
    }
    CHECK(response.getStringValuesOfChilds(answer, dvr::US("Missing")).empty());
    // Only the word "true", in any letter case, counts as true. "1", a leading space and a missing
    // element all give false.
    struct Case {
        char const* path;
        bool value;
    } const bools[] = {{"Body/Answer/Flag", true}, {"Body/Answer/One", false}, {"Body/Answer/Spaced", false}, {"Body/Answer/No", false}};
    for (auto const& c : bools)
        CHECK_CASE_EQUAL(c.path, c.value, response.getBoolValue(dvr::UString::fromUTF8(c.path)));
}

TEST(OnvifResponse_BadRepliesLeaveThePreviousTree)
{
    onvifResponse response;
    // Before the first parse there is no document, and a lookup gives an empty text instead of
    // failing.
    CHECK(response.getDocument() == nullptr);
    CHECK_EQUAL("", response.getStringValue(dvr::US("Body")).getUTF8());
    CHECK(response.parseStringToCleanXml(dvr::US("<a:E><b:Body><c:V>kept</c:V></b:Body></a:E>")));
    // 5000 elements nested in each other and never closed.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<d>";
    // Plain text, crossed tags and an empty reply, then two documents that declare entities, one
    // expanding inside the text and one naming a local file. The parser must refuse both as a
    // whole, not just leave the entity out.
    char const* const bad[] = {
        "not xml", "<E><Body></E>", "",
        "<?xml version=\"1.0\"?><!DOCTYPE E [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><E><Body><V>&b;</V></Body></E>",
        "<?xml version=\"1.0\"?><!DOCTYPE E [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><E><Body><V>&x;</V></Body></E>",
    };
    for (char const* text : bad)
        CHECK_CASE_EQUAL(text, false, response.parseStringToCleanXml(dvr::UString::fromUTF8(text)));
    CHECK_EQUAL(false, response.parseStringToCleanXml(dvr::UString::fromUTF8(deep)));
    // Read after six failed parses: each must leave the earlier tree in place, so a caller has to
    // look at the return value to know whether the content is new.
    CHECK_EQUAL("kept", response.getStringValue(dvr::US("Body/V")).getUTF8());
}

TEST(OnvifRequest_PostSendsTheTextAndReadsTheReply)
{
    dvr::testing::LocalHttpServer server("onvif_test_server.py");
    CHECK(server.port() > 0);
    // The port is known only once the server runs, so the address is put together here.
    std::string const base = "http://127.0.0.1:" + std::to_string(server.port());
    onvifRequest request(onvifRequest::GET_DEVICE_INFORMATION);
    CHECK(request.post(dvr::UString::fromUTF8(base + "/onvif/device_service"), nullptr));
    CHECK(request.isProcessed());
    CHECK_EQUAL("TestMaker", request.getResponse().getStringValue(dvr::US("Body/GetDeviceInformationResponse/Manufacturer")).getUTF8());
    // The server saw the SOAP content type and the request's own text.
    CHECK_EQUAL("application/soap+xml; charset=utf-8|GetDeviceInformation",
                request.getResponse().getStringValue(dvr::US("Body/GetDeviceInformationResponse/Model")).getUTF8());

    // A new request, because the first already holds a reply and could not show that a failed post
    // stores nothing.
    onvifRequest unanswered(onvifRequest::GET_DEVICE_INFORMATION);
    CHECK(!unanswered.post(dvr::UString::fromUTF8(base + "/empty"), nullptr));
    CHECK(!unanswered.isProcessed());
    CHECK(unanswered.getResponse().getDocument() == nullptr);
}
