// The picture of a QR code: generateQRCode's RGBA pixels as a dvrImage.
#pragma once

#include "image/image.h"

class wxString;

namespace dvr {

struct QRPicture;

// The QR code pixels as an RGB32 picture without capture time, its memory from the picture pool;
// the empty picture for the empty QR picture. Any thread.
dvrImage qrCodeImage(QRPicture const& picture);

// The text drawn as a QR code picture, as generateQRCode draws it (runtime/qr_generator.h), as an
// RGB32 picture; the empty picture where generateQRCode gives the empty one.
dvrImage generateQRCodeImage(wxString const& text, int scale);

} // namespace dvr
