// The loudspeaker base: attaching to a camera and receiving the clips played to it.
#include "devices/speaker.h"

#include "devices/camera.h"
#include "objects/setting_set.h"

namespace audio {

Speaker::Speaker() : dvrObject(nullptr)
{
}

Speaker::~Speaker()
{
    stopSpeaking();
    detach();
}

void Speaker::stopSpeaking()
{
    m_forceSlot.disconnectAll(dvr::WaitMode::Wait);
}

void Speaker::attach(dvrSharedObject<dvrCamera> const& camera)
{
    if (!camera)
        return;
    // A clip of the camera attached before would be played for this one.
    stopSpeaking();
    {
        std::lock_guard lock(m_cameraLock);
        m_camera = dvrWeakSharedObject<dvrCamera>(camera);
    }
    camera->getSettingSet()->setIn(dvr::US("audiosupport"), 1);
    camera->m_audioClipSignal.connect(m_forceSlot);
}

void Speaker::detach()
{
    m_forceSlot.disconnectAll(dvr::WaitMode::NoWait);
    std::lock_guard lock(m_cameraLock);
    m_camera = dvrWeakSharedObject<dvrCamera>();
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
    doSpeak(clip);
}

} // namespace audio
