// The notification of each kind of event, without a core (every camera unknown).
#include "web/ui/event_notification.h"

#include "rules/event.h"
#include "testing/time_zone.h"
#include "tools/geometry.h"

#include <UnitTest++/UnitTest++.h>

#include <clocale>
#include <memory>
#include <string>

namespace {

// Checks the JSON told for input and output, text, plate and media events, mostly through body(),
// which calls dvr::eventNotification with a null core and unwraps the "event" object. A refused
// event comes back from body() as a null Json value, whose members read as empty texts, so the
// test of refusal asks eventNotification itself. The time test changes process-wide settings, the
// time zone and LC_TIME, for its own duration.
Json::Value body(dvr::Event const& event)
{
    std::optional<Json::Value> const message = dvr::eventNotification(event, nullptr);
    return message ? (*message)["event"] : Json::Value();
}

} // namespace

SUITE(EventNotification)
{
    TEST(InputsAndOutputsAreToldWithTheirWordAndPortFromOne)
    {
        struct Case {
            dvr::IOEventType type;
            int port;
            char const* description;
            char const* info;
        } const cases[] = {
            {dvr::IOEventType::Input, 0, "Input triggered", "Input 1"},
            {dvr::IOEventType::Output, 3, "Output triggered", "Output 4"},
            {dvr::IOEventType::Undefined, 1, "Output triggered", "Output 2"},
        };
        // Ports count from 0 in the event and from 1 in the text, so port 3 reads "Output 4". A
        // type that is Undefined is worded as an output.
        for (Case const& c : cases) {
            dvr::IOEvent const event(1000, dvr::UString(), c.type, c.port);
            Json::Value const told = body(event);
            CHECK_EQUAL("io", told["type"].asString());
            CHECK_EQUAL("I/O", told["topic"].asString());
            CHECK_EQUAL(c.description, told["description"].asString());
            CHECK_EQUAL(c.info, told["info"].asString());
            CHECK(!told.isMember("image"));
        }
    }

    TEST(TextsGetBlanksForUnderscoresAndNoInfoOrTopic)
    {
        dvr::PlainTextEvent const event(1000, dvr::US("door_opened_now"), dvr::UString());
        Json::Value const told = body(event);
        CHECK_EQUAL("text", told["type"].asString());
        CHECK_EQUAL("door opened now", told["description"].asString());
        // A missing member also reads as "", so isMember is what proves that the topic is present
        // and empty.
        CHECK(told.isMember("topic"));
        CHECK_EQUAL("", told["topic"].asString());
        CHECK(!told.isMember("info"));
        CHECK_EQUAL("#000000", told["color"].asString());
    }

    TEST(ColoursAreTruncatedBytesInUpperCaseHex)
    {
        dvr::PlainTextEvent event(1000, dvr::US("x"), dvr::UString());
        event.setColor(1.0F, 0.5F, 0.0F);
        // 0.5 x 255 is 127.5, cut to 127 (7F); rounding would give 80.
        CHECK_EQUAL("#FF7F00", body(event)["color"].asString());
        // Values outside 0 to 1 are clamped, 2.0 to FF and -1.0 to 00, and 0.1 x 255 = 25.5 is cut
        // to 25 (19).
        event.setColor(2.0F, -1.0F, 0.1F);
        CHECK_EQUAL("#FF0019", body(event)["color"].asString());
    }

    TEST(TimesAreLocalAndAnEventWithoutTimeHasAnEmptyText)
    {
        dvr::testing::TimeZoneScope const zone("UTC");
        // The C locale's representations; the test main's locale is put back afterwards.
        std::string const before = std::setlocale(LC_TIME, nullptr);
        // The earlier name was copied into a string first, because this call may overwrite the
        // buffer setlocale returned.
        std::setlocale(LC_TIME, "C");
        dvr::PlainTextEvent const event(1797335806, dvr::US("x"), dvr::UString());
        CHECK_EQUAL("12/15/26 11:56:46", body(event)["time"].asString());
        // -1 stands for an event without a time.
        dvr::PlainTextEvent const timeless(-1, dvr::US("x"), dvr::UString());
        CHECK_EQUAL("", body(timeless)["time"].asString());
        // Reached even when a comparison above fails, as CHECK_EQUAL records the failure and goes
        // on.
        std::setlocale(LC_TIME, before.c_str());
    }

    TEST(PlatesNeedTheRightToReadThem)
    {
        // Without a core no login holds "c_anpr_read".
        dvr::PlateEvent const event(1000, dvr::US("AB_12"), 90, dvr::UString(), {}, {}, {}, {});
        CHECK(!dvr::eventNotification(event, nullptr).has_value());
    }

    TEST(AMediaEventOfAnUnknownCameraHasNoTopicAndNoPicture)
    {
        // Unlike a plate, a media event of an unknown camera is still told, only with less in it.
        dvr::MediaEvent const event(1000, dvr::US("nocamera"), dvrImage());
        Json::Value const told = body(event);
        CHECK_EQUAL("media", told["type"].asString());
        CHECK_EQUAL("", told["topic"].asString());
        CHECK(!told.isMember("image"));
    }
}
