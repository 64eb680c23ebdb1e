// dvr::CodecPictureServices: the picture type's PNG decoding, done by a PNG decoder of the codec
// interface.
#pragma once

#include "image/picture_codec_services.h"

namespace dvr {

// Stateless: every call makes, uses and drops its own decoder, so any thread may call it at once.
class CodecPictureServices : public PictureCodecServices {
public:
    dvrImage decodePNG(std::vector<unsigned char> const& bytes) override;
};

} // namespace dvr
