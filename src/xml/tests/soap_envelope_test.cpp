// SOAP envelopes: which texts are accepted, the order of the hooks, writing, and faults written
// (against a golden file), read and read again.
#include "xml/soap_envelope.h"

#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "xml/namespace_names.h"
#include "xml/soap_fault.h"
#include "xml_test_support.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxml/tree.h>

#include <string>

namespace {

std::string const soap12 = dvr::xmlns::soap12;
std::string const soap11 = dvr::xmlns::soap11;

// A header that keeps nothing but the name of its element. It writes that name with an empty
// namespace, and the element then comes out under the prefix of its parent, as "s:A" in the
// writing test.
struct NamedHeader : SOAPHeader {
    std::string name;
    void addXml(_xmlNode* parent) const override { XMLElement::addChild(parent, dvr::UString::fromUTF8(name), dvr::UString(), dvr::UString()); }
    void parse(_xmlNode* node) override { name = XMLElement::name(node).getUTF8(); }
};

// A body that remembers the name it read but writes a fixed "Reply". Written text therefore shows
// that the body object produced it and that nothing was copied from the parsed document.
struct NamedBody : SOAPBody {
    std::string name;
    void addXml(_xmlNode* parent) const override { XMLElement::addChild(parent, "Reply", dvr::UString(), dvr::UString()); }
    void parse(_xmlNode* node) override { name = XMLElement::name(node).getUTF8(); }
};

// Records the hooks that the pipeline calls.
class RecordingEnvelope : public SOAPEnvelope {
public:
    // Each hook appends its name and a comma, so one string comparison checks which hooks ran, how
    // often and in which order.
    std::string calls;
    // Turns the answer of aboutToGenerateXml into a refusal; the writing test expects an empty
    // text from toXml then.
    bool refuseWriting = false;

    std::string headerNames() const
    {
        std::string names;
        // The static_cast holds because parseHeaders below puts nothing but NamedHeader objects
        // into the list. Another header kind in this envelope would break it.
        for (auto const& header : headers())
            names += static_cast<NamedHeader const*>(header.get())->name + ",";
        return names;
    }

protected:
    bool aboutToGenerateXml() const override { return !refuseWriting; }
    void parseStarted(_xmlDoc*) override { calls += "started,"; }
    // Runs once for each Header element. In the case with two of them the hook is recorded twice,
    // but only "B,C," remains: the list returned last replaces the earlier one.
    std::vector<std::unique_ptr<SOAPHeader>> parseHeaders(_xmlNode* headerElement) override
    {
        calls += "headers,";
        std::vector<std::unique_ptr<SOAPHeader>> list;
        // Takes every child node, text and comments included, so the test texts have no white
        // space between their header entries.
        for (xmlNode* child = headerElement->children; child != nullptr; child = child->next) {
            auto header = std::make_unique<NamedHeader>();
            header->parse(child);
            list.push_back(std::move(header));
        }
        return list;
    }
    std::unique_ptr<SOAPBody> parseBody(_xmlNode* bodyElement) override
    {
        calls += "body,";
        auto parsed = std::make_unique<NamedBody>();
        // Only the first child gives the name. An empty Body still yields an object, with an empty
        // name, which keeps it apart from an envelope that has no Body at all.
        if (bodyElement->children != nullptr)
            parsed->parse(bodyElement->children);
        return parsed;
    }
    void parseFinished() override { calls += "finished,"; }
};

// Wraps the inner text in an Envelope that declares one prefix. The inner text has to use that
// same prefix for its SOAP elements, and nothing is escaped.
std::string envelope(std::string const& ns, std::string const& inside, std::string const& prefix = "s")
{
    return "<" + prefix + ":Envelope xmlns:" + prefix + "=\"" + ns + "\">" + inside + "</" + prefix + ":Envelope>";
}

// The smallest fault used here: a code and no Reason, which the reader accepts.
std::string const fault12 = "<s:Body><s:Fault><s:Code><s:Value>s:Receiver</s:Value></s:Code></s:Fault></s:Body>";

// The fault of the golden file: a sender fault refusing an operation.
std::unique_ptr<SOAPFault> operationProhibited()
{
    // Reason and detail carry different languages, English and Finnish, so mixing up the two would
    // show in checkOperationProhibited. The subcode has no prefix and is written exactly as given.
    auto fault = std::make_unique<SOAPFault>();
    fault->code = std::make_unique<SOAPFaultCode>(SOAPFaultCode::SenderFault,
                                                  std::make_unique<SOAPDefaultSubcode>("OperationProhibited"));
    fault->reason.texts.push_back(std::make_unique<SOAPReasonText>("Operation not Permitted", SOAPText::English));
    fault->detail = std::make_unique<SOAPDefaultDetail>("The requested operation is not permitted by the device",
                                                        SOAPText::Finnish);
    return fault;
}

// Checks a fault against the values that operationProhibited sets; the two have to be changed
// together. A failed REQUIRE also ends the test that called this function, so the pointers tested
// that way can be followed in the lines after it.
void checkOperationProhibited(SOAPFault const* fault)
{
    REQUIRE CHECK(fault != nullptr && fault->code != nullptr);
    CHECK_EQUAL(SOAPFaultCode::SenderFault, fault->code->value);
    // The cast gives null both for a missing subcode and for one of another kind; the next line
    // catches either.
    auto const* subcode = dynamic_cast<SOAPDefaultSubcode const*>(fault->code->subcode.get());
    REQUIRE CHECK(subcode != nullptr);
    CHECK_EQUAL("OperationProhibited", subcode->subcodeValue.getUTF8());
    REQUIRE CHECK_EQUAL(1u, fault->reason.texts.size());
    CHECK_EQUAL("Operation not Permitted", fault->reason.texts[0]->text.getUTF8());
    CHECK_EQUAL(SOAPText::English, fault->reason.texts[0]->langA);
    auto const* detail = dynamic_cast<SOAPDefaultDetail const*>(fault->detail.get());
    REQUIRE CHECK(detail != nullptr);
    CHECK_EQUAL("The requested operation is not permitted by the device", detail->text.getUTF8());
    CHECK_EQUAL(SOAPText::Finnish, detail->langA);
}

} // namespace

TEST(SoapEnvelope_WhichTextsAreAcceptedAndWhichHooksRun)
{
    // Each entity repeats the one before it, so a short text would swell when expanded. The table
    // expects it to be refused like the plain doctype, before any hook has run.
    std::string const laughs = "<!DOCTYPE s:Envelope [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>";
    // One row is a text and what parsing it must leave behind. The names in calls and headers each
    // end with a comma. A bodyName of null stands for no body object; an empty one stands for a
    // body without a name, or for a row where no NamedBody is expected anyway, because the text is
    // refused or holds a fault. The two fault rows and the foreign one show that a Fault in a SOAP
    // namespace bypasses the body hook, while one from "urn:f" is an ordinary body.
    struct Case {
        char const* name;
        std::string text;
        bool accepted;
        char const* calls;
        char const* headers;
        bool fault;
        char const* bodyName;
    } const cases[] = {
        {"empty", "", false, "", "", false, ""},
        {"not xml", "SOAP, surely", false, "", "", false, ""},
        {"no namespace", "<Envelope><Body/></Envelope>", false, "", "", false, ""},
        {"other namespace", envelope("urn:other", "<s:Body/>"), false, "", "", false, ""},
        {"not an envelope", "<s:Body xmlns:s=\"" + soap12 + "\"/>", false, "", "", false, ""},
        {"doctype", "<!DOCTYPE s:Envelope>" + envelope(soap12, "<s:Body/>"), false, "", "", false, ""},
        {"entity bomb", laughs + envelope(soap12, "<s:Body>&c;</s:Body>"), false, "", "", false, ""},
        {"soap 1.2 any prefix", envelope(soap12, "<SOAP-ENV:Body><Get/></SOAP-ENV:Body>", "SOAP-ENV"), true,
         "started,body,finished,", "", false, "Get"},
        {"soap 1.1", envelope(soap11, "<s:Header><A/></s:Header><s:Body><Get/></s:Body>"), true,
         "started,headers,body,finished,", "A,", false, "Get"},
        {"soap 1.2 fault", envelope(soap12, fault12), true, "started,finished,", "", true, ""},
        {"soap 1.1 namespace fault", envelope(soap11, "<s:Body><s:Fault/></s:Body>"), true, "started,finished,", "",
         true, ""},
        {"foreign fault", envelope(soap12, "<s:Body><f:Fault xmlns:f=\"urn:f\"/></s:Body>"), true,
         "started,body,finished,", "", false, "Fault"},
        {"no body", envelope(soap12, "<s:Header/>"), true, "started,headers,finished,", "", false, nullptr},
        {"two headers", envelope(soap12, "<s:Header><A/></s:Header><!-- c --><s:Header><B/><C/></s:Header><s:Body/>"),
         true, "started,headers,headers,body,finished,", "B,C,", false, ""},
    };
    for (auto const& c : cases) {
        // A new envelope for each row, since calls only grows.
        RecordingEnvelope parsed;
        CHECK_CASE_EQUAL(c.name, c.accepted, parsed.startParse(dvr::UString::fromUTF8(c.text)));
        CHECK_CASE_EQUAL(c.name, std::string(c.calls), parsed.calls);
        CHECK_CASE_EQUAL(c.name, std::string(c.headers), parsed.headerNames());
        CHECK_CASE_EQUAL(c.name, c.fault, parsed.isFault());
        // Expected in every row, the SOAP 1.1 ones too: the version of the text that was read is
        // not taken over.
        CHECK_CASE_EQUAL(c.name, SOAPEnvelope::SOAP12, parsed.version());
        auto const* body = dynamic_cast<NamedBody const*>(parsed.body());
        // A NamedBody is due when the text is accepted, holds no fault and has a Body. For the row
        // "soap 1.1" all three hold; for "no body" the null bodyName makes the expectation false.
        CHECK_CASE_EQUAL(c.name, c.bodyName != nullptr && !c.fault && c.accepted, body != nullptr);
        if (body != nullptr && c.bodyName != nullptr)
            CHECK_CASE_EQUAL(c.name, std::string(c.bodyName), body->name);
        // The static parse has to agree with startParse: null exactly for the rows that are
        // refused.
        CHECK_CASE_EQUAL(c.name, c.accepted, SOAPEnvelope::parse(dvr::UString::fromUTF8(c.text)) != nullptr);
    }
}

TEST(SoapEnvelope_WritesSoap12WithDeclarationsOnTheEnvelope)
{
    std::string const empty = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<s:Envelope xmlns:s=\"" + soap12 +
                              "\"><s:Body/></s:Envelope>\n";
    // An envelope with nothing set still writes a Body element, though an empty one.
    CHECK_EQUAL(empty, SOAPEnvelope().toXml().getUTF8());
    CHECK(xmltest::xmllintAccepts(empty));
    // The prefix "s" belongs to the written text only; an envelope that has parsed nothing knows
    // no prefix.
    CHECK_EQUAL("", SOAPEnvelope().namespacePrefix(dvr::xmlns::soap12).getUTF8());

    // A SOAP 1.1 text is written back as SOAP 1.2.
    RecordingEnvelope parsed;
    // The text uses the prefix "e" so that the prefix that was read and the "s" that is written
    // can be told apart.
    REQUIRE CHECK(parsed.startParse(dvr::UString::fromUTF8(envelope(soap11, "<e:Header><A/></e:Header><e:Body/>", "e"))));
    CHECK_EQUAL("e", parsed.namespacePrefix(dvr::xmlns::soap11).getUTF8());
    std::string const written = parsed.toXml().getUTF8();
    // A and Reply were added without a namespace and appear with the prefix of their parent.
    CHECK_EQUAL("<s:Envelope xmlns:s=\"" + soap12 + "\"><s:Header><s:A/></s:Header><s:Body><s:Reply/></s:Body></s:Envelope>\n",
                xmltest::afterDeclaration(dvr::UString::fromUTF8(written)));
    CHECK(xmltest::xmllintAccepts(written));
    parsed.refuseWriting = true;
    // A refusal gives an empty text, not a document without content.
    CHECK_EQUAL("", parsed.toXml().getUTF8());
}

TEST(SoapFault_WrittenAsTheGoldenTextAndReadBack)
{
    SOAPEnvelope sent(operationProhibited());
    std::string const written = sent.toXml().getUTF8();
    // The whole text is compared, XML declaration and final line end included, so any change to
    // the output needs a new golden file.
    std::string const golden = dvr::testing::TempFolder::read(VORELT_TEST_DATA_DIR "/operation_prohibited_fault.expected");
    CHECK_EQUAL(golden, written);
    CHECK(xmltest::xmllintAccepts(written));

    auto const received = SOAPEnvelope::parse(dvr::UString::fromUTF8(written));
    REQUIRE CHECK(received != nullptr);
    checkOperationProhibited(received->fault());
    // Writing what was just read must give the same bytes, so nothing of this fault may get lost
    // or change its order on the way.
    CHECK_EQUAL(written, received->toXml().getUTF8());

    // The same fault from a peer that binds the SOAP 1.2 namespace to another prefix.
    std::string peer = written;
    // Start tags, end tags, the prefix inside the Value text and the declaration each need their
    // own pair. The third matters most: that prefix is plain text to an XML parser.
    for (auto const& [from, to] : {std::pair{"<s:", "<SOAP-ENV:"}, {"</s:", "</SOAP-ENV:"}, {">s:Sender", ">SOAP-ENV:Sender"},
                                   {"xmlns:s=", "xmlns:SOAP-ENV="}}) {
        // The search goes on behind the inserted text, whose length is that of the replacement, so
        // a replacement is not searched again.
        for (std::size_t at = 0; (at = peer.find(from, at)) != std::string::npos; at += std::string(to).size())
            peer.replace(at, std::string(from).size(), to);
    }
    // Makes sure the replacing reached both the tag and the text; otherwise the checks below would
    // only repeat the ones above.
    CHECK(peer.find("SOAP-ENV:Value>SOAP-ENV:Sender<") != std::string::npos);
    auto const fromPeer = SOAPEnvelope::parse(dvr::UString::fromUTF8(peer));
    REQUIRE CHECK(fromPeer != nullptr);
    checkOperationProhibited(fromPeer->fault());
}

TEST(SoapFault_CodeTexts)
{
    // The rows cover the named codes and the numbers next to their range, 6 and -1. The
    // enumeration has int as its fixed underlying type, so the cast can hold those as well.
    struct Case {
        int code;
        char const* text;
    } const cases[] = {{0, ""}, {1, "DataEncodingUnknown"}, {2, "MustUnderstand"}, {3, "Receiver"},
                       {4, "Sender"}, {5, "VersionMismatch"}, {6, ""}, {-1, ""}};
    for (auto const& c : cases) {
        auto const code = static_cast<SOAPFaultCode::FaultCode>(c.code);
        CHECK_CASE_EQUAL(c.code, c.text, SOAPFaultCode::toString(code).getUTF8());
        // Rows with an empty text are left out, as 6 and -1 could not come back from it.
        if (*c.text != 0)
            CHECK_CASE_EQUAL(c.code, code, SOAPFaultCode::toFaultCode(dvr::UString::fromUTF8(c.text)));
    }
    // Near misses: the comparison neither ignores case nor trims, and it expects the prefix to be
    // cut off already, which SOAPFaultCode::parse does.
    for (char const* text : {"", "sender", "Sender ", "s:Sender"})
        CHECK_CASE_EQUAL(text, SOAPFaultCode::UnknownFault, SOAPFaultCode::toFaultCode(dvr::UString::fromUTF8(text)));
}

TEST(SoapFault_PartsReadAndWrittenBack)
{
    // The prefixes "x" and "ter" are not declared anywhere; they occur only inside text, so the
    // document still parses. Node is left out, one reason text has no language, and the detail has
    // two texts.
    std::string const inside =
        "<s:Body><s:Fault><s:Code><s:Value>x:VersionMismatch</s:Value><s:Subcode><s:Value>ter:OperationProhibited</s:Value>"
        "<s:Subcode><s:Value>two</s:Value><s:Subcode><s:Value>three</s:Value></s:Subcode></s:Subcode></s:Subcode></s:Code>"
        "<s:Reason><s:Text xml:lang=\"en\">first</s:Text><s:Text xml:lang=\"fi\">toinen</s:Text><s:Text>bare</s:Text>"
        "</s:Reason><s:Role>http://role</s:Role><s:Detail><s:Text xml:lang=\"en\">one</s:Text>"
        "<s:Text xml:lang=\"fi\">kaksi</s:Text></s:Detail></s:Fault></s:Body>";
    auto const parsed = SOAPEnvelope::parse(dvr::UString::fromUTF8(envelope(soap12, inside)));
    REQUIRE CHECK(parsed != nullptr && parsed->fault() != nullptr);
    SOAPFault const& fault = *parsed->fault();
    CHECK_EQUAL(SOAPFaultCode::VersionMismatchFault, fault.code->value);
    std::string chain;
    // Follows the chain to its end. The static_cast relies on the default hooks, which create
    // SOAPDefaultSubcode at each level.
    for (SOAPSubcode const* sub = fault.code->subcode.get(); sub != nullptr; sub = sub->subcode.get())
        chain += static_cast<SOAPDefaultSubcode const*>(sub)->subcodeValue.getUTF8() + ",";
    CHECK_EQUAL("ter:OperationProhibited,two,three,", chain);
    REQUIRE CHECK_EQUAL(3u, fault.reason.texts.size());
    CHECK_EQUAL(SOAPText::Finnish, fault.reason.texts[1]->langA);
    CHECK_EQUAL(SOAPText::UnknownLanguage, fault.reason.texts[2]->langA);
    CHECK_EQUAL("", fault.node.getUTF8());
    CHECK_EQUAL("http://role", fault.role.getUTF8());
    // "kaksi" is the second of the two detail texts; the later one has replaced "one".
    CHECK_EQUAL("kaksi", static_cast<SOAPDefaultDetail const*>(fault.detail.get())->text.getUTF8());

    std::string const written = xmltest::afterDeclaration(parsed->toXml());
    // The code was read by what follows its colon and gets the prefix in scope, so "x:" turns into
    // "s:". Subcodes are plain text and keep "ter:".
    CHECK(written.find("<s:Value>s:VersionMismatch</s:Value><s:Subcode><s:Value>ter:OperationProhibited</s:Value>"
                       "<s:Subcode><s:Value>two</s:Value><s:Subcode><s:Value>three</s:Value></s:Subcode></s:Subcode>"
                       "</s:Subcode>") != std::string::npos);
    // The text without a language gains an empty xml:lang attribute. Role follows Reason directly
    // because the empty Node is skipped.
    CHECK(written.find("<s:Text xml:lang=\"\">bare</s:Text></s:Reason><s:Role>http://role</s:Role>") != std::string::npos);
    CHECK(written.find("<s:Node>") == std::string::npos);

    // Unprefixed codes read as 0, a fault without children holds nothing and writes no Code, and
    // the default detail is not valid before it has read a Text.
    auto const bare = SOAPEnvelope::parse(dvr::UString::fromUTF8(
        envelope(soap12, "<s:Body><s:Fault><s:Code><s:Value>Sender</s:Value></s:Code></s:Fault></s:Body>")));
    REQUIRE CHECK(bare != nullptr && bare->fault() != nullptr && bare->fault()->code != nullptr);
    // The code object exists, since there was a Code element, but "Sender" without a colon leaves
    // it at UnknownFault.
    CHECK(!bare->fault()->code->isValid());
    SOAPEnvelope empty(std::make_unique<SOAPFault>());
    CHECK_EQUAL("<s:Envelope xmlns:s=\"" + soap12 + "\"><s:Body><s:Fault><s:Reason/></s:Fault></s:Body></s:Envelope>\n",
                xmltest::afterDeclaration(empty.toXml()));
    CHECK(!SOAPFault().createDetail()->isValid());
}

TEST(SoapFault_InSoap11EnvelopeTakesTheParentNamespaceAndDetailNamespacesAreDeclared)
{
    // A detail that asks for one namespace of its own and otherwise writes like the default one.
    struct NamespacedDetail : SOAPDefaultDetail {
        NamespacedDetail() : SOAPDefaultDetail("d", SOAPText::English) {}
        XMLNamespaceURIs namespaces() const override { return {"urn:detail"}; }
    };
    auto fault = operationProhibited();
    fault->detail = std::make_unique<NamespacedDetail>();
    SOAPEnvelope old(std::move(fault));
    // Changes only the version that is written. The fault code still asks for SOAP 1.2 elements,
    // which this envelope does not declare, so they fall back to the namespace of their parent.
    old.setVersion(SOAPEnvelope::SOAP11);
    std::string const written = old.toXml().getUTF8();
    // The code is the bare "Sender", as no SOAP 1.2 prefix is in scope to put before it. The
    // namespace of the detail is declared on the Envelope under the generated prefix ns1.
    CHECK(xmltest::afterDeclaration(dvr::UString::fromUTF8(written))
              .starts_with("<s:Envelope xmlns:s=\"" + soap11 + "\" xmlns:ns1=\"urn:detail\"><s:Body><s:Fault><s:Code>"
                           "<s:Value>Sender</s:Value>"));
    CHECK(xmltest::xmllintAccepts(written));
}

TEST(SoapFault_DeepSubcodeChainsStopAtTheParserDepth)
{
    // Builds a well-formed envelope with the given number of Subcode elements, one inside the
    // other.
    auto nested = [](int depth) {
        std::string text = "<s:Body><s:Fault><s:Code><s:Value>s:Sender</s:Value>";
        for (int i = 0; i < depth; ++i)
            text += "<s:Subcode><s:Value>v</s:Value>";
        for (int i = 0; i < depth; ++i)
            text += "</s:Subcode>";
        return envelope(soap12, text + "</s:Code></s:Fault></s:Body>");
    };
    // SOAPSubcode::parse and addXml call themselves once per level, so the depth the XML parser
    // allows also bounds their use of the stack. 200 levels must still be read and written; 100000
    // must give null, not a shortened chain.
    auto const fine = SOAPEnvelope::parse(dvr::UString::fromUTF8(nested(200)));
    REQUIRE CHECK(fine != nullptr && fine->isFault());
    CHECK(xmltest::xmllintAccepts(fine->toXml().getUTF8()));
    CHECK(SOAPEnvelope::parse(dvr::UString::fromUTF8(nested(100000))) == nullptr);
}
