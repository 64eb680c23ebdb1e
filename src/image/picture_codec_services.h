// dvr::PictureCodecServices: what the picture type asks of the codecs area above it: the decoding of
// PNG data for dvrImage::fromPNG and the PNG file constructor.
#pragma once

#include "runtime/service.h"

#include <vector>

class dvrImage;

namespace dvr {

// Implemented by the codecs area and installed by start-up; tests install it or a fake. Any thread
// may call it.
class PictureCodecServices {
public:
    static constexpr char serviceName[] = "picture codecs";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // Decodes nothing: every picture is empty.
    static PictureCodecServices& standIn();

    // The decoded picture of PNG bytes, in the layout the decoder delivers it; empty when they do not
    // decode (also for no bytes).
    virtual dvrImage decodePNG(std::vector<unsigned char> const& bytes) = 0;

protected:
    ~PictureCodecServices() = default;
};

inline PictureCodecServices& pictureCodecServices()
{
    return service<PictureCodecServices>();
}

} // namespace dvr
