// dvr::Icon and dvr::Color: a picture with a colouring style, tinted on request.
#pragma once

#include "image/image.h"
#include "tools/geometry.h"

#include <cstdint>

namespace dvr {

// Red, green, blue and alpha, 0 to 255 each. A plain value.
struct Color {
    Color(unsigned char red_, unsigned char green_, unsigned char blue_, unsigned char alpha_)
        : red(red_), green(green_), blue(blue_), alpha(alpha_)
    {
    }
    unsigned char red;
    unsigned char green;
    unsigned char blue;
    unsigned char alpha;
};

// A picture shown as an icon: the picture, how its colours count, and for a picture sheet its grid
// of columns x rows frames (1 x 1 for a single picture). Its picture is set by the code that loads
// it, before the icon is shared; then any thread may read it.
class Icon {
public:
    // Single (0): a one-colour icon whose own colours do not count, only its alpha. Sheet (1): a
    // coloured picture, the animated button sprites among them.
    enum class Style : std::int32_t { Single = 0, Sheet = 1 };

    Icon(Style style, math::Size_template<int> const& size) : m_style(style), m_size(size) {}
    Icon(dvrImage const& image, Style style) : m_image(image), m_style(style) {}
    virtual ~Icon() = default;

    dvrImage const& getImage() const { return m_image; }
    Style getStyle() const { return m_style; }
    math::Size_template<int> const& getSize() const { return m_size; }

    // The icon tinted with the colour: RGB32 when the icon's picture is RGB32 (its alpha scaled by
    // the colour's), else RGB24. A Single icon takes the colour itself; a coloured one multiplies its
    // bytes by the colour's, rounded. No capture time. Empty for an empty picture.
    dvrImage colorize(Color const& color) const;

protected:
    dvrImage m_image;
    Style m_style;
    math::Size_template<int> m_size{1, 1};
};

} // namespace dvr
