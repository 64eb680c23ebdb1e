// Stand-ins shared by the tests of a camera's dome, capture, viewer requests, recording and sound: the
// services a camera asks for, a dome that notes its calls, rules whose truth a test sets, a camera
// without device, speakers that note the clips played and a flat JPEG picture.
#pragma once

#include "audio/audio_clip.h"
#include "audio/local_audio.h"
#include "codecs/codec.h"
#include "devices/camera.h"
#include "devices/camera_settings.h"
#include "devices/device_services.h"
#include "devices/tests/device_services_fake.h"
#include "image/image.h"
#include "image/image_settings.h"
#include "image/tests/picture_settings.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "rules/rule_set.h"
#include "runtime/dynamic_buffer.h"
#include "runtime/login_state.h"
#include "runtime/service.h"
#include "serial/dome.h"
#include "testing/scoped_global.h"
#include "tools/clock.h"
#include "tools/command.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace camera_fixture {

using devices_fixture::GlobalSettings;

// The calling thread's login holds exactly the rights in `held`, and sees every camera while
// seesAllCameras is set (otherwise it asks the services installed before).
class Rights : public objects_fixture::CoreServicesFake {
public:
    bool hasRights(dvr::UString const& right) override { return held.count(right.getUTF8()) != 0; }
    bool hasCamRights(dvr::UString const& name) override
    {
        if (hiddenCameras.count(name.getUTF8()) != 0)
            return false;
        return seesAllCameras || objects_fixture::CoreServicesFake::hasCamRights(name);
    }
    std::set<std::string> held;
    bool seesAllCameras = false;
    std::set<std::string> hiddenCameras; // object names of cameras never seen, whatever else holds
};

// Notes each queued console line as its words joined by blanks, and whether the queuing login had the
// system flag.
class QueueServices : public devices_fixture::DeviceServicesFake {
public:
    struct Queued {
        dvrCommand command;
        bool system;
    };
    void queueCommand(dvrCommand const& command) override
    {
        queued.push_back({command, dvr::LoginState::current().forceAdminMode});
    }
    std::vector<Queued> queued;
};

// Notes every call as a short line ("ptz 5 -2 1", "goto 4", "special menu").
class NotingDome : public dvrDome_impl {
public:
    explicit NotingDome(std::vector<std::string>& calls) : m_calls(calls) {}
    void pan_tilt_zoom(int pan, int tilt, int zoom) override
    {
        m_pan = pan;
        m_tilt = tilt;
        m_zoom = zoom;
        note("ptz " + std::to_string(pan) + " " + std::to_string(tilt) + " " + std::to_string(zoom));
    }
    void iris(int value) override { note("iris " + std::to_string(value)); }
    void focus(int value) override { note("focus " + std::to_string(value)); }
    void storePreset(int preset) override { note("store " + std::to_string(preset)); }
    void gotoPreset(int preset) override { note("goto " + std::to_string(preset)); }
    void setText(int line, char character) override { note("text " + std::to_string(line) + " " + character); }
    void clearText() override { note("clear"); }
    void patternStart() override { note("pattern start"); }
    void patternStop() override { note("pattern stop"); }
    void patternRun() override { note("pattern run"); }
    void special(dvr::UString const& text) override { note("special " + text.getUTF8()); }
    int getPan() const override { return m_pan; }
    int getTilt() const override { return m_tilt; }
    int getZoom() const override { return m_zoom; }

private:
    void note(std::string const& call) { m_calls.push_back(call); }
    std::vector<std::string>& m_calls;
    int m_pan = 0;
    int m_tilt = 0;
    int m_zoom = 0;
};

// Makes noting domes for the type "testdome" and none for any other; notes what it was asked.
class DomeMaker : public dvr::DomeProtocols {
public:
    std::unique_ptr<dvrDome> make(dvr::UString const& port, int address, dvr::UString const& type) override
    {
        asked.push_back(port.getUTF8() + " " + std::to_string(address) + " " + type.getUTF8());
        if (type != dvr::US("testdome"))
            return nullptr;
        return std::make_unique<NotingDome>(calls);
    }
    std::vector<std::string> asked;
    std::vector<std::string> calls;
};

// A rule whose truth the test sets.
class SwitchRule : public dvrRule {
public:
    explicit SwitchRule(char const* name) : dvrRule(dvr::UString::fromUTF8(name)) {}
    bool isTrue(unsigned) override { return truth; }
    bool truth = false;
};

// The process-wide rule set for its lifetime, holding the rules the test adds.
class RuleSetScope {
public:
    RuleSetScope() = default;
    RuleSetScope(RuleSetScope const&) = delete;
    RuleSetScope& operator=(RuleSetScope const&) = delete;

    SwitchRule& add(char const* name)
    {
        auto* const rule = new SwitchRule(name);
        m_rules.insertRule(dvrSharedObject<dvrRule>(rule));
        return *rule;
    }

private:
    dvrRuleSet m_rules;
    dvr::testing::ScopedGlobal<dvrRuleSet*> const m_installed{g_ruleset, &m_rules}; // after m_rules
};

// A camera without device.
class PlainCamera : public dvrCamera {
public:
    PlainCamera() : dvrObject(nullptr), dvrCamera(nullptr, nullptr) {}
    ~PlainCamera() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("plaincamera"); }
};

// The services every camera test needs, the fixed clock and the rule set. Rights, queued lines and
// domes are the test's to inspect.
struct Services {
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> imageSettings;
    dvr::Installed<dvr::CameraSettings, GlobalSettings> cameraSettings;
    dvr::Installed<dvr::CoreServices, Rights> rights;
    dvr::Installed<dvr::DeviceServices, QueueServices> devices;
    dvr::Installed<dvr::DomeProtocols, DomeMaker> domes;
    dvr::FixedClock clock{dvrTime(1'700'000'000)};
    RuleSetScope rules;
};

// Keeps the size and rate of every clip played, as "<samples>@<rate>". Any thread may play.
class HeardAudio : public dvr::LocalAudio {
public:
    void outputAudio(int, int, audio::AudioClip const& clip, int rate) override
    {
        std::lock_guard lock(m_lock);
        m_clips.push_back(std::to_string(clip.size()) + "@" + std::to_string(rate));
    }
    void toggleInputAudio(bool) override {}
    bool captureSpeakMic(audio::AudioClip*) override { return false; }
    void stopAllAudioOutput() override {}
    int reserveAudioSource() override { return 0; }
    bool getKeyState(int) override { return false; }
    std::vector<std::string> clips()
    {
        std::lock_guard lock(m_lock);
        return m_clips;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_clips;
};

// A flat 352 x 288 picture of the brightness (chroma neutral) encoded as JPEG; empty when the JPEG
// encoder is missing or fails.
inline std::string flatJpeg(std::uint8_t brightness)
{
    dvrImage picture(352, 288, dvr::YUV420P, dvrTime(1'700'000'000), 16);
    for (unsigned plane = 0; plane < 3; ++plane)
        std::memset(const_cast<std::uint8_t*>(picture.getPlane(plane)), plane == 0 ? brightness : 128,
                    static_cast<std::size_t>(picture.getPlaneSize(plane)));
    std::unique_ptr<dvrCodec> const encoder = dvrCodec::create(dvrCodec::ENCODER, dvrCodec::MJPG);
    if (encoder == nullptr || !encoder->init(352, 288))
        return {};
    dvrDynamicBuffer<unsigned char> output;
    bool keyframe = false;
    if (!encoder->encode(picture, output, &keyframe))
        return {};
    return std::string(reinterpret_cast<char const*>(output.getBuffer()), output.getSize());
}

// A "set" line for the camera as the settings file or a console would send it.
inline void setLine(dvrCamera& camera, std::string const& name, std::string const& kind, std::string const& value)
{
    dvrCommand command(dvr::US("set"));
    command << dvr::US("camera") << camera.getName() << dvr::UString::fromUTF8(name) << dvr::UString::fromUTF8(kind)
            << dvr::UString::fromUTF8(value);
    camera.handleCommand(command);
}

} // namespace camera_fixture
