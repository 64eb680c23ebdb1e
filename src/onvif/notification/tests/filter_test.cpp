// Subscription filters read from and written to their elements, their selections, message-content
// filters evaluated over a payload, and notification messages with their topics.
#include "onvif/notification/tests/notification_test_support.h"
#include "onvif/notification/ws_expression.h"
#include "onvif/notification/ws_message_content.h"
#include "onvif/notification/ws_not_topic.h"
#include "onvif/notification/ws_notification_message.h"
#include "onvif/notification/ws_notify.h"
#include "onvif/notification/ws_topic_expression_dialect.h"
#include "onvif/notification/ws_topic_set_topic.h"
#include "testing/assert_capture.h"
#include "testing/case_check.h"
#include "xml/tests/xml_test_support.h"
#include "xml/xml_element.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using notificationtest::firstChild;
using notificationtest::ItemPayload;
using notificationtest::schemaNs;
using notificationtest::u;
using notificationtest::written;

// An expression is read from an element into its text, its dialect and the namespace bindings in
// force there. The dialect is an object chosen from the URI, or null when the URI is missing or
// not known for that kind of expression, and the text is kept either way. Message-content dialects
// then evaluate such a text, with its bindings, against a payload.
SUITE(SubscriptionFilters)
{
    // The dialect URI is compared exactly: the topic URI ending in "concrete" instead of
    // "Concrete" gives no dialect. Text is stored with its blanks, so "\n\tMotionDetected " keeps
    // the leading line break and tab and the trailing space.
    TEST(ExpressionsKeepTheirTextUntrimmedAndOnlyKnownDialects)
    {
        struct Case {
            char const* name;
            char const* element;
            bool topic;
            char const* dialect; // the URI of the dialect read, "" for none
            char const* value;
        } const cases[] = {
            {"concrete",
             "<TopicExpression Dialect=\"http://docs.oasis-open.org/wsn/t-1/TopicExpression/Concrete\">"
             "MotionDetected</TopicExpression>",
             true, WSConcreteDialect::dialectUri, "MotionDetected"},
            {"blanks kept",
             "<TopicExpression Dialect=\"http://docs.oasis-open.org/wsn/t-1/TopicExpression/Concrete\">"
             "\n\tMotionDetected </TopicExpression>",
             true, WSConcreteDialect::dialectUri, "\n\tMotionDetected "},
            {"no dialect", "<TopicExpression>MotionDetected</TopicExpression>", true, "", "MotionDetected"},
            {"empty dialect", "<TopicExpression Dialect=\"\">x</TopicExpression>", true, "", "x"},
            {"letter case",
             "<TopicExpression Dialect=\"http://docs.oasis-open.org/wsn/t-1/TopicExpression/concrete\">"
             "x</TopicExpression>",
             true, "", "x"},
            {"item filter",
             "<MessageContent Dialect=\"http://www.onvif.org/ver10/tev/messageContentFilter/ItemFilter\">"
             "true()</MessageContent>",
             false, ONVIFMessageContentItemDialect::dialectUri, "true()"},
            {"xpath", "<MessageContent Dialect=\"http://www.w3.org/TR/1999/REC-xpath-19991116\">1</MessageContent>",
             false, WSMessageContentXPathDialect::dialectUri, "1"},
            {"topic dialect on content",
             "<MessageContent "
             "Dialect=\"http://docs.oasis-open.org/wsn/t-1/TopicExpression/Concrete\">1</MessageContent>",
             false, "", "1"},
        };
        for (Case const& c : cases) {
            // The ns1 prefix is declared on the Filter parent and not on the expression, so the
            // bindings check passes only if parsing also gathers declarations inherited from
            // enclosing elements.
            std::string const text = std::string("<Filter xmlns=\"http://docs.oasis-open.org/wsn/b-2\" "
                                                 "xmlns:ns1=\"http://www.onvif.org/ver10/topics\">") +
                                     c.element + "</Filter>";
            xmltest::Document document(dvr::UString::fromUTF8(text));
            REQUIRE CHECK(document.valid());
            std::unique_ptr<WSExpression> expression;
            // The class decides which dialects are recognised. The Concrete URI gives a dialect on
            // a topic expression, but the same URI on message content gives none.
            if (c.topic)
                expression = std::make_unique<WSTopicExpression>();
            else
                expression = std::make_unique<WSMessageContent>();
            expression->parse(firstChild(document));
            CHECK_CASE_EQUAL(c.name, c.value, expression->value);
            // A null dialect is compared as an empty text, which matches the "" used in the table
            // for cases without one.
            CHECK_CASE_EQUAL(c.name, c.dialect,
                             expression->dialectA ? expression->dialectA->uri().getUTF8() : std::string());
            CHECK_CASE_EQUAL(c.name, "http://www.onvif.org/ver10/topics", expression->namespaceBindings.uri("ns1"));
        }
    }

    TEST(SelectionsKeepListOrderAndSkipOtherKindsAndNulls)
    {
        WSExpressions list;
        CHECK(list.topicExpressions().empty() && list.messageFilters().empty());
        list.push_back(std::make_unique<WSTopicExpression>());
        list.push_back(std::make_unique<WSMessageContent>());
        // The null sits between two usable entries, so both selections have to step over it to
        // reach the last topic expression.
        list.push_back(nullptr);
        list.push_back(std::make_unique<WSTopicExpression>());
        // The selection holds plain pointers to objects the list owns, so it must not be used
        // after the list or those entries are gone.
        std::vector<WSTopicExpression*> const topics = list.topicExpressions();
        REQUIRE CHECK_EQUAL(2u, topics.size());
        // The addresses are compared, which proves that the selection refers to the list's own
        // objects, at indexes 0 and 3, and not to copies.
        CHECK(topics[0] == list[0].get() && topics[1] == list[3].get());
        std::vector<WSMessageContent*> const filters = list.messageFilters();
        REQUIRE CHECK_EQUAL(1u, filters.size());
        CHECK(filters[0] == list[1].get());
    }

    TEST(ExpressionsWriteTheirDialectAndEscapedText)
    {
        WSTopicExpression expression;
        expression.dialectA = std::make_unique<ONVIFConcreteSetDialect>();
        // The ampersand and the less-than sign must each be escaped exactly once, giving
        // "Motion&amp;&lt;Detected". Escaping the text twice would show up as "&amp;amp;".
        expression.value = "Motion&<Detected";
        xmltest::Document document(u("<r><e/></r>"));
        // The expression is written onto the element it is given, as an attribute and text, and
        // adds no child element of its own.
        expression.addXml(firstChild(document));
        CHECK_EQUAL("<r><e Dialect=\"http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet\">"
                    "Motion&amp;&lt;Detected</e></r>\n",
                    written(document));

        // Without a dialect the attribute is left out.
        WSMessageContent undialected;
        undialected.value = "x";
        xmltest::Document other(u("<r><e/></r>"));
        undialected.addXml(firstChild(other));
        CHECK_EQUAL("<r><e>x</e></r>\n", written(other));
    }

    TEST(BaseNotificationBodiesDeclareWstopThenWsnt)
    {
        xmltest::Document document(u("<r/>"));
        // The declarations go onto the root even though the expression is empty. The comparison is
        // on text, so swapping the two declarations would fail the test.
        WSTopicExpression().addNamespaces(XMLElement::docRoot(document.get()));
        CHECK_EQUAL("<r xmlns:wstop=\"http://docs.oasis-open.org/wsn/t-1\" "
                    "xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\"/>\n",
                    written(document));
    }

    // A match needs an expression whose result is a boolean true. "//tt:SimpleItem[...]" selects
    // an existing item yet yields a node set, so it does not match, while the same path inside
    // boolean() does. Expressions that cannot be parsed or evaluated count as no match rather than
    // as an error.
    TEST(MessageContentIsAnXPathBooleanOverThePayloadAlone)
    {
        XMLNamespaces const tt = {{"tt", schemaNs}};
        // The same namespace under another prefix. What counts is the URI behind a prefix:
        // "ev:SimpleItem" matches with these bindings, while "tt:SimpleItem" does not, because tt
        // is unbound here.
        XMLNamespaces const other = {{"ev", schemaNs}};
        // The familiar prefix bound to another namespace. With it "tt:SimpleItem" finds nothing,
        // and the items are matched by their unprefixed name instead.
        XMLNamespaces const wrong = {{"tt", "http://docs.oasis-open.org/wsn/b-2"}};
        using Items = std::vector<std::pair<std::string, std::string>>;
        Items const one = {{"VideoSourceConfigurationToken", "1"}};
        Items const two = {{"VideoSourceConfigurationToken", "5"}, {"VideoAnalyticsConfigurationToken", "10"}};
        // Builds one item test. For example, the name "A" and value "1" give
        // boolean(//tt:SimpleItem[@Name='A' and @Value='1']), and two such terms can be joined
        // with " and " because each is already a boolean.
        auto term = [](char const* name, char const* value, char const* prefix = "tt") {
            return std::string("boolean(//") + prefix + ":SimpleItem[@Name='" + name + "' and @Value='" + value + "'])";
        };
        // The items and bindings are references to the locals above, which must therefore outlive
        // the table. The expression is an owned string, because the terms are built as
        // temporaries. Among the cases, "/tt:Message" fails but "/AAABBBCCCCDDD/tt:Message"
        // matches: the payload is evaluated below a root element of that name, so a path from the
        // document root has to include it.
        struct Case {
            std::string expression;
            Items const& items;
            XMLNamespaces const& bindings;
            bool matches;
        } const cases[] = {
            {term("VideoSourceConfigurationToken", "1"), one, tt, true},
            {term("VideoSourceConfigurationToken", "2"), one, tt, false},
            {term("VideoSourceConfigurationTokenXXX", "1"), one, tt, false},
            {term("VideoAnalyticsConfigurationToken", "10") + " and " + term("VideoSourceConfigurationToken", "5"), two,
             tt, true},
            {term("VideoAnalyticsConfigurationToken", "11") + " and " + term("VideoSourceConfigurationToken", "5"), two,
             tt, false},
            {term("VideoAnalyticsConfigurationToken", "10") + " and " + term("VideoSourceConfigurationToken", "2"), two,
             tt, false},
            {"//tt:SimpleItem[@Name='VideoSourceConfigurationToken']", one, tt, false},
            {"true()", one, tt, true},
            {"false()", one, tt, false},
            {"1 = 2", one, tt, false},
            {"boolean(/tt:Message)", one, tt, false},
            {"boolean(//tt:Message)", one, tt, true},
            {"boolean(/AAABBBCCCCDDD/tt:Message)", one, tt, true},
            {term("VideoSourceConfigurationToken", "1", "ev"), one, other, true},
            {term("VideoSourceConfigurationToken", "1"), one, other, false},
            {term("VideoSourceConfigurationToken", "1"), one, wrong, false},
            {"boolean(//SimpleItem[@Name='VideoSourceConfigurationToken' and @Value='1'])", one, wrong, true},
            {"boolean(//tt:SimpleItem[", one, tt, false},
            {"document('file:///etc/passwd')", one, tt, false},
        };
        WSMessageContentXPathDialect const xpath;
        ONVIFMessageContentItemDialect const item;
        for (Case const& c : cases) {
            ItemPayload payload;
            payload.items = c.items;
            dvr::UString const expression = dvr::UString::fromUTF8(c.expression);
            CHECK_CASE_EQUAL(c.expression, c.matches, xpath.matches(&payload, expression, c.bindings));
            // Both dialects have to give the same answer for each expression, so a difference
            // between them is reported under the expression's own text.
            CHECK_CASE_EQUAL(c.expression, c.matches, item.matches(&payload, expression, c.bindings));
        }
        // Without a payload there is nothing to evaluate, and the answer is false even for an
        // expression that is true over any document.
        CHECK(!xpath.matches(nullptr, u("true()"), tt));

        // Near misses of the known URIs: a trailing slash, "rec" in lower case and a trailing
        // blank, together with the empty text and a topic dialect. None may select a dialect, so
        // the lookup must neither trim, normalise nor ignore letter case.
        char const* const unknown[] = {
            "", "http://www.w3.org/TR/1999/REC-xpath-19991116/", "http://www.w3.org/TR/1999/rec-xpath-19991116",
            "http://www.onvif.org/ver10/tev/messageContentFilter/ItemFilter ", WSConcreteDialect::dialectUri};
        for (char const* uri : unknown)
            CHECK_CASE(uri, WSMessageContentDialect::messageContentDialect(u(uri)) == nullptr);
    }
}

// A notification message owns the topic and payload handed to it and keeps its two references as
// plain members. Writing puts these parts out in a fixed order and omits references whose address
// is empty. Reading is not the mirror image of writing: it restores the references but leaves
// topic and payload unset, so a topic has to be parsed separately.
SUITE(NotificationMessages)
{
    // Holds an example topic tree for the tests that need a real topic node. The order of the
    // members matters, because the initializer of crossed reads root, which must already be built.
    struct Tree {
        std::unique_ptr<WSTopicSetTopic> root{
            WSTopicSetTopic::exampleTopicSetTopic(u("http://www.onvif.org/ver10/topics"), nullptr)};
        // Borrowed from the tree and valid only as long as root lives. The node lies two levels
        // below the root and is written as tns1:RuleEngine/LineDetector/Crossed. The at() calls
        // throw if the example tree has no such node.
        WSTopicSetTopic const* crossed = root->children.at(0)->children.at(0);
    };

    // Declares the prefixes that the expected texts use and holds one empty NotificationMessage
    // element, which the tests fill in place.
    std::string const envelope = "<E xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\" "
                                 "xmlns:tns1=\"http://www.onvif.org/ver10/topics\" "
                                 "xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
                                 "xmlns:wsa=\"http://www.w3.org/2005/08/addressing\"><wsnt:NotificationMessage/></E>";

    TEST_FIXTURE(Tree, WrittenInReferenceTopicProducerMessageOrder)
    {
        // An empty subscription or producer address means that the expected text has no element
        // for that reference.
        struct Case {
            char const* name;
            char const* subscription;
            char const* producer;
            char const* expected;
        } const cases[] = {
            {"topic and message", "", "",
             "<wsnt:Topic Dialect=\"http://docs.oasis-open.org/wsn/t-1/TopicExpression/Concrete\">"
             "tns1:RuleEngine/LineDetector/Crossed</wsnt:Topic>"
             "<wsnt:Message><tt:Message><tt:Source/></tt:Message></wsnt:Message>"},
            {"with subscription", "http://host/a&b", "",
             "<wsnt:SubscriptionReference><wsa:Address>http://host/a&amp;b</wsa:Address></wsnt:SubscriptionReference>"
             "<wsnt:Topic Dialect=\"http://docs.oasis-open.org/wsn/t-1/TopicExpression/Concrete\">"
             "tns1:RuleEngine/LineDetector/Crossed</wsnt:Topic>"
             "<wsnt:Message><tt:Message><tt:Source/></tt:Message></wsnt:Message>"},
            {"both references", "s", "p",
             "<wsnt:SubscriptionReference><wsa:Address>s</wsa:Address></wsnt:SubscriptionReference>"
             "<wsnt:Topic Dialect=\"http://docs.oasis-open.org/wsn/t-1/TopicExpression/Concrete\">"
             "tns1:RuleEngine/LineDetector/Crossed</wsnt:Topic>"
             "<wsnt:ProducerReference><wsa:Address>p</wsa:Address></wsnt:ProducerReference>"
             "<wsnt:Message><tt:Message><tt:Source/></tt:Message></wsnt:Message>"},
        };
        for (Case const& c : cases) {
            WSNotificationMessage message(nullptr);
            message.subscriptionReference.address = u(c.subscription);
            message.producerReference.address = u(c.producer);
            // Both setters take ownership of the object passed to them, so nothing is deleted
            // here. The topic's node still belongs to the fixture's tree.
            message.setTopic(new WSNotTopic(crossed, nullptr));
            message.setMessage(new ItemPayload);
            xmltest::Document document(dvr::UString::fromUTF8(envelope));
            message.addXml(firstChild(document));
            std::string const text = written(document);
            // The opening tag is 26 characters long, so the comparison starts just behind it. If
            // the tag were missing, npos + 26 would wrap round to 25, and the comparison would
            // fail on a text cut at the wrong place.
            std::size_t const start = text.find("<wsnt:NotificationMessage>") + 26;
            CHECK_CASE_EQUAL(c.name, std::string(c.expected) + "</wsnt:NotificationMessage></E>\n", text.substr(start));
        }
    }

    TEST_FIXTURE(Tree, WithoutPayloadTheMessageIsLeftOutAndReported)
    {
        WSNotificationMessage message(nullptr);
        xmltest::Document document(dvr::UString::fromUTF8(envelope));
        // Created after the setup, so that only asserts raised while writing are counted. The
        // topic is unset as well, but the count of one shows that a single report is made for the
        // whole message.
        dvr::testing::ExpectAsserts asserts;
        message.addXml(firstChild(document));
        CHECK_EQUAL(1u, asserts.count());
        CHECK(written(document).find("<wsnt:NotificationMessage/>") != std::string::npos);
    }

    TEST_FIXTURE(Tree, SettingTopicsAndPayloadsReplacesWhatWasHeld)
    {
        // Counts destructions through a reference to the test's local. That counter is declared
        // before the message, so it is still alive when the message destroys its members.
        struct Counted : ItemPayload {
            explicit Counted(int& deleted) : m_deleted(deleted) {}
            ~Counted() override { ++m_deleted; }
            int& m_deleted;
        };
        int deleted = 0;
        WSNotificationMessage message(nullptr);
        auto* first = new Counted(deleted);
        CHECK(message.setMessage(first) == first);
        // Setting the payload already held must not delete it, or the message would be left with a
        // dangling pointer. The count therefore stays at 0.
        message.setMessage(first);
        CHECK_EQUAL(0, deleted);
        // Replacing the payload deletes the first one, which brings the count to 1. Setting null
        // below deletes the second, which brings it to 2.
        message.setMessage(new Counted(deleted));
        CHECK_EQUAL(1, deleted);
        message.setMessage(nullptr);
        CHECK_EQUAL(2, deleted);
        auto* topic = new WSNotTopic(crossed, nullptr);
        message.setTopic(topic);
        // The same rule holds for topics: handing back the held topic keeps it in place and
        // returns it.
        CHECK(message.setTopic(topic) == topic && message.topic() == topic);
        message.setTopic(nullptr);
        CHECK(message.topic() == nullptr);
    }

    TEST(ParsingReadsTheReferencesOnly)
    {
        // The subscription reference appears twice, first with an address and later with metadata
        // only. The second must add to the first and not reset it, so both values are expected
        // afterwards. Address is accepted with and without a namespace, but "address" in lower
        // case is ignored.
        xmltest::Document document(
            u("<NotificationMessage xmlns:a=\"http://www.w3.org/2005/08/addressing\">"
              "<SubscriptionReference><a:Address>first</a:Address></SubscriptionReference>"
              "<Topic Dialect=\"http://docs.oasis-open.org/wsn/t-1/TopicExpression/Simple\">tns1:RuleEngine</Topic>"
              "<ProducerReference><Address>\n producer </Address><ReferenceParameters><id>7</id>"
              "</ReferenceParameters><address>no</address></ProducerReference>"
              "<SubscriptionReference><Metadata>m</Metadata></SubscriptionReference>"
              "<Message><x/></Message></NotificationMessage>"));
        WSNotificationMessage message(nullptr);
        message.parse(XMLElement::docRoot(document.get()));
        CHECK_EQUAL("first", message.subscriptionReference.address);
        CHECK_EQUAL("m", message.subscriptionReference.metadata);
        CHECK_EQUAL("\n producer ", message.producerReference.address);
        // The text comes from the id element nested inside ReferenceParameters; only the character
        // content is kept, not the markup.
        CHECK_EQUAL("7", message.producerReference.referenceParameters);
        // The input does contain a Topic and a Message element, so these nulls show that parse
        // passes over them and not that they were absent.
        CHECK(message.topic() == nullptr && message.message() == nullptr);

        // A Topic read without a node is written back as read, in its own dialect.
        WSNotTopic topic(nullptr, nullptr);
        // The literal has no blanks between its elements, so the root's second child node is the
        // Topic. A line break added in front of it would put a text node here instead.
        _xmlNode* topicElement = XMLElement::docRoot(document.get())->children->next;
        topic.parse(topicElement);
        CHECK_EQUAL("tns1:RuleEngine", topic.expression);
        REQUIRE CHECK(dynamic_cast<WSSimpleDialect*>(topic.dialect.get()) != nullptr);
        xmltest::Document out(u("<Topic/>"));
        topic.addXml(XMLElement::docRoot(out.get()));
        CHECK_EQUAL(
            "<Topic Dialect=\"http://docs.oasis-open.org/wsn/t-1/TopicExpression/Simple\">tns1:RuleEngine</Topic>\n",
            written(out));
    }
}

// Notify is a list of owned notification messages. Writing adds one element below the given
// parent, with the messages in list order, and reading appends to whatever the list already holds.
SUITE(Notify)
{
    TEST(NotifyCarriesItsMessagesInOrderAndAppendsWhenRead)
    {
        WSNotify empty;
        xmltest::Document out(u("<r xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\"/>"));
        // An empty list still writes its own element, so a Notify without messages remains visible
        // in the document.
        empty.addXml(XMLElement::docRoot(out.get()));
        CHECK_EQUAL("<r xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\"><wsnt:Notify/></r>\n", written(out));

        // One message has no namespace and one has a foreign namespace; both count, since elements
        // are matched by local name. Other is skipped.
        xmltest::Document document(u("<Notify><NotificationMessage><ProducerReference><Address>a</Address>"
                                     "</ProducerReference></NotificationMessage><Other/><x:NotificationMessage "
                                     "xmlns:x=\"urn:x\"/></Notify>"));
        WSNotify notify;
        notify.parse(XMLElement::docRoot(document.get()));
        // Parsing the same document again appends two more messages to the first two, which gives
        // 4. Index 2 is then the first message of the second pass and carries the address "a"
        // again.
        notify.parse(XMLElement::docRoot(document.get()));
        REQUIRE CHECK_EQUAL(4u, notify.notificationMessages.size());
        CHECK_EQUAL("a", notify.notificationMessages[2]->producerReference.address);

        WSNotify filled;
        auto message = std::make_unique<WSNotificationMessage>(nullptr);
        message->setMessage(new ItemPayload);
        filled.notificationMessages.push_back(std::move(message));
        // A null entry is passed over when writing. The text expected below closes Notify directly
        // after the one real message, so an element written for the null would break the match.
        filled.notificationMessages.push_back(nullptr);
        // The schema prefix is declared on the root because the payload adds its elements in that
        // namespace and the expected text spells them with tt.
        xmltest::Document again(u("<r xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\" "
                                  "xmlns:tt=\"http://www.onvif.org/ver10/schema\"/>"));
        filled.addXml(XMLElement::docRoot(again.get()));
        CHECK(written(again).find("<wsnt:Notify><wsnt:NotificationMessage><wsnt:Message><tt:Message><tt:Source/>"
                                  "</tt:Message></wsnt:Message></wsnt:NotificationMessage></wsnt:Notify>") !=
              std::string::npos);
    }
}
