// The alarm service's typed messages: the request and the answer written into an envelope (which
// elements, which prefix, what escaping), and read back from element trees of other shapes.
#include "fieldio/interview_alarm_make.h"

#include "fieldio/interview_alarm_namespace.h"
#include "testing/case_check.h"
#include "xml/tests/xml_test_support.h"
#include "xml/ws_envelope.h"
#include "xml/xml_element.h"

#include <UnitTest++/UnitTestPP.h>

#include <libxml/tree.h>

#include <memory>
#include <string>

namespace {

std::string const messageNs = dvr::interview::serviceNamespace;

// The envelope's text with the body in it.
template <typename Body> std::string written(Body* body, WSEnvelope& envelope)
{
    // The envelope becomes the owner, so the body must come from new and be handed over once. The
    // caller's pointer stays usable for as long as the envelope lives.
    envelope.setBody(std::unique_ptr<SOAPBody>(body));
    return envelope.toXml().getUTF8();
}

// The first element of that local name anywhere in the document, or null.
xmlNode* findElement(xmlNode* node, char const* name)
{
    // Walks the node and its following siblings, going into the children of each before moving on,
    // so the first match is the first in document order.
    for (; node != nullptr; node = node->next) {
        if (XMLElement::isElement(dvr::UString::fromASCII(name), node))
            return node;
        // A node without children passes null, for which the loop does not run and the result is
        // null.
        if (xmlNode* const below = findElement(node->children, name))
            return below;
    }
    return nullptr;
}

} // namespace

SUITE(InterviewAlarmMessages)
{
    TEST(ARequestWritesItsFieldsInOrderUnderThePrefixOfTheServiceNamespace)
    {
        struct Case {
            char const* name;
            char const* auth;
            char const* chip;
            char const* zone;
            char const* comment;
            bool valid;
            std::string fields;
        };
        // ivAuth to ivType are written even when empty, as <iva:ivType/> is, but an empty comment
        // leaves no element. A missing code or zone makes the request invalid, which does not keep
        // it from being written.
        Case const cases[] = {
            {"required fields only", "a1", "c1", "7", "", true,
             "<iva:ivAuth>a1</iva:ivAuth><iva:ivChip>c1</iva:ivChip><iva:ivZone>7</iva:ivZone><iva:ivType/>"},
            {"no authentication code", "", "c1", "7", "", false,
             "<iva:ivAuth/><iva:ivChip>c1</iva:ivChip><iva:ivZone>7</iva:ivZone><iva:ivType/>"},
            {"no zone, a comment", "a1", "c1", "", "x", false,
             "<iva:ivAuth>a1</iva:ivAuth><iva:ivChip>c1</iva:ivChip><iva:ivZone/><iva:ivType/>"
             "<iva:ivComment>x</iva:ivComment>"},
        };
        for (Case const& c : cases) {
            // Not deleted here: written() hands it to the envelope of the same round.
            auto* const request = new IVinterVIEW_AlarmMake;
            request->auth = dvr::UString::fromUTF8(c.auth);
            request->chip = dvr::UString::fromUTF8(c.chip);
            request->zone = dvr::UString::fromUTF8(c.zone);
            request->comment = dvr::UString::fromUTF8(c.comment);
            CHECK_CASE(c.name, request->isValid() == c.valid);
            WSEnvelope envelope;
            std::string const text = written(request, envelope);
            CHECK_CASE(c.name, text.find("xmlns:iva=\"" + messageNs + "\"") != std::string::npos);
            // Searching from the start of the body to its end proves that no further element is
            // written besides the expected ones.
            CHECK_CASE(c.name, text.find("<s:Body><iva:interVIEW_AlarmMake>" + c.fields +
                                         "</iva:interVIEW_AlarmMake></s:Body>") != std::string::npos);
        }
    }

    TEST(EveryFieldComesBackThroughParseAsItWasWrittenWhateverItsMarkup)
    {
        // The values are chosen to break careless handling: an "&amp;" that must not turn into
        // "&", a decimal comma, more digits than a double holds, quotes, and blanks at both ends.
        // The coordinates come back unchanged only because they are kept as text.
        auto* const request = new IVinterVIEW_AlarmMake;
        // Assigned out of order; written in the element order.
        request->extra = "more <b>&amp; less";
        request->longitude = "13,404954";
        request->latitude = "52.52000659999999999";
        request->comment = "gate & <door>";
        request->type = "0";
        request->zone = "12";
        request->chip = "chip\"1'";
        request->auth = " code ";
        WSEnvelope envelope;
        std::string const text = written(request, envelope);
        CHECK(xmltest::xmllintAccepts(text));
        char const* const order[] = {"ivAuth",    "ivChip",     "ivZone",      "ivType",
                                     "ivComment", "ivLatitude", "ivLongitude", "ivExtra"};
        std::size_t previous = 0;
        for (char const* name : order) {
            // Looks for the opening tag with its closing bracket, so it finds only elements that
            // have content; each must stand after the one before it.
            std::size_t const at = text.find(std::string("<iva:") + name + ">");
            CHECK_CASE(name, at != std::string::npos && at >= previous);
            previous = at;
        }
        CHECK(text.find("gate &amp; &lt;door&gt;") != std::string::npos);

        xmltest::Document const document{dvr::UString::fromUTF8(text)};
        REQUIRE CHECK(document.valid());
        IVinterVIEW_AlarmMake read;
        // The request sits below the envelope and its body, while parse wants the request element
        // itself.
        read.parse(findElement(xmlDocGetRootElement(document.get()), "interVIEW_AlarmMake"));
        // request is still valid here, as the envelope that owns it lives to the end of the test.
        CHECK(read.auth == request->auth);
        CHECK(read.chip == request->chip);
        CHECK(read.zone == request->zone);
        CHECK(read.type == request->type);
        CHECK(read.comment == request->comment);
        CHECK(read.latitude == request->latitude);
        CHECK(read.longitude == request->longitude);
        CHECK(read.extra == request->extra);
    }

    TEST(ParseReadsFieldsInAnyOrderAndNamespaceAndKeepsWhatIsAbsent)
    {
        // The fields come in three forms of namespace, out of order, with a comment, loose text
        // and an unknown element between them; ivAuth comes twice.
        xmltest::Document const document{
            dvr::US("<x:interVIEW_AlarmMake xmlns:x=\"urn:other\" xmlns:y=\"urn:more\">"
                    "<y:ivZone>3</y:ivZone><!-- a comment --><foreign>f</foreign>text between"
                    "<ivAuth>first</ivAuth><x:ivChip>c<b>hi</b>p</x:ivChip><ivAuth>second</ivAuth>"
                    "<ivType></ivType></x:interVIEW_AlarmMake>")};
        REQUIRE CHECK(document.valid());
        IVinterVIEW_AlarmMake request;
        // Set beforehand to tell an absent field from an empty one: ivLatitude is not in the
        // document, ivType is there without content.
        request.latitude = "kept";
        request.type = "replaced";
        request.parse(xmlDocGetRootElement(document.get()));
        // A repeated field takes its last value.
        CHECK_EQUAL("second", request.auth.getUTF8());
        // Only the element's own text counts: "c" and "p" are joined, and the "hi" inside <b> is
        // left out.
        CHECK_EQUAL("chip", request.chip.getUTF8());
        CHECK_EQUAL("3", request.zone.getUTF8());
        // An empty element does overwrite: "replaced" is gone, while the absent latitude keeps
        // "kept".
        CHECK_EQUAL("", request.type.getUTF8());
        CHECK_EQUAL("kept", request.latitude.getUTF8());
        CHECK(request.comment.empty());
        // A null node is allowed and changes nothing.
        request.parse(nullptr);
        CHECK_EQUAL("second", request.auth.getUTF8());
    }

    TEST(TheAnswerWritesItsResultAlwaysAndReadsTheLastOne)
    {
        WSEnvelope envelope;
        // The answer is written without setting its result: unlike an empty comment in the
        // request, it still appears as <iva:result/>.
        std::string const text = written(new IVinterVIEW_AlarmMakeResponse, envelope);
        CHECK(text.find("<s:Body><iva:interVIEW_AlarmMakeResponse><iva:result/></iva:interVIEW_AlarmMakeResponse>") !=
              std::string::npos);

        xmltest::Document const document{
            dvr::US("<r><result>one</result><other>no</other><p:result xmlns:p=\"urn:p\">two</p:result></r>")};
        REQUIRE CHECK(document.valid());
        IVinterVIEW_AlarmMakeResponse response;
        // The root is called "r", so parse does not insist on the element's name; it looks at the
        // children, skips "other" and lets the second result replace the first, whatever its
        // prefix.
        response.parse(xmlDocGetRootElement(document.get()));
        CHECK_EQUAL("two", response.result.getUTF8());
    }

    TEST(ARequestMadeForAnEnvelopeButNotSetIntoItIsNotWritten)
    {
        WSEnvelope envelope;
        // Lives on the stack, which is fine as the constructor only notes the envelope and does
        // not hand the request over. Only setBody puts a body in, so this one stays <s:Body/>.
        IVinterVIEW_AlarmMake const request(&envelope);
        CHECK(request.envelope == &envelope);
        std::string const text = envelope.toXml().getUTF8();
        CHECK(text.find("interVIEW_AlarmMake") == std::string::npos);
        CHECK(text.find("<s:Body/>") != std::string::npos);
    }
}
