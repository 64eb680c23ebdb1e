// QR code pictures wrapped as dvrImage.
#include "image/qr_image.h"

#include "runtime/qr_generator.h"

#include <cstring>

namespace dvr {

// Copies QR pixels into a pooled buffer and wraps it as a picture, giving an empty one when size
// and pixels disagree.
dvrImage qrCodeImage(QRPicture const& picture)
{
    std::uint64_t const bytes = std::uint64_t{picture.width} * picture.height * 4;
    // The exact size match lets the copy fill the whole buffer; the upper limit keeps the cast to
    // unsigned lossless.
    if (picture.isEmpty() || bytes != picture.pixels.size() || bytes > UINT32_MAX - 64)
        return dvrImage();
    dvrImage::Buffer buffer(static_cast<unsigned>(bytes), dvrImage::Buffer::s_recycler);
    std::memcpy(buffer.getBuffer(), picture.pixels.data(), picture.pixels.size());
    return dvrImage(buffer, picture.width, picture.height, RGB32, std::nullopt);
}

dvrImage generateQRCodeImage(wxString const& text, int scale)
{
    return qrCodeImage(generateQRCode(text, scale));
}

} // namespace dvr
