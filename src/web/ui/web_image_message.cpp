// The image message and its JPEG encoding.
#include "web/ui/web_image_message.h"

#include "codecs/codec_jpeg.h"
#include "image/image.h"
#include "tools/base64.h"

#include <json/json.h>

// Encodes a picture to JPEG once, while the message is built, and later only writes out the stored
// result. The encoding chosen decides whether the bytes end up as base64 text for onJson() or in
// the buffer that binaryData() returns. When encoding fails, both stay empty.
WebImageMessage::WebImageMessage(dvrImage const& image, Encoding encoding, int quality, dvr::UString const& target)
    : WebMessage(nullptr), m_encoding(encoding), m_target(target)
{
    dvrCodec_jpeg encoder(dvrCodec::ENCODER);
    encoder.setQuality(quality);
    dvrDynamicBuffer<unsigned char> bytes(1024);
    bool keyframe = false;
    // The tests run left to right, so an image that is not ok never reaches the encoder. After
    // this return a Binary message still reports hasBinaryData(), because m_encoding is already
    // set.
    if (!image.isOk() || !encoder.encode(image, bytes, &keyframe) || bytes.getSize() == 0)
        return;
    if (encoding == Base64)
        m_data = dvr::UString::fromASCII(dvr::base64encode(bytes.getBuffer(), bytes.getSize()));
    else
        m_binary = std::move(bytes);
}

dvr::UString WebImageMessage::typeName() const
{
    return dvr::US("image");
}

void WebImageMessage::onJson(Json::Value& message) const
{
    message["encoding"] = toString(m_encoding).getUTF8();
    message["target"] = m_target.getUTF8();
    if (!m_data.empty())
        message["data"] = m_data.getUTF8();
}

dvr::UString WebImageMessage::toString(Encoding encoding)
{
    return encoding == Base64 ? dvr::US("base64") : dvr::US("binary");
}
