// Built-in check case of media source ids: device and channel kept, video and audio ids derived from
// each other, the media type told by the id, and the 64-bit form of the recording index.
#include "selfcheck/self_check_registry.h"
#include "tools/camera_id.h"

#include <cstdint>

namespace {

constexpr dvr::SelfCheckGroup kCameraIDChecks{"tests/CameraIDTest", 11};

// The id from its 64-bit form as the recording index unpacks it: the device from the high 32 bits,
// the channel from the low 32 bits.
dvrCameraID fromIndexForm(std::int64_t packed)
{
    auto const bits = static_cast<std::uint64_t>(packed);
    return dvrCameraID(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32)),
                       static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
}

} // namespace

DVR_SELF_CHECK(kCameraIDChecks, testCameraID)
{
    struct Source {
        int device;
        int channel;
    };
    for (Source const source : {Source{91684865, 0}, Source{1863778305, 0}, Source{1863778305, 15}}) {
        dvrCameraID const id(source.device, source.channel);
        CHECK_EQUAL(source.device, id.device);
        CHECK_EQUAL(source.channel, id.channel);

        dvrCameraID const video = id.createIdOfType(dvr::VIDEO, 0);
        dvrCameraID const audio = id.createIdOfType(dvr::AUDIO, 0);
        CHECK(video != audio);
        CHECK(video.getType() == dvr::VIDEO);
        CHECK(audio.getType() == dvr::AUDIO);

        dvrCameraID const videoToAudio = video.createIdOfType(dvr::AUDIO, 0);
        CHECK_EQUAL(audio.device, videoToAudio.device);
        CHECK_EQUAL(audio.channel, videoToAudio.channel);
        dvrCameraID const backToVideo = videoToAudio.createIdOfType(dvr::VIDEO, 0);
        CHECK_EQUAL(video.device, backToVideo.device);
        CHECK_EQUAL(video.channel, backToVideo.channel);

        dvrCameraID const videoFromIndex = fromIndexForm(video.toInt64());
        CHECK_EQUAL(video.device, videoFromIndex.device);
        CHECK_EQUAL(video.channel, videoFromIndex.channel);
        dvrCameraID const audioFromIndex = fromIndexForm(audio.toInt64());
        CHECK_EQUAL(audio.device, audioFromIndex.device);
        CHECK_EQUAL(audio.channel, audioFromIndex.channel);
    }
}
