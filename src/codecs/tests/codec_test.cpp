// The codec interface: identifiers, container formats, export choices and which codec create makes.
#include "codecs/codec.h"

#include "codecs/codec_ffmpeg.h"
#include "codecs/codec_jpeg.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdlib>
#include <sstream>

// Checks the lookups, settings and factory of dvrCodec without compressing a picture. Tables of
// cases go through the static lookups, while the factory tests look at the object that create
// returns: its defaults, its limits and, by dynamic_cast, its class. The last test changes the
// process-wide variable VLX_USE_FFMPEG_JPEG, which decides the class made for MJPG, and removes it
// again once the object is made.
SUITE(CodecInterface)
{
    TEST(IdentifiersAreExactAndUnknownTextsReadAsNone)
    {
        // Case counts here: "MxPG" is found while "MXPG" is not.
        struct Case {
            char const* text;
            dvrCodec::Type type;
        } const cases[] = {{"MxPG", dvrCodec::MXPG}, {"MXPG", dvrCodec::UNKNOWN_CODEC}, {"mpg4", dvrCodec::UNKNOWN_CODEC},
                           {"H264", dvrCodec::H264}, {"PNG", dvrCodec::PNG},            {"", dvrCodec::UNKNOWN_CODEC}};
        for (Case const& c : cases)
            dvr::testing::checkCaseEqual(__LINE__, c.text, int(c.type), int(dvrCodec::getType(c.text)));
        CHECK_EQUAL(12u, dvrCodec::getCodecs().size());
        // No identifier is reported as a null pointer, so callers have to test it before using it
        // as text.
        CHECK(dvrCodec::getIdentifier(dvrCodec::UNKNOWN_CODEC) == nullptr);
        CHECK(dvrCodec::getIdentifier(static_cast<dvrCodec::Type>(-1)) == nullptr);

        std::ostringstream out;
        out << dvrCodec::UNKNOWN_CODEC << ' ' << dvrCodec::THEORA;
        // The stream operator writes "undefined" where getIdentifier would give null.
        CHECK_EQUAL("undefined THEORA", out.str());
        std::istringstream in("H264 nonsense");
        // Both start as MPEG4, a value that neither word stands for, so each extraction has to
        // overwrite its target, even for an unknown word.
        dvrCodec::Type first = dvrCodec::MPEG4;
        dvrCodec::Type second = dvrCodec::MPEG4;
        in >> first >> second;
        CHECK_EQUAL(int(dvrCodec::H264), int(first));
        CHECK_EQUAL(int(dvrCodec::UNKNOWN_CODEC), int(second));
    }

    TEST(FileFormatsMatchWithoutCaseAndNameTheirExtensions)
    {
        // Unlike codec identifiers, format names ignore case, so "oGg" is found.
        struct Case {
            char const* text;
            dvrCodec::FileFormat format;
        } const cases[] = {{"avi", dvrCodec::AVI}, {"oGg", dvrCodec::OGG}, {"", dvrCodec::UNKNOWN_FILE_FORMAT},
                           {"pienet ranskalaiset ja juoma", dvrCodec::UNKNOWN_FILE_FORMAT}};
        for (Case const& c : cases)
            dvr::testing::checkCaseEqual(__LINE__, c.text, int(c.format), int(dvrCodec::getFileFormat(c.text)));
        // AUTO_FILEFORMAT has an extension of its own, mp4, and a number outside the enumeration
        // gets an empty text.
        struct Extension {
            dvrCodec::FileFormat format;
            char const* extension;
        } const extensions[] = {{dvrCodec::AVI, "avi"},  {dvrCodec::MATROSKA, "mkv"}, {dvrCodec::WEBM, "webm"},
                                {dvrCodec::OGG, "ogg"},  {dvrCodec::AUTO_FILEFORMAT, "mp4"},
                                {dvrCodec::UNKNOWN_FILE_FORMAT, ""}, {static_cast<dvrCodec::FileFormat>(42), ""}};
        for (Extension const& e : extensions)
            dvr::testing::checkCaseEqual(__LINE__, int(e.format), std::string(e.extension),
                                         dvrCodec::getExtension(e.format));
        // Vector equality compares position by position, so the order of the names is fixed as
        // well.
        CHECK(dvrCodec::getFileFormats() ==
              (std::vector<std::string>{"AUTO", "MP4", "AVI", "MOV", "MKV", "WebM", "Ogg"}));
    }

    TEST(SettingsAndExportChoices)
    {
        std::unique_ptr<dvrCodec> codec = dvrCodec::create(dvrCodec::ENCODER, dvrCodec::MPEG4);
        REQUIRE CHECK(codec != nullptr);
        CHECK_EQUAL(50, codec->getQuality());
        CHECK_EQUAL(25, codec->getFrameRate());
        CHECK_EQUAL(5, codec->getKeyframeRate());
        // Qualities outside 0 to 100 are clamped, not rejected: 150 becomes 100 and -3 becomes 0.
        codec->setQuality(150);
        CHECK_EQUAL(100, codec->getQuality());
        codec->setQuality(-3);
        CHECK_EQUAL(0, codec->getQuality());

        CHECK(!dvrCodec::Resolution(99, 100, "").isValid());
        // 101 x 200 is larger than the accepted 100 x 100 on both sides, so validity is more than
        // a minimum size.
        CHECK(!dvrCodec::Resolution(101, 200, "").isValid());
        CHECK(dvrCodec::Resolution(100, 100, "").isValid());
        CHECK_EQUAL(10u, dvrCodec::getResolutions().size());
        CHECK(dvrCodec::getResolutions().back() == math::Size_template<int>(3840, 2160));
        CHECK_EQUAL(60, dvrCodec::getFramerates().back().fps);

        // The list is tried in three stages: no such setting, the setting without options, then
        // two options. The first two both give an empty list.
        dvrSettingSet settings;
        CHECK(dvrCodec::getQualities(&settings).empty());
        settings.addHidden(dvr::UString("exportquality"), DVR_VALUE_INT);
        CHECK(dvrCodec::getQualities(&settings).empty());
        settings.addOption(dvr::UString("exportquality"), dvr::UString("Best"), 100);
        settings.addOption(dvr::UString("exportquality"), dvr::UString("Low"), 0);
        std::vector<dvrCodec::Quality> const qualities = dvrCodec::getQualities(&settings);
        REQUIRE CHECK_EQUAL(2u, qualities.size());
        // Options keep the order in which they were added. A Quality compares as its number and
        // carries the option's text as label.
        CHECK(qualities[0] == 100 && qualities[0].label == "Best");
        CHECK(qualities[1] == 0 && qualities[1].label == "Low");
    }

    TEST(CreateMakesTheImplementationOfTheType)
    {
        // MP44 is a named type, yet create makes nothing for it, so a null result has to be
        // expected for named types too.
        CHECK(dvrCodec::create(dvrCodec::DECODER, dvrCodec::MP44) == nullptr);
        CHECK(dvrCodec::create(dvrCodec::DECODER, dvrCodec::UNKNOWN_CODEC) == nullptr);
        CHECK(dvrCodec::create(dvrCodec::DECODER, static_cast<dvrCodec::Type>(-2)) == nullptr);
        std::unique_ptr<dvrCodec> png = dvrCodec::create(dvrCodec::ENCODER, std::string("PNG"));
        REQUIRE CHECK(png != nullptr);
        CHECK(dynamic_cast<dvrCodec_ffmpeg*>(png.get()) != nullptr);
        CHECK_EQUAL(int(dvrCodec::PNG), int(png->getType()));
        CHECK(png->isEncoder() && !png->isDecoder());

        ::unsetenv("VLX_USE_FFMPEG_JPEG");
        // The variable is removed beforehand because the environment the tests run in may already
        // have it.
        std::unique_ptr<dvrCodec> jpeg = dvrCodec::create(dvrCodec::ENCODER | dvrCodec::DECODER, dvrCodec::MJPG);
        CHECK(dynamic_cast<dvrCodec_jpeg*>(jpeg.get()) != nullptr);
        CHECK_EQUAL(50, jpeg->getQuality());
        CHECK_EQUAL(1, jpeg->getKeyframeRate());
        ::setenv("VLX_USE_FFMPEG_JPEG", "", 1);
        // The same process got the libjpeg class a moment ago, so create looks at the variable on
        // each call and does not remember the first answer.
        std::unique_ptr<dvrCodec> viaFfmpeg = dvrCodec::create(dvrCodec::DECODER, dvrCodec::MJPG);
        ::unsetenv("VLX_USE_FFMPEG_JPEG");
        CHECK(dynamic_cast<dvrCodec_ffmpeg*>(viaFfmpeg.get()) != nullptr);
        // MJPG has a keyframe rate of 1 with either class, against 5 for MPEG4 above, as every
        // JPEG frame stands alone.
        CHECK_EQUAL(1, viaFfmpeg->getKeyframeRate());
    }
}
