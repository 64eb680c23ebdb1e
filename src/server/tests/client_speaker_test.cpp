// Tests of a remote recorder's camera as a loudspeaker: clips played to the camera here reach the
// camera on the recorder at the other end of a real link on loopback.
#include "link/camera_client.h"
#include "server/tests/link_fixture.h"

#include "audio/audio_clip.h"
#include "devices/tests/camera_fixture.h"
#include "objects/setting_set.h"
#include "runtime/signal.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

using dvr::testing::eventually;

using dvr::US;

namespace {

// A network camera of the served recorder: the camera object is its own device, so "speakaudio"
// finds it by its device name.
class SpokenCamera : public dvrDevice, public dvrCamera {
public:
    SpokenCamera() : dvrObject(nullptr), dvrDevice(nullptr), dvrCamera(nullptr, nullptr) {}
    dvr::UString getType() const override { return US("netcam"); }
    void handleCommand(dvrCommand const& command) override { dvrDevice::handleCommand(command); }
};

// The clips played on a camera's loudspeaker as "<format> <samples> <rate> <first mu-law sample>".
class HeardClips : public dvr::Slot<audio::AudioClip const&> {
public:
    ~HeardClips() override { disconnectAll(dvr::WaitMode::Wait); }
    void receiveSignal(audio::AudioClip const& clip) override
    {
        std::uint8_t const* const samples = clip.getMLAW();
        std::lock_guard lock(m_lock);
        m_clips.push_back(std::string(audio::AudioClip::getFormatString(clip.getEncoding())) + " " +
                          std::to_string(clip.size()) + " " + std::to_string(clip.getRate()) + " " +
                          std::to_string(samples != nullptr && clip.size() > 0 ? samples[0] : -1));
    }
    std::vector<std::string> clips()
    {
        std::lock_guard lock(m_lock);
        return m_clips;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_clips;
};

// The link fixture with the served camera "spoken" and a client camera standing for it here.
struct SpeakerLink : servertest::LinkFixture {
    SpeakerLink()
    {
        serverServices.addDevice("spoken", dvrSharedObject<dvrDevice>(spoken));
        spoken->m_audioClipSignal.connect(heard);
        remote->setUUID(dvrObject::generateUUID());
        remote->getSettingSet()->setSn(US("original"), US("spoken"));
    }
    ~SpeakerLink()
    {
        remote = dvrSharedObject<dvrCamera_client>();
        link.getSettingSet()->setI(US("disconnect"), 1);
        server.deinit();
    }

    camera_fixture::Services cameraServices;
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::CoreServices, servertest::LoginRightsFake> rights;
    HeardClips heard;
    dvrSharedObject<SpokenCamera> spoken{new SpokenCamera};
    dvrSharedObject<dvrCamera_client> remote{new dvrCamera_client(nullptr, &link)};
};

} // namespace

SUITE(ClientSpeaker)
{
    // Initialising the client camera gives it its loudspeaker: each clip played to it goes over the
    // link as mu-law at 8000 Hz, whatever its own encoding and rate, and reaches the served camera.
    // A disabled camera plays nothing.
    TEST_FIXTURE(SpeakerLink, ClipsPlayedToARemoteCameraReachTheServedCamera)
    {
        REQUIRE CHECK(connectUntil(dvrConnection::State::Connected));
        REQUIRE CHECK(remote->init());
        CHECK_EQUAL(1, remote->getSettingSet()->getI(US("audiosupport")));

        std::uint8_t const codes[3] = {1, 2, 3};
        audio::AudioClip const lawClip(audio::AudioClip::Encoding::MLAW, codes, 3, 8000);
        std::int16_t const silence[2] = {0, 0};
        audio::AudioClip const linearClip(audio::AudioClip::Encoding::PCM6, silence, sizeof silence, 16000);

        remote->m_audioClipSignal.signal(lawClip);
        remote->getSettingSet()->setIn(US("disabled"), 1);
        remote->m_audioClipSignal.signal(lawClip);
        remote->getSettingSet()->setIn(US("disabled"), 0);
        remote->m_audioClipSignal.signal(linearClip);

        std::vector<std::string> const expected{"MLAW 3 8000 1", "MLAW 2 8000 255"};
        CHECK(eventually([&] { return heard.clips().size() >= 2; }));
        CHECK(expected == heard.clips());
    }

    // Without a working link the clip goes nowhere, and nothing breaks.
    TEST_FIXTURE(SpeakerLink, WithoutALinkNothingIsSent)
    {
        REQUIRE CHECK(remote->init());
        std::uint8_t const codes[3] = {1, 2, 3};
        audio::AudioClip const clip(audio::AudioClip::Encoding::MLAW, codes, 3, 8000);
        remote->m_audioClipSignal.signal(clip);
        REQUIRE CHECK(connectUntil(dvrConnection::State::Connected));
        remote->m_audioClipSignal.signal(clip);
        CHECK(eventually([&] { return !heard.clips().empty(); }));
        CHECK_EQUAL(1u, heard.clips().size());
    }
}
