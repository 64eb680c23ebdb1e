// The camera's status text for user interfaces, the RTSP addresses it publishes and the link-loss
// delay given as a duration text.
#include "devices/camera.h"

#include "devices/duration_text.h"
#include "devices/peripheral_factory.h"
#include "image/pixel_format.h"
#include "objects/setting_set.h"
#include "text/utf8.h"
#include "users/directory.h"

#include <boost/uuid/uuid_io.hpp>
#include <wx/intl.h>

#include <string>

namespace {

// Looks the text up on every call, so the status follows the language active when it is asked for.
wxString statusText(char const* text)
{
    return wxGetTranslation(text);
}

// The location names a device in the directory. An empty name and a name the directory does not
// know both end in "Local".
dvr::UString sourceLabel(dvrRecordSource const& source)
{
    dvr::UString const& name = source.getLocation();
    if (!name.empty()) {
        dvrSharedObject<dvrObject> const device = dvr::directory().device(name);
        if (device.isValid())
            return device->getLabel();
    }
    return dvr::UString::fromWX(statusText("Local"));
}

} // namespace

// An empty result means that there is no decoder to name, and getStatusText then ends the picture
// line after the pixel format.
std::string dvrCamera::getDecoderIdentifier() const
{
    return {};
}

dvr::UString dvrCamera::getStatusText() const
{
    PeripheralFactory<dvrDevice> const* const type = getDeviceType();
    dvr::UString const typeName = type != nullptr ? dvr::UString::fromWX(type->getName()) : dvr::UString();

    // These stay in place when there is no picture, and the line then reads "0x0, No image".
    int width = 0;
    int height = 0;
    dvr::UString format = dvr::UString::fromWX(statusText("No image"));
    // Fetched once, so that width, height and pixel format describe the same picture.
    dvrImage const picture = getImage();
    if (picture.isOk()) {
        width = static_cast<int>(picture.getWidth());
        height = static_cast<int>(picture.getHeight());
        format = dvr::UString::fromUTF8(dvr::getPixelFormatStr(picture.getPixelFormat()));
    }
    // Carries its own leading comma, so nothing is left dangling when the identifier is empty or
    // dropped for not being valid UTF-8.
    std::string codec;
    std::string const identifier = getDecoderIdentifier();
    if (!identifier.empty() && dvr::findInvalidUTF8(identifier) == std::string_view::npos)
        codec = ", " + identifier;

    dvrCamStatus const& status = getStatus();
    // Each figure is read on its own, so together they need not describe the same instant.
    int const received = status.framesReceived.get();
    int const recorded = status.framesRecorded.get();
    int const frameSize = status.frameSize.get();
    int const averageSize = status.averageFrameSize.get();
    // Example for the bitrate below: 20500 bytes at 15 frames per second give 307.5, cut to 307,
    // and times 8 that is 2456 and not 2460. The result is thus a multiple of 8.
    float const fps = status.fps.get();
    // In single precision, truncated before the multiplication by 8, as the figure was always shown.
    auto const kbps = static_cast<int>(static_cast<float>(averageSize) * fps / 1000.0F) * 8;

    // Each template takes one value, and a translation must keep a specifier that fits the value's
    // type.
    auto const line = [](char const* templateText, auto const& value) {
        return dvr::UString::format(dvr::UString::fromWX(statusText(templateText)), value);
    };
    dvr::UString text = line("Source: %s", sourceLabel(getRecordSource()));
    text += dvr::US("\n") + line("Type: %s", typeName);
    text += dvr::US("\n") + dvr::UString::format(dvr::US("%dx%d, %s%s"), width, height, format, codec);
    text += dvr::US("\n") + line("Frames received: %d", received);
    text += dvr::US("\n") + line("Frames recorded: %d", recorded);
    // Integer division by 1000, so a frame of 999 bytes shows as 0 kB.
    text += dvr::US("\n") + line("Frame size: %d kB", frameSize / 1000);
    text += dvr::US("\n") + line("Average size: %d kB", averageSize / 1000);
    text += dvr::US("\n") + line("Bitrate: %d kbps", kbps);
    text += dvr::US("\n") + line("Frames per second: %.01f", fps);
    return text;
}

void dvrCamera::applyLinkLossDelayText(dvr::UString const& text)
{
    bool ok = false;
    std::int32_t const seconds = timeStringToLong(text.getWX(), &ok);
    // A text that cannot be read does not keep the earlier delay but sets 60 seconds, the schema's
    // default.
    getSettingSet()->setI(dvr::US("dcstologtime"), ok ? seconds : 60);
}

// The base must end with its separator, because both addresses are appended to it directly. An
// empty base clears both settings.
void dvrCamera::setRTSPURLs(dvr::UString const& base, int site, int number)
{
    dvrSettingSet& settings = *getSettingSet();
    if (base.empty()) {
        settings.setS(dvr::US("rtspurl_uuid"), dvr::UString());
        settings.setS(dvr::US("rtspurl_number"), dvr::UString());
        return;
    }
    settings.setS(dvr::US("rtspurl_uuid"), base + dvr::UString::fromUTF8(boost::uuids::to_string(getUUID())));
    // With site 1 and number 3 the base is followed by "camera/1/3".
    settings.setS(dvr::US("rtspurl_number"), dvr::UString::format(dvr::US("%scamera/%d/%d"), base, site, number));
}
