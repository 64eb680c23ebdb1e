// QR code pictures drawn from the QR library's module matrix.
#include "runtime/qr_generator.h"

#include <wx/string.h>

#include <qrcodegen/qrcodegen.hpp>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>

namespace {

constexpr unsigned kQRBytesPerPixel = 4; // red, green, blue, alpha

void putQRPixel(std::uint8_t* pixel, std::uint8_t grey, std::uint8_t alpha)
{
    pixel[0] = grey;
    pixel[1] = grey;
    pixel[2] = grey;
    pixel[3] = alpha;
}

} // namespace

dvr::QRPicture generateQRCode(wxString const& text, int scale)
{
    if (text.empty() || scale < 1)
        return {};

    // A failed conversion leaves an empty buffer: the empty text is encoded, which still gives a symbol.
    wxScopedCharBuffer const converted = text.mb_str(wxConvLibc);
    char const* const bytes = converted.length() != 0 ? converted.data() : "";

    std::optional<qrcodegen::QrCode> symbol;
    try {
        symbol.emplace(qrcodegen::QrCode::encodeText(bytes, qrcodegen::QrCode::Ecc::LOW));
    } catch (qrcodegen::data_too_long const&) {
        return {};
    }

    int const modules = symbol->getSize();
    unsigned const side = static_cast<unsigned>(modules + modules % 2);
    std::uint64_t const width = std::uint64_t{side} * static_cast<unsigned>(scale);
    if (width * width * kQRBytesPerPixel > std::numeric_limits<std::uint32_t>::max())
        return {};

    dvr::QRPicture picture;
    picture.width = static_cast<unsigned>(width);
    picture.height = static_cast<unsigned>(width);
    picture.pixels.resize(static_cast<std::size_t>(width * width * kQRBytesPerPixel));

    std::size_t const rowBytes = static_cast<std::size_t>(width) * kQRBytesPerPixel;
    for (unsigned r = 0; r < side; ++r) {
        // Draw the first pixel row of this module row, then copy it down the rest of the block.
        std::uint8_t* const rowStart = picture.pixels.data() + std::size_t{r} * static_cast<unsigned>(scale) * rowBytes;
        std::uint8_t* pixel = rowStart;
        for (unsigned c = 0; c < side; ++c) {
            bool const outside = r >= static_cast<unsigned>(modules) || c >= static_cast<unsigned>(modules);
            for (int k = 0; k < scale; ++k, pixel += kQRBytesPerPixel) {
                if (outside)
                    putQRPixel(pixel, 255, 0);
                else
                    putQRPixel(pixel, symbol->getModule(static_cast<int>(r), static_cast<int>(c)) ? 0 : 255, 255);
            }
        }
        for (int k = 1; k < scale; ++k)
            std::copy(rowStart, rowStart + rowBytes, rowStart + static_cast<std::size_t>(k) * rowBytes);
    }
    return picture;
}
