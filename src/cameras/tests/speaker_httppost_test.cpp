// Tests of the speakers: attaching to a camera, what a clip does to the camera, and the POST speakers'
// one long upload to a fake speaker device on loopback.
#include "cameras/speaker_httppost.h"

#include "audio/audio_clip.h"
#include "audio/companding.h"
#include "devices/tests/camera_fixture.h"
#include "network/tests/local_http_server.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"
#include "users/directory.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using dvr::US;

std::string readAll(std::filesystem::path const& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every hex line after the POST lines, joined: the body bytes the device got.
std::string bodyOf(std::string const& log)
{
    std::string body;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("POST "))
            body += line;
    return body;
}

// No core: no users, cameras or devices (so no local microphone: spoken clips are recorded at 8000 Hz).
struct NoDirectory {
    dvr::ScopedService<dvr::Directory> installed{&dvr::Directory::standIn()};
};

audio::AudioClip muLawClip(std::vector<unsigned char> const& bytes)
{
    return audio::AudioClip(audio::AudioClip::Encoding::MLAW, bytes.data(), static_cast<unsigned>(bytes.size()), 8000);
}

} // namespace

SUITE(Speakers)
{
    TEST(ASpeakerUnderACameraShowsItsAudioAndLeavesItWhenItGoes)
    {
        camera_fixture::Services services;
        NoDirectory directory;
        dvrSharedObject<dvrCamera> const camera(new camera_fixture::PlainCamera());
        camera->getSettingSet()->addHidden(US("audiosupport"), DVR_VALUE_INT);
        camera->getSettingSet()->addHidden(US("setupaudio"), DVR_VALUE_INT);
        {
            Speaker_null speaker;
            speaker.getSettingSet()->setIn(US("speakfromstartup"), 1);
            speaker.onSetParent(camera.dynamicCast<dvrObject>());
            CHECK_EQUAL(1, camera->getSettingSet()->getI(US("audiosupport")));
            CHECK(camera->audio().getSpeakAudio());
            // The clip is recorded only for an enabled camera; a disabled one drops it.
            speaker.forceSpeak(muLawClip({0x10, 0x20}));
        }
        CHECK_EQUAL(0, camera->getSettingSet()->getI(US("audiosupport")));

        dvrSharedObject<dvrCamera> const own(new camera_fixture::PlainCamera());
        own->getSettingSet()->addHidden(US("audiosupport"), DVR_VALUE_INT);
        own->getSettingSet()->addHidden(US("setupaudio"), DVR_VALUE_INT);
        own->getSettingSet()->setIn(US("setupaudio"), 1);
        {
            Speaker_axis speaker;
            speaker.getSettingSet()->setSn(US("user"), US("own"));
            own->getSettingSet()->addHidden(US("host"), DVR_VALUE_STRING);
            own->getSettingSet()->addHidden(US("user"), DVR_VALUE_STRING);
            own->getSettingSet()->setSn(US("host"), US("10.0.0.9"));
            own->getSettingSet()->setSn(US("user"), US("camera"));
            speaker.onSetParent(own.dynamicCast<dvrObject>());
            // An empty address is the camera's; the speaker's own user stays.
            CHECK_EQUAL("10.0.0.9", speaker.getSettingSet()->getS(US("host")).getUTF8());
            CHECK_EQUAL("own", speaker.getSettingSet()->getS(US("user")).getUTF8());
        }
        // A camera that sets up its own audio keeps showing it.
        CHECK_EQUAL(1, own->getSettingSet()->getI(US("audiosupport")));
    }

    TEST(PostSpeakersStreamEveryClipThroughOneLongPost)
    {
        camera_fixture::Services services;
        NoDirectory directory;
        dvr::testing::TempFolder folder;
        std::string const logFile = folder.file("sink.log").string();
        struct Case {
            char const* type;
            char const* path;
            char const* kind;
        } const cases[] = {
            {"speaker_axis", "/axis-cgi/audio/transmit.cgi", "audio/basic"},
            {"speaker_dahua", "/cgi-bin/audio.cgi?action=postAudio&httptype=singlepart&channel=1", "Audio/G.711A"},
        };
        for (auto const& c : cases) {
            std::filesystem::remove(logFile);
            dvr::testing::LocalHttpServer sink("speaker_sink.py", {logFile});
            REQUIRE CHECK(sink.port() > 0);
            dvrSharedObject<dvrCamera> const camera(new camera_fixture::PlainCamera());
            camera->getSettingSet()->addHidden(US("audiosupport"), DVR_VALUE_INT);
            std::unique_ptr<audio::Speaker_httppost> speaker;
            if (std::string(c.type) == "speaker_axis")
                speaker = std::make_unique<Speaker_axis>();
            else
                speaker = std::make_unique<Speaker_dahua>();
            speaker->getSettingSet()->setSn(US("host"), dvr::UString::fromUTF8("127.0.0.1:" + std::to_string(sink.port())));
            speaker->attach(camera);
            std::vector<unsigned char> const first = {0x00, 0x7f, 0xff};
            std::vector<unsigned char> const second = {0x12, 0x34};
            camera->m_audioClipSignal.signal(muLawClip(first));
            camera->m_audioClipSignal.signal(muLawClip(second));
            std::string expected;
            char digits[3];
            for (std::vector<unsigned char> const* clip : {&first, &second})
                for (unsigned char byte : *clip) {
                    unsigned char const sent =
                        std::string(c.type) == "speaker_axis" ? byte : audio::ALaw_Encode(audio::MuLaw_Decode(byte));
                    std::snprintf(digits, sizeof digits, "%02x", sent);
                    expected += digits;
                }
            CHECK_CASE_EQUAL(c.type, true, dvr::testing::eventually([&] { return bodyOf(readAll(logFile)) == expected; }));
            std::string const log = readAll(logFile);
            CHECK_CASE_EQUAL(c.type, std::string("POST ") + c.path + " " + c.kind, log.substr(0, log.find('\n')));
            // One POST carried both clips.
            CHECK_CASE_EQUAL(c.type, 1, static_cast<int>(std::count(log.begin(), log.end(), 'P')));
            speaker.reset();
        }
    }

    TEST(TheUploadQueueKeepsTheNewestTenSeconds)
    {
        // Nothing listens: every POST fails while clips keep coming.
        audio::SpeakerThread thread(US("http://127.0.0.1:1/x"), dvr::UString(), dvr::UString(), US("Content-Type: audio/basic"));
        std::vector<unsigned char> const second(8000, 0x55);
        for (int i = 0; i < 30; ++i)
            thread.pushData(second.data(), static_cast<unsigned>(second.size()));
        CHECK(thread.queuedBytes() <= audio::SpeakerThread::maxQueuedBytes);
        CHECK(thread.queuedBytes() >= audio::SpeakerThread::maxQueuedBytes - 8000);
    }
}
