// Fuzzes the reading of the alarm service's answers (and of its request element, read the same way):
// any element read into the typed messages writes into an envelope whose text reads back to the same
// fields.
#include "fieldio/interview_alarm_make.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "xml/ws_envelope.h"
#include "xml/xml_element.h"

#include <boost/optional.hpp>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// The Body element of a document's root, else the root itself: the elements below it are read.
xmlNode* messageParent(xmlDoc* doc)
{
    xmlNode* const root = XMLElement::docRoot(doc);
    if (root == nullptr)
        return nullptr;
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement("Body", child))
            return child;
    }
    return root;
}

// The message as an envelope writes it, read back into a new message of its kind.
template <typename Message> Message rewritten(Message const& message)
{
    WSEnvelope envelope;
    envelope.setBody(std::make_unique<Message>(message));
    dvr::UString const text = envelope.toXml();
    FUZZ_CHECK(!text.empty());
    Message again;
    xmlDoc* const doc = XMLElement::toDoc(text);
    FUZZ_CHECK(doc != nullptr);
    xmlNode* const body = messageParent(doc);
    FUZZ_CHECK(body != nullptr);
    for (xmlNode* child = body->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement(message.elementName(), child))
            again.parse(child);
    }
    xmlFreeDoc(doc);
    return again;
}

void checkResponse(xmlNode* element)
{
    IVinterVIEW_AlarmMakeResponse response;
    response.parse(element);
    FUZZ_CHECK(rewritten(response).result == response.result);
}

void checkRequest(xmlNode* element)
{
    IVinterVIEW_AlarmMake request;
    request.parse(element);
    IVinterVIEW_AlarmMake const again = rewritten(request);
    FUZZ_CHECK(again.auth == request.auth && again.chip == request.chip && again.zone == request.zone);
    FUZZ_CHECK(again.type == request.type && again.comment == request.comment);
    FUZZ_CHECK(again.latitude == request.latitude && again.longitude == request.longitude);
    FUZZ_CHECK(again.extra == request.extra);
    FUZZ_CHECK(again.isValid() == request.isValid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    boost::optional<dvr::UString> const text =
        dvr::UString::tryFromUTF8(std::string(reinterpret_cast<char const*>(data), size));
    if (!text)
        return 0;
    xmlDoc* const doc = XMLElement::toDoc(*text);
    if (doc == nullptr)
        return 0;
    int elements = 0;
    xmlNode* const parent = messageParent(doc);
    for (xmlNode* child = parent == nullptr ? nullptr : parent->children; child != nullptr && elements < 4;
         child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        ++elements;
        checkResponse(child);
        checkRequest(child);
    }
    xmlFreeDoc(doc);
    return 0;
}
