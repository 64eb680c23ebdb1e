// Tests of the snapshot-polling network camera: the snapshot URL of each make from the settings, and
// polls of the local camera with a login, replies that are no picture and a disabled camera.
#include "cameras/camera_network.h"
#include "cameras/tests/local_camera.h"

#include "devices/tests/camera_fixture.h"
#include "network/fetch.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/service.h"
#include "testing/case_check.h"
#include "users/passwords.h"

#include <UnitTest++/UnitTestPP.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using dvr::US;

class SnapshotCamera : public dvrCamera_network {
public:
    SnapshotCamera() : dvrObject(nullptr), dvrDevice(nullptr), dvrCamera_network(nullptr)
    {
        init();
        // Nothing captures: the test runs the steps itself.
        viewers().setRecordingAllowed(false);
    }
};

struct SnapshotFixture {
    void set(std::string const& name, int value)
    {
        camera_fixture::setLine(camera, name, "int", std::to_string(value));
    }
    void set(std::string const& name, std::string const& value)
    {
        camera_fixture::setLine(camera, name, "string", value);
    }

    camera_fixture::Services services;
    objects_fixture::MainLoopFake mainLoop;
    dvr::PasswordScrambling scrambling;
    dvr::ScopedService<dvr::PasswordScrambler> const scramblingInstalled{&scrambling};
    SnapshotCamera camera;
};

struct UrlCase {
    char const* name;
    int type;
    char const* port;
    int channel;
    int resolution;
    int quality;
    std::optional<std::string> url; // none: no request
};

} // namespace

SUITE(SnapshotCamera)
{
    // The make's path and query after "http://", the host and the port; the login never in the URL.
    TEST_FIXTURE(SnapshotFixture, SnapshotUrlOfEachMake)
    {
        std::vector<UrlCase> const cases = {
            {"Axis 2400, channel 3, high", 102400, "", 3, 1, 80,
             "http://cam.lan/axis-cgi/jpg/image.cgi?camera=3&resolution=4CIF&compression=20"},
            {"Axis 205, low, best quality", 100205, "", 1, 0, 100,
             "http://cam.lan/jpg/image.jpg?resolution=320x240&compression=0"},
            {"Axis 2100, high, port", 102100, "81", 1, 1, 50, "http://cam.lan:81/jpg/hugesize.jpg?compression=50"},
            {"Axis 200, low", 100200, "", 1, 0, 1, "http://cam.lan/fullsize.jpg?compression=99"},
            {"Axis of no listed model", 100999, "", 1, 0, 80, "http://cam.lan?compression=20"},
            {"Panasonic KX, quality 32", 200010, "", 1, 1, 32,
             "http://cam.lan/SnapshotJPEG?Resolution=640x480&Quality=Motion"},
            {"Panasonic KX, quality 33", 200010, "", 1, 0, 33,
             "http://cam.lan/SnapshotJPEG?Resolution=320x240&Quality=Standard"},
            {"Panasonic KX, quality 65", 200010, "", 1, 0, 65,
             "http://cam.lan/SnapshotJPEG?Resolution=320x240&Quality=Standard"},
            {"Panasonic KX, quality 66", 200010, "", 1, 0, 66,
             "http://cam.lan/SnapshotJPEG?Resolution=320x240&Quality=Clarity"},
            {"Panasonic NM100", 200100, "", 1, 0, 80, "http://cam.lan/cgi-bin/camera?Session=0"},
            {"Mobotix", 400010, "8000", 1, 0, 80, "http://cam.lan:8000/record/current.jpg"},
            {"PiXORD, channel 2, low", 500000, "", 2, 0, 80, "http://cam.lan/images2sif"},
            {"PiXORD, high", 500000, "", 1, 1, 80, "http://cam.lan/images1full"},
            {"Sony", 600000, "", 1, 0, 80, "http://cam.lan/oneshotimage.jpg"},
            {"own cameras, no port", 700000, "", 2, 0, 80,
             "http://cam.lan:8080/camera/2.jpg?width=352&height=288&quality=80"},
            {"own cameras, port, high", 700000, "90", 1, 1, 55,
             "http://cam.lan:90/camera/1.jpg?width=704&height=576&quality=55"},
            {"CamTron", 800000, "", 1, 0, 80, std::nullopt},
            {"no make", 300000, "", 1, 0, 80, std::nullopt},
        };
        set("enable", 1);
        set("host", std::string("cam.lan"));
        set("username", std::string("admin"));
        set("password", std::string("secret"));
        for (UrlCase const& test : cases) {
            set("ctype", test.type);
            set("port", std::string(test.port));
            set("channel", test.channel);
            set("resolution", test.resolution);
            set("quality", test.quality);
            std::optional<dvr::UString> const url = camera.snapshotUrl();
            dvr::testing::checkCaseEqual(__LINE__, test.name, test.url.has_value(), url.has_value());
            if (url && test.url)
                dvr::testing::checkCaseEqual(__LINE__, test.name, *test.url, url->getUTF8());
        }

        set("ctype", 0);
        set("host", std::string("http://other/x.jpg"));
        CHECK_EQUAL("http://other/x.jpg", camera.snapshotUrl()->getUTF8());
        set("enable", 0);
        CHECK(!camera.snapshotUrl());
    }

    // A poll behind a Digest login gives the picture; the login travels only in the Authorization
    // header and "path" shows the URL requested. Replies that are no JPEG empty the picture; a
    // disabled camera asks nothing and keeps its picture.
    TEST_FIXTURE(SnapshotFixture, PollsProducePictures)
    {
        cameras_test::LocalCamera server({cameras_test::jpegPicture(160, 120, 70)});
        REQUIRE CHECK(server.port() != 0);
        set("enable", 1);
        set("ctype", 0);
        set("host", server.url("/digest/snapshot.jpg"));
        set("username", std::string(cameras_test::cameraUser));
        set("password", std::string(cameras_test::cameraPassword));
        CHECK_EQUAL(0, camera.captureImage());
        CHECK(camera.getImage().isOk());
        CHECK_EQUAL(160u, camera.getImage().getWidth());
        CHECK_EQUAL(server.url("/digest/snapshot.jpg"), camera.getSettingSet()->getS(US("path")).getUTF8());

        // A make's own URL, built from host and port.
        set("ctype", 400001);
        set("host", std::string("127.0.0.1"));
        set("port", std::to_string(server.port()));
        camera.setImage(dvrImage());
        camera.captureImage();
        CHECK(camera.getImage().isOk());

        for (char const* path : {"/short", "/text", "/digest/short"}) {
            set("ctype", 0);
            set("host", server.url(path));
            camera.captureImage();
            CHECK_CASE(path, !camera.getImage().isOk());
        }
        set("password", std::string("wrong"));
        set("host", server.url("/digest/snapshot.jpg"));
        camera.captureImage();
        CHECK(!camera.getImage().isOk());

        set("password", std::string(cameras_test::cameraPassword));
        camera.captureImage();
        CHECK(camera.getImage().isOk());
        set("enable", 0);
        set("host", server.url("/text"));
        camera.captureImage();
        CHECK(camera.getImage().isOk());

        std::string const seen = fetchUrl(dvr::UString::fromUTF8(server.url("/requests")), nullptr, {}, {}).getUTF8();
        CHECK(seen.find("/digest/snapshot.jpg Digest") != std::string::npos);
        CHECK(seen.find("cam") == std::string::npos && seen.find("w/rd") == std::string::npos);
        CHECK(seen.find("/text") != std::string::npos);
        CHECK_EQUAL(seen.find("/text"), seen.rfind("/text"));
    }
}
