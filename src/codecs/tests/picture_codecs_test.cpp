// PNG pictures read through the codec interface: from bytes and from files, good and bad.
#include "codecs/picture_codecs.h"

#include "codec_fixture.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <wx/string.h>


namespace {

// Checks that dvrImage reads a PNG picture alike from bytes in memory and from a file, and that
// unusable input gives a picture that is not ok. The first test decodes an encoded 40 by 30 frame,
// then saves the same bytes in a temporary folder and loads them by path.
struct PictureFixture : codec_test::CodecFixture {
    dvr::Installed<dvr::PictureCodecServices, dvr::CodecPictureServices> pictureCodecs;
};

} // namespace

SUITE(PNGPictures)
{
    TEST_FIXTURE(PictureFixture, BytesAndFilesDecodeToTheSourceValues)
    {
        std::vector<std::vector<unsigned char>> const frames = codec_test::encodeFrames("png", "rgb24", 40, 30, 1);
        REQUIRE CHECK(!frames.empty());
        dvrImage const picture = dvrImage::fromPNG(frames[0]);
        CHECK(picture.getPixelFormat() == dvr::RGB24);
        // PNG is lossless, so the difference must be exactly 0, with no tolerance.
        CHECK_EQUAL(0.0, codec_test::meanDifference(picture, codec_test::gradient(40, 30)));

        dvr::testing::TempFolder folder;
        std::string const path = folder.write("picture.png", std::string(frames[0].begin(), frames[0].end())).string();
        CHECK_EQUAL(0.0, codec_test::meanDifference(dvrImage(wxString::FromUTF8(path)), picture));
    }

    TEST_FIXTURE(PictureFixture, MissingOrBrokenDataGivesAnEmptyPicture)
    {
        CHECK(!dvrImage::fromPNG({}).isOk());
        // Seven bytes are too few even for the eight-byte PNG signature.
        CHECK(!dvrImage::fromPNG({0x89, 'P', 'N', 'G', 1, 2, 3}).isOk());
        CHECK(!dvrImage(wxString("/nonexistent/picture.png")).isOk());
        dvr::testing::TempFolder folder;
        CHECK(!dvrImage(wxString::FromUTF8(folder.write("empty.png", "").string())).isOk());
    }
}
