// The least picture type that the built-in resources need: a shared RGBA picture decoded from PNG
// or JPEG bytes, cut into rectangles and written back as PNG.
//
// FIXME: the codecs and images area will own dvrImage, dvrCodec and dvr::Icon with their full
// behaviour (pixel formats, planes, scaling, captions); this file then moves there.
#pragma once

#include "tools/geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

// A picture: width x height pixels of 4 bytes each (red, green, blue, alpha), rows top down. A
// default picture holds nothing (isOk false). Copies share the pixel buffer, which is never changed
// after the picture is made, so any thread may read a picture.
class dvrImage {
public:
    dvrImage() = default;
    // A picture of the given pixels (width * height * 4 bytes); not valid when the sizes disagree or
    // either extent is not positive.
    dvrImage(int width, int height, std::vector<std::uint8_t> rgba);

    // Decodes PNG bytes; a picture that is not valid when they do not decode.
    static dvrImage fromPNG(std::uint8_t const* data, std::size_t length);
    // Decodes JPEG bytes; a picture that is not valid when they do not decode.
    static dvrImage fromJPEG(std::uint8_t const* data, std::size_t length);

    bool isOk() const { return m_pixels != nullptr; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The pixels, empty when the picture is not valid.
    std::vector<std::uint8_t> const& rgba() const;

    // A new picture holding that rectangle of this one; not valid when the rectangle is empty or does
    // not lie wholly inside the picture.
    dvrImage crop(int x, int y, int width, int height) const;

    // The picture as PNG bytes; false (output untouched) when the picture is not valid or encoding
    // fails.
    bool encodePNG(std::vector<std::uint8_t>& output) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::shared_ptr<std::vector<std::uint8_t> const> m_pixels;
};

namespace dvr {

// A picture shown as an icon: the picture, how it is drawn and, for a picture sheet, its grid.
class Icon {
public:
    // 0: a single picture; 1: a picture sheet or one frame cut from it.
    enum class Style : std::int32_t { Single = 0, Sheet = 1 };

    Icon(Style style, math::Size_template<int> const& size) : m_style(style), m_size(size) {}
    virtual ~Icon() = default;

    dvrImage const& getImage() const { return m_image; }
    Style getStyle() const { return m_style; }
    // Columns and rows of a picture sheet; 1 x 1 for a single picture.
    math::Size_template<int> const& getSize() const { return m_size; }

protected:
    dvrImage m_image;
    Style m_style;
    math::Size_template<int> m_size;
};

} // namespace dvr
