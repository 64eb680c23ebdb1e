// The media service's GetProfile and GetProfiles messages and the media profile they carry.
#pragma once

#include "onvif/media/onvif_video_encoder_configuration.h"
#include "onvif/media/onvif_video_source_configuration.h"
#include "onvif/ptz/onvif_ptz_configuration.h"

#include <vector>

// The GetProfile request body. Owned by its envelope.
class GetProfileBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetProfile" with "ProfileToken" (always), media namespace.
    void addXml(_xmlNode* parent) const override;
    // Each "ProfileToken" child sets the token; the last wins, none leaves it.
    void parse(_xmlNode* element) override;

    dvr::UString profileToken;
};

// One media profile: a name, a token and a fixed flag bound to a video source configuration, a video
// encoder configuration and, while its token is not empty, a PTZ configuration. Writes into, and reads
// from, the element its holder made ("Profile", "Profiles"). A plain value.
class ONVIFProfile : public ONVIFDeviceManagementServiceBody {
public:
    // The attributes "fixed" and "token" (always), then "Name", "VideoSourceConfiguration",
    // "VideoEncoderConfiguration" and, with a PTZ token, "PTZConfiguration", ONVIF schema namespace.
    void addXml(_xmlNode* element) const override;
    // Sets both attributes (fixed true only for exactly "true", a missing token empty) and reads the
    // children above into their members, each repeated one over the earlier; the audio, analytics,
    // metadata and extension children are skipped.
    void parse(_xmlNode* element) override;

    dvr::UString name;
    dvr::UString tokenA;
    bool fixedA = false;
    ONVIFVideoSourceConfiguration videoSourceConfiguration;
    ONVIFVideoEncoderConfiguration videoEncoderConfiguration;
    ONVIFPTZConfiguration ptzConfiguration;
};

// The GetProfileResponse body: one profile, written as "Profile". Owned by its envelope.
class GetProfileResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    // Every "Profile" child is read into the one profile; "Profiles" children are skipped.
    void parse(_xmlNode* element) override;

    ONVIFProfile profile;
};

// The GetProfilesResponse body: the profiles, each written as "Profiles". Owned by its envelope.
class GetProfilesResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    // Appends one profile per "Profiles" child (up to the list bound); "Profile" children are
    // skipped; not cleared first.
    void parse(_xmlNode* element) override;

    std::vector<ONVIFProfile> profiles;
};
