// dvrCameraID: the identifier of one media source (a device and a channel word), a key of ordered maps
// and, packed into one signed 64-bit number, the camera column of the recording index.
#pragma once

#include <cstdint>

namespace dvr
{

enum class MediaType : std::int32_t {
    VIDEO = 0,
    AUDIO = 1,
    // Video and audio together, where coverage and seek tasks take a media type; no id has it.
    ALL = 2,
};
using enum MediaType;

} // namespace dvr

// One media source: the number of the device that delivers it and a channel word.
//
// The channel word holds the input channel on the device and the media bits:
//   bit 30          media flag, 0 for video, 1 for audio
//   bits 8 to 15    audio track number 0..255 (0 in a video id made by createIdOfType)
//   bits 0 to 7, 16 to 29 and 31   the input channel; switching between video and audio keeps them
// The video and the audio of one camera input therefore differ only in bit 30 and the track bits.
// (-1, -1) is the invalid id.
//
// A plain value: copy it freely, any thread may use its own values.
class dvrCameraID
{
public:
    dvrCameraID(int device_, int channel_) : device(device_), channel(channel_) {}

    // The id packed into one number: device * 2^32 + channel, with the channel sign-extended. For a
    // channel of 0 or more the upper 32 bits are the device and the lower 32 bits the channel; for a
    // negative channel the upper half is one less than the device, so use fromInt64 to unpack. The
    // recording index stores ids in this form and sorts them in the same order as operator<.
    // The one id whose sum leaves the 64-bit range, a device of -2^31 with a negative channel, wraps
    // around modulo 2^64 and still unpacks to itself.
    std::int64_t toInt64() const;
    // The id that toInt64 packed: exact for every id.
    static dvrCameraID fromInt64(std::int64_t packed);

    // Lexicographic order on (device, channel), both signed.
    bool operator<(dvrCameraID const& other) const;
    bool operator>(dvrCameraID const& other) const { return other < *this; }
    bool operator<=(dvrCameraID const& other) const { return !(other < *this); }
    bool operator>=(dvrCameraID const& other) const { return !(*this < other); }
    bool operator==(dvrCameraID const& other) const { return device == other.device && channel == other.channel; }
    bool operator!=(dvrCameraID const& other) const { return !(*this == other); }

    // The id of the same device and input channel for the given media: for video the channel without
    // the media flag and track bits; for audio the same with the media flag set and the track (0..255)
    // in bits 8 to 15. Any other media type gives the invalid id (-1, -1). A track above 255 breaks
    // the callers' contract: it raises an assertion and only its low 8 bits are used, so that it
    // cannot change the input channel or the media flag.
    dvrCameraID createIdOfType(dvr::MediaType type, unsigned track = 0) const;
    // AUDIO when bit 30 of the channel is set, VIDEO otherwise; no other bit is looked at.
    dvr::MediaType getType() const;

    std::int32_t device;
    std::int32_t channel;
};
