// WebImageMessage: a picture for an element of the page, as JPEG in base64 inside the JSON or as a
// binary frame right after it.
#pragma once

#include "runtime/dynamic_buffer.h"
#include "window/web_message.h"

#include <cstdint>

class dvrImage;

// Wire form: {"message":{"data":<base64>,"encoding":"base64"|"binary","target":…},"type":"image"};
// "data" only when not empty. The picture is encoded when the message is built; one that cannot be
// encoded leaves "data" out, or gives an empty binary part. A plain value; any thread.
class WebImageMessage : public WebMessage {
public:
    enum Encoding : std::int32_t { Base64 = 0, Binary = 1 };

    // quality: JPEG quality, 0 to 100.
    WebImageMessage(dvrImage const& image, Encoding encoding, int quality, dvr::UString const& target);

    bool hasBinaryData() const override { return m_encoding == Binary; }
    dvrDynamicBuffer<unsigned char> binaryData() const override { return m_binary; }
    dvr::UString typeName() const override;
    void onJson(Json::Value& message) const override;

    using WebMessage::toString;
    // "base64" for 0, "binary" for any other value.
    static dvr::UString toString(Encoding encoding);

private:
    dvrDynamicBuffer<unsigned char> m_binary{1024};
    Encoding m_encoding;
    dvr::UString m_target;
    dvr::UString m_data;
};
