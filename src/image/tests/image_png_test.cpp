#include "image/image.h"


#include <UnitTest++/UnitTestPP.h>

#include <wx/string.h>


SUITE(PNGPictures)
{
    TEST(MissingOrBrokenDataGivesAnEmptyPicture)
    {
        CHECK(!dvrImage::fromPNG({}).isOk());
        CHECK(!dvrImage::fromPNG({0x89, 'P', 'N', 'G', 1, 2, 3}).isOk());
        CHECK(!dvrImage(wxString("/nonexistent/picture.png")).isOk());
    }
}
