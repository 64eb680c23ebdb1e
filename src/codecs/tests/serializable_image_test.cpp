// Pictures inside serialised records: the member texts, encoding once per picture, decoding once per
// text, copies, bad texts and the XML form read back.
#include "codecs/serializable_image.h"

#include "codec_fixture.h"
#include "testing/case_check.h"
#include "tools/serializable_object_model.h"
#include "tools/xml_serializer.h"

#include <UnitTest++/UnitTestPP.h>

using codec_test::CodecFixture;

namespace {

// Follows a SerializableImage through its text members: assigning a picture encodes it into them
// as JPEG, and getImage() decodes them when no picture is held. The tests reach the texts by name
// through member() and text(), so they can change one text without touching the others. JPEG loses
// detail, so a decoded picture only has to stay below a mean difference of 8, while a kept picture
// must be equal.
dvr::Serializable& member(dvr::SerializableImage& image, char const* name)
{
    return *image.getSerializableMembers().at(dvr::UString::fromUTF8(name));
}

std::string text(dvr::SerializableImage& image, char const* name)
{
    return member(image, name).getValueString().getUTF8();
}

} // namespace

SUITE(SerializableImage)
{
    TEST_FIXTURE(CodecFixture, NewImageIsEmptyText)
    {
        dvr::SerializableImage image;
        CHECK_EQUAL("image", image.getTypeName().getUTF8());
        std::vector<std::string> names;
        for (auto const& [name, value] : image.getSerializableMembers())
            names.push_back(name.getUTF8());
        // The vector comparison also checks the order, which is alphabetical by member name.
        CHECK(names == std::vector<std::string>({"codec", "data", "height", "width"}));
        CHECK_EQUAL("undefined", text(image, "codec"));
        CHECK_EQUAL("", text(image, "data"));
        CHECK_EQUAL("0", text(image, "height"));
        CHECK_EQUAL("0", text(image, "width"));
        CHECK(!image.getImage().isOk());
        // An empty picture does not encode: nothing changes.
        image = dvrImage();
        CHECK_EQUAL("undefined", text(image, "codec"));
    }

    TEST_FIXTURE(CodecFixture, AssignedPictureIsKeptAndCopiesDecodeTheText)
    {
        // RGB32 differs from the RGB24 that decoding gives, so the pixel format shows below
        // whether a picture was kept or decoded.
        dvrImage const source = codec_test::gradient(64, 48).convert(dvr::RGB32);
        dvr::SerializableImage image(source);
        CHECK_EQUAL("MJPG", text(image, "codec"));
        CHECK_EQUAL("64", text(image, "width"));
        CHECK_EQUAL("48", text(image, "height"));
        CHECK(text(image, "data").rfind("/9j/", 0) == 0); // the JPEG start marker in Base64
        // Exact equality holds only because the assigned picture itself is returned; a trip
        // through JPEG would change the format and the values.
        CHECK(image.getImage() == source);

        // The copy takes over the texts but not the kept picture, so its first getImage() has to
        // decode.
        dvr::SerializableImage const copy(image);
        dvrImage const decoded = copy.getImage();
        CHECK(decoded.getPixelFormat() == dvr::RGB24);
        CHECK(codec_test::meanDifference(decoded, source) < 8);
        CHECK(copy.getImage() == decoded); // decoded once, then cached

        // The same picture again is not encoded again: the text set in between stays.
        member(image, "data").setValue(dvr::UString::fromUTF8(text(image, "data").substr(0, 40)));
        // Encoding again would replace the shortened text with a full one, so a size still at 40
        // shows that the assignment left the texts alone.
        image = source;
        CHECK_EQUAL(40u, text(image, "data").size());
    }

    TEST_FIXTURE(CodecFixture, XmlFormReadsBack)
    {
        dvr::SerializableImage image(codec_test::gradient(32, 16));
        std::string const xml = dvr::XMLSerializer().serialize(image);
        CHECK(xml.find("<codec name=\"codec\">MJPG</codec>") != std::string::npos);
        CHECK(xml.find("<int name=\"width\">32</int>") != std::string::npos);
        std::unique_ptr<dvr::SerializableObjectModel> const model =
            dvr::XMLSerializer().doParse(xml.data(), unsigned(xml.size()));
        REQUIRE CHECK(model != nullptr);
        dvr::SerializableImage read;
        // The values reach the new image only through the parsed model, so the picture below is
        // decoded from the text in the XML.
        read.copyValues(*model);
        CHECK(codec_test::meanDifference(read.getImage(), codec_test::gradient(32, 16)) < 8);
    }

    TEST_FIXTURE(CodecFixture, BadTextsAreRefused)
    {
        // One text offered to the codec member, whether setValue() takes it, and the codec text
        // expected afterwards.
        struct Case {
            char const* text;
            bool accepted;
            char const* codec;
        } const cases[] = {
            {"MJPG", true, "MJPG"}, {"", false, "H264"}, {"MJPG H264", false, "H264"}, {"jpeg", true, "undefined"},
        };
        for (Case const& c : cases) {
            dvr::SerializableImage image;
            // Starting from H264 tells the outcomes apart: a refused text leaves H264 standing,
            // while "jpeg" is accepted and turns the codec into "undefined".
            member(image, "codec").setValue(dvr::UString("H264"));
            CHECK_CASE_EQUAL(c.text, c.accepted, member(image, "codec").setValue(dvr::UString::fromUTF8(c.text)));
            CHECK_CASE_EQUAL(c.text, std::string(c.codec), text(image, "codec"));
        }

        dvr::SerializableImage const good(codec_test::gradient(32, 16));
        dvr::SerializableImage image(good);
        std::string const valid = text(image, "data");
        member(image, "data").setValue(dvr::UString("not*base64"));
        CHECK(!image.getImage().isOk());
        // Asking again after a failed decoding must give the same answer.
        CHECK(!image.getImage().isOk());
        // A new data text must lead to a new decoding, so the earlier failure may not stick.
        member(image, "data").setValue(dvr::UString::fromUTF8(valid));
        CHECK(image.getImage().isOk());
        // Sizes from outside that no picture has.
        member(image, "width").setValue(dvr::UString("-5"));
        // Sixty Base64 characters stand for at most 45 bytes, so the JPEG data is cut short as
        // well. Setting the text also makes the image decode again, now with the negative width in
        // place.
        member(image, "data").setValue(dvr::UString::fromUTF8(valid.substr(0, 60)));
        CHECK(!image.getImage().isOk());
    }
}
