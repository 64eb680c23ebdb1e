// Draws the built-in resource files that the daemon registers (every picture, picture sheet, icon
// file and animation except the brand file, which is written by hand) into a folder laid out as the
// installation's resources folder: icons/, images/ and buttons/.
//
// Usage: vorelt-make-resources <resources folder>
// The pictures are the project's own simple drawings: each file gets colours of its own derived from
// its name, and each frame of a picture sheet a tile of its own, so that cut frames differ.
#include "resources/resource_pictures.h"
#include "resources/resources.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Colour {
    std::uint8_t r, g, b;
};

// A colour of its own for a text (FNV-1a of its bytes).
Colour colourOf(std::string const& text, unsigned salt = 0)
{
    std::uint32_t hash = 2166136261u ^ salt;
    for (unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return Colour{static_cast<std::uint8_t>(64 + (hash & 0x7F)), static_cast<std::uint8_t>(64 + ((hash >> 8) & 0x7F)),
                  static_cast<std::uint8_t>(64 + ((hash >> 16) & 0x7F))};
}

// One tile: a rounded square in the tile's colour on a transparent ground, with a lighter disc.
void drawTile(std::vector<std::uint8_t>& rgba, int stride, int x0, int y0, int w, int h, Colour colour)
{
    int const margin = std::max(1, std::min(w, h) / 8);
    int const radius = std::min(w, h) / 4;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y0 + y) * stride + (x0 + x)) * 4];
            bool const inside = x >= margin && y >= margin && x < w - margin && y < h - margin;
            int const dx = x - w / 2;
            int const dy = y - h / 2;
            bool const disc = dx * dx + dy * dy <= radius * radius;
            pixel[0] = disc ? static_cast<std::uint8_t>(255 - (255 - colour.r) / 3) : colour.r;
            pixel[1] = disc ? static_cast<std::uint8_t>(255 - (255 - colour.g) / 3) : colour.g;
            pixel[2] = disc ? static_cast<std::uint8_t>(255 - (255 - colour.b) / 3) : colour.b;
            pixel[3] = inside ? 255 : 0;
        }
    }
}

dvrImage drawPicture(std::string const& name, int columns, int rows, int cell)
{
    int const width = columns * cell;
    int const height = rows * cell;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            drawTile(rgba, width, column * cell, row * cell, cell, cell,
                     colourOf(name, static_cast<unsigned>(row * columns + column)));
    dvrImage::Buffer buffer(static_cast<unsigned>(rgba.size()), dvrImage::Buffer::s_recycler);
    std::copy(rgba.begin(), rgba.end(), buffer.getBuffer());
    return dvrImage(buffer, static_cast<unsigned>(width), static_cast<unsigned>(height), dvr::RGB32, std::nullopt);
}

bool writeFile(std::filesystem::path const& path, std::vector<std::uint8_t> const& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void putLE16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putLE32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

// A Windows icon file holding one 32 x 32 picture stored as PNG.
std::vector<std::uint8_t> makeIcon(std::string const& name)
{
    std::vector<std::uint8_t> png;
    if (!dvr::encodePNG(drawPicture(name, 1, 1, 32), png))
        return {};
    std::vector<std::uint8_t> out;
    putLE16(out, 0);   // reserved
    putLE16(out, 1);   // type: icon
    putLE16(out, 1);   // one picture
    out.push_back(32); // width
    out.push_back(32); // height
    out.push_back(0);  // no palette
    out.push_back(0);  // reserved
    putLE16(out, 1);   // colour planes
    putLE16(out, 32);  // bits per pixel
    putLE32(out, static_cast<std::uint32_t>(png.size()));
    putLE32(out, 6 + 16); // the picture follows the directory
    out.insert(out.end(), png.begin(), png.end());
    return out;
}

// A one-pixel GIF picture in the file's colour (global colour table of two entries, LZW minimum code
// size 2: clear, index 0, end).
std::vector<std::uint8_t> makeGif(std::string const& name)
{
    Colour const colour = colourOf(name);
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    putLE16(out, 1);
    putLE16(out, 1);
    out.insert(out.end(), {0x80, 0x00, 0x00}); // global table of 2 colours
    out.insert(out.end(), {colour.r, colour.g, colour.b, 0x00, 0x00, 0x00});
    out.push_back(0x2C); // picture
    putLE16(out, 0);
    putLE16(out, 0);
    putLE16(out, 1);
    putLE16(out, 1);
    out.push_back(0x00);
    out.insert(out.end(), {0x02, 0x02, 0x44, 0x01, 0x00}); // LZW data
    out.push_back(0x3B);
    return out;
}

std::vector<std::uint8_t> makeJpeg(std::string const& name)
{
    dvrImage const picture = drawPicture(name, 4, 3, 32);
    tjhandle encoder = tjInitCompress();
    if (encoder == nullptr)
        return {};
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> out;
    if (tjCompress2(encoder, picture.getPlane(0), static_cast<int>(picture.getWidth()), picture.getLinesize(0),
                    static_cast<int>(picture.getHeight()), TJPF_RGBA,
                    &jpeg, &size, TJSAMP_420, 85, 0) == 0)
        out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);
    return out;
}

char const* folderOf(dvrPathWithParams id)
{
    switch (id) {
    case dvrPathWithParams::ResourceIcon:
        return "icons";
    case dvrPathWithParams::ResourceImage:
        return "images";
    case dvrPathWithParams::ResourceButton:
        return "buttons";
    default:
        return nullptr;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorelt-make-resources <resources folder>\n");
        return 2;
    }
    std::filesystem::path const root = argv[1];
    int written = 0;
    for (dvr::UString const& registered : resources::File::names()) {
        resources::File* resource = resources::File::find(registered);
        if (resource == nullptr || dynamic_cast<resources::Sprite*>(resource) != nullptr)
            continue;
        char const* folder = folderOf(resource->getPathId());
        if (folder == nullptr)
            continue; // the brand file, written by hand
        std::string const name = registered.getUTF8();
        std::vector<std::uint8_t> bytes;
        if (name.ends_with(".png")) {
            auto const* picture = dynamic_cast<resources::ImageFile*>(resource);
            math::Size_template<int> const grid = picture ? picture->getSize() : math::Size_template<int>(1, 1);
            int const cell = name.find("_64") != std::string::npos   ? 64
                             : name.find("_32") != std::string::npos ? 32
                                                                     : 16;
            dvr::encodePNG(drawPicture(name, grid.GetWidth(), grid.GetHeight(), cell), bytes);
        } else if (name.ends_with(".jpg")) {
            bytes = makeJpeg(name);
        } else if (name.ends_with(".ico")) {
            bytes = makeIcon(name);
        } else if (name.ends_with(".gif")) {
            bytes = makeGif(name);
        }
        if (bytes.empty() || !writeFile(root / folder / name, bytes)) {
            std::fprintf(stderr, "cannot make %s\n", name.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("%d resource files written to %s\n", written, root.c_str());
    return 0;
}
