// The loudspeaker base: attaching to a camera, recording the clips played to it as its audio track 1,
// the network speakers' address and the speaker that only records.
#include "devices/speaker.h"

#include "audio/audio_clip.h"
#include "devices/audio_recording.h"
#include "devices/camera.h"
#include "devices/camera_settings.h"
#include "objects/object_type_registry.h"
#include "objects/setting_set.h"
#include "users/directory.h"

#include <wx/intl.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Takes the clips played to a camera, records them through a microphone buffer and passes them to
// the output of the speaker's kind. onSetParent leads to attach, which stores a weak camera handle
// and connects the camera's clip signal to forceSpeak; from there a clip goes through record and
// then doSpeak. The buffer and write position carry over between clips under m_speakLock, so that
// clips in quick succession join up. Network speakers also take over their camera's address and
// login.
constexpr unsigned micBufferSamples = 262144;

dvr::UString tr(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(text));
}

dvrObject::Registrar<Speaker_null> const s_nullRegistrar(dvr::US("speaker_null"));

} // namespace

namespace audio {

int Speaker::localMicSamplingRate()
{
    dvrSharedObject<dvrObject> const microphone = dvr::directory().deviceByType(dvr::US("localmic"));
    if (!microphone.isValid())
        return 8000;
    return microphone->getSettingSet()->getI(dvr::US("localmic_rate"));
}

Speaker::Speaker()
    : dvrObject(nullptr),
      m_microphone(std::make_unique<Microphone>(micBufferSamples, AudioClip::Encoding::PCM6, localMicSamplingRate()))
{
}

Speaker::~Speaker()
{
    // Waits for a running clip first, because detach disconnects without waiting.
    stopSpeaking();
    detach();
}

void Speaker::stopSpeaking()
{
    m_forceSlot.disconnectAll(dvr::WaitMode::Wait);
    m_speakSlot.disconnectAll(dvr::WaitMode::Wait);
}

void Speaker::attach(dvrSharedObject<dvrCamera> const& camera)
{
    if (!camera)
        return;
    // A speaker placed under another camera no longer plays the clips of the one before.
    m_forceSlot.disconnectAll(dvr::WaitMode::Wait);
    {
        std::lock_guard lock(m_cameraLock);
        m_camera = dvrWeakSharedObject<dvrCamera>(camera);
    }
    camera->getSettingSet()->setIn(dvr::US("audiosupport"), 1);
    // toggleSpeakAudio flips the switch, so calling it while the switch is on would turn it off.
    if (getSettingSet()->getI(dvr::US("speakfromstartup")) != 0 && !camera->audio().getSpeakAudio())
        camera->audio().toggleSpeakAudio();
    // Connected last, so that the first clip already finds m_camera set.
    camera->m_audioClipSignal.connect(m_forceSlot);
}

void Speaker::onSetParent(dvrSharedObject<dvrObject> parent)
{
    dvrObject::onSetParent(parent);
    if (dvrSharedObject<dvrCamera> const camera = parent.dynamicCast<dvrCamera>())
        attach(camera);
}

// Does not wait: a clip in flight holds its own strong camera handle and finishes with it. The
// settings are changed after m_cameraLock is released, so the set command does not run under it.
void Speaker::detach()
{
    m_forceSlot.disconnectAll(dvr::WaitMode::NoWait);
    dvrSharedObject<dvrCamera> camera;
    {
        std::lock_guard lock(m_cameraLock);
        camera = m_camera.get();
        m_camera = dvrWeakSharedObject<dvrCamera>();
    }
    if (camera && camera->getSettingSet()->getI(dvr::US("setupaudio")) == 0)
        camera->getSettingSet()->setI(dvr::US("audiosupport"), 0);
}

void Speaker::speak(AudioClip const& clip)
{
    dvrSharedObject<dvrCamera> camera;
    {
        std::lock_guard lock(m_cameraLock);
        camera = m_camera.get();
    }
    if (camera && camera->audio().getSpeakAudio())
        forceSpeak(clip);
}

void Speaker::forceSpeak(AudioClip const& clip)
{
    dvrSharedObject<dvrCamera> camera;
    {
        std::lock_guard lock(m_cameraLock);
        camera = m_camera.get();
    }
    if (!camera || !camera->enabled())
        return;
    // m_cameraLock is already released here, so a long clip does not hold up a change of the
    // camera handle.
    std::lock_guard lock(m_speakLock);
    record(*camera, clip);
    doSpeak(clip);
}

void Speaker::record(dvrCamera& camera, AudioClip const& clip)
{
    int const rate = localMicSamplingRate();
    if (rate != m_microphone->getSampleRate()) {
        std::printf("Re-creating local mic buffer\n");
        std::fflush(stdout);
        m_microphone = std::make_unique<Microphone>(micBufferSamples, AudioClip::Encoding::PCM6, rate);
        // The old position counts samples at the old rate and means nothing in the new buffer.
        m_positionValid = false;
    }
    // Keeps a zero rate from the divisions below; the clip goes unrecorded, but forceSpeak still
    // hands it to doSpeak.
    if (rate <= 0)
        return;
    // The clock as a sample index. Multiplying first keeps the part below a second: at 8000, 250
    // ms gives 2000 samples, while dividing first would give 0.
    std::int64_t const now = dvrTime::now().toMilliSeconds() * rate / 1000;
    if (!m_positionValid) {
        m_writePosition = SampleIdx(now);
        m_positionValid = true;
    } else {
        // At a rate of 8000, a position 4000 samples ahead is 500 ms apart and stays; 12000
        // samples ahead is 1500 ms and goes back to the clock.
        std::int64_t const apartMs = (static_cast<long long>(m_writePosition) - now) * 1000 / rate;
        // Within a second either way the clip follows the one before without a gap.
        if (std::llabs(apartMs) > 1000)
            m_writePosition = SampleIdx(now);
    }
    m_microphone->appendAudioBuffer(reinterpret_cast<unsigned char const*>(clip.getRaw()), 2 * clip.size(), m_writePosition);
    m_writePosition = m_microphone->getBufPosIdx();
    m_positionValid = true;
    performAudioRecording(&camera, m_microphone.get(), dvr::service<dvr::CameraSettings>().globalSettings(), true);
}

Speaker_network::Speaker_network()
{
    dvrSettingSet& settings = *getSettingSet();
    settings.add(dvr::US("host"), tr("Hostname or IP address"),
                 tr("This can be either the camera's address, or a different address when a separate speaker device is "
                    "being used."),
                 {DVR_TEXT, DVR_VALUE_STRING}, 0x20000);
    settings.add(dvr::US("user"), tr("Username"), tr("Username for the speaker."), {DVR_TEXT, DVR_VALUE_STRING});
    settings.add(dvr::US("password"), tr("Password"), tr("Password for the speaker."), {DVR_TEXT, DVR_VALUE_STRING}, 0x20);
}

void Speaker_network::onSetParent(dvrSharedObject<dvrObject> parent)
{
    Speaker::onSetParent(parent);
    dvrSharedObject<dvrCamera> const camera = parent.dynamicCast<dvrCamera>();
    if (!camera)
        return;
    dvrSettingSet& own = *getSettingSet();
    for (char const* key : {"host", "user", "password"}) {
        // A value once filled is kept, even when the speaker moves to another camera or the
        // camera's own setting changes later.
        dvr::UString const name = dvr::UString::fromUTF8(key);
        if (own.getS(name).empty())
            own.setSn(name, camera->getSettingSet()->getS(name));
    }
}

} // namespace audio

Speaker_null::Speaker_null()
{
    getSettingSet()->add(dvr::US("speakfromstartup"), tr("Start sound recording at startup"), dvr::UString(),
                         {DVR_CHECKBOX, DVR_VALUE_INT});
    getSettingSet()->setIn(dvr::US("speakfromstartup"), 0);
}

Speaker_null::~Speaker_null()
{
    // Needed here as well as in the base destructor: by the time that runs, this class's doSpeak
    // is gone and a late clip would reach the pure virtual one.
    stopSpeaking();
}

// Empty because forceSpeak records the clip before it calls this.
void Speaker_null::doSpeak(audio::AudioClip const&) {}
