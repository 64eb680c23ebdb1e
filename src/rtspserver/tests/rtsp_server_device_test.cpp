// Tests of the recorder's RTSP stream names and of the RTSP server device's settings.
#include "rtspserver/rtsp_server_device.h"
#include "rtspserver/stream_names.h"

#include "devices/tests/device_services_fake.h"
#include "objects/setting.h"
#include "objects/tests/core_services_fake.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

using rtspserver::StreamName;

SUITE(RtspStreamNames)
{
    TEST(PathsNameCamerasOrViews)
    {
        struct Case {
            char const* name;
            unsigned session;
            StreamName::Form form;
            char const* detail;
        } const cases[] = {
            {"0000000000/camera/1/7", 0, StreamName::Form::CameraNumber, "1/7"},
            {"0000000042camera/1/7?live=true", 42, StreamName::Form::CameraNumber, "1/7"},
            {"0000000000/camera/1", 0, StreamName::Form::None, ""},
            {"0000000000/camera/x/7", 0, StreamName::Form::None, ""},
            {"0000000000/view/main", 0, StreamName::Form::View, "main"},
            {"0000000000/view/a/b?live=true", 0, StreamName::Form::View, "a/b"},
            {"0000000000/?cameras=A,B", 0, StreamName::Form::CameraList, "A|B"},
            {"0000000000/?fps=5", 0, StreamName::Form::None, ""},
            {"0000000000/6f1c2a52-0000-4000-8000-000000000001", 0, StreamName::Form::CameraName,
             "6f1c2a52-0000-4000-8000-000000000001"},
            {"0000000000/Gate%20one?live=TRUE", 0, StreamName::Form::CameraName, "Gate one"},
        };
        for (auto const& c : cases) {
            StreamName const parsed = rtspserver::parseStreamName(c.name);
            CHECK_CASE_EQUAL(c.name, c.session, parsed.sessionId);
            CHECK_CASE_EQUAL(c.name, static_cast<int>(c.form), static_cast<int>(parsed.form));
            std::string detail;
            if (parsed.form == StreamName::Form::CameraNumber)
                detail = std::to_string(parsed.site) + "/" + std::to_string(parsed.number);
            else if (parsed.form == StreamName::Form::View)
                detail = parsed.viewName.getUTF8();
            else
                for (dvr::UString const& camera : parsed.cameraNames)
                    detail += (detail.empty() ? "" : "|") + camera.getUTF8();
            CHECK_CASE_EQUAL(c.name, std::string(c.detail), detail);
        }
        // The session's stream name keeps its parameters as received.
        CHECK_EQUAL("camera/1/7?live=true", rtspserver::parseStreamName("0000000042camera/1/7?live=true").ownName);
    }

    TEST(ParametersShapeTheStream)
    {
        auto const name = [](char const* text) { return rtspserver::parseStreamName(std::string("0000000000/cam?") + text); };
        CHECK(rtspserver::wantsLive(name("live=TRUE")));
        CHECK(!rtspserver::wantsLive(name("live=1")));
        CHECK(!rtspserver::onlyKeyframes(name("live=true&onlyIframes=TRUE"), false));
        CHECK(rtspserver::onlyKeyframes(name("live=true&onlyIframes=true"), false));
        CHECK(rtspserver::onlyKeyframes(name("live=true"), true));

        dvrTime const now(1'700'000'000, 0);
        rtspserver::RenderOptions options = rtspserver::renderOptions(name("width=641&height=481&fps=12&quality=70"), 25, 50,
                                                                      dvr::US("disabled"), now);
        CHECK_EQUAL(640, options.width);
        CHECK_EQUAL(480, options.height);
        CHECK_EQUAL(12, options.fps);
        CHECK_EQUAL(70, options.quality);
        CHECK(!options.showTime);
        options = rtspserver::renderOptions(name("width=640"), 25, 50, dvr::US("red"), now);
        CHECK_EQUAL(-1, options.width);
        CHECK(options.showTime);
        CHECK_EQUAL("ff0000", options.timeColor.getUTF8());
        options = rtspserver::renderOptions(name("showTime=true"), 25, 50, dvr::US("disabled"), now);
        CHECK(options.showTime);
        CHECK_EQUAL("disabled", options.timeColor.getUTF8());
        CHECK(rtspserver::renderOptions(name("time=1500000000"), 25, 50, dvr::US("white"), now).start == dvrTime(1'500'000'000, 0));
        CHECK(rtspserver::renderOptions(name("time=yesterday"), 25, 50, dvr::US("white"), now).start == now);
        CHECK(rtspserver::renderOptions(name("amp;fps=7&amp;quality=9"), 25, 50, dvr::US("white"), now).quality == 9);
    }
}

SUITE(RtspServerDevice)
{
    TEST(ADeviceStartsWithItsDefaultsAndLeavesItsButtonsUnsaved)
    {
        objects_fixture::WithoutCore noCore;
        dvr::Installed<dvr::DeviceServices, devices_fixture::DeviceServicesFake> devices;
        RTSPServerDevice device;
        dvrSettingSet const& settings = *device.getSettingSet();
        struct Case {
            char const* key;
            int value;
        } const numbers[] = {{"port", 8554}, {"requireauth", 1}, {"quality", 50}, {"fps", 25}, {"onlyiframes", 0}};
        for (auto const& c : numbers)
            CHECK_CASE_EQUAL(c.key, c.value, settings.getI(dvr::UString::fromUTF8(c.key)));
        CHECK_EQUAL("disabled", settings.getS(dvr::US("timestampcolor")).getUTF8());
        for (char const* key : {"restartnote", "restart"}) {
            CHECK_CASE_EQUAL(key, true, settings.has(dvr::UString::fromUTF8(key)));
            CHECK_CASE_EQUAL(key, true, (settings.getFlags(dvr::UString::fromUTF8(key)) & DVR_SETTING_NOSAVE) != 0);
        }
        CHECK_EQUAL(0, device.port());
        CHECK(device.server() == nullptr);
    }
}
