// The event notifications connection against a real core with two cameras: a camera's event text
// reaches the logins whose group shows them that camera, told with the camera's label, and not the
// others; events of no camera reach every login; what the browser sends changes nothing.
#include "web/ui/web_notifications.h"

#include "camera_core_fixture.h"
#include "page_client.h"

#include "image/image.h"
#include "rules/event.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

#include <memory>
#include <string>

namespace {

// A notifications connection of one user.
struct Listener : page_testing::PageClient {
    explicit Listener(dvrSharedObject<dvrUser> const& user)
        : page(open<WebNotifications>("/webnotifications", camera_core_fixture::CameraCore::loginOf(user)))
    {
    }
    ~Listener() { page->end(); }

    // The next event's description and topic as "description @ topic"; "" when the connection ended.
    std::string next()
    {
        Json::Value const message = page_testing::readMessage(client);
        if (message.isNull())
            return "";
        Json::Value const& event = message["event"];
        return event["type"].asString() + ": " + event["description"].asString() + " @ " + event["topic"].asString();
    }

    std::unique_ptr<WebNotifications> page;
};

// Bob may see "front", Carol "yard", Dave no camera; each has a notifications connection open.
struct NotificationsFixture : camera_core_fixture::CameraCore {
    NotificationsFixture()
    {
        front->getSettingSet()->setSn(dvr::US("name"), dvr::US("Front door"));
        yard->getSettingSet()->setSn(dvr::US("name"), dvr::US("Back yard"));
    }
    static void postText(char const* text)
    {
        dvr::Event::postEvent(dvrSharedObject<dvr::Event const>(new dvr::PlainTextEvent(1000, dvr::UString::fromUTF8(text), {})));
    }
    static void postMedia(dvrSharedObject<dvrCamera> const& camera, char const* text)
    {
        auto* const event = new dvr::MediaEvent(1000, camera->getName(), dvrImage());
        event->setText(dvr::UString::fromUTF8(text));
        dvr::Event::postEvent(dvrSharedObject<dvr::Event const>(event));
    }

    Listener bob{addViewer("bob", {}, front->getName().getUTF8())};
    Listener carol{addViewer("carol", {}, yard->getName().getUTF8())};
    Listener dave{addViewer("dave", {}, "")};
};

} // namespace

SUITE(WebNotifications)
{
    TEST_FIXTURE(NotificationsFixture, ACameraEventReachesTheLoginsThatMaySeeTheCameraOnly)
    {
        REQUIRE CHECK(bob.opened && carol.opened && dave.opened);
        // The browser's messages are taken and ignored.
        bob.client.write(page_testing::textFrame(R"({"messagetype":"view","type":"get","what":"id"})"));
        postMedia(front, "motion_at_door");
        postMedia(yard, "gate_opened");
        // A text event belongs to no camera; its arrival shows that nothing came before it.
        postText("shift_change");

        CHECK_EQUAL("media: motion at door @ Front door", bob.next());
        CHECK_EQUAL("text: shift change @ ", bob.next());
        CHECK_EQUAL("media: gate opened @ Back yard", carol.next());
        CHECK_EQUAL("text: shift change @ ", carol.next());
        CHECK_EQUAL("text: shift change @ ", dave.next());
    }
}
