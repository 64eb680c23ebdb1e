// What the ONVIF camera driver reads out of a camera's media answers: its media profiles, the encoder
// options of one codec, and the path and port of a stream URI.
#pragma once

#include "text/ustring.h"

#include <cstdint>
#include <vector>

class onvifResponse;
class dvrSettingSet;

// One media profile of a GetProfiles answer. A plain value.
struct OnvifProfile {
    OnvifProfile() = default;
    OnvifProfile(dvr::UString token, dvr::UString encoder)
        : profileToken(std::move(token)), encoderToken(std::move(encoder))
    {
    }

    dvr::UString profileToken;
    dvr::UString encoderToken;   // of its VideoEncoderConfiguration; empty when it has none
    dvr::UString streamPath;     // without the leading "/"; empty until the stream URI was read
    std::int32_t streamPort = 0; // 554 when the URI names none; 0 until read
};

// What a camera allows for one codec ("JPEG", "MPEG4" or "H264"), from a
// GetVideoEncoderConfigurationOptions answer. A plain value.
struct OnvifEncoderSettings {
    dvr::UString codecName;
    std::vector<dvr::UString> h264Profiles; // H.264 only, in answer order
    std::int32_t frameRateMin = 0;
    std::int32_t frameRateMax = 0;
    std::int32_t govLengthMin = 0;
    std::int32_t govLengthMax = 0;

    // Empties the name and the four numbers; the H.264 profiles stay.
    void clear();
    // False, record unchanged, when the answer has no options for the codec.
    bool parseFromOnvifResponse(onvifResponse const& answer, dvr::UString const& codec);
};

namespace onvif {

// The base-10 number at the start of the text as strtol reads it (blanks and a sign allowed), held
// to the range of int; 0 when there is none.
int leadingNumber(dvr::UString const& text);

// The options element of the codec has at least one child.
bool hasEncoderOptions(onvifResponse const& answer, dvr::UString const& codec);
void readFrameRateRange(onvifResponse const& answer, dvr::UString const& codec, int& minimum, int& maximum);
void readGovLengthRange(onvifResponse const& answer, dvr::UString const& codec, int& minimum, int& maximum);
// Appends "<codec> <width>x<height>" for every option child with both a width and a height, numbered
// on from the setting's current choices.
void addResolutionOptions(dvrSettingSet& settings, dvr::UString const& name, onvifResponse const& answer,
                          dvr::UString const& codec);
// The record's frame-rate and keyframe-rate limits and H.264 profile choices on the settings; the
// keyframe rate is held to the record's maximum.
void applyEncoderLimits(OnvifEncoderSettings const& record, dvrSettingSet& settings);

// The part of a stream URI behind its host part and that part's "/"; empty when there is none.
dvr::UString streamPathOf(dvr::UString const& uri);
// The port of the URI's host part; 554 when it names none (also for an empty URI).
int streamPortOf(dvr::UString const& uri);

} // namespace onvif
