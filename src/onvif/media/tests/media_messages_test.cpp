// Tests of the media service messages: each sample envelope is read, its values checked, written under
// three locales, compared element by element with its expected form, checked by xmllint and Python's
// XML reader, read back with the same values and written again to the same bytes.
#include "onvif/envelope/tests/onvif_message_checks.h"
#include "onvif/media/onvif_get_profile.h"
#include "onvif/media/onvif_get_stream_uri.h"
#include "onvif/media/onvif_get_video_encoder_configuration.h"
#include "onvif/media/onvif_get_video_source_configuration.h"
#include "onvif/media/onvif_get_video_sources.h"
#include "onvif/media/onvif_media_service_capabilities.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

namespace {

using onviftest::bodyOf;
using onviftest::Sample;
using Envelope = ONVIFEnvelope;

void mediaRequestWithoutBody(std::string const& name, Envelope const& envelope)
{
    CHECK_CASE(name, envelope.body() == nullptr && envelope.isRequest());
    CHECK_CASE_EQUAL(name, Envelope::MediaCategory, envelope.category());
}

void checkSampleProfile(std::string const& name, ONVIFProfile const& profile)
{
    CHECK_CASE(name, profile.fixedA);
    CHECK_CASE_EQUAL(name, "000", profile.tokenA);
    CHECK_CASE_EQUAL(name, "MediaProfile_000", profile.name);
    ONVIFVideoSourceConfiguration const& source = profile.videoSourceConfiguration;
    CHECK_CASE_EQUAL(name, "000", source.tokenA);
    CHECK_CASE_EQUAL(name, "VideoSourceConfig_000", source.name);
    CHECK_CASE_EQUAL(name, 2, source.useCount);
    CHECK_CASE_EQUAL(name, "000", source.sourceToken);
    CHECK_CASE(name, source.bounds.widthA == 352 && source.bounds.heightA == 288 && source.bounds.xA == 0 &&
                         source.bounds.yA == 0);
    ONVIFVideoEncoderConfiguration const& encoder = profile.videoEncoderConfiguration;
    CHECK_CASE_EQUAL(name, "000", encoder.tokenA);
    CHECK_CASE_EQUAL(name, "VideoEncoderConfig_000", encoder.name);
    CHECK_CASE_EQUAL(name, 1, encoder.useCount);
    CHECK_CASE_EQUAL(name, ONVIFVideoEncoderConfiguration::H264, encoder.encoding);
    CHECK_CASE(name, encoder.resolution.width == 1920 && encoder.resolution.height == 1080);
    CHECK_CASE_EQUAL(name, 4.0, encoder.quality);
    CHECK_CASE_EQUAL(name, ONVIFIPAddress::IPv4, encoder.multicast.address.type);
    CHECK_CASE_EQUAL(name, "239.0.1.0", encoder.multicast.address.address);
    CHECK_CASE(name, encoder.multicast.port == 4000 && encoder.multicast.ttl == 64 && !encoder.multicast.autoStart);
    CHECK_CASE_EQUAL(name, 10, encoder.sessionTimeout.seconds);
    CHECK_CASE(name, profile.ptzConfiguration.tokenA.empty());
}

} // namespace

SUITE(OnvifMediaMessages)
{
    TEST(Profiles)
    {
        Sample const samples[] = {
            {"profiles_request", Envelope::GetProfiles, mediaRequestWithoutBody},
            {"profiles", Envelope::GetProfilesResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = envelope.getProfilesResponseBody();
                 CHECK_CASE(name, body != nullptr && body->profiles.size() == 1);
                 if (body != nullptr && body->profiles.size() == 1)
                     checkSampleProfile(name, body->profiles[0]);
             }},
            // "Profile" is no entry of this list; a Profiles element in any namespace is; "1" is not
            // fixed; an unknown encoding, a quality's fraction and a session time-out in minutes
            // are lost; a PTZ configuration with a token is written after the encoder's.
            {"profiles_odd", Envelope::GetProfilesResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = envelope.getProfilesResponseBody();
                 if (body == nullptr || body->profiles.size() != 2) {
                     CHECK_CASE(name, !"two profiles");
                     return;
                 }
                 ONVIFProfile const& dome = body->profiles[0];
                 CHECK_CASE(name, !dome.fixedA);
                 CHECK_CASE_EQUAL(name, "Dome & co", dome.name);
                 CHECK_CASE_EQUAL(name, ONVIFVideoEncoderConfiguration::None, dome.videoEncoderConfiguration.encoding);
                 CHECK_CASE_EQUAL(name, 4.0, dome.videoEncoderConfiguration.quality);
                 CHECK_CASE_EQUAL(name, 1, dome.videoEncoderConfiguration.sessionTimeout.seconds);
                 CHECK_CASE_EQUAL(name, "ptz_dome", dome.ptzConfiguration.tokenA);
                 CHECK_CASE_EQUAL(name, "node", dome.ptzConfiguration.nodeToken);
                 CHECK_CASE(name, body->profiles[1].tokenA.empty() && body->profiles[1].name.empty());
             }},
            {"profile_request", Envelope::GetProfile,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetProfileBody>(name, envelope);
                 CHECK_CASE(name, body != nullptr && body->profileToken == "Camera 1");
             }},
            // Two Profile elements read into one profile: the second's attributes, the first's Name.
            {"profile", Envelope::GetProfileResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetProfileResponseBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 CHECK_CASE(name, !body->profile.fixedA);
                 CHECK_CASE_EQUAL(name, "second", body->profile.tokenA);
                 CHECK_CASE_EQUAL(name, "First name", body->profile.name);
                 CHECK_CASE_EQUAL(name, 640, body->profile.videoSourceConfiguration.bounds.widthA);
             }},
        };
        for (Sample const& sample : samples)
            onviftest::checkSample(sample);
    }

    TEST(StreamAndSnapshotAddresses)
    {
        Sample const samples[] = {
            {"stream_uri_request", Envelope::GetStreamUri,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetStreamUriBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 CHECK_CASE_EQUAL(name, ONVIFStreamSetup::RTPUnicast, body->streamSetup.stream);
                 CHECK_CASE_EQUAL(name, ONVIFTransport::UDP, body->streamSetup.transport.protocol);
                 CHECK_CASE_EQUAL(name, "fixed_prof0", body->profileToken);
             }},
            // A later stream setup overrides what it holds; a tunnel's protocol is not the transport's.
            {"stream_uri_request_odd", Envelope::GetStreamUri,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetStreamUriBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 CHECK_CASE_EQUAL(name, ONVIFStreamSetup::RTPUnicast, body->streamSetup.stream);
                 CHECK_CASE_EQUAL(name, ONVIFTransport::RTSP, body->streamSetup.transport.protocol);
                 CHECK_CASE_EQUAL(name, " two ", body->profileToken);
             }},
            // Texts that name no stream type or protocol are written back empty, without a report.
            {"stream_uri_request_unknown", Envelope::GetStreamUri,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetStreamUriBody>(name, envelope);
                 CHECK_CASE(name, body != nullptr && body->streamSetup.stream == ONVIFStreamSetup::NoneStreamType &&
                                      body->streamSetup.transport.protocol == ONVIFTransport::NoneProtocol &&
                                      body->profileToken.empty());
             }},
            {"stream_uri", Envelope::GetStreamUriResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetStreamUriResponseBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 CHECK_CASE_EQUAL(name, "rtsp://192.168.0.120:554/live/ch00_0?channel=1&subtype=0&unicast=true",
                                  body->mediaUri.uri);
                 CHECK_CASE(name, body->mediaUri.invalidAfterConnect && !body->mediaUri.invalidAfterReboot);
                 CHECK_CASE_EQUAL(name, std::int64_t{10}, body->mediaUri.timeout);
             }},
            {"snapshot_uri_request", Envelope::GetSnapshotUri,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetSnapshotUriBody>(name, envelope);
                 CHECK_CASE(name, body != nullptr && body->profileToken == "Camera 1");
             }},
            // A Timeout in days reads 0, and the largest whole number of seconds survives.
            {"snapshot_uri", Envelope::GetSnapshotUriResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetSnapshotUriResponseBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 CHECK_CASE_EQUAL(name, "http://127.0.0.1:8080/camera/?id=Camera%201", body->mediaUri.uri);
                 CHECK_CASE_EQUAL(name, std::int64_t{9223372036854775807}, body->mediaUri.timeout);
             }},
        };
        for (Sample const& sample : samples)
            onviftest::checkSample(sample);
    }

    TEST(VideoSourcesConfigurationsAndCapabilities)
    {
        Sample const samples[] = {
            {"video_sources_request", Envelope::GetVideoSources, mediaRequestWithoutBody},
            {"video_sources", Envelope::GetVideoSourcesResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetVideoSourcesResponseBody>(name, envelope);
                 if (body == nullptr || body->videoSources.size() != 2) {
                     CHECK_CASE(name, !"two video sources");
                     return;
                 }
                 ONVIFVideoSources const& first = body->videoSources[0];
                 CHECK_CASE_EQUAL(name, "000", first.tokenA);
                 CHECK_CASE_EQUAL(name, 15.0, first.framerate);
                 CHECK_CASE(name, first.resolution.width == 1920 && first.resolution.height == 1080);
                 // A fractional rate reads as its whole part; a repeated Resolution or Width
                 // overrides only what it holds.
                 ONVIFVideoSources const& second = body->videoSources[1];
                 CHECK_CASE(name, second.tokenA.empty() && second.framerate == 29.0);
                 CHECK_CASE(name, second.resolution.width == 704 && second.resolution.height == 576);
             }},
            {"source_configuration_request", Envelope::GetVideoSourceConfiguration,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = envelope.getVideoSourceConfigurationBody();
                 CHECK_CASE(name, body != nullptr && body->configurationToken == " Brickcom_2 ");
             }},
            // A second Configuration is read over the first: its own token and name, the first's use
            // count and bounds; "3x" reads 3, a bounds attribute that is no number or is missing 0.
            {"source_configuration", Envelope::GetVideoSourceConfigurationResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetVideoSourceConfigurationResponseBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 ONVIFVideoSourceConfiguration const& configuration = body->configuration;
                 CHECK_CASE_EQUAL(name, "Camera 2", configuration.tokenA);
                 CHECK_CASE_EQUAL(name, "Back door", configuration.name);
                 CHECK_CASE_EQUAL(name, 3, configuration.useCount);
                 CHECK_CASE(name, configuration.bounds.widthA == -5 && configuration.bounds.heightA == 576 &&
                                      configuration.bounds.xA == 0 && configuration.bounds.yA == 0);
             }},
            {"encoder_configuration_request", Envelope::GetVideoEncoderConfiguration,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = envelope.getVideoEncoderConfigurationBody();
                 CHECK_CASE(name, body != nullptr && body->configurationToken == "Brickcom_1");
             }},
            {"encoder_configuration", Envelope::GetVideoEncoderConfigurationResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetVideoEncoderConfigurationResponseBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 ONVIFVideoEncoderConfiguration const& configuration = body->configuration;
                 CHECK_CASE_EQUAL(name, ONVIFVideoEncoderConfiguration::MPEG4, configuration.encoding);
                 CHECK_CASE_EQUAL(name, 100.0, configuration.quality);
                 CHECK_CASE_EQUAL(name, -7, configuration.multicast.port);
                 CHECK_CASE(name, !configuration.multicast.autoStart);
             }},
            {"media_capabilities_request", Envelope::GetMediaServiceCapabilities, mediaRequestWithoutBody},
            // Attributes true only for exactly "true"; a missing one is false; "capabilities" in lower
            // case is another element.
            {"media_capabilities", Envelope::GetMediaServiceCapabilitiesResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetMediaServiceCapabilitiesResponseBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 ONVIFMediaServiceCapabilities const& capabilities = body->capabilities;
                 CHECK_CASE(name, capabilities.snapshotUri && !capabilities.rotation && capabilities.osd &&
                                      !capabilities.videoSourceMode);
                 CHECK_CASE_EQUAL(name, 10, capabilities.profileCapabilities.maximumNumberOfProfiles);
                 CHECK_CASE(name, !capabilities.streamingCapabilities.rtpMulticast &&
                                      capabilities.streamingCapabilities.rtpTcp &&
                                      capabilities.streamingCapabilities.rtpRtspTcp &&
                                      !capabilities.streamingCapabilities.noRtspStreaming);
             }},
        };
        for (Sample const& sample : samples)
            onviftest::checkSample(sample);
    }
}
