// generateQRCode: a text drawn as a QR code picture in 32-bit RGBA, enlarged by an integer factor.
#pragma once

#include <cstdint>
#include <vector>

class wxString;

namespace dvr {

// The pixels of a QR code picture: four bytes per pixel (red, green, blue, alpha), rows back to back
// with no padding, top row first. The empty picture has width and height 0 and no pixels.
struct QRPicture {
    unsigned int width = 0;  // pixels
    unsigned int height = 0; // pixels
    std::vector<std::uint8_t> pixels;

    bool isEmpty() const { return pixels.empty(); }
};

} // namespace dvr

// Draws text, converted to the current locale's multibyte encoding, as a QR code at the lowest
// error-correction level. The picture is square, scale × s pixels a side, s being the symbol's module
// count rounded up to an even number; each module becomes a scale × scale block. Dark modules are
// opaque black, light ones opaque white; there is no quiet zone. The extra row and column that make s
// even (the last ones) are white and fully transparent. Module (x, y) of the symbol is drawn at row x,
// column y, so the picture is the symbol mirrored about its top-left to bottom-right diagonal.
//
// The empty picture comes back for an empty text, for a scale below 1, for a text too long for the
// largest symbol, and for a picture whose byte count would not fit in 32 bits. A text the locale cannot
// convert is drawn as the symbol of the empty text. Keeps no state: any thread may call it.
dvr::QRPicture generateQRCode(wxString const& text, int scale);
