// The video encoder configuration of the ONVIF schema: encoding, picture size, quality, multicast
// settings and session time-out.
#pragma once

#include "onvif/media/onvif_get_video_sources.h"
#include "onvif/media/onvif_multicast.h"

#include <cstdint>

// Writes into, and reads from, the element its holder made ("VideoEncoderConfiguration",
// "Configuration"). A plain value; nothing is validated.
class ONVIFVideoEncoderConfiguration : public ONVIFDeviceManagementServiceBody {
public:
    enum Encoding : std::int32_t { None = 0, JPEG = 1, MPEG4 = 2, H264 = 3 };

    // A whole number of seconds, written "PT<n>S".
    struct SessionTimeout {
        // From a duration text: one that starts "PT", ends "S" and is longer than 3 bytes gives the
        // number between as strtol reads it ("PT1M30S" gives 1); any other text gives 0.
        void set(dvr::UString const& text);
        dvr::UString toString() const;

        std::int32_t seconds = 0;
    };

    // "JPEG", "MPEG4", "H264", and "" for any other value.
    static dvr::UString toString(Encoding encoding);
    // The encoding whose text equals text byte for byte; None for any other.
    static Encoding toEncoding(dvr::UString const& text);

    // The attribute "token" (always), then "Name", "UseCount", "Encoding", "Resolution", "Quality"
    // (printf's "%g" in the C locale), "Multicast" and "SessionTimeout", ONVIF schema namespace.
    void addXml(_xmlNode* element) const override;
    // Reads the attribute "token" (empty when missing) and the children above ("Quality" as a whole
    // number); other children such as "RateControl" and "H264" are skipped.
    void parse(_xmlNode* element) override;

    dvr::UString name;
    std::int32_t useCount = 0;
    dvr::UString tokenA;
    Encoding encoding = None;
    ONVIFResolution resolution;
    double quality = 0;
    ONVIFMulticast multicast;
    SessionTimeout sessionTimeout;
};
