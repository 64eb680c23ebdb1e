/*
 * Checks that a QR code becomes a four-byte-per-pixel picture with a transparent last column and
 * row, and that neither empty text nor a pixel buffer of the wrong size gives a usable picture.
 */
#include "image/qr_image.h"

#include "runtime/qr_generator.h"

#include <UnitTest++/UnitTestPP.h>

#include <wx/string.h>

SUITE(QRImage)
{
    TEST(TheCodeIsAnRGB32Picture)
    {
        dvrImage const picture = dvr::generateQRCodeImage(wxString("z"), 1);
        REQUIRE CHECK(picture.isOk());
        CHECK_EQUAL(dvr::RGB32, picture.getPixelFormat());
        // A version 1 code has 21 modules a side; the transparent edge makes 22, and 22 * 4 gives
        // the 88-byte line.
        CHECK_EQUAL(22u, picture.getWidth());
        CHECK_EQUAL(22u, picture.getHeight());
        CHECK_EQUAL(88, picture.getLinesize(0));
        std::uint8_t const* pixels = picture.getPlane(0);
        CHECK_EQUAL(0, pixels[0]);
        CHECK_EQUAL(255, pixels[3]);
        CHECK_EQUAL(0, pixels[3 + 21 * 4]);  // the transparent last column
        CHECK_EQUAL(0, pixels[21 * 88 + 3]); // and last row
        CHECK(!dvr::generateQRCodeImage(wxString(), 6).isOk());

        dvr::QRPicture broken;
        broken.width = 3;
        broken.height = 3;
        // A 3 by 3 picture needs 9 entries, so 8 must be refused.
        broken.pixels.assign(8, 0);
        CHECK(!dvr::qrCodeImage(broken).isOk());
    }
}
