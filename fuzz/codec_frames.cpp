// Fuzzes the decoders with compressed frames as cameras and stored recordings hand them over: the
// first byte picks the decoder (its low seven bits modulo 13: the codec types 0 to 11, MJPG being the
// libjpeg decoder, 12 the libavcodec MJPEG decoder) and direct decoding (its top bit), the next two
// the size the decoder is prepared for, and the rest is a run of frames, each a 16-bit little-endian
// length and that many bytes (the last one cut at the end of the input). Every picture that comes out
// must lie within its planes and the size limit, and the decoder must go on after any frame.
#include "codecs/codec.h"
#include "codecs/codec_ffmpeg.h"
#include "codecs/codec_jpeg.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "image/image_settings.h"
#include "image/tests/picture_settings.h"
#include "objects/setting_set.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Reads every visible byte of the picture's planes, so that the sanitizer sees a plane too short.
unsigned touch(dvrImage const& picture)
{
    unsigned sum = 0;
    for (unsigned plane = 0; plane < 4; ++plane) {
        std::uint8_t const* row = picture.getPlane(plane);
        if (row == nullptr)
            continue;
        int const bytes = dvr::getLineSize(picture.getPixelFormat(), int(picture.getWidth()), plane);
        FUZZ_CHECK(bytes <= picture.getLinesize(plane));
        for (int y = 0; y < picture.getPlaneHeight(plane); ++y, row += picture.getLinesize(plane))
            for (int x = 0; x < bytes; ++x)
                sum += row[x];
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 3)
        return 0;
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> const settings((data[0] & 0x80) != 0);
    // Both MJPEG decoders are reached whatever the environment says.
    unsigned const choice = (data[0] & 0x7Fu) % (dvrCodec::UNKNOWN_CODEC + 1u);
    std::unique_ptr<dvrCodec> decoder;
    if (choice == dvrCodec::MJPG)
        decoder = std::make_unique<dvrCodec_jpeg>(dvrCodec::DECODER);
    else if (choice == dvrCodec::UNKNOWN_CODEC)
        decoder = std::make_unique<dvrCodec_ffmpeg>(dvrCodec::DECODER, dvrCodec::MJPG);
    else
        decoder = dvrCodec::create(dvrCodec::DECODER, static_cast<dvrCodec::Type>(choice));
    if (!decoder || !decoder->init(unsigned(data[1]) * 16, unsigned(data[2]) * 16))
        return 0;
    std::vector<dvrImage> held;
    std::size_t at = 3;
    while (at < size) {
        std::size_t length = size - at;
        if (length >= 2) {
            length = std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
            at += 2;
        }
        dvrImage picture;
        unsigned consumed = 0;
        if (decoder->decode(data + at, unsigned(length), picture, std::nullopt, &consumed, nullptr)) {
            FUZZ_CHECK(picture.isOk());
            FUZZ_CHECK(picture.getWidth() <= unsigned(dvrCodec::kMaxDimension));
            FUZZ_CHECK(picture.getHeight() <= unsigned(dvrCodec::kMaxDimension));
            (void)touch(picture);
            // Pictures handed out keep their pixels while later frames decode.
            held.push_back(picture);
        }
        FUZZ_CHECK(consumed <= length);
        at += length;
    }
    decoder.reset();
    for (dvrImage const& picture : held)
        (void)touch(picture);
    return 0;
}
