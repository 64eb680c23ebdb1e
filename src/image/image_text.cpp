// Text overlays: one line of text drawn with FreeType onto a copy of a picture, in one of the built-in
// fonts, optionally on a darkened box.
#include "image/image_text.h"

#include "text/ustring.h"
#include "text/utf8.h"
#include "tools/path.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr unsigned kFontCount = 18;
constexpr std::size_t kMaximumTextBytes = 100;

constexpr std::array<char const*, kFontCount> kFontFiles = {
    "Aileron-Black.otf",      "Aileron-BlackItalic.otf",  "Aileron-Bold.otf",         "Aileron-BoldItalic.otf",
    "Aileron-Heavy.otf",      "Aileron-HeavyItalic.otf",  "Aileron-Regular.otf",      "Aileron-Italic.otf",
    "Aileron-Light.otf",      "Aileron-LightItalic.otf",  "Aileron-SemiBold.otf",     "Aileron-SemiBoldItalic.otf",
    "Aileron-Thin.otf",       "Aileron-ThinItalic.otf",   "Aileron-UltraLight.otf",   "Aileron-UltraLightItalic.otf",
    "Roboto-Bold.ttf",        "SourceCodePro-Regular.ttf",
};

// The paths of the font files, built from the installation in force on the first call and kept until
// the program ends: the fonts folder does not move while the program runs.
std::array<dvr::UString, kFontCount> const& fontPaths()
{
    static std::array<dvr::UString, kFontCount> const paths = [] {
        std::array<dvr::UString, kFontCount> built;
        for (unsigned i = 0; i < kFontCount; ++i)
            built[i] = getPathWithParams(dvrPathWithParams::ResourceFont, 1, dvr::UString::fromUTF8(kFontFiles[i]),
                                         {}, {});
        return built;
    }();
    return paths;
}

// One FreeType instance with one face, released together.
class FreeTypeFace {
public:
    FreeTypeFace() = default;
    FreeTypeFace(FreeTypeFace const&) = delete;
    FreeTypeFace& operator=(FreeTypeFace const&) = delete;
    ~FreeTypeFace()
    {
        if (m_face != nullptr)
            FT_Done_Face(m_face);
        if (m_library != nullptr)
            FT_Done_FreeType(m_library);
    }

    // False when FreeType cannot start, the file is no usable face, the size cannot be set or the
    // face has no Unicode character map.
    bool open(std::string const& path, unsigned size)
    {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
            return false;
        }
        if (FT_New_Face(m_library, path.c_str(), 0, &m_face) != 0) {
            m_face = nullptr;
            return false;
        }
        if (FT_Set_Pixel_Sizes(m_face, size, 0) != 0)
            return false;
        if (m_face->charmap == nullptr || m_face->charmap->encoding != FT_ENCODING_UNICODE)
            return FT_Select_Charmap(m_face, FT_ENCODING_UNICODE) == 0;
        return true;
    }

    FT_Face face() const { return m_face; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Width and height of "M" in 26.6 fixed point; 0 when the face cannot load it.
struct MMetrics {
    long width = 0;
    long height = 0;
};

MMetrics measureM(FT_Face face)
{
    FT_UInt const index = FT_Get_Char_Index(face, 'M');
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
        return {};
    return {face->glyph->metrics.width, face->glyph->metrics.height};
}

// The width of the text in pixels: code points at the width of "M" with monospace, otherwise the
// advances of the glyphs that load.
long textWidth(FT_Face face, std::vector<long> const& codePoints, bool monospace, MMetrics const& m)
{
    if (monospace)
        return (static_cast<long>(codePoints.size()) * m.width) >> 6;
    long advance = 0;
    for (long codePoint : codePoints) {
        FT_UInt const index = FT_Get_Char_Index(face, static_cast<FT_ULong>(codePoint));
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
            continue;
        advance += face->glyph->advance.x;
    }
    return advance >> 6;
}

std::uint8_t* textPixel(dvrImage const& picture, long column, long row)
{
    // Only for the private copy this file has just made.
    return const_cast<std::uint8_t*>(picture.getPlane(0)) + row * picture.getLinesize(0) + column * 4;
}

// Halves R, G and B of the pixels of the box that lie inside the picture; no box when it would begin
// left of column 0 or above row 0.
void darkenBox(dvrImage const& base, long x, long y, long margin, long width, MMetrics const& m)
{
    long const top = y - (m.height >> 6) - margin;
    if (x < margin || top < 0)
        return;
    long const right = std::min<long>(x + margin + width, base.getWidth());
    long const bottom = std::min<long>(y + margin, base.getHeight());
    for (long row = top; row < bottom; ++row)
        for (long column = x - margin; column < right; ++column) {
            std::uint8_t* pixel = textPixel(base, column, row);
            for (int i = 0; i < 3; ++i)
                pixel[i] = static_cast<std::uint8_t>(pixel[i] / 2);
        }
}

// Draws the glyphs from the pen at column x on the baseline y; stops before the first glyph that would
// reach the last column.
void drawGlyphs(dvrImage const& base, FT_Face face, std::vector<long> const& codePoints, long x, long y,
                std::array<unsigned, 3> const& colour, unsigned alpha, bool monospace, MMetrics const& m)
{
    long const width = base.getWidth();
    long const height = base.getHeight();
    long pen = x;
    for (long codePoint : codePoints) {
        FT_UInt const index = FT_Get_Char_Index(face, static_cast<FT_ULong>(codePoint));
        FT_Glyph glyph = nullptr;
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
            FT_Get_Glyph(face->glyph, &glyph) != 0)
            continue;
        long const bearing = face->glyph->metrics.horiBearingY >> 6;
        long const advance = monospace ? m.width >> 6 : face->glyph->advance.x >> 6;
        if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
            FT_Done_Glyph(glyph);
            pen += advance;
            continue;
        }
        FT_BitmapGlyph const bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
        FT_Bitmap const& bitmap = bitmapGlyph->bitmap;
        long const left = pen + bitmapGlyph->left;
        if (left + static_cast<long>(bitmap.width) >= width) {
            FT_Done_Glyph(glyph);
            return;
        }
        long const pitch = std::abs(bitmap.pitch);
        for (long r = 0; r < static_cast<long>(bitmap.rows); ++r) {
            long const row = y - bearing + r;
            if (row < 0 || row >= height)
                continue;
            for (long c = 0; c < static_cast<long>(bitmap.width); ++c) {
                unsigned const v = bitmap.buffer[r * pitch + c];
                long const column = left + c;
                if (v == 0 || column < 0 || column >= width)
                    continue;
                std::uint8_t* pixel = textPixel(base, column, row);
                for (int i = 0; i < 3; ++i)
                    pixel[i] = dvr::blendTextByte(pixel[i], colour[i], alpha, v);
            }
        }
        pen += advance;
        FT_Done_Glyph(glyph);
    }
}

} // namespace

namespace dvr {

char const* fontFileName(dvrImage::Font font)
{
    auto const i = static_cast<unsigned>(font);
    return i < kFontCount ? kFontFiles[i] : "";
}

std::uint8_t blendTextByte(std::uint8_t d, unsigned t, unsigned alpha, unsigned v)
{
    double const k = (alpha / 255.0) * v / 255.0;
    double const linear = std::pow(d / 255.0, 2.2) * (1 - k) + std::pow(t / 255.0, 2.2) * k;
    return static_cast<std::uint8_t>(255 * std::pow(linear, 0.45454545454545453));
}

} // namespace dvr

dvrImage dvrImage::addText(unsigned size, unsigned x, unsigned y, dvr::UString const& text, Font font, unsigned red,
                           unsigned green, unsigned blue, unsigned alpha, bool background, unsigned margin,
                           bool monospace) const
{
    auto const fontIndex = static_cast<unsigned>(font);
    if (!isOk() || std::uint64_t{y} < std::uint64_t{size} + margin || fontIndex >= kFontCount)
        return dvrImage();
    std::string const utf8 = text.getUTF8();
    if (utf8.size() > kMaximumTextBytes)
        return dvrImage();

    FreeTypeFace face;
    if (!face.open(fontPaths()[fontIndex].getLegacy(), size))
        return dvrImage();
    MMetrics const m = monospace || background ? measureM(face.face()) : MMetrics{};

    dvrImage const rgba = convert(dvr::RGB32);
    dvrImage const base = rgba == *this ? rgba.copy() : rgba;
    if (!base.isOk())
        return dvrImage();
    std::vector<long> const codePoints = ucs4_values_from_string(utf8);
    if (background)
        darkenBox(base, x, y, margin, textWidth(face.face(), codePoints, monospace, m), m);
    drawGlyphs(base, face.face(), codePoints, x, y, {std::min(red, 255u), std::min(green, 255u), std::min(blue, 255u)},
               std::min(alpha, 255u), monospace, m);
    return base.convert(getPixelFormat());
}
