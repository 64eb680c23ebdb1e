// Tests of media service messages as the front-end fills them: whole bodies written to their expected
// form with real numbers in the C locale, and the enumeration texts that report values outside their
// tables.
#include "onvif/envelope/tests/onvif_message_checks.h"
#include "onvif/media/onvif_get_profile.h"
#include "onvif/media/onvif_get_stream_uri.h"
#include "onvif/media/onvif_get_video_sources.h"
#include "testing/assert_capture.h"
#include "testing/case_check.h"
#include "xml/tests/xml_test_support.h"

#include <UnitTest++/UnitTestPP.h>

namespace {

using Envelope = ONVIFEnvelope;

// The cast is to a reference, so a body of another type throws std::bad_cast and the test ends
// there instead of filling the wrong object. The result refers to the envelope's own body, which
// lets a test fill the body in place and then write the same envelope.
template <typename Body> Body& bodyFor(Envelope& envelope)
{
    return dynamic_cast<Body&>(*envelope.body());
}

} // namespace

// Messages are built the way the service builds them: an envelope is made for one message kind,
// its body is filled through bodyFor, and the whole envelope is written and compared. The second
// test leaves envelopes aside and works on the enumeration texts and one element directly,
// counting the asserts they raise.
SUITE(OnvifMediaMessagesWritten)
{
    TEST(FilledBodiesAreWrittenWhole)
    {
        {
            Envelope envelope(Envelope::GetVideoSourcesResponse);
            auto& sources = bodyFor<GetVideoSourcesResponseBody>(envelope).videoSources;
            // The rates cover a whole number, two fractions, a value of seven digits and zero. A
            // default six-digit format would turn 1234567 into 1.23457e+06, so that entry shows
            // whether large rates keep their digits.
            for (double const rate : {25.0, 29.97, 12.5, 1234567.0, 0.0}) {
                ONVIFVideoSources source;
                source.tokenA = "Camera 1";
                source.framerate = rate;
                source.resolution.width = 704;
                source.resolution.height = 576;
                sources.push_back(source);
            }
            std::string const text = onviftest::checkWritten("video_sources_filled", envelope);
            // A fractional rate is written as it is and read as its whole part.
            auto const again = Envelope::parse(dvr::UString::fromUTF8(text));
            // A failed parse gives an empty result, which becomes nullptr here, so the check below
            // fails cleanly instead of dereferencing it.
            auto const* read = again ? dynamic_cast<GetVideoSourcesResponseBody const*>(again->body()) : nullptr;
            // The size is tested before index 1 is used. That entry was filled with 29.97 and must
            // come back as 29.0.
            CHECK(read != nullptr && read->videoSources.size() == 5 && read->videoSources[1].framerate == 29.0);
        }
        {
            Envelope envelope(Envelope::GetProfilesResponse);
            ONVIFProfile profile;
            profile.tokenA = "Camera 1";
            profile.fixedA = true;
            profile.name = "Front door";
            profile.videoSourceConfiguration.tokenA = "Camera 1";
            profile.videoSourceConfiguration.sourceToken = "Camera 1";
            profile.videoSourceConfiguration.bounds.widthA = 704;
            profile.videoSourceConfiguration.bounds.heightA = 576;
            profile.videoEncoderConfiguration.tokenA = "Camera 1";
            profile.videoEncoderConfiguration.encoding = ONVIFVideoEncoderConfiguration::MPEG4;
            profile.videoEncoderConfiguration.quality = 4.7;
            // A negative duration, so the sign has to pass through the written timeout as well.
            profile.videoEncoderConfiguration.sessionTimeout.seconds = -5;
            profile.ptzConfiguration.tokenA = "Camera 1";
            // The second profile is default constructed, so one message covers both filled and
            // unset fields.
            bodyFor<GetProfilesResponseBody>(envelope).profiles = {profile, ONVIFProfile()};
            onviftest::checkWritten("profiles_filled", envelope);
        }
        {
            // Only the address set, as the front-end answers.
            Envelope envelope(Envelope::GetStreamUriResponse);
            bodyFor<GetStreamUriResponseBody>(envelope).mediaUri.uri = "rtsp://127.0.0.1:8554/Camera%201";
            onviftest::checkWritten("stream_uri_filled", envelope);
        }
        {
            // A default request writes empty texts for its unset stream type and protocol.
            Envelope envelope(Envelope::GetStreamUri);
            onviftest::checkWritten("stream_uri_request_default", envelope);
        }
    }

    TEST(EnumerationTextsReportValuesOutsideTheirTables)
    {
        // The asserts raised in this scope are counted rather than failing the test, and the count
        // is cumulative: two after the direct calls, three after the write below.
        dvr::testing::ExpectAsserts asserts;
        CHECK(ONVIFStreamSetup::toString(ONVIFStreamSetup::NoneStreamType).empty());
        CHECK(ONVIFTransport::toString(ONVIFTransport::NoneProtocol).empty());
        CHECK_EQUAL(std::size_t{2}, asserts.count());

        ONVIFStreamSetup setup;
        // The value 9 has no text in the table, while HTTP has one, so writing the setup adds
        // exactly one assert. The Stream element is still written, but empty.
        setup.stream = static_cast<ONVIFStreamSetup::StreamType>(9);
        setup.transport.protocol = ONVIFTransport::HTTP;
        _xmlNode* root = XMLElement::newNode("root");
        setup.addXml(root);
        CHECK_EQUAL(std::size_t{3}, asserts.count());
        CHECK_EQUAL(
            "<root><StreamSetup><Stream/><Transport><Protocol>HTTP</Protocol></Transport></StreamSetup></root>\n",
            xmltest::afterDeclaration(XMLElement::toString(root)));
    }
}
