// Topic namespace documents written with every attribute and read back appending, at a bounded depth.
#include "onvif/notification/tests/notification_test_support.h"
#include "onvif/notification/ws_topic_namespace.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

using notificationtest::firstChild;
using notificationtest::written;

// Topics form a tree held by value: a namespace owns its top topics, and each topic owns its
// children in the same way. Writing and reading both descend that tree, and reading stops at
// WSTopTopic::maxDepth however deep the document goes.
SUITE(TopicNamespaces)
{
    TEST(WrittenWithEveryAttributeUnderTheDocumentsPrefix)
    {
        WSTopicNamespace topicNamespace;
        topicNamespace.name = "Recorder";
        topicNamespace.targetNamespace = "urn:recorder";
        WSTopTopic child;
        child.name = "MotionAlarm";
        child.messageTypes = "tt:Message";
        // Left without a name or message types on purpose: both attributes must still be written,
        // as empty texts.
        WSTopTopic top;
        top.topics.push_back(child);
        topicNamespace.topics.push_back(top);
        // Whether topics carry a prefix depends on the document. With wstop declared on the root
        // they are written as wstop:Topic, and without the declaration as plain Topic.
        struct Case {
            char const* name;
            char const* root;
            char const* expected;
        } const cases[] = {
            {"declared", "<r xmlns:wstop=\"http://docs.oasis-open.org/wsn/t-1\"><e/></r>",
             "<r xmlns:wstop=\"http://docs.oasis-open.org/wsn/t-1\"><e name=\"Recorder\" "
             "targetNamespace=\"urn:recorder\">"
             "<wstop:Topic name=\"\" messageTypes=\"\"><wstop:Topic name=\"MotionAlarm\" messageTypes=\"tt:Message\"/>"
             "</wstop:Topic></e></r>\n"},
            {"undeclared", "<r><e/></r>",
             "<r><e name=\"Recorder\" targetNamespace=\"urn:recorder\"><Topic name=\"\" messageTypes=\"\">"
             "<Topic name=\"MotionAlarm\" messageTypes=\"tt:Message\"/></Topic></e></r>\n"},
        };
        // One object is written into both documents, so writing must leave it unchanged.
        for (Case const& c : cases) {
            xmltest::Document document(dvr::UString::fromUTF8(c.root));
            topicNamespace.addXml(firstChild(document));
            CHECK_CASE_EQUAL(c.name, c.expected, written(document));
        }
    }

    TEST(ReadAppendsTopicsOfAnyNamespaceAndStopsAtTheDepthBound)
    {
        xmltest::Document document(
            dvr::UString("<TopicNamespace name=\"n\" targetNamespace=\"urn:t\"><w:Topic xmlns:w=\"urn:any\" name=\"A\">"
                         "<Topic name=\"B\" messageTypes=\"m\"/><Other><Topic "
                         "name=\"hidden\"/></Other></w:Topic><Other/></TopicNamespace>"));
        WSTopicNamespace topicNamespace;
        topicNamespace.parse(XMLElement::docRoot(document.get()));
        // The second pass overwrites the name and target namespace but appends topics, so the
        // single top topic becomes two. The topic named "hidden" is never reached, because it lies
        // below an element that is not a topic.
        topicNamespace.parse(XMLElement::docRoot(document.get()));
        CHECK_EQUAL("n", topicNamespace.name);
        CHECK_EQUAL("urn:t", topicNamespace.targetNamespace);
        REQUIRE CHECK_EQUAL(2u, topicNamespace.topics.size());
        WSTopTopic const& a = topicNamespace.topics[0];
        CHECK_EQUAL("A", a.name);
        CHECK_EQUAL("", a.messageTypes);
        REQUIRE CHECK_EQUAL(1u, a.topics.size());
        CHECK_EQUAL("m", a.topics[0].messageTypes);

        WSTopTopic copy = a;
        // Changing a child of the copy must leave the original at "B", which shows that copying a
        // topic copies its children too.
        copy.topics[0].name = "changed";
        CHECK_EQUAL("B", a.topics[0].name);

        std::string deep = "<TopicNamespace>";
        // The nesting has to be deeper than the bound, or the depth check at the end would not
        // show any cut.
        for (int i = 0; i < 200; ++i)
            deep += "<Topic name=\"t\">";
        for (int i = 0; i < 200; ++i)
            deep += "</Topic>";
        xmltest::Document nested(dvr::UString::fromUTF8(deep + "</TopicNamespace>"));
        WSTopicNamespace bounded;
        bounded.parse(XMLElement::docRoot(nested.get()));
        int depth = 0;
        // Follows the first child at each level and counts until a topic has no children. The step
        // to front() runs only after the list was found not empty.
        for (std::vector<WSTopTopic> const* level = &bounded.topics; !level->empty(); level = &level->front().topics)
            ++depth;
        CHECK_EQUAL(WSTopTopic::maxDepth, depth);
    }
}
