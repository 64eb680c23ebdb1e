// Colours with alpha: parsing from hexadecimal text, brightening and darkening through the HSL
// model, and baking the alpha over an opaque background.
#pragma once

namespace math
{

// Eight-character hexadecimal text "RRGGBBAA" (either case) into bytes. Any other length, or a null
// text, gives false and leaves the outputs untouched. The text is read as one hexadecimal number by
// a standard string stream, which skips leading white space, accepts a sign and a "0x" prefix and
// stops at the first non-digit; a text not starting with a digit reads as 0. Every eight-character
// text gives true.
bool doFindHex(char const* text, unsigned char& red, unsigned char& green, unsigned char& blue, unsigned char& alpha);
// As the byte form, each output being the byte divided by 255.
bool doFindHex(char const* text, float& red, float& green, float& blue, float& alpha);

// Adds amount to the HSL lightness (clamped to 0..1; a negative amount darkens); a grey stays grey.
// Alpha passes through unchanged. Components 0..1.
void doIncreaseLuminance(float amount, float red, float green, float blue, float alpha, float& red2, float& green2,
                         float& blue2, float& alpha2);
// As the float form on components divided by 255; the results are multiplied by 255 and truncated
// toward zero.
void doIncreaseLuminance(float amount, unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha,
                         unsigned char& red2, unsigned char& green2, unsigned char& blue2, unsigned char& alpha2);

// Each channel = background·(1 − α) + colour·α; the result is opaque (alpha 1).
void doFindBakedColors(float red, float green, float blue, float alpha, float backRed, float backGreen, float backBlue,
                       float& red2, float& green2, float& blue2, float& alpha2);
// As the float form on bytes divided by 255, multiplied back by 255 and truncated; alpha 255.
void doFindBakedColors(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha,
                       unsigned char backRed, unsigned char backGreen, unsigned char backBlue, unsigned char& red2,
                       unsigned char& green2, unsigned char& blue2, unsigned char& alpha2);

// Red, green, blue and alpha in one component type: float (0.0 to 1.0, `math::Colourf`) or
// unsigned char (0 to 255). No operation clamps the components it is given. A plain value.
template <typename T> class Colour_template
{
public:
    constexpr Colour_template(T red, T green, T blue, T alpha)
        : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha)
    {
    }

    constexpr T Red() const { return m_red; }
    constexpr T Green() const { return m_green; }
    constexpr T Blue() const { return m_blue; }
    constexpr T Alpha() const { return m_alpha; }

    // Reads "RRGGBBAA"; on false the colour is left as it was.
    bool FromHex(char const* text)
    {
        T red{}, green{}, blue{}, alpha{};
        if (!doFindHex(text, red, green, blue, alpha))
            return false;
        *this = Colour_template(red, green, blue, alpha);
        return true;
    }

    // A new colour with the lightness changed by amount (0..1 scale); this colour does not change.
    Colour_template IncreaseLuminance(float amount) const
    {
        T red{}, green{}, blue{}, alpha{};
        doIncreaseLuminance(amount, m_red, m_green, m_blue, m_alpha, red, green, blue, alpha);
        return {red, green, blue, alpha};
    }

    // A new, opaque colour: this colour laid by its alpha over the background, whose alpha is not used.
    Colour_template BakeAlpha(Colour_template const& background) const
    {
        T red{}, green{}, blue{}, alpha{};
        doFindBakedColors(m_red, m_green, m_blue, m_alpha, background.m_red, background.m_green, background.m_blue, red,
                          green, blue, alpha);
        return {red, green, blue, alpha};
    }

    // All four components exactly equal.
    constexpr bool operator==(Colour_template const& other) const = default;

private:
    T m_red;
    T m_green;
    T m_blue;
    T m_alpha;
};

using Colourf = Colour_template<float>;

// Component-wise product, alpha included.
constexpr Colourf operator*(Colourf const& a, Colourf const& b)
{
    return {a.Red() * b.Red(), a.Green() * b.Green(), a.Blue() * b.Blue(), a.Alpha() * b.Alpha()};
}

} // namespace math

// HSL to RGB: hue in degrees, saturation, lightness and the results 0..1. The results are not
// clamped; the rounded constants 0.3333 and 0.6666 let a channel fall a little below its floor
// (pure green gives red −0.0002).
void hsl2rgb(float hue, float saturation, float lightness, float& red, float& green, float& blue);

// RGB to HSL: components 0..1, hue in degrees from 0 up to 360; a grey gives hue 0 and saturation 0.
void rgb2hsl(float red, float green, float blue, float& hue, float& saturation, float& lightness);
