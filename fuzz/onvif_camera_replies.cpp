// Fuzzes what the ONVIF camera driver reads out of a camera's replies: the input is read as a SOAP
// reply and looked at as a pull-point message, a stream URI answer, a subscription answer, an
// encoder options answer and a clock answer. Nothing may crash; an input number is one of the 32
// bits, a rebuilt subscription address stays on the configured host, the clock of a reply without a
// valid month is the recorder's, and reading twice gives the same result.
#include "cameras/camera_onvif.h"
#include "cameras/onvif_events.h"
#include "cameras/onvif_exchange.h"
#include "cameras/onvif_profile.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "onvif/onvif_response.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    unsigned const inputs = data[0] % 40;
    std::string const text(reinterpret_cast<char const*>(data) + 1, size - 1);
    onvifResponse reply;
    if (!reply.parseStringToCleanXml(dvr::UString::fromUTF8(text)))
        return 0;

    (void)onvif::messageCount(reply);
    onvif::NotificationEffect const effect = onvif::evaluateNotification(reply, inputs);
    FUZZ_CHECK(effect.kind != onvif::NotificationEffect::Kind::Input || (effect.input >= 0 && effect.input < 32));
    FUZZ_CHECK(effect.kind == onvif::NotificationEffect::Kind::Input || effect.input == -1);
    onvif::NotificationEffect const again = onvif::evaluateNotification(reply, inputs);
    FUZZ_CHECK(again.kind == effect.kind && again.input == effect.input && again.active == effect.active);

    dvr::UString const uri = reply.getStringValue(dvr::US("Body/GetStreamUriResponse/MediaUri/Uri"));
    std::string const path = onvif::streamPathOf(uri).getUTF8();
    FUZZ_CHECK(path.size() <= uri.getUTF8().size());
    (void)onvif::streamPortOf(uri);

    dvr::UString const base = dvr::US("http://127.0.0.1:8080/onvif");
    dvr::UString const address =
        reply.getStringValue(dvr::US("Body/CreatePullPointSubscriptionResponse/SubscriptionReference/Address"));
    if (std::optional<dvr::UString> const rebuilt = onvif::rebuildOnBase(address, base)) {
        std::string const moved = rebuilt->getUTF8();
        FUZZ_CHECK(moved.rfind("http://127.0.0.1:8080/", 0) == 0);
        FUZZ_CHECK(onvif::withoutLogin(*rebuilt) == *rebuilt);
    }
    (void)onvif::withoutLogin(address);

    for (char const* codec : {"JPEG", "MPEG4", "H264"}) {
        OnvifEncoderSettings record;
        bool const found = record.parseFromOnvifResponse(reply, dvr::UString::fromASCII(codec));
        FUZZ_CHECK(found == onvif::hasEncoderOptions(reply, dvr::UString::fromASCII(codec)));
    }
    dvr::UString const clock = dvr::US("Body/GetSystemDateAndTimeResponse/SystemDateAndTime/UTCDateTime/");
    std::array<dvr::UString, 6> const texts = {
        reply.getStringValue(clock + dvr::US("Time/Second")), reply.getStringValue(clock + dvr::US("Time/Minute")),
        reply.getStringValue(clock + dvr::US("Time/hour")),   reply.getStringValue(clock + dvr::US("Date/Day")),
        reply.getStringValue(clock + dvr::US("Date/Month")),  reply.getStringValue(clock + dvr::US("Date/Year"))};
    int const offset = dvrCamera_onvif::clockOffsetOf(texts, 1767323045);
    FUZZ_CHECK(offset == dvrCamera_onvif::clockOffsetOf(texts, 1767323045));
    if (texts[4].empty())
        FUZZ_CHECK(offset == 0);

    (void)onvif::getInputStatusBit(reply.getAttribute(
        dvr::US("Body/PullMessagesResponse/NotificationMessage/Message/Message/Source/SimpleItem"), dvr::US("Value")));
    return 0;
}
