// dvr::SerializableImage: a picture inside a serialised record, held as Base64 JPEG text.
#pragma once

#include "codecs/codec.h"
#include "image/image.h"
#include "tools/serializable.h"

#include <mutex>
#include <string>

namespace dvr {

// Assigning a picture compresses it once with the MJPG codec and keeps the JPEG bytes as standard
// Base64 text (member "data", with "codec", "width" and "height"); getImage decodes that text at most
// once per distinct text and caches the RGB24 result. The text and the sizes are what gets written;
// the picture itself never is.
//
// Threads: assignment and getImage are safe together on one object (under its lock). The serialiser
// reads and writes the members directly, without the lock, and copying takes no lock either: callers
// do not copy or re-parse an object while another thread assigns to it.
class SerializableImage : public Serializable {
public:
    // Empty: sizes 0, codec none, no text.
    SerializableImage();
    explicit SerializableImage(dvrImage const& picture);
    // Shares the picture's pixels and copies the sizes, codec and text; the copy decodes its text
    // itself on its first getImage.
    SerializableImage(SerializableImage const& other);

    // Encodes the picture unless it is the one already held. A picture that does not encode (an empty
    // one, for instance) leaves the object as it was.
    SerializableImage& operator=(dvrImage const& picture);

    // After an assignment the assigned picture itself; after the text was set from elsewhere, the
    // decoded RGB24 picture. Empty when the text does not decode; the next call then tries again.
    dvrImage getImage() const;

    UString getTypeName() const override { return UString("image"); }

private:
    void registerMembers();

    mutable std::mutex m_lock;
    int m_width = 0;
    int m_height = 0;
    dvrCodec::Type m_codec = dvrCodec::UNKNOWN_CODEC;
    mutable dvrImage m_image;
    // The text m_image was made from; empty while the cache is not valid.
    mutable std::string m_cacheText;
    std::string m_data;
};

} // namespace dvr
