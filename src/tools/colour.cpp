// Colours with alpha: hexadecimal text, HSL lightness changes and alpha baking.
#include "tools/colour.h"

#include <cstdint>
#include <cstring>
#include <sstream>

namespace
{

float unitFromByte(unsigned char value)
{
    return static_cast<float>(value) / 255.0f;
}

// Truncates toward zero, as the stored colours expect (0.39999998 becomes 101, not 102). Results
// outside 0..255, which only unclamped input can produce, are held at the nearest end instead of
// wrapping.
unsigned char byteFromUnit(float unit)
{
    float const scaled = unit * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<unsigned char>(scaled);
}

float hslChannel(float p, float q, float t)
{
    if (t < 0.0f)
        t += 1.0f;
    else if (t > 1.0f)
        t -= 1.0f;
    if (6.0f * t < 1.0f)
        return p + (q - p) * 6.0f * t;
    if (2.0f * t < 1.0f)
        return q;
    if (3.0f * t < 2.0f)
        return p + (q - p) * (0.6666f - t) * 6.0f;
    return p;
}

} // namespace

namespace math
{

bool doFindHex(char const* text, unsigned char& red, unsigned char& green, unsigned char& blue, unsigned char& alpha)
{
    if (text == nullptr || std::strlen(text) != 8)
        return false;
    // The stream's own rules decide what else passes (white space, sign, "0x"); its state is not
    // looked at, and a failed read leaves 0.
    std::istringstream in(text);
    std::uint32_t value = 0;
    in >> std::hex >> value;
    red = static_cast<unsigned char>(value >> 24);
    green = static_cast<unsigned char>(value >> 16);
    blue = static_cast<unsigned char>(value >> 8);
    alpha = static_cast<unsigned char>(value);
    return true;
}

bool doFindHex(char const* text, float& red, float& green, float& blue, float& alpha)
{
    unsigned char r = 0, g = 0, b = 0, a = 0;
    if (!doFindHex(text, r, g, b, a))
        return false;
    red = unitFromByte(r);
    green = unitFromByte(g);
    blue = unitFromByte(b);
    alpha = unitFromByte(a);
    return true;
}

void doIncreaseLuminance(float amount, float red, float green, float blue, float alpha, float& red2, float& green2,
                         float& blue2, float& alpha2)
{
    float hue = 0, saturation = 0, lightness = 0;
    rgb2hsl(red, green, blue, hue, saturation, lightness);
    lightness += amount;
    if (lightness > 1.0f)
        lightness = 1.0f;
    else if (!(lightness > 0.0f))
        lightness = 0.0f;
    if (saturation == 0.0f) {
        red2 = green2 = blue2 = lightness;
    } else {
        hsl2rgb(hue, saturation, lightness, red2, green2, blue2);
    }
    alpha2 = alpha;
}

void doIncreaseLuminance(float amount, unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha,
                         unsigned char& red2, unsigned char& green2, unsigned char& blue2, unsigned char& alpha2)
{
    float r = 0, g = 0, b = 0, a = 0;
    doIncreaseLuminance(amount, unitFromByte(red), unitFromByte(green), unitFromByte(blue), unitFromByte(alpha), r, g,
                        b, a);
    red2 = byteFromUnit(r);
    green2 = byteFromUnit(g);
    blue2 = byteFromUnit(b);
    // Alpha is passed through: a trip through the float form must never lose a step of it.
    alpha2 = alpha;
}

void doFindBakedColors(float red, float green, float blue, float alpha, float backRed, float backGreen, float backBlue,
                       float& red2, float& green2, float& blue2, float& alpha2)
{
    float const keep = 1.0f - alpha;
    red2 = backRed * keep + red * alpha;
    green2 = backGreen * keep + green * alpha;
    blue2 = backBlue * keep + blue * alpha;
    alpha2 = 1.0f;
}

void doFindBakedColors(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha,
                       unsigned char backRed, unsigned char backGreen, unsigned char backBlue, unsigned char& red2,
                       unsigned char& green2, unsigned char& blue2, unsigned char& alpha2)
{
    float r = 0, g = 0, b = 0, a = 0;
    doFindBakedColors(unitFromByte(red), unitFromByte(green), unitFromByte(blue), unitFromByte(alpha),
                      unitFromByte(backRed), unitFromByte(backGreen), unitFromByte(backBlue), r, g, b, a);
    red2 = byteFromUnit(r);
    green2 = byteFromUnit(g);
    blue2 = byteFromUnit(b);
    alpha2 = 255;
}

} // namespace math

void hsl2rgb(float hue, float saturation, float lightness, float& red, float& green, float& blue)
{
    if (saturation == 0.0f) {
        red = green = blue = lightness;
        return;
    }
    float const q =
        lightness < 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
    float const p = 2.0f * lightness - q;
    float const k = hue / 360.0f;
    // The offsets are deliberately 0.3333 and (in hslChannel) 0.6666, not a third and two thirds: colours
    // derived with these rounded values must keep coming out the same.
    red = hslChannel(p, q, k + 0.3333f);
    green = hslChannel(p, q, k);
    blue = hslChannel(p, q, k - 0.3333f);
}

void rgb2hsl(float red, float green, float blue, float& hue, float& saturation, float& lightness)
{
    float max = red;
    if (green > max)
        max = green;
    if (blue > max)
        max = blue;
    float min = red;
    if (green < min)
        min = green;
    if (blue < min)
        min = blue;
    lightness = (max + min) * 0.5f;
    if (max == min) {
        hue = 0.0f;
        saturation = 0.0f;
        return;
    }
    float const d = max - min;
    saturation = lightness < 0.5f ? d / (max + min) : d / (2.0f - max - min);
    if (red == max)
        hue = 60.0f * ((green - blue) / d + (green < blue ? 6.0f : 0.0f));
    else if (green == max)
        hue = 60.0f * ((blue - red) / d + 2.0f);
    else
        hue = 60.0f * ((red - green) / d + 4.0f);
}
