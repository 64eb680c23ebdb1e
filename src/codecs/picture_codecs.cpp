// The picture type's PNG decoding through the codec interface.
#include "codecs/picture_codecs.h"

#include "codecs/codec.h"

#include <climits>

namespace dvr {

// Runs one PNG decoder per call; no bytes, or no usable decoder, gives an empty picture.
dvrImage CodecPictureServices::decodePNG(std::vector<unsigned char> const& bytes)
{
    // Sizes beyond UINT_MAX are refused because the length is cast to unsigned below, which would
    // cut it short.
    if (bytes.empty() || bytes.size() > UINT_MAX)
        return dvrImage();
    std::unique_ptr<dvrCodec> const decoder = dvrCodec::create(dvrCodec::DECODER, dvrCodec::PNG);
    if (!decoder || !decoder->init(0, 0))
        return dvrImage();
    dvrImage picture;
    decoder->decode(bytes.data(), unsigned(bytes.size()), picture, std::nullopt, nullptr, nullptr);
    return picture;
}

} // namespace dvr
