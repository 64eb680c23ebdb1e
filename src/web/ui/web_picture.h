// dvr::WebPictureEncoder: pictures scaled to fit the size a browser asked for and compressed as JPEG.
#pragma once

#include "image/area_scaler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class dvrCodec_jpeg;
class dvrImage;

namespace dvr {

// One encoder for the pictures of a page, at one quality (0 to 100). Pictures in the decoders'
// planar 4:2:0 form are halved exactly while both sides stay at least twice the tile's ("usehalfres",
// as the general scaling does, but into the encoder's own planes rather than the picture's cached
// halving: no picture memory per send), reduced by area averaging into planes the encoder keeps, and
// compressed from those by libjpeg-turbo, without converting their colours. Their studio-range
// levels (luma 16 to 235, chroma 16 to 240, as decoders give them and as the picture type's
// converters read them) are stretched to the full range JPEG holds as the reduced planes are written,
// or in a pass over the planes when nothing is reduced. Enlarged pictures, pictures still more than
// four times the tile's size, other forms and another "scalealgorithm" than area averaging go
// through the picture's general scaling and then, if planar 4:2:0, the same stretch into the
// encoder's planes, otherwise the JPEG codec, which converts them through RGB. Owned by its caller
// and used on one thread.
class WebPictureEncoder {
public:
    explicit WebPictureEncoder(int quality);
    ~WebPictureEncoder();
    WebPictureEncoder(WebPictureEncoder const&) = delete;
    WebPictureEncoder& operator=(WebPictureEncoder const&) = delete;

    // The JPEG bytes of picture reduced (or enlarged) to fit width x height with its proportions kept,
    // in its own pixel format, unflipped. Empty when the picture is empty, when a side of the size is
    // 0 or below (such a size never reaches the scaler: there is nothing to show), when the scaler
    // cannot be set up or the compression produced nothing.
    std::string encode(dvrImage const& picture, int width, int height);

    int quality() const { return m_quality; }

private:
    // The three planes of a 4:2:0 picture, sizes in pixels of the luma plane, line sizes in bytes.
    struct Planes {
        std::uint8_t const* planes[3];
        int strides[3];
        unsigned width;
        unsigned height;
    };

    // The encoder's own planes of a 4:2:0 tile: a luma line size of the width rounded up to even,
    // chroma rows unpadded, one plane after the other in m_tile.
    struct Tile {
        std::uint8_t* planes[3];
        int strides[3];
    };

    // The planar 4:2:0 picture reduced to fit and compressed; empty when this path does not apply.
    std::string encodeReduced(dvrImage const& picture, unsigned width, unsigned height);
    // source halved exactly into the encoder's own planes while both sides stay at least twice the
    // size's and multiples of 4; source itself when it is not halved.
    Planes halveUntil(Planes source, unsigned width, unsigned height);
    // The planes of a 4:2:0 source stretched from studio to full range into the encoder's tile
    // planes (source must lie elsewhere) and compressed; empty when the compression fails.
    std::string compressStretched(Planes source);
    // m_tile sized for a width x height tile (pixels), its planes' contents left as they were.
    Tile sizeTile(unsigned width, unsigned height);
    // The tile's planes, written for width x height, compressed; empty when the compression fails.
    std::string compressTile(Tile const& tile, unsigned width, unsigned height);
    std::string compressPlanes(unsigned char const* const planes[3], int const strides[3], unsigned width,
                               unsigned height);

    int const m_quality;
    void* m_turbo = nullptr; // the libjpeg-turbo compressor; null when it could not be made
    // The compressor's output buffer, kept between pictures and grown to the worst case of the
    // largest picture so far, so a send does not allocate and fault in a new one per picture.
    unsigned char* m_output = nullptr;
    unsigned long m_outputCapacity = 0; // bytes
    std::unique_ptr<dvrCodec_jpeg> m_codec;
    dvrAreaScaler m_lumaScaler;
    dvrAreaScaler m_chromaScaler;
    // The reduced picture's three planes, one after the other, and the halved pictures' (two, for
    // halving a halving), kept between pictures.
    std::vector<std::uint8_t> m_tile;
    std::vector<std::uint8_t> m_halves[2];
};

} // namespace dvr
