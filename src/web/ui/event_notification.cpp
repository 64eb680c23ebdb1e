// Building the browser notification of one event.
#include "web/ui/event_notification.h"

#include "core/core.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "objects/local_host.h"
#include "rules/event.h"
#include "tools/base64.h"
#include "web/ui/web_picture.h"
#include "web/ui/web_view_commands.h"

#include <wx/string.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace dvr {

namespace {

// Text for the "time" field in the server's local time. A negative time, or one that localtime_r
// cannot convert, gives an empty string, so the field is then present but empty.
std::string eventTimeText(std::int64_t seconds)
{
    if (seconds < 0)
        return {};
    std::time_t const time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr)
        return {};
    char text[128];
    // The length decides what is used: strftime returns 0 when the result does not fit, and the
    // buffer's contents are then unspecified, so the text becomes empty.
    std::size_t const length = std::strftime(text, sizeof text, "%x %X", &local);
    UString const converted = UString::fromUTF8(std::string(text, length));
    return converted.getUTF8();
}

// Works byte by byte on the UTF-8 form. That cannot split a character, because an underscore is
// ASCII and its byte never occurs inside a multi-byte sequence.
UString withBlanks(UString const& text)
{
    std::string bytes = text.getUTF8();
    for (char& byte : bytes)
        if (byte == '_')
            byte = ' ';
    return UString::fromUTF8(std::move(bytes));
}

std::string colorText(Event::Color const& color)
{
    // For example 0.5 gives 127.5, then 127, printed as 7F. The negated comparison also turns NaN
    // into 0, which must not reach the cast.
    auto component = [](float value) {
        float const scaled = value * 255.0F;
        // Truncated toward zero; components outside 0..1 are kept within a byte.
        if (!(scaled > 0))
            return 0U;
        return scaled >= 255.0F ? 255U : static_cast<unsigned>(scaled);
    };
    // Exactly "#", six digits and the terminator; it fits because component never returns more
    // than 255.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", component(color[0]), component(color[1]), component(color[2]));
    return text;
}

std::string thumbnail(dvrImage const& picture)
{
    WebPictureEncoder encoder(50);
    std::string const jpeg = encoder.encode(picture, 200, 150);
    return jpeg.empty() ? std::string() : base64encode(jpeg.data(), unsigned(jpeg.size()));
}

} // namespace

// No value means the rights held by core do not cover the event, and then the whole notification
// is withheld. An event of a kind not handled below still yields a message, with empty topic and
// description.
std::optional<Json::Value> eventNotification(Event const& event, dvrCore const* core)
{
    Json::Value body(Json::objectValue);
    body["time"] = eventTimeText(event.getTime());
    body["type"] = event.getType().getUTF8();
    UString topic;
    UString description;
    UString info;

    if (auto const* media = dynamic_cast<MediaEvent const*>(&event)) {
        // Stays null without a core or a match; the event then keeps its description but gets no
        // topic or image.
        dvrSharedObject<dvrCamera> camera;
        if (core != nullptr) {
            dvrSharedObject<dvrDevice> const client =
                core->devices().findClientBySerialNumber(event.getSourceSerial(), event.getLink());
            camera = core->devices().getCamera(event.getLink(), client ? client->getName() : UString());
        }
        if (camera) {
            // A camera was found only through core, so core is not null here. The check precedes
            // the picture and label, so neither is prepared for a refused camera.
            if (!core->hasCamRights(camera.operator->()))
                return std::nullopt;
            dvrImage const picture = media->getImage();
            if (picture.isOk())
                body["image"] = thumbnail(picture);
            // An event from another host gets that host's label before the camera's, or "<?>: "
            // when its serial number is unknown.
            if (event.getSourceSerial() != LocalHost::getNumber()) {
                dvrSharedObject<dvrDevice> const recorder =
                    core->devices().findClientBySerialNumber(event.getSourceSerial(), std::nullopt);
                topic = (recorder ? recorder->getLabel() : US("<?>")) + US(": ");
            }
            topic = topic + camera->getLabel();
        }
        description = withBlanks(media->get());
    } else if (auto const* io = dynamic_cast<IOEvent const*>(&event)) {
        topic = US("I/O");
        UString const word =
            translatedWebText(io->getIOType() == IOEventType::Input ? "Input" : "Output");
        description = UString::fromWX(wxString::Format(translatedWebText("%s triggered").getWX(), word.getWX()));
        // Ports count from 0 but are shown from 1: port 0 of an input reads "Input 1", with the
        // word translated.
        info = UString::fromWX(wxString::Format("%s %d", word.getWX(), io->getPort() + 1));
    } else if (auto const* plate = dynamic_cast<PlateEvent const*>(&event)) {
        // Unlike media events, plate events need a core, since the right cannot be checked without
        // one.
        if (core == nullptr || !core->hasRights(US("c_anpr_read")))
            return std::nullopt;
        if (!plate->getCameraName().empty()) {
            dvrSharedObject<dvrCamera> const camera = core->devices().getCamera(plate->getCameraName());
            if (camera && !core->hasCamRights(camera.operator->()))
                return std::nullopt;
        }
        description = plate->get();
    } else if (auto const* text = dynamic_cast<PlainTextEvent const*>(&event)) {
        description = withBlanks(text->get());
    }

    body["topic"] = topic.getUTF8();
    body["description"] = description.getUTF8();
    body["color"] = colorText(event.getColor());
    // Only I/O events fill info; for the others the key is absent, while topic and description are
    // present even when empty.
    if (!info.empty())
        body["info"] = info.getUTF8();
    Json::Value message(Json::objectValue);
    message["event"] = body;
    return message;
}

} // namespace dvr
