// The remote camera's loudspeaker: clips sent over the link as "speakaudio" lines.
#include "link/speaker_client.h"

#include "audio/audio_clip.h"
#include "link/camera_client.h"
#include "objects/setting_set.h"

#include <wx/log.h>

#include <string>

namespace audio {

Speaker_client::Speaker_client(dvrCamera_client* camera) : m_camera(camera)
{
}

Speaker_client::~Speaker_client()
{
    stopSpeaking();
}

void Speaker_client::doSpeak(AudioClip const& clip)
{
    std::uint8_t const* const samples = clip.getMLAW();
    if (m_camera == nullptr || samples == nullptr)
        return;
    dvr::UString const name = m_camera->getSettingSet()->getS(dvr::US("original"));
    // The remote name is one word of the line; the link refuses line breaks of its own.
    if (name.empty() || name.getUTF8().find_first_of(" \r\n") != std::string::npos)
        return;
    if (!m_camera->sendBinaryToLink(dvr::UString::format(dvr::US("speakaudio %s MLAW"), name), samples, clip.size()))
        wxLogDebug("[CLIENT] The clip for %s was not sent: the camera has no working link", name.getWX());
}

} // namespace audio
