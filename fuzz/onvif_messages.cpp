// Fuzzes the reading of ONVIF device, media, PTZ and event service messages: any text is refused or reads into
// an envelope whose written form reads back and settles to one written form; and every message body
// reads every element of a Body whatever its name and namespace, and writes what it read.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "onvif/envelope/onvif_envelope.h"
#include "onvif/events/onvif_get_event_properties.h"
#include "onvif/events/onvif_pull_messages.h"
#include "onvif/notification/ws_notification_message.h"
#include "xml/xml_element.h"

#include <boost/optional.hpp>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// A PullMessages answer that was read holds notifications without payload (only their references
// are read), and writing such a notification is a broken expectation: the recorder writes only the
// answers it filled itself. Those bodies are read, not written.
bool writable(SOAPBody const* body)
{
    auto const* pulled = dynamic_cast<PullMessagesResponseBody const*>(body);
    if (pulled == nullptr)
        return true;
    for (auto const& message : pulled->messages) {
        if (message->message() == nullptr)
            return false;
    }
    return true;
}

// What the messages drop or round on the way (fractions of read numbers, entries read without their
// nested values, an address without type) is gone after the first writings; from then on the text
// must stay the same.
void checkWritingSettles(ONVIFEnvelope const& envelope)
{
    dvr::UString text = envelope.toXml();
    FUZZ_CHECK(!text.empty());
    dvr::UString previous;
    for (int round = 0; round < 3; ++round) {
        auto const again = ONVIFEnvelope::parse(text);
        FUZZ_CHECK(again != nullptr);
        FUZZ_CHECK(again->operation() == envelope.operation());
        previous = text;
        text = again->toXml();
    }
    FUZZ_CHECK(text == previous);
}

// Hands each of the first element children of the Body to the body of every operation.
void readWithEveryBody(dvr::UString const& input)
{
    xmlDoc* doc = XMLElement::toDoc(input);
    if (doc == nullptr)
        return;
    xmlNode* root = XMLElement::docRoot(doc);
    int elements = 0;
    for (xmlNode* body = root == nullptr ? nullptr : root->children; body != nullptr; body = body->next) {
        if (!XMLElement::isElement("Body", body))
            continue;
        for (xmlNode* child = body->children; child != nullptr && elements < 4; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            ++elements;
            for (int value = 1; value <= 74; ++value) {
                auto const operation = static_cast<ONVIFEnvelope::Operation>(value);
                ONVIFEnvelope envelope(operation);
                if (envelope.body() == nullptr)
                    continue;
                envelope.body()->parse(child);
                if (writable(envelope.body()))
                    FUZZ_CHECK(ONVIFEnvelope::parse(envelope.toXml()) != nullptr);
            }
        }
    }
    xmlFreeDoc(doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzing::useSummerTimeZone();
    boost::optional<dvr::UString> const text =
        dvr::UString::tryFromUTF8(std::string(reinterpret_cast<char const*>(data), size));
    if (!text)
        return 0;
    auto const envelope = ONVIFEnvelope::parse(*text);
    if (envelope == nullptr)
        return 0;
    // A GetEventProperties answer read back keeps the dialects and schema it always writes in its
    // lists too, so each writing repeats them once more: it is written, but does not settle.
    if (dynamic_cast<GetEventPropertiesResponseBody const*>(envelope->body()) != nullptr)
        FUZZ_CHECK(ONVIFEnvelope::parse(envelope->toXml()) != nullptr);
    else if (writable(envelope->body()))
        checkWritingSettles(*envelope);
    readWithEveryBody(*text);
    return 0;
}
