// Tests of a remote recorder's camera over a real link to this recorder's own server on loopback: live
// pictures with their motion grid, sound, mirrored settings, the lines it forwards and a refused
// stream.
#include "link/camera_client.h"
#include "server/tests/link_fixture.h"
#include "server/tests/ring_camera.h"

#include "audio/local_audio.h"
#include "codecs/codec.h"
#include "devices/tests/camera_fixture.h"
#include "image/image.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

using dvr::testing::eventually;

using dvr::US;
using State = dvrConnection::State;

namespace {

// Refuses the live right to everyone; other rights as before.
class WithoutLiveRight : public objects_fixture::CoreServicesFake {
public:
    bool hasRights(dvr::UString const& right) override
    {
        return right != US("c_live") && objects_fixture::CoreServicesFake::hasRights(right);
    }
};

// The link fixture with a ring camera on the server, listed to the link, and a client camera for it
// (remote camera number 0).
struct RemoteCamera : servertest::LinkFixture {
    RemoteCamera()
    {
        environment.globals.addHidden(US("directdecoding"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
        dvrSettingSet& ringSettings = *ring->getSettingSet();
        if (!ringSettings.has(US("audiosamplingfreq")))
            ringSettings.addHidden(US("audiosamplingfreq"), DVR_VALUE_INT);
        ringSettings.setIn(US("audiosamplingfreq"), 8000);
        ring->init();
        environment.cameras.push_back(dvrSharedObject<dvrObject>(ring));
        serverServices.addCamera(ring->getName().getUTF8(), ring);
        linkSettings().setIn(US("recompress"), 0);
        remote->setUUID(dvrObject::generateUUID());
        remote->selectChannel(0);
        remote->getSettingSet()->setSn(US("original"), ring->getName());
    }
    ~RemoteCamera()
    {
        remote = dvrSharedObject<dvrCamera_client>();
        link.getSettingSet()->setI(US("disconnect"), 1);
        server.deinit();
        environment.cameras.clear();
    }

    // Connects and has the server list its cameras to the link, as the link's login does.
    bool connectAndList()
    {
        if (!connectUntil(State::Connected))
            return false;
        dvrSharedObject<servertest::AnswerLog> const list(new servertest::AnswerLog);
        if (link.processRequest(list, US("listcameras"), -1, true) == 0)
            return false;
        return eventually([&] { return list->count() == 1; }) && remote->init();
    }

    // Pushes one frame of a flat picture of the brightness, encoded as JPEG, with motion cell byte 5
    // set, into the ring.
    void pushPicture(std::uint8_t brightness)
    {
        std::string const jpeg = camera_fixture::flatJpeg(brightness);
        REQUIRE CHECK(!jpeg.empty());
        dvrCompressedFrame frame;
        frame.type = dvrCompressedFrame::IFRAME;
        frame.codec = dvrCodec::MJPG;
        frame.width = 352;
        frame.height = 288;
        frame.size = static_cast<std::uint32_t>(jpeg.size());
        frame.data = reinterpret_cast<unsigned char const*>(jpeg.data());
        frame.motion[5] = 0x21;
        CHECK(ring->bufferAdd(&frame));
    }

    std::string videoText()
    {
        // The camera's lock comes before the link's request table: read the id first.
        std::uint32_t const id = remote->getVideoRequestId();
        std::lock_guard lock(link.getRequestsMutex());
        dvrDevice_client::Request const* const request = link.getRequest(id);
        return request != nullptr ? request->text.getUTF8() : std::string("none");
    }

    std::vector<std::string> consoleLines()
    {
        std::vector<std::string> lines;
        for (servertest::ServerServicesFake::QueuedLine const& queued : serverServices.queued())
            lines.push_back(queued.line);
        return lines;
    }
    bool consoleHas(std::string const& line)
    {
        std::vector<std::string> const lines = consoleLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    camera_fixture::Services cameraServices;
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::CoreServices, servertest::LoginRightsFake> liveRights;
    dvrSharedObject<servertest::RingCamera> ring{new servertest::RingCamera};
    dvrSharedObject<dvrCamera_client> remote{new dvrCamera_client(nullptr, &link)};
};

} // namespace

SUITE(ClientCamera)
{
    // Frames put into the server camera's ring become the client camera's pictures, with the motion
    // grid that came with them; a new view size asks for the stream again when the link recompresses.
    TEST_FIXTURE(RemoteCamera, LiveFramesOfTheRemoteCameraBecomeItsPictures)
    {
        liveRights.grant("c_live");
        REQUIRE CHECK(connectAndList());
        CHECK_EQUAL(4, remote->getStatus().streamState.get());
        pushPicture(90);
        dvr::RequestHandle const viewer = remote->viewers().requestResolution(352, 288);
        CHECK_EQUAL("getvideo 0 multipleframes=1", videoText());
        CHECK(eventually([&] { return remote->getImage().isOk(); }));
        pushPicture(160);
        CHECK(eventually([&] { return remote->getStatus().framesReceived.get() >= 2; }));
        dvrImage const shown = remote->getImage();
        REQUIRE CHECK(shown.isOk());
        CHECK_EQUAL(352u, shown.getWidth());
        CHECK_EQUAL(288u, shown.getHeight());
        CHECK_EQUAL(1, remote->getStatus().streamState.get());
        dvrMotion const motion = remote->motion().getMotion();
        REQUIRE CHECK(motion);
        CHECK_EQUAL(0x21, static_cast<int>(motion->getPacked()[5]));

        std::uint32_t const first = remote->getVideoRequestId();
        linkSettings().setIn(US("recompress"), 1);
        linkSettings().setIn(US("quality"), 60);
        dvr::RequestHandle const larger = remote->viewers().requestResolution(640, 480);
        CHECK_EQUAL("getvideo 0 multipleframes=1 viewwidth=640 viewheight=480 quality=60", videoText());
        CHECK(first != remote->getVideoRequestId());
    }

    // Holding the exclusive audio output adds a sound request; what the server camera hears is played
    // here at its rate.
    TEST_FIXTURE(RemoteCamera, TheExclusiveAudioOutputBringsTheRemoteSound)
    {
        dvr::Installed<dvr::LocalAudio, camera_fixture::HeardAudio> speakers;
        camera_fixture::HeardAudio& heard = speakers;
        liveRights.grant("c_live");
        REQUIRE CHECK(connectAndList());
        dvr::RequestHandle const capture = remote->requestCapture();
        remote->audio().toggleExclusiveAudio();
        CHECK(remote->audio().getExclusiveAudio());
        std::string const samples(800, '\x55');
        audio::SampleIdx index(std::int64_t{1'700'000'000} * 8000);
        CHECK(eventually([&] {
            ring->m_audioSampleSignal.signal(reinterpret_cast<unsigned char const*>(samples.data()), 800, index);
            index += 800;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return !heard.clips().empty();
        }));
        remote->audio().toggleExclusiveAudio();
        REQUIRE CHECK(!heard.clips().empty());
        CHECK_EQUAL("@8000", heard.clips()[0].substr(heard.clips()[0].find('@')));
    }

    // Changes made here reach the server as console lines naming the remote camera; settings mirrored
    // from the server are applied without being sent back.
    TEST_FIXTURE(RemoteCamera, ChangesAreForwardedAndMirroredSettingsAreNot)
    {
        REQUIRE CHECK(connectAndList());
        std::string const name = ring->getName().getUTF8();
        camera_fixture::setLine(*remote, "framerate", "int", "10");
        CHECK_EQUAL(10, remote->getSettingSet()->getI(US("framerate")));
        dvrCommand dome(US("dome"));
        dome << remote->getName() << US("ptz") << US("1") << US("2") << US("") << US("9");
        CHECK(remote->doDomeCommand(dome));
        remote->stopUserRecord();
        char const* const expected[] = {"set camera %s framerate int 10", "dome %s ptz 1 2", "userrecord %s -1"};
        for (char const* line : expected) {
            std::string const wanted = dvr::UString::format(dvr::UString::fromUTF8(line), ring->getName()).getUTF8();
            CHECK_CASE(line, eventually([&] { return consoleHas(wanted); }));
        }

        ring->getSettingSet()->setI(US("camaspect"), 2);
        std::size_t const before = consoleLines().size();
        int receiver = 0;
        remote->setReceivingSettings(true, &receiver);
        CHECK(eventually([&] { return remote->getSettingSet()->getI(US("camaspect")) == 2; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        CHECK_EQUAL(before, consoleLines().size());
        CHECK_EQUAL(name, remote->getSettingSet()->getS(US("original")).getUTF8());
        remote->setReceivingSettings(false, &receiver);
    }

    // A login without the live right gets one refusal, which ends the video request on the link.
    TEST_FIXTURE(RemoteCamera, ARefusedStreamEndsTheVideoRequest)
    {
        dvr::Installed<dvr::CoreServices, WithoutLiveRight> const refused;
        REQUIRE CHECK(connectAndList());
        dvr::RequestHandle const capture = remote->requestCapture();
        CHECK(remote->getVideoRequestId() != 0);
        CHECK(eventually([&] { return videoText() == "none"; }));
        CHECK(remote->isCapturing());
        CHECK(!remote->getImage().isOk());
        // The server's threads read the installed rights: they end before those rights go.
        link.getSettingSet()->setI(US("disconnect"), 1);
        server.deinit();
    }
}
