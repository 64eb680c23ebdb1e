// Tests of a camera's entry in the settings menu: its id, title, picture and broken mark.
#include "devices/tests/camera_fixture.h"
#include "objects/setting_set.h"
#include "web/menu/web_menu_item.h"

#include <UnitTest++/UnitTestPP.h>

SUITE(WebMenuCameraEntry)
{
    TEST(ACameraEntryCarriesNameLabelPictureAndBrokenState)
    {
        camera_fixture::Services const services;
        dvrSharedObject<dvrCamera> const camera(new camera_fixture::PlainCamera());
        camera->setLegacyName(dvr::US("front"));
        camera->getSettingSet()->setSn(dvr::US("name"), dvr::US("Front door"));
        // A camera that was never started is broken (a reason without text).
        CHECK(camera->isBroken());
        dvrSharedObject<WebMenuItem> const entry = WebMenuItem::toMenuItem({}, &*camera);
        CHECK(entry && entry->id() == camera->getName() && entry->title() == "Front door" && entry->isBroken());
        CHECK(entry->icon() && entry->icon()->name == "camera.png" && entry->icon()->style == dvr::Icon::Style::Single);
    }
}
