// Tests of the event service's message bodies: each sample envelope is read, its values checked,
// written under three locales, compared element by element with its expected form, checked by xmllint
// and Python's XML reader, read back with the same values and written again to the same bytes.
#include "onvif/envelope/tests/onvif_message_checks.h"
#include "onvif/events/onvif_create_pull_point_subscription.h"
#include "onvif/events/onvif_event.h"
#include "onvif/events/onvif_event_service_capabilities.h"
#include "onvif/events/onvif_get_event_properties.h"
#include "onvif/events/onvif_pull_messages.h"
#include "onvif/events/onvif_subscription_manager.h"
#include "onvif/notification/ws_message_content.h"
#include "onvif/notification/ws_notification_message.h"
#include "onvif/notification/ws_topic_expression_dialect.h"
#include "testing/case_check.h"
#include "testing/time_zone.h"
#include "tools/clock.h"
#include "xml/tests/xml_test_support.h"
#include "xml/xml_element.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxml/tree.h>

namespace {

using onviftest::bodyOf;
using onviftest::Sample;
using Envelope = ONVIFEnvelope;

// Reads and writes the event service's request and response bodies and compares them with fixed
// values. Table rows pair a sample's name and envelope kind with a lambda that gets the body
// through bodyOf and checks its fields; checkSample runs each row. Responses that need filling are
// built in code and handed to checkWritten, in the pull test from a real ONVIFSubscriptionManager
// under a fixed clock. Finer reading rules are tried on small documents parsed straight into a
// body, with no envelope around them. dialectOf turns a missing dialect into the word "none", so
// that it can be compared like a URI.
std::string dialectOf(WSExpression const& expression)
{
    return expression.dialectA ? expression.dialectA->uri().getUTF8() : std::string("none");
}

// Cameras "a" and "b", all visible.
class TwoCameras final : public dvr::ONVIFEventCameras {
public:
    std::vector<Camera> cameras() override { return {{"a", true}, {"b", true}}; }
    // With rights always granted, notificationMessages drops none of the queued events, so the
    // number of messages depends on the queue and the pull limit alone.
    bool hasCamRights(dvr::UString const&) override { return true; }
    // Registration can do nothing because the test plays the camera itself and calls motionChanged
    // on the manager directly.
    void addMotionObserver(dvr::UString const&, dvr::ONVIFMotionObserver*) override {}
    void removeMotionObserver(dvr::ONVIFMotionObserver*) override {}
};

} // namespace

SUITE(OnvifEventMessages)
{
    TEST(CreatePullPointSubscription)
    {
        Sample const samples[] = {
            // A real client's request: default namespaces, blanks between elements, a Concrete filter.
            {"create_pull_point", Envelope::CreatePullPointSubscription,
             [](std::string const& name, Envelope const& envelope) {
                 // A null body ends this row's check at once, since the lines below dereference
                 // it; the lambdas after this one follow the same pattern.
                 auto const* body = bodyOf<CreatePullPointSubscriptionBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 // REQUIRE ends the whole test when the count is wrong, because filters[0] is
                 // indexed next. The rows after this one then do not run either.
                 REQUIRE CHECK_CASE_EQUAL(name, 1u, body->filters.size());
                 auto const* topic = dynamic_cast<WSTopicExpression const*>(body->filters[0].get());
                 REQUIRE CHECK_CASE(name, topic != nullptr);
                 CHECK_CASE(name, dynamic_cast<WSConcreteDialect const*>(topic->dialect()) != nullptr);
                 CHECK_CASE_EQUAL(name, "MotionDetected", topic->value);
                 // A duration leaves absolute false and is read through relativeTime(), here 10 s.
                 // A date-time sets absolute and is read from time instead, so a reader has to
                 // look at the flag first.
                 CHECK_CASE(name, !body->initialTerminationTime.absolute);
                 CHECK_CASE_EQUAL(name, 10, body->initialTerminationTime.relativeTime().secs());
             }},
            // Filters in any namespace, each expression under a Filter of its own when written; an
            // unknown dialect kept without one; a lower-case filter, the policy and other elements
            // skipped; an unreadable time leaves the date-time before it.
            {"create_pull_point_odd", Envelope::CreatePullPointSubscription,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<CreatePullPointSubscriptionBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 REQUIRE CHECK_CASE_EQUAL(name, 3u, body->filters.size());
                 CHECK_CASE_EQUAL(name, ONVIFConcreteSetDialect::dialectUri, dialectOf(*body->filters[0]));
                 // The value is one string holding both alternatives with the bar between them;
                 // reading does not split the set into two filters.
                 CHECK_CASE_EQUAL(name, "tns1:VideoSource//.|tns1:Device", body->filters[0]->value);
                 CHECK_CASE(name, dynamic_cast<WSMessageContent const*>(body->filters[1].get()) != nullptr);
                 CHECK_CASE_EQUAL(name, ONVIFMessageContentItemDialect::dialectUri, dialectOf(*body->filters[1]));
                 // The comparison is with the decoded text, so the ampersand and the quotes are
                 // bare characters here.
                 CHECK_CASE_EQUAL(name, "boolean(//tt:SimpleItem[@Name=\"Source\" and @Value=\"a&b\"])",
                                  body->filters[1]->value);
                 // The filter stays in the list with a null dialectA. That matters to
                 // ONVIFSubscriptionManager, where an expression without a known dialect admits
                 // nothing while an absent filter admits the topic or the camera: dropping this
                 // one on reading could widen the subscription.
                 CHECK_CASE_EQUAL(name, "none", dialectOf(*body->filters[2]));
                 CHECK_CASE(name, body->initialTerminationTime.absolute);
                 CHECK_CASE_EQUAL(name, 1893553445, body->initialTerminationTime.time.secs());
             }},
            {"create_pull_point_empty", Envelope::CreatePullPointSubscription,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<CreatePullPointSubscriptionBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 CHECK_CASE(name, body->filters.empty());
                 CHECK_CASE(name, !body->initialTerminationTime.absolute);
                 // A request that names no time gives a relative time that is not valid, which is
                 // different from a span of zero. Callers must test isValid() before using secs(),
                 // for instance to decide that the default lifetime applies.
                 CHECK_CASE(name, !body->initialTerminationTime.relativeTime().isValid());
             }},
            {"create_pull_point_response", Envelope::CreatePullPointSubscriptionResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<CreatePullPointSubscriptionResponseBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 CHECK_CASE_EQUAL(name, "http://192.168.1.20/onvif/pull_point?id=0123456789abcdef0123456789abcdef",
                                  body->subscriptionReference.address);
                 CHECK_CASE_EQUAL(name, 1450173600, body->currentTime.time.secs());
                 // 1450173700 is 100 s after the current time above, the same span as the
                 // manager's defaultLifetime.
                 CHECK_CASE_EQUAL(name, 1450173700, body->terminationTime.time.secs());
             },
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<CreatePullPointSubscriptionResponseBody>(name, envelope);
                 // The null test sits inside the check because this lambda has no early return: a
                 // missing body fails the check through the short circuit instead of being
                 // dereferenced.
                 CHECK_CASE(name, body != nullptr && body->subscriptionReference.referenceParameters.empty());
             }},
        };
        // Helsinki is two or three hours ahead of UTC, so a time wrongly taken as local would miss
        // the expected seconds by at least 7200. The scope is opened before the loop so that it
        // holds for each row.
        dvr::testing::TimeZoneScope zone("Europe/Helsinki");
        for (Sample const& sample : samples)
            onviftest::checkSample(sample);
    }

    TEST(PullMessages)
    {
        Sample const samples[] = {
            {"pull_messages", Envelope::PullMessages,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<PullMessagesBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 CHECK_CASE(name, !body->timeout.absolute);
                 CHECK_CASE_EQUAL(name, 10, body->timeout.relativeTime().secs());
                 CHECK_CASE_EQUAL(name, 10, body->messageLimit);
             }},
            // A date-time for a timeout; the last of two limits counts, read as strtol reads it.
            {"pull_messages_odd", Envelope::PullMessages,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<PullMessagesBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 CHECK_CASE(name, body->timeout.absolute);
                 CHECK_CASE_EQUAL(name, 25, body->messageLimit);
             }},
        };
        for (Sample const& sample : samples)
            onviftest::checkSample(sample);

        struct Limit {
            char const* text;
            // Leading blanks are skipped and digits count up to the first other character, so
            // "25abc" gives 25, while "abc" and an empty text give 0. The sign is kept and no
            // lower bound applied: -3 stays -3, so code that turns the limit into a std::size_t
            // has to deal with negative values first.
            int value;
        } const limits[] = {{"  25", 25}, {"25abc", 25}, {"abc", 0}, {"-3", -3}, {"", 0}};
        for (Limit const& limit : limits) {
            xmltest::Document document(dvr::UString::fromUTF8(std::string("<PullMessages><MessageLimit>") + limit.text +
                                                              "</MessageLimit></PullMessages>"));
            // A new body for each text keeps the 25 of an earlier row from standing in for a limit
            // that was not read.
            PullMessagesBody body;
            body.parse(XMLElement::docRoot(document.get()));
            CHECK_CASE_EQUAL(limit.text, limit.value, body.messageLimit);
        }
    }

    TEST(PullMessagesResponseCarriesTheManagersNotifications)
    {
        dvr::testing::TimeZoneScope zone("Europe/Helsinki");
        // The manager takes its times from the recorder's clock, so fixing it makes the event
        // times in the written response the same on each run.
        dvr::FixedClock clock(dvrTime(1450173600));
        // Declared before the manager, which keeps a reference to it and ends its registrations in
        // its destructor; the cameras must therefore be destroyed after it.
        TwoCameras cameras;
        ONVIFSubscriptionManager manager(cameras);
        manager.motionChanged("a", true);
        // This change falls in the same second as the one of "a" and is still queued, because the
        // limit of one change per second counts for each camera separately.
        manager.motionChanged("b", true);
        // Moves the clock by 1.5 s, from second 1450173600 into 1450173601. Without this step the
        // next change of "a" would share a second with its first one, and the queue would not hold
        // three events.
        clock.advance(dvrTime(1, 500));
        manager.motionChanged("a", false);

        ONVIFEnvelope envelope(ONVIFEnvelope::PullMessagesResponse);
        // The envelope creates its body from the kind passed to its constructor, so the test fills
        // that body in place rather than attaching one of its own.
        auto* body = dynamic_cast<PullMessagesResponseBody*>(envelope.body());
        REQUIRE CHECK(body != nullptr);
        body->currentTime.setAbsoluteTime(wxDateTime(static_cast<time_t>(1450173601)));
        body->terminationTime.setAbsoluteTime(wxDateTime(static_cast<time_t>(1450173701)));
        // The first pull takes the two oldest events, "a" and "b" set to true. The second has the
        // same limit but finds only "a" set to false, so the body ends with 2 + 1 = 3 messages:
        // pulled events leave the queue, and addMessages appends to what is there.
        body->addMessages(manager.notificationMessages(2, &envelope));
        body->addMessages(manager.notificationMessages(2, &envelope));
        CHECK_EQUAL(3u, body->messages.size());
        onviftest::checkWritten("pull_messages_filled", envelope);
    }

    TEST(PullMessagesResponseReadsItsTimesAndEachMessagesReferences)
    {
        std::unique_ptr<ONVIFEnvelope> const envelope =
            ONVIFEnvelope::parse(dvr::UString::fromUTF8(onviftest::readData("pull_messages_response.in")));
        REQUIRE CHECK(envelope != nullptr);
        auto const* body = bodyOf<PullMessagesResponseBody>("response", *envelope);
        REQUIRE CHECK(body != nullptr);
        CHECK_EQUAL(1450173600, body->currentTime.time.secs());
        CHECK_EQUAL(1450173700, body->terminationTime.time.secs());
        REQUIRE CHECK_EQUAL(3u, body->messages.size());
        CHECK_EQUAL("first", body->messages[0]->subscriptionReference.address);
        CHECK_EQUAL("second", body->messages[1]->producerReference.address);
        // Reading fills the references of these messages but leaves topic() and message() null, so
        // code that handles a parsed response must test both before use.
        for (auto const& message : body->messages)
            CHECK(message->topic() == nullptr && message->message() == nullptr);

        std::string huge = "<PullMessagesResponse>";
        for (int i = 0; i < 3000; ++i)
            huge += "<NotificationMessage/>";
        xmltest::Document document(dvr::UString::fromUTF8(huge + "</PullMessagesResponse>"));
        PullMessagesResponseBody bounded;
        bounded.parse(XMLElement::docRoot(document.get()));
        // Of the 3000 elements 1024 become messages and the rest are ignored without an error,
        // which bounds the memory one response can take. A full list may therefore be a shortened
        // one.
        CHECK_EQUAL(1024u, bounded.messages.size());
    }

    TEST(PullMessagesFaultDetailWritesItsTwoLimits)
    {
        PullMessagesFaultResponseBody fault;
        fault.maxTimeout.setRelativeTime(dvrTime(60));
        fault.maxMessageLimit = 100;
        // The root declares the tev namespace so that the two limits can be written with that
        // prefix. There is no blank before Detail, because the next line takes the root's first
        // child, and a blank would make that a text node.
        xmltest::Document document(
            dvr::UString("<r xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\"><Detail/></r>"));
        _xmlNode* detail = XMLElement::docRoot(document.get())->children;
        fault.addXml(detail);
        CHECK_EQUAL(
            "<r xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\"><Detail><tev:MaxTimeout>PT01M</tev:MaxTimeout>"
            "<tev:MaxMessageLimit>100</tev:MaxMessageLimit></Detail></r>\n",
            xmltest::afterDeclaration(XMLElement::toString(document.get(), false)));
        PullMessagesFaultResponseBody read;
        // Parses the element that addXml has just filled, so the 60 s go out as PT01M and come
        // back as 60.
        read.parse(detail);
        CHECK_EQUAL(60, read.maxTimeout.relativeTime().secs());
        CHECK_EQUAL(100, read.maxMessageLimit);
    }
}

SUITE(OnvifEventProperties)
{
    TEST(TheRecordersAnswerNamesItsTopicDialectsAndSchema)
    {
        ONVIFEnvelope envelope(ONVIFEnvelope::GetEventPropertiesResponse);
        auto* body = dynamic_cast<GetEventPropertiesResponseBody*>(envelope.body());
        REQUIRE CHECK(body != nullptr);
        body->topicNamespaceLocations.push_back(onvifRootTopicNamespace());
        // roots holds plain pointers, so the tree has to be released from its smart pointer;
        // otherwise it would be deleted at the end of this statement and the list would point at
        // freed memory.
        body->topicSet.roots.push_back(motionAlarmTopicTree(&envelope).release());
        // A response without the element reads as true, so writing false is what lets the check
        // after reading show that the value came from the text.
        body->fixedTopicSet = false;
        std::string const text = onviftest::checkWritten("event_properties_filled", envelope);

        ONVIFEnvelope empty(ONVIFEnvelope::GetEventPropertiesResponse);
        onviftest::checkWritten("event_properties_empty", empty);

        // Read back: the fixed dialects and schema land in the lists, the topic set is not read.
        std::unique_ptr<ONVIFEnvelope> const read = ONVIFEnvelope::parse(dvr::UString::fromUTF8(text));
        REQUIRE CHECK(read != nullptr);
        auto const* readBody = bodyOf<GetEventPropertiesResponseBody>("read", *read);
        REQUIRE CHECK(readBody != nullptr);
        CHECK_EQUAL(1u, readBody->topicNamespaceLocations.size());
        CHECK(!readBody->fixedTopicSet);
        CHECK(readBody->topicSet.roots.empty());
        // The test added no dialects to the body it wrote, so both entries come from the writer.
        // Their order counts as well, since the casts below expect Concrete first and ConcreteSet
        // second.
        REQUIRE CHECK_EQUAL(2u, readBody->topicExpressionDialects.size());
        CHECK(dynamic_cast<WSConcreteDialect*>(readBody->topicExpressionDialects[0].get()) != nullptr);
        CHECK(dynamic_cast<ONVIFConcreteSetDialect*>(readBody->topicExpressionDialects[1].get()) != nullptr);
        REQUIRE CHECK_EQUAL(1u, readBody->messageContentFilterDialects.size());
        CHECK(dynamic_cast<ONVIFMessageContentItemDialect*>(readBody->messageContentFilterDialects[0].get()) !=
              nullptr);
        CHECK(readBody->producerPropertiesFilterDialects.empty());
        CHECK_EQUAL(1u, readBody->messageContentSchemaLocations.size());
    }

    TEST(ReadingKeepsKnownDialectsAndOnlyAnExactTrue)
    {
        struct Case {
            char const* name;
            char const* children;
            // A missing element and an unexpected text differ: with no element the value is true,
            // while an element whose text is not exactly "true", even TRUE, 1 or nothing, gives
            // false.
            bool fixed;
            std::size_t topicDialects;
            // Dialects that are not recognised leave no null entry behind, unlike a filter
            // expression with an unknown dialect, which is kept. The last row names three topic
            // dialects and two content dialects and keeps one of each.
            std::size_t contentDialects;
        } const cases[] = {
            {"no fixed topic set", "", true, 0, 0},
            {"capital true", "<FixedTopicSet>TRUE</FixedTopicSet>", false, 0, 0},
            {"one", "<FixedTopicSet>1</FixedTopicSet>", false, 0, 0},
            {"empty", "<FixedTopicSet/>", false, 0, 0},
            {"any prefix", "<wsnt:FixedTopicSet xmlns:wsnt=\"urn:x\">true</wsnt:FixedTopicSet>", true, 0, 0},
            {"dialects",
             "<TopicExpressionDialect>http://docs.oasis-open.org/wsn/t-1/TopicExpression/Simple</"
             "TopicExpressionDialect>"
             "<TopicExpressionDialect>urn:unknown</TopicExpressionDialect>"
             "<TopicExpressionDialect>http://docs.oasis-open.org/wsn/t-1/TopicExpression/Concrete "
             "</TopicExpressionDialect>"
             "<MessageContentFilterDialect>http://www.w3.org/TR/1999/REC-xpath-19991116</MessageContentFilterDialect>"
             "<MessageContentFilterDialect>urn:other</MessageContentFilterDialect>",
             true, 1, 1},
        };
        for (Case const& c : cases) {
            xmltest::Document document(dvr::UString::fromUTF8(std::string("<GetEventPropertiesResponse>") + c.children +
                                                              "</GetEventPropertiesResponse>"));
            GetEventPropertiesResponseBody body;
            body.parse(XMLElement::docRoot(document.get()));
            CHECK_CASE_EQUAL(c.name, c.fixed, body.fixedTopicSet);
            CHECK_CASE_EQUAL(c.name, c.topicDialects, body.topicExpressionDialects.size());
            CHECK_CASE_EQUAL(c.name, c.contentDialects, body.messageContentFilterDialects.size());
        }
    }
}

SUITE(OnvifEventCapabilities)
{
    TEST(TheRecorderOffersPullPointsOnlyAndReadsOnlyExactTrue)
    {
        ONVIFEnvelope envelope(ONVIFEnvelope::GetEventServiceCapabilitiesResponse);
        auto* body = dynamic_cast<GetEventServiceCapabilitiesResponseBody*>(envelope.body());
        REQUIRE CHECK(body != nullptr);
        // Written before the recorder's capabilities are assigned, because the assignment below
        // replaces the defaults as a whole.
        onviftest::checkWritten("event_capabilities_default", envelope);
        body->capabilities = ONVIFEventServiceCapabilities::recorderCapabilities();
        onviftest::checkWritten("event_capabilities_filled", envelope);

        struct Case {
            char const* name;
            char const* attributes;
            bool pullPoints;
            // The number is read up to the first character that is not a digit, after any blanks,
            // so " 7x" gives 7. A missing attribute gives 0.
            int maxPullPoints;
        } const cases[] = {
            {"exact", "WSPullPointSupport=\"true\" MaxPullPoints=\"5\"", true, 5},
            {"capital", "WSPullPointSupport=\"True\" MaxPullPoints=\" 7x\"", false, 7},
            {"digit", "WSPullPointSupport=\"1\"", false, 0},
        };
        for (Case const& c : cases) {
            xmltest::Document document(
                dvr::UString::fromUTF8(std::string("<GetServiceCapabilitiesResponse><Capabilities ") + c.attributes +
                                       "/></GetServiceCapabilitiesResponse>"));
            GetEventServiceCapabilitiesResponseBody read;
            read.parse(XMLElement::docRoot(document.get()));
            CHECK_CASE_EQUAL(c.name, c.pullPoints, read.capabilities.wsPullPointSupport);
            CHECK_CASE_EQUAL(c.name, c.maxPullPoints, read.capabilities.maxPullPoints);
        }
    }
}
