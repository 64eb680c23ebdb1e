// Message descriptions written with the prefixes of the document in hand and read back by namespace,
// the event kinds and root topics, and the recorder's VideoSource/MotionAlarm topic tree.
#include "onvif/events/onvif_event.h"
#include "onvif/events/onvif_message_description.h"
#include "testing/case_check.h"
#include "xml/tests/xml_test_support.h"
#include "xml/xml_element.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxml/tree.h>

#include <string>

namespace {

// Checks message descriptions and the motion topic tree in both directions: built objects are
// added to a document and its text compared, and hand-written descriptions are parsed and
// flattened by itemsOf. Prefixes come from the document, not from the objects, so this root
// declares the four namespaces the tests rely on. It is left open on purpose; each user appends
// its content and the closing tag. The event tests also cover the answers for values that name no
// topic or event.
std::string const declaringRoot = "<r xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
                                  "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                  "xmlns:ns1=\"http://www.onvif.org/ver10/topics\" "
                                  "xmlns:wstop=\"http://docs.oasis-open.org/wsn/t-1\">";

// Cuts everything up to the first '>', which is the end of the root's start tag, so expected texts
// need not repeat the namespace declarations. The root's end tag stays, which is why those texts
// end in "</r>".
std::string body(xmltest::Document const& document)
{
    std::string const text = xmltest::afterDeclaration(XMLElement::toString(document.get(), false));
    return text.substr(text.find('>') + 1);
}

// Simple items (s) are listed before element items (e) whatever their order in the document,
// because they sit in two separate lists. Empty braces mean that the type's prefix was not
// resolved.
std::string itemsOf(ONVIFItemListDescription const& list)
{
    std::string text;
    for (auto const& item : list.simpleItemDescriptions)
        text += "s " + item.name.getUTF8() + " " + item.type.getUTF8() + " {" + item.typeNamespace.getUTF8() + "};";
    for (auto const& item : list.elementItemDescriptions)
        text += "e " + item.name.getUTF8() + " " + item.type.getUTF8() + " {" + item.typeNamespace.getUTF8() + "};";
    return text;
}

} // namespace

SUITE(MessageDescriptions)
{
    TEST(WrittenSimpleItemsFirstWithTypesBehindTheDocumentsPrefixes)
    {
        ONVIFMessageDescription description(nullptr);
        ONVIFElementItemDescription element;
        element.name = "Box";
        element.type = "Rectangle";
        element.typeNamespace = "http://www.onvif.org/ver10/schema";
        // Added before the simple item, yet expected after it in the output: the writer goes by
        // kind and not by the order of filling.
        description.key.elementItemDescriptions.push_back(element);
        ONVIFSimpleItemDescription simple;
        simple.type = "custom";
        // The document declares no prefix for this namespace, so the type is written bare as
        // "custom", while the type in the schema namespace becomes "tt:Rectangle".
        simple.typeNamespace = "urn:undeclared";
        description.key.simpleItemDescriptions.push_back(simple);
        xmltest::Document document(dvr::UString::fromUTF8(declaringRoot + "<tt:MessageDescription/></r>"));
        description.addXml(XMLElement::docRoot(document.get())->children);
        CHECK_EQUAL(
            "<tt:MessageDescription IsProperty=\"false\"><tt:Key>"
            "<tt:SimpleItemDescription Name=\"\" Type=\"custom\"/>"
            "<tt:ElementItemDescription Name=\"Box\" Type=\"tt:Rectangle\"/></tt:Key></tt:MessageDescription></r>\n",
            body(document));

        ONVIFMessageDescription empty(nullptr);
        xmltest::Document other(dvr::UString("<MessageDescription/>"));
        // An empty description still writes IsProperty, but no Source, Key or Data element.
        empty.addXml(XMLElement::docRoot(other.get()));
        CHECK_EQUAL("<MessageDescription IsProperty=\"false\"/>\n",
                    xmltest::afterDeclaration(XMLElement::toString(other.get(), false)));
    }

    TEST(ReadResolvesTypePrefixesAtTheRootOnlyAndAppends)
    {
        xmltest::Document document(dvr::UString::fromUTF8(
            declaringRoot +
            "<m:MessageDescription xmlns:m=\"urn:x\" IsProperty=\"true\"><Data>"
            "<ElementItemDescription Name=\"E\" Type=\"tt:Thing\"/>"
            "<m:SimpleItemDescription Name=\"State\" Type=\"xs:boolean\"/><Other/></Data>"
            "<Source xmlns:in=\"http://www.onvif.org/ver10/schema\"><SimpleItemDescription Name=\"S\" "
            "Type=\"in:ReferenceToken\"/>"
            "<SimpleItemDescription/><SimpleItemDescription Name=\"B\" Type=\"boolean\"/></Source>"
            "<Data><SimpleItemDescription Name=\"Second\" Type=\"tt:x\"/></Data></m:MessageDescription></r>"));
        ONVIFMessageDescription description(nullptr);
        description.parse(XMLElement::docRoot(document.get())->children);
        CHECK(description.isProperty);
        // Both Data elements end up in one description, so State and Second stand together
        // although E came first in the document. The xs and tt prefixes are declared on the root
        // and resolve to their namespaces.
        CHECK_EQUAL("s State boolean {http://www.w3.org/2001/XMLSchema};s Second x {http://www.onvif.org/ver10/schema};"
                    "e E Thing {http://www.onvif.org/ver10/schema};",
                    itemsOf(description.data));
        // The prefix "in" is declared on the Source element and not on the root, so it is stripped
        // from the type but its namespace stays empty. An item without attributes is kept with
        // empty fields, and a type without a prefix has no namespace.
        CHECK_EQUAL("s S ReferenceToken {};s   {};s B boolean {};", itemsOf(description.source));
        CHECK(description.key.empty() && description.extension.empty());

        for (char const* text : {"1", "TRUE", "false", ""}) {
            xmltest::Document flag(
                dvr::UString::fromUTF8(std::string("<MessageDescription IsProperty=\"") + text + "\"/>"));
            ONVIFMessageDescription read(nullptr);
            read.parse(XMLElement::docRoot(flag.get()));
            CHECK_CASE(text, !read.isProperty);
        }
    }
}

SUITE(EventTopics)
{
    TEST(RootTopicNamesAndEventKinds)
    {
        struct Case {
            int value;
            // Named topics run from 1 to 18; the values just outside, 0 and 19, and a negative one
            // give an empty name.
            char const* name;
        } const cases[] = {{0, ""},  {1, "Device"}, {2, "VideoSource"}, {10, "MediaControl"}, {18, "Monitoring"},
                           {19, ""}, {-1, ""}};
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(std::to_string(c.value), c.name, name(static_cast<ONVIFRootTopic>(c.value)));

        CHECK_EQUAL(VideoSourceRootTopic, ONVIFEvent::rootTopic(ONVIFEvent::MotionAlarm));
        CHECK_EQUAL("MotionAlarm", ONVIFEvent::topicName(ONVIFEvent::MotionAlarm));
        CHECK(ONVIFEvent::isImagingEvent(ONVIFEvent::MotionAlarm));
        CHECK(ONVIFEvent::sourceServices(ONVIFEvent::MotionAlarm).empty());
        // Any value other than MotionAlarm will do here. The functions answer it with a neutral
        // result, and for messageDescription that is null, so callers must test the pointer.
        auto const other = static_cast<ONVIFEvent::Event>(1);
        CHECK_EQUAL(NoRootTopic, ONVIFEvent::rootTopic(other));
        CHECK_EQUAL("", ONVIFEvent::topicName(other));
        CHECK(!ONVIFEvent::isImagingEvent(other));
        CHECK(ONVIFEvent::messageDescription(other, nullptr) == nullptr);

        auto const description = ONVIFEvent::messageDescription(ONVIFEvent::MotionAlarm, nullptr);
        REQUIRE CHECK(description != nullptr);
        CHECK(description->isProperty);
        CHECK_EQUAL("s Source ReferenceToken {http://www.onvif.org/ver10/schema};", itemsOf(description->source));
        CHECK_EQUAL("s State boolean {http://www.w3.org/2001/XMLSchema};", itemsOf(description->data));
        CHECK(description->key.empty() && description->extension.empty());
    }

    TEST(TheRecordersTreeIsVideoSourceWithTheMotionAlarmTopic)
    {
        auto const root = motionAlarmTopicTree(nullptr);
        REQUIRE CHECK_EQUAL(1u, root->children.size());
        auto const* alarm = dynamic_cast<ONVIFTopicSetTopic*>(root->children[0]);
        REQUIRE CHECK(alarm != nullptr);
        // The root is only a step on the path to the alarm and carries no description; the alarm
        // has one and is therefore a topic in its own right.
        CHECK(root->pathOnly && root->description() == nullptr);
        CHECK(!alarm->pathOnly && alarm->description() != nullptr);
        CHECK_EQUAL("http://www.onvif.org/ver10/topics", alarm->nameSpace());

        xmltest::Document document(dvr::UString::fromUTF8(declaringRoot + "</r>"));
        root->addXml(XMLElement::docRoot(document.get()));
        // The ns1 prefix comes from the declaring root. Only the node with a description gets the
        // wstop:topic mark, so VideoSource is written without it.
        CHECK_EQUAL("<ns1:VideoSource><ns1:MotionAlarm wstop:topic=\"true\"><tt:MessageDescription IsProperty=\"true\">"
                    "<tt:Source><tt:SimpleItemDescription Name=\"Source\" Type=\"tt:ReferenceToken\"/></tt:Source>"
                    "<tt:Data><tt:SimpleItemDescription Name=\"State\" Type=\"xs:boolean\"/></tt:Data>"
                    "</tt:MessageDescription></ns1:MotionAlarm></ns1:VideoSource></r>\n",
                    body(document));

        // Without a description the node is a path step again.
        auto* leaf = dynamic_cast<ONVIFTopicSetTopic*>(root->children[0]);
        leaf->setMessageDescription(nullptr);
        // A new document is needed because addXml appends, and the first one already holds the
        // tree. The tree itself can be written repeatedly.
        xmltest::Document again(dvr::UString::fromUTF8(declaringRoot + "</r>"));
        root->addXml(XMLElement::docRoot(again.get()));
        CHECK_EQUAL("<ns1:VideoSource><ns1:MotionAlarm/></ns1:VideoSource></r>\n", body(again));
        // setMessageDescription takes a plain pointer, so the description is released to the node.
        // Setting it clears pathOnly again, the reverse of passing null above.
        leaf->setMessageDescription(ONVIFEvent::messageDescription(ONVIFEvent::MotionAlarm, nullptr).release());
        CHECK(!leaf->pathOnly);

        // The same topic built outside a tree reports an empty namespace, while the one under
        // VideoSource reports the topics namespace: it comes from the node's place in the tree.
        // The description is there from construction on.
        ONVIFTopicSetTopic orphan(ONVIFEvent::MotionAlarm, nullptr);
        CHECK(orphan.envelope == nullptr && orphan.nameSpace().empty() && orphan.description() != nullptr);
    }
}
