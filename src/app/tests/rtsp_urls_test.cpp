// Tests of the RTSP addresses the cameras publish: built from the RTSP server device's port, the
// preferred adapter, the camera's site and number, and emptied without a server or an adapter.
#include "app/rtsp_urls.h"

#include "core/tests/core_device_fixture.h"
#include "network/network_adapter.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <boost/uuid/uuid_io.hpp>

#include <string>
#include <vector>

namespace {

// The built-in RTSP server as far as the addresses need it: a device with its port.
class RtspServerStandIn : public dvrDevice {
public:
    RtspServerStandIn() : dvrObject(nullptr), dvrDevice(nullptr)
    {
        getSettingSet()->addHidden(dvr::US("port"), DVR_VALUE_INT);
        getSettingSet()->setIn(dvr::US("port"), 554);
    }
    dvr::UString getType() const override { return dvr::US("rtspserver"); }
};

dvrDevice* makeRtspServer(char const*, void*)
{
    return new RtspServerStandIn;
}

struct RtspFixture : device_fixture::CoreFixture {
    RtspFixture()
    {
        deviceTypes.push_back({0, "rtspserver", "RTSP server", makeRtspServer, nullptr, nullptr,
                               dvr::Cameraness::NotCamera, dvr::DeviceCategory::Service});
        globals.setIn(dvr::US("sitenumber"), 1);
    }

    // The first camera of a new device of the type, numbered.
    dvrSharedObject<dvrCamera> numberedCamera(char const* type, int number)
    {
        dvrSharedObject<dvrDevice> const device = makeDevice(type);
        core.addCamerasToDevice(device, 1);
        dvrSharedObject<dvrCamera> const camera = core.devices().getCamerasByDevice(device->getName()).at(0);
        camera->getSettingSet()->setIn(dvr::US("number"), number);
        return camera;
    }
    static std::string text(dvrCamera const& camera, char const* name)
    {
        return camera.getSettingSet()->getS(dvr::UString::fromUTF8(name)).getUTF8();
    }

    std::vector<dvrNetworkAdapter> const adapters{
        {dvr::US("lo"), dvr::US("127.0.0.1"), dvr::US("lo"), dvr::US("255.0.0.0"), dvr::US("127.255.255.255")},
        {dvr::US("eth0"), dvr::US("192.168.1.20"), dvr::US("eth0"), dvr::US("255.255.255.0"), dvr::US("192.168.1.255")}};
};

} // namespace

SUITE(RtspUrls)
{
    TEST_FIXTURE(RtspFixture, CamerasAreNamedByUuidAndBySiteAndNumber)
    {
        dvrSharedObject<dvrDevice> const server = makeDevice("rtspserver");
        dvrSharedObject<dvrCamera> const local = numberedCamera("board", 7);
        dvrSharedObject<dvrDevice> const link = makeDevice("client");
        link->getSettingSet()->setIn(dvr::US("sitenumber"), 3);
        core.addCamerasToDevice(link, 1);
        dvrSharedObject<dvrCamera> const remote = core.devices().getCamerasByDevice(link->getName()).at(0);
        remote->getSettingSet()->setIn(dvr::US("number"), 2);

        refreshRTSPURLs(&core, *local, adapters);
        refreshRTSPURLs(&core, *remote, adapters);
        CHECK_EQUAL("rtsp://192.168.1.20:554/camera/1/7", text(*local, "rtspurl_number"));
        CHECK_EQUAL("rtsp://192.168.1.20:554/" + boost::uuids::to_string(local->getUUID()),
                    text(*local, "rtspurl_uuid"));
        CHECK_EQUAL("rtsp://192.168.1.20:554/camera/3/2", text(*remote, "rtspurl_number"));
    }

    TEST_FIXTURE(RtspFixture, WithoutServerCoreOrAdapterTheAddressesAreEmpty)
    {
        dvrSharedObject<dvrDevice> const server = makeDevice("rtspserver");
        dvrSharedObject<dvrCamera> const camera = numberedCamera("board", 7);
        struct Case {
            char const* name;
            bool core;
            bool adapters;
            bool server;
        };
        Case const cases[] = {
            {"no adapter", true, false, true},
            {"no core", false, true, true},
            {"server removed", true, true, false},
        };
        for (Case const& c : cases) {
            refreshRTSPURLs(&core, *camera, adapters);
            CHECK_CASE(c.name, !text(*camera, "rtspurl_uuid").empty());
            if (!c.server)
                CHECK_CASE(c.name, core.delDevice(device_fixture::command("deldevice", {server->getName().getUTF8()})));
            refreshRTSPURLs(c.core ? &core : nullptr, *camera, c.adapters ? adapters : std::vector<dvrNetworkAdapter>());
            CHECK_CASE(c.name, text(*camera, "rtspurl_uuid").empty());
            CHECK_CASE(c.name, text(*camera, "rtspurl_number").empty());
        }
    }
}
