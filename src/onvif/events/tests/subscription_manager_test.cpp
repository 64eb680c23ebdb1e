// The pull-point subscription manager: cameras chosen by topic and message filters and rights, motion
// changes queued per camera and second within the queue's bound, and pulls that turn them into
// notification messages with the motion alarm topic and payload.
#include "onvif/events/onvif_subscription_manager.h"
#include "onvif/notification/ws_expression.h"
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

#include <algorithm>
#include <set>
#include <string>

namespace {

// Cameras "a" (enabled), "b" (enabled), "off" (disabled); the login may see those in `visible`.
class FakeCameras final : public dvr::ONVIFEventCameras {
public:
    // The disabled camera is listed on purpose: the case "no filter" makes it visible and still
    // expects only "a;b;", so rights alone must not get it chosen.
    std::vector<Camera> cameras() override { return {{"a", true}, {"b", true}, {"off", false}}; }
    bool hasCamRights(dvr::UString const& objectName) override { return visible.count(objectName.getUTF8()) != 0; }
    void addMotionObserver(dvr::UString const& objectName, dvr::ONVIFMotionObserver* observer) override
    {
        registered.insert(objectName.getUTF8());
        // Only the latest observer is kept, whichever camera it came with, so one fake can follow
        // the removal of one manager.
        this->observer = observer;
    }
    void removeMotionObserver(dvr::ONVIFMotionObserver* gone) override
    {
        // The flag is raised only for the observer last added; a removal by any other leaves it
        // false.
        if (gone == observer)
            removed = true;
    }

    std::set<std::string> visible{"a", "b", "off"};
    std::set<std::string> registered;
    dvr::ONVIFMotionObserver* observer = nullptr;
    bool removed = false;
};

// Builds one filter from a table row. The flag picks the class and, with it, the dialect lookup,
// so a topic dialect is never looked up among the content dialects or the other way round.
std::unique_ptr<WSExpression> expression(bool topic, char const* dialect, char const* value)
{
    std::unique_ptr<WSExpression> made;
    if (topic) {
        made = std::make_unique<WSTopicExpression>();
        made->dialectA = WSTopicExpressionDialect::topicExpressionDialect(dvr::UString::fromUTF8(dialect));
    } else {
        made = std::make_unique<WSMessageContent>();
        made->dialectA = WSMessageContentDialect::messageContentDialect(dvr::UString::fromUTF8(dialect));
        // Binds the prefix that the content expressions of the cases use in //tt:SimpleItem.
        made->namespaceBindings = {{"tt", "http://www.onvif.org/ver10/schema"}};
    }
    made->value = dvr::UString::fromUTF8(value);
    return made;
}

// A std::set iterates in sorted order, so "a" and "b" give "a;b;" in whatever order they were
// registered, and an empty set gives "".
std::string joined(std::set<std::string> const& names)
{
    std::string text;
    for (auto const& name : names)
        text += name + ";";
    return text;
}

char const concrete[] = "http://docs.oasis-open.org/wsn/t-1/TopicExpression/Concrete";
char const itemFilter[] = "http://www.onvif.org/ver10/tev/messageContentFilter/ItemFilter";

} // namespace

SUITE(SubscriptionManager)
{
    // The rows pin how filters combine. One matching topic among several is enough, as in "second
    // topic matches", while a content filter must hold as well as the topic, as in "topic then
    // content", where both cameras pass the topic and only "a" passes the content. A filter with
    // an unknown or empty dialect matches no camera by itself.
    TEST(FiltersAndRightsChooseTheCameras)
    {
        struct Case {
            char const* name;
            // Each tuple holds the arguments of expression() in their order: topic flag, dialect,
            // value.
            std::vector<std::tuple<bool, char const*, char const*>> filters;
            std::set<std::string> visible;
            char const* chosen;
        } const cases[] = {
            {"no filter", {}, {"a", "b", "off"}, "a;b;"},
            {"rights", {}, {"b"}, "b;"},
            {"motion alarm topic", {{true, concrete, "tns1:VideoSource/MotionAlarm"}}, {"a", "b"}, "a;b;"},
            {"other topic", {{true, concrete, "tns1:VideoSource/Other"}}, {"a", "b"}, ""},
            {"no dialect", {{true, "urn:unknown", "tns1:VideoSource/MotionAlarm"}}, {"a", "b"}, ""},
            {"second topic matches",
             {{true, "urn:unknown", "x"}, {true, ONVIFConcreteSetDialect::dialectUri, "tns1:VideoSource"}},
             {"a", "b"},
             "a;b;"},
            {"item filter",
             {{false, itemFilter, "boolean(//tt:SimpleItem[@Name='Source' and @Value='b'])"}},
             {"a", "b"},
             "b;"},
            {"item filter without dialect", {{false, "", "true()"}}, {"a", "b"}, ""},
            {"topic then content",
             {{true, concrete, "VideoSource/MotionAlarm"}, {false, itemFilter, "boolean(//tt:SimpleItem[@Value='a'])"}},
             {"a", "b"},
             "a;"},
        };
        for (Case const& c : cases) {
            // A new fake for each row keeps registrations and the removed flag from leaking into
            // the next one.
            FakeCameras cameras;
            cameras.visible = c.visible;
            WSExpressions filters;
            for (auto const& [topic, dialect, value] : c.filters)
                filters.push_back(expression(topic, dialect, value));
            {
                // The inner block destroys the manager before the fake, so the check after it sees
                // what the destructor did.
                ONVIFSubscriptionManager manager(cameras);
                // The returned count is compared with a set of names, so a camera registered twice
                // but counted twice would fail here.
                CHECK_CASE_EQUAL(c.name, cameras.registered.size(), manager.setFilters(filters));
                CHECK_CASE_EQUAL(c.name, c.chosen, joined(cameras.registered));
            }
            // Rows that choose no camera may leave the observer null; in the others the manager
            // must have removed itself by now.
            CHECK_CASE(c.name, cameras.observer == nullptr || cameras.removed);
        }
    }

    TEST(IdsAreRandomHexAndLifetimesBounded)
    {
        FakeCameras cameras;
        dvr::FixedClock clock(dvrTime(1450173600));
        ONVIFSubscriptionManager first(cameras);
        ONVIFSubscriptionManager second(cameras);
        CHECK_EQUAL(32u, first.id.size());
        CHECK(first.id.getUTF8().find_first_not_of("0123456789abcdef") == std::string::npos);
        CHECK(first.id != second.id);

        // No expiration time has been set yet, and such a manager does not count as expired.
        CHECK(!first.hasExpired());
        first.useDefaultExpirationTime();
        CHECK(first.usesDefaultExpirationTime);
        // The default lifetime is 100 seconds: 1450173600 + 100 = 1450173700.
        CHECK_EQUAL(1450173700, static_cast<long>(first.expirationTime.GetTicks()));
        clock.set(dvrTime(1450173700));
        // The expiration second itself still belongs to the lifetime; the manager expires one
        // second later.
        CHECK(!first.hasExpired());
        clock.set(dvrTime(1450173701));
        CHECK(first.hasExpired());

        // This time lies years ahead, so it is cut to the present second, 1450173701, plus the
        // longest lifetime.
        second.setExpirationTime(wxDateTime(static_cast<time_t>(2000000000)));
        CHECK_EQUAL(1450173701 + ONVIFSubscriptionManager::maxLifetime,
                    static_cast<long>(second.expirationTime.GetTicks()));
        // Only 99 seconds ahead and so within the limit, this time is taken unchanged, and it
        // replaces the later one set before.
        second.setExpirationTime(wxDateTime(static_cast<time_t>(1450173800)));
        CHECK_EQUAL(1450173800, static_cast<long>(second.expirationTime.GetTicks()));
    }

    TEST(ChangesQueuePerCameraAndSecondWithinTheBound)
    {
        FakeCameras cameras;
        dvr::FixedClock clock(dvrTime(1000000000));
        ONVIFSubscriptionManager manager(cameras);
        manager.motionChanged("a", true);
        manager.motionChanged("a", false); // same camera, same second
        manager.motionChanged("b", true);  // another camera, same second
        // Three changes make two entries, because the second change of "a" shares its camera and
        // second with the first.
        CHECK_EQUAL(2u, manager.queued());
        manager.paused = true;
        // Without this step the next change would fall into the second already queued for "a", and
        // the count would stay 2 even if pausing had no effect.
        clock.advance(dvrTime(1));
        manager.motionChanged("a", false);
        CHECK_EQUAL(2u, manager.queued());
        manager.paused = false;
        for (int i = 0; i < 101; ++i) {
            // Moving on before each change gives all 101 changes a second of their own, so none of
            // them merge. With the 2 already queued that makes 103, more than the queue holds.
            clock.advance(dvrTime(1));
            manager.motionChanged("a", i % 2 == 0);
        }
        CHECK_EQUAL(ONVIFSubscriptionManager::maxQueuedEvents, manager.queued());
        // A limit of zero takes nothing; the next pulls still find the full queue.
        CHECK_EQUAL(0u, manager.notificationMessages(0, nullptr).size());
        CHECK_EQUAL(3u, manager.notificationMessages(3, nullptr).size());
        // Pulled changes leave the queue: 100 less 3 is 97. The following pull asks for 200 and
        // gets just the 97 that remain.
        CHECK_EQUAL(97u, manager.queued());
        CHECK_EQUAL(97u, manager.notificationMessages(200, nullptr).size());
        CHECK_EQUAL(0u, manager.queued());
    }

    TEST(PulledMessagesCarryTopicStateAndTimeAndSkipUnseenCameras)
    {
        // Helsinki is two hours ahead of UTC in December, so a message written in local time would
        // show 12:00 and fail the comparison below.
        dvr::testing::TimeZoneScope zone("Europe/Helsinki");
        FakeCameras cameras;
        dvr::FixedClock clock(dvrTime(1450173600, 250)); // 2015-12-15T10:00:00.250Z
        ONVIFSubscriptionManager manager(cameras);
        manager.motionChanged("a", false);
        // This camera is not in the fake's visible set, so its change must yield no message, and
        // one message is expected from two changes.
        manager.motionChanged("gone", true);
        auto const messages = manager.notificationMessages(10, nullptr);
        // REQUIRE ends the test on a failure, before messages[0] is read from a list that may be
        // empty.
        REQUIRE CHECK_EQUAL(1u, messages.size());

        // The root declares the three prefixes, so the message's elements and its topic text can
        // use them without declarations of their own, as the expected text assumes. There is no
        // white space between the tags, which makes the root's first child the NotificationMessage
        // element itself.
        xmltest::Document document(dvr::UString(
            "<E xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\" xmlns:tns1=\"http://www.onvif.org/ver10/topics\" "
            "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><wsnt:NotificationMessage/></E>"));
        messages[0]->addXml(XMLElement::docRoot(document.get())->children);
        std::string const text = xmltest::afterDeclaration(XMLElement::toString(document.get(), false));
        CHECK(text.find("<wsnt:Topic Dialect=\"http://docs.oasis-open.org/wsn/t-1/TopicExpression/Concrete\">"
                        "tns1:VideoSource/MotionAlarm</wsnt:Topic><wsnt:Message>"
                        "<tt:Message UtcTime=\"2015-12-15T10:00:00.250Z\"><tt:Source>"
                        "<tt:SimpleItem Name=\"Source\" Value=\"a\"/></tt:Source><tt:Data>"
                        "<tt:SimpleItem Name=\"State\" Value=\"false\"/></tt:Data></tt:Message></wsnt:Message>") !=
              std::string::npos);
    }
}
