// The picture of a serialised record: encoded once as JPEG, decoded once per distinct text.
#include "codecs/serializable_image.h"

#include "runtime/dynamic_buffer.h"
#include "tools/base64.h"

#include <climits>
#include <vector>

namespace dvr {

SerializableImage::SerializableImage()
{
    registerMembers();
}

SerializableImage::SerializableImage(dvrImage const& picture) : SerializableImage()
{
    *this = picture;
}

// The base is default constructed and this object registers its own fields. m_cacheText is left
// out and so starts empty: a copy with text decodes it on its first getImage.
SerializableImage::SerializableImage(SerializableImage const& other)
    : Serializable(), m_width(other.m_width), m_height(other.m_height), m_codec(other.m_codec),
      m_image(other.m_image), m_data(other.m_data)
{
    registerMembers();
}

void SerializableImage::registerMembers()
{
    registerGenericMember(UString("width"), m_width);
    registerGenericMember(UString("height"), m_height);
    registerGenericMember(UString("codec"), m_codec);
    registerGenericMember(UString("data"), m_data);
}

SerializableImage& SerializableImage::operator=(dvrImage const& picture)
{
    // Held through comparing, encoding and storing, so getImage cannot meet the new text beside
    // the old picture.
    std::lock_guard guard(m_lock);
    if (!(picture != m_image))
        return *this;
    std::unique_ptr<dvrCodec> const encoder = dvrCodec::create(dvrCodec::ENCODER, dvrCodec::MJPG);
    if (!encoder || !encoder->init(unsigned(m_width), unsigned(m_height)))
        return *this;
    dvrDynamicBuffer<unsigned char> bytes(1024);
    if (!encoder->encode(picture, bytes, nullptr) || bytes.getSize() == 0)
        return *this;
    // The fields change only from here on, after encoding succeeded, so the early returns above
    // leave picture, sizes and text matching.
    m_image = picture;
    m_width = int(picture.getWidth());
    m_height = int(picture.getHeight());
    m_codec = dvrCodec::MJPG;
    m_data = base64encode(bytes.getBuffer(), bytes.getSize());
    // Marks the cache as valid, so getImage returns the assigned picture and not its lossy JPEG
    // version.
    m_cacheText = m_data;
    return *this;
}

dvrImage SerializableImage::getImage() const
{
    std::lock_guard guard(m_lock);
    // Two empty texts are equal as well, so an object without text returns here and builds no
    // decoder.
    if (m_cacheText == m_data)
        return m_image;
    // Dropped before decoding starts, so each early return below gives an empty picture and not
    // the one of a former text.
    m_cacheText.clear();
    m_image = dvrImage();
    if (m_data.size() > UINT_MAX)
        return m_image;
    // Base64 turns four characters into at most three bytes, so a buffer as long as the text has
    // room: 400 characters need 300 bytes.
    std::vector<unsigned char> bytes(m_data.size());
    unsigned length = 0;
    if (!base64decode(m_data.c_str(), bytes.data(), unsigned(bytes.size()), &length) || length == 0)
        return m_image;
    std::unique_ptr<dvrCodec> const decoder = dvrCodec::create(dvrCodec::DECODER, m_codec);
    // Sizes read from outside may be anything: a negative one cannot describe a picture.
    if (!decoder || m_width < 0 || m_height < 0 || !decoder->init(unsigned(m_width), unsigned(m_height)))
        return m_image;
    dvrImage picture;
    if (decoder->decode(bytes.data(), length, picture, std::nullopt, nullptr, nullptr)) {
        m_image = picture.convert(RGB24);
        if (m_image.isOk())
            m_cacheText = m_data;
    }
    return m_image;
}

} // namespace dvr
