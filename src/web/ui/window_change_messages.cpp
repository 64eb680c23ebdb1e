// The translation of element changes into window messages.
#include "web/ui/window_change_messages.h"

#include "codecs/codec_jpeg.h"
#include "image/image.h"
#include "tools/base64.h"
#include "web/ui/web_window_command_message.h"
#include "web/ui/web_window_element_state_message.h"
#include "web/ui/web_window_update_message.h"
#include "window/window_camera_panel.h"
#include "window/window_containers.h"
#include "window/window_element_events.h"
#include "window/window_grid.h"
#include "window/window_inputs.h"
#include "window/window_link.h"
#include "window/window_multi_choice.h"
#include "window/window_progress_bar.h"
#include "window/window_select.h"
#include "window/window_text.h"
#include "window/window_text_input.h"
#include "xml/xml_element.h"

#include <string>

namespace {

using Messages = std::vector<std::unique_ptr<WebMessage>>;

// Turns a change of one element into the messages for the browser. windowChangeMessages first
// looks at the change's flags, each of which ends the work with one command or state message.
// Otherwise it finds the element's kind by casting and sends that kind's current values as
// updates. Camera panels go through cameraPanelMessages, which sends only the attribute named by
// the change and encodes a frame as text when that is asked for.
dvr::UString decimal(int value)
{
    return dvr::UString::fromASCII(std::to_string(value));
}

// An update message leaves out "text" when it is empty, so an emptied text would never reach the
// page. The single blank makes sure the old text is replaced.
dvr::UString orBlank(dvr::UString const& text)
{
    return text.empty() ? dvr::US(" ") : text;
}

// The picture as JPEG (quality 80) in base64; empty for an invalid picture; none when the encoder
// gives nothing.
std::optional<dvr::UString> frameText(dvrImage const& picture)
{
    // An invalid picture is not a failure: the empty text is sent as the frame's value, whereas
    // nullopt makes the caller send nothing.
    if (!picture.isOk())
        return dvr::UString();
    dvrCodec_jpeg encoder(dvrCodec::ENCODER);
    encoder.setQuality(80);
    dvrDynamicBuffer<unsigned char> bytes(1024);
    bool keyframe = false;
    if (!encoder.encode(picture, bytes, &keyframe) || bytes.getSize() == 0)
        return std::nullopt;
    return dvr::UString::fromASCII(dvr::base64encode(bytes.getBuffer(), bytes.getSize()));
}

// Adds at most one message. An empty value, such as a cleared error, is still sent, because the
// attribute's name is not empty; a name that is not in the chain adds nothing.
void cameraPanelMessages(dvr::UString const& window, WindowCameraPanel const& panel, dvr::UString const& what,
                         Messages& out)
{
    dvr::UString value;
    if (what == "status")
        value = panel.statusMessage();
    else if (what == "recordingStatus")
        value = panel.recordingStatus();
    else if (what == "mode")
        value = WindowCameraPanel::toString(panel.mode());
    else if (what == "error")
        value = panel.errorMessage();
    else if (what == "mask")
        value = panel.mask();
    else if (what == "maskColor")
        value = panel.maskColor();
    else if (what == "motion")
        value = panel.motionMask();
    else if (what == "frame") {
        // When encoding fails no message goes out, so the page is not told to replace the frame it
        // has.
        std::optional<dvr::UString> const frame = frameText(panel.frame());
        if (!frame)
            return;
        value = *frame;
    } else
        return;
    dvr::UString const attribute = what == "motion" ? dvr::US("motion") : what;
    out.push_back(std::make_unique<WebWindowUpdateMessage>(window, panel.id(), attribute, value, dvr::UString()));
}

} // namespace

// The change says only what kind of thing changed; the new value is read from the element itself.
// The caller owns the returned messages, and the list is empty for an element of a kind not
// handled here.
std::vector<std::unique_ptr<WebMessage>> windowChangeMessages(dvr::UString const& window, WindowElement const& element,
                                                              KWindowElementModifiedEvent const& change,
                                                              std::function<dvr::UString(_xmlDoc*)> const& render)
{
    Messages out;
    dvr::UString const id = element.id();
    // Both helpers capture by reference and append to out, so the order of the calls below is the
    // order of the messages.
    auto const command = [&](WebWindowCommandMessage::Type type) {
        out.push_back(std::make_unique<WebWindowCommandMessage>(window, type, id));
    };
    auto const attribute = [&](dvr::UString const& name, dvr::UString const& value, dvr::UString const& text) {
        out.push_back(std::make_unique<WebWindowUpdateMessage>(window, id, name, value, text));
    };
    // Each flag returns at once. A change with both the disabled and the busy flag set gives only
    // the enable or disable command, so two such changes need two events.
    if (change.disabledChanged) {
        command(element.isDisabled() ? WebWindowCommandMessage::DisableElement : WebWindowCommandMessage::EnableElement);
        return out;
    }
    if (change.stateChanged) {
        out.push_back(std::make_unique<WebWindowElementStateMessage>(window, id, element.state()));
        return out;
    }
    if (change.busyChanged) {
        command(element.isBusy() ? WebWindowCommandMessage::SetElementBusy : WebWindowCommandMessage::SetElementUnbusy);
        return out;
    }
    if (change.hiddenChanged) {
        command(element.isHidden() ? WebWindowCommandMessage::HideElement : WebWindowCommandMessage::ShowElement);
        return out;
    }
    // Only contents and camera panels look at the attribute's name; the other kinds send the same
    // values whatever it says.
    dvr::UString const& what = change.attribute;
    // The first cast that succeeds wins. If a class in this chain derives from another one in it,
    // the derived class has to be tested first, or its own branch is never reached.
    if (auto const* text = dynamic_cast<WindowText const*>(&element))
        attribute({}, {}, orBlank(text->text()));
    else if (auto const* area = dynamic_cast<WindowTextArea const*>(&element))
        attribute({}, {}, orBlank(area->text()));
    else if (auto const* input = dynamic_cast<WindowTextInput const*>(&element))
        attribute(dvr::US("value"), input->shownValue(), {});
    else if (auto const* select = dynamic_cast<WindowSelect const*>(&element))
        out.push_back(std::make_unique<WebWindowUpdateMessage>(window, id, select->choices()));
    else if (auto const* multi = dynamic_cast<WindowMultiChoice const*>(&element))
        out.push_back(std::make_unique<WebWindowUpdateMessage>(window, id, multi->choices()));
    else if (auto const* box = dynamic_cast<WindowCheckBox const*>(&element))
        attribute(dvr::US("checked"), box->isChecked() ? dvr::US("checked") : dvr::UString(), {});
    else if (auto const* button = dynamic_cast<WindowButton const*>(&element))
        attribute(dvr::US("value"), button->label(), {});
    else if (auto const* link = dynamic_cast<WindowLink const*>(&element)) {
        // Two messages, because the address is an attribute and the label is the element's text.
        attribute(dvr::US("url"), link->url(), {});
        attribute({}, {}, link->label());
    } else if (auto const* number = dynamic_cast<WindowNumber const*>(&element)) {
        // Three messages, since an update carries a single attribute; the number's present value
        // is not among them.
        attribute(dvr::US("label"), number->label(), {});
        attribute(dvr::US("min"), decimal(number->min()), {});
        attribute(dvr::US("max"), decimal(number->max()), {});
    } else if (auto const* progress = dynamic_cast<WindowProgressBar const*>(&element)) {
        // The maximum is listed before the value, so a page that applies the messages in order has
        // the new range before the value that belongs to it.
        attribute(dvr::US("max"), decimal(progress->max()), {});
        attribute(dvr::US("value"), decimal(progress->value()), {});
    } else if (auto const* grid = dynamic_cast<WindowGrid const*>(&element))
        out.push_back(std::make_unique<WebWindowUpdateMessage>(window, id, grid->rows()));
    else if (auto const* content = dynamic_cast<WindowContent const*>(&element)) {
        // Icon and title are changed alone. Any other name, the empty one included, renders the
        // whole content again and sends the result as the element's text.
        if (what == "icon")
            attribute(dvr::US("icon"), content->icon(), {});
        else if (what == "title")
            attribute(dvr::US("title"), content->title(), {});
        else
            attribute({}, {}, render(XMLElement::toDoc(content->toXml())));
    } else if (auto const* panel = dynamic_cast<WindowCameraPanel const*>(&element))
        cameraPanelMessages(window, *panel, what, out);
    return out;
}
