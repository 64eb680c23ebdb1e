// Tests of the live audio request on a loopback connection: the header of fixed width and the samples
// behind it, empty replies without sound or rights, and a camera replaced under the same name.
#include "server/audio_request.h"
#include "server/tests/repeat_checks.h"
#include "server/tests/request_fixture.h"

#include "audio/sample_idx.h"
#include "devices/camera.h"
#include "devices/camera_settings.h"
#include "devices/tests/device_services_fake.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

using servertest::ProtocolClient;
using servertest::RequestFixture;
using servertest::Response;

namespace audio_request_test {

// A camera without device whose sound the test delivers.
class SoundCamera : public dvrCamera {
public:
    SoundCamera() : dvrObject(nullptr), dvrCamera(nullptr, nullptr)
    {
        setLegacyName(dvr::US("gate"));
        dvrSettingSet& settings = *getSettingSet();
        if (!settings.has(dvr::US("audiosamplingfreq")))
            settings.addHidden(dvr::US("audiosamplingfreq"), DVR_VALUE_INT);
        settings.setIn(dvr::US("audiosamplingfreq"), 8000);
    }
    ~SoundCamera() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("testcamera"); }

    // Delivers count mu-law samples of the value, the first with the index.
    void sound(std::size_t count, unsigned char value, std::int64_t firstIndex)
    {
        std::string const samples(count, static_cast<char>(value));
        m_audioSampleSignal.signal(reinterpret_cast<unsigned char const*>(samples.data()),
                                   static_cast<unsigned>(count), audio::SampleIdx(firstIndex));
    }
};

// The sample index of 1 700 000 000 s at 8000 samples per second.
constexpr std::int64_t startIndex = std::int64_t{1'700'000'000} * 8000;

struct AudioFixture : RequestFixture {
    // alice, an administrator, holds every right; bob holds none of his own.
    AudioFixture() { serverServices.addCamera("gate", camera); }
    ~AudioFixture() { server.deinit(); }

    // The next response of the request id that is not empty; none when none comes.
    static std::optional<std::string> nextSound(ProtocolClient& client, std::uint32_t id)
    {
        for (;;) {
            std::optional<Response> const response = client.readResponse();
            if (!response)
                return std::nullopt;
            if (response->id == id && !response->payload.empty())
                return response->payload;
        }
    }

    // The header a reply must carry: the text padded to the width it has with the largest timestamp.
    static std::string header(std::size_t dataLength, std::int64_t timestamp)
    {
        std::string const fixed =
            "codec=MLAW datalen=" + std::to_string(dataLength) + " resolution=1 samplerate=8000 timestamp=";
        std::string text = fixed + std::to_string(timestamp);
        text.resize(fixed.size() + 19, ' ');
        return text + '\0';
    }

    dvr::Installed<dvr::CameraSettings, devices_fixture::GlobalSettings> cameraSettings;
    dvrSharedObject<SoundCamera> camera{new SoundCamera};
};

TEST_FIXTURE(AudioFixture, EachRunSendsTheSamplesThatArrivedSinceTheLastBehindAFixedHeader)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    client.request(4, 20, "getaudio camname=gate");
    // No sound yet: empty answers (the first run also joins the camera's sound).
    CHECK(servertest::answersOnlyEmpty(client, 4));

    camera->sound(800, 0x55, startIndex);
    CHECK(header(800, 1'700'000'000'000) + std::string(800, '\x55') == nextSound(client, 4).value_or(""));
    // The next piece follows 100 ms later; a piece larger than the ring keeps only its last 2 s.
    camera->sound(80, 0x66, startIndex + 800);
    CHECK(header(80, 1'700'000'000'100) + std::string(80, '\x66') == nextSound(client, 4).value_or(""));
    camera->sound(20000, 0x77, startIndex + 880);
    CHECK(header(16000, 1'700'000'000'610) + std::string(16000, '\x77') == nextSound(client, 4).value_or(""));
}

TEST_FIXTURE(AudioFixture, ACameraReplacedUnderTheSameNameIsHeardAgain)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    client.request(4, 20, "getaudio camname=gate");
    CHECK(servertest::answersOnlyEmpty(client, 4));
    camera->sound(8, 0x11, startIndex);
    CHECK(header(8, 1'700'000'000'000) + std::string(8, '\x11') == nextSound(client, 4).value_or(""));

    dvrSharedObject<SoundCamera> const replacement(new SoundCamera);
    serverServices.addCamera("gate", replacement);
    camera = dvrSharedObject<SoundCamera>();
    // Until the old camera is gone and a run has joined the new one, sound may go unheard.
    std::optional<std::string> heard;
    for (int attempt = 0; attempt < 200 && !heard; ++attempt) {
        replacement->sound(8, 0x22, startIndex + 8 * attempt);
        std::optional<Response> const response = client.readResponse(std::chrono::milliseconds(50));
        if (response && !response->payload.empty())
            heard = response->payload;
    }
    REQUIRE CHECK(heard.has_value());
    CHECK_EQUAL(std::string(8, '\x22'), heard->substr(heard->size() - 8));
}

TEST_FIXTURE(AudioFixture, WithoutTheLiveRightTheCamerasRightOrTheCameraEveryAnswerIsEmpty)
{
    REQUIRE CHECK(start());
    struct Case {
        char const* name;
        bool asPlainUser;
        char const* text;
        bool refuseCamera;
    };
    // The refusal of the camera stays: that case comes last.
    Case const cases[] = {
        {"no camera name", false, "getaudio gate", false},
        {"no such camera", false, "getaudio camname=nosuch", false},
        {"no live right", true, "getaudio camname=gate", false},
        {"no camera right", false, "getaudio camname=gate", true},
    };
    for (Case const& c : cases) {
        if (c.refuseCamera)
            rights.refuseCamera(camera->getName().getUTF8());
        ProtocolClient client(port());
        REQUIRE CHECK(c.asPlainUser ? logInAs(client, plain) : logIn(client, "alice", "s3cret"));
        client.request(4, 20, c.text);
        for (int run = 0; run < 3; ++run) {
            camera->sound(8, 0x33, startIndex + 8 * run);
            CHECK_CASE(c.name, servertest::answersOnlyEmpty(client, 4));
        }
    }
}

} // namespace
