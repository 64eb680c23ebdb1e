// Tests of the built-in resource files: signing and checking (letter case, line ends of text files,
// altered bytes, empty files), the signing option's key file, a signing key from the installation
// settings file, pictures that do not decode, frames cut from picture sheets, and the registry of the
// built-in list.
#include "app/builtin_resources.h"
#include "app/installation_file.h"
#include "codecs/picture_codecs.h"
#include "image/image_settings.h"
#include "resources/resource_pictures.h"
#include "resources/resource_signing_key.h"
#include "resources/resources.h"
#include "web/server/http_server_resources.h"

#include "home_installation.h"
#include "image/tests/picture_settings.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "tools/brand.h"
#include "tools/path.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

using dvr::testing::HomeInstallation;

namespace {

struct FatalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void throwFatal(dvr::UString const& message)
{
    throw FatalError(message.getUTF8());
}

// A home installation with its resources folder, signing on and fatal errors thrown as FatalError.
class ResourceFixture {
public:
    ResourceFixture()
    {
        resources::setFatalErrorHandler(&throwFatal);
        resources::File::setSigning(true);
    }
    ~ResourceFixture()
    {
        resources::setFatalErrorHandler(nullptr);
        resources::File::setSigning(false);
    }

    std::string resourcePath(std::string const& name) const { return home.path("share/vorelt/resources/" + name); }
    void write(std::string const& name, std::string const& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(resourcePath(name)).parent_path());
        std::ofstream(resourcePath(name), std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string read(std::string const& name) const { return dvr::testing::TempFolder::read(resourcePath(name)); }

    // The message of the fatal error that action ends in; empty when it ends normally.
    template <typename Action> static std::string fatalMessage(Action action)
    {
        try {
            action();
        } catch (FatalError const& error) {
            return error.what();
        }
        return {};
    }

    HomeInstallation home;
    dvr::Installed<dvr::PictureCodecServices, dvr::CodecPictureServices> pictureCodecs;
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> imageSettings;
};

// A picture sheet of columns x rows cells of cell x cell pixels; cell k is filled with red k.
dvrImage sheetPicture(int columns, int rows, int cell, int extra = 0)
{
    int const width = columns * cell + extra;
    int const height = rows * cell + extra;
    dvrImage picture(static_cast<unsigned>(width), static_cast<unsigned>(height), dvr::RGB32, std::nullopt, 1);
    auto* rgba = const_cast<std::uint8_t*>(picture.getPlane(0));
    std::fill(rgba, rgba + picture.getPlaneSize(0), std::uint8_t{0});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int const k = std::min(y / cell, rows - 1) * columns + std::min(x / cell, columns - 1);
            std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            pixel[0] = static_cast<std::uint8_t>(k);
            pixel[3] = 255;
        }
    }
    return picture;
}

std::string pngOf(dvrImage const& picture)
{
    std::vector<std::uint8_t> png;
    dvr::encodePNG(picture, png);
    return std::string(png.begin(), png.end());
}

} // namespace

SUITE(Resources)
{
    TEST_FIXTURE(ResourceFixture, SigningWritesTheSignatureFileAndTheCheckComparesItExactly)
    {
        write("icons/a.png", "not a picture");
        resources::ImageFile signer(dvrPathWithParams::ResourceIcon, "a.png", dvr::Icon::Style::Single, {1, 1});
        signer.init();
        std::string const signature = read("icons/.a.png.hmac");
        REQUIRE CHECK_EQUAL(66u, signature.size());
        CHECK_EQUAL(signer.getSignature().getUTF8() + "\r\n", signature);
        CHECK(!signer.getImage().isOk());
        CHECK_EQUAL("", fatalMessage([&] { signer.verify(); }));

        std::string const path = resourcePath("icons/a.png");
        struct Case {
            char const* name;
            std::string signatureFile;
            bool passes;
        } const cases[] = {
            {"exact digits", signature, true},
            {"digits and anything after them", signature.substr(0, 64) + "trailing", true},
            {"lower-case digits",
             [&] {
                 std::string lower = signature.substr(0, 64);
                 for (char& c : lower)
                     c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                 return lower;
             }(),
             false},
            {"other digits", std::string(64, '0'), false},
            {"too short", signature.substr(0, 63), false},
        };
        resources::File::setSigning(false);
        for (Case const& c : cases) {
            write("icons/.a.png.hmac", c.signatureFile);
            resources::ImageFile checked(dvrPathWithParams::ResourceIcon, "a.png", dvr::Icon::Style::Single, {1, 1});
            checked.init();
            std::string const message = fatalMessage([&] { checked.verify(); });
            CHECK_CASE_EQUAL(c.name, c.passes ? std::string() : path + ": Signature mismatch", message);
        }
        std::remove((resourcePath("icons/.a.png.hmac")).c_str());
        resources::ImageFile unsigned_(dvrPathWithParams::ResourceIcon, "a.png", dvr::Icon::Style::Single, {1, 1});
        unsigned_.init();
        CHECK_EQUAL(path + ": Signature mismatch", fatalMessage([&] { unsigned_.verify(); }));
    }

    TEST_FIXTURE(ResourceFixture, TextLineEndsDoNotChangeTheSignatureButAnAlteredByteDoes)
    {
        write("notes.json", "{\n\"productname\": \"Vorelt\"\n}\n");
        resources::TextFile notes(dvrPathWithParams::ResourceFile, "notes.json");
        notes.init();
        std::string const contents(notes.getContents().begin(), notes.getContents().end());
        CHECK_EQUAL("{\r\n\"productname\": \"Vorelt\"\r\n}\r\n", contents);

        resources::File::setSigning(false);
        write("notes.json", "{\r\n\"productname\": \"Vorelt\"\r\n}\r\n");
        resources::TextFile crlf(dvrPathWithParams::ResourceFile, "notes.json");
        crlf.init();
        CHECK_EQUAL("", fatalMessage([&] { crlf.verify(); }));

        write("notes.json", "{\n\"productname\": \"Vorelu\"\n}\n");
        resources::TextFile altered(dvrPathWithParams::ResourceFile, "notes.json");
        altered.init();
        CHECK_EQUAL(resourcePath("notes.json") + ": Signature mismatch", fatalMessage([&] { altered.verify(); }));
    }

    TEST_FIXTURE(ResourceFixture, FilesThatCannotBeReadOrDecodedEndTheStart)
    {
        write("images/empty.png", "");
        write("images/broken.jpg", "not a picture");
        resources::ImageFile empty(dvrPathWithParams::ResourceImage, "empty.png", dvr::Icon::Style::Single, {1, 1});
        resources::ImageFile broken(dvrPathWithParams::ResourceImage, "broken.jpg", dvr::Icon::Style::Single, {1, 1});
        resources::File missing(dvrPathWithParams::ResourceImage, "missing.gif");
        CHECK_EQUAL("Invalid resource file: `empty.png'", fatalMessage([&] { empty.init(); }));
        CHECK_EQUAL("Failed to decode `broken.jpg'", fatalMessage([&] { broken.init(); }));
        CHECK_EQUAL("Failed to open `missing.gif'", fatalMessage([&] { missing.init(); }));
    }

    TEST_FIXTURE(ResourceFixture, TheSigningOptionNeedsAFileHoldingTheKeyBetweenQuotes)
    {
        dvr::testing::TempFolder folder;
        std::string const key = resources::SigningKey::instance().hex();
        struct Case {
            char const* name;
            std::optional<std::string> text; // the file's text, "KEY" standing for the key; none: no file
            bool signs;
        } const cases[] = {
            {"the key between quotes", "key: \"KEY\"\n", true},
            {"missing file", std::nullopt, false},
            {"key without quotes", "KEY", false},
            {"another key", "\"00112233\"", false},
        };
        for (Case const& c : cases) {
            std::string const file = (folder.path() / c.name).string();
            if (c.text) {
                std::string text = *c.text;
                if (std::size_t const at = text.find("KEY"); at != std::string::npos)
                    text.replace(at, 3, key);
                folder.write(c.name, text);
            }
            CHECK_CASE_EQUAL(c.name, c.signs, resources::File::signingRequested(dvr::UString::fromUTF8(file)));
        }
        CHECK(!resources::File::signingRequested(std::nullopt));
    }

    TEST_FIXTURE(ResourceFixture, ResourcesAreSignedAndCheckedUnderTheInstallationsKey)
    {
        struct DefaultKeyAfterwards {
            ~DefaultKeyAfterwards() { resources::SigningKey::instance().restoreDefault(); }
        } const restore;
        std::string const key = "0F1E2D3C4B5A69788796A5B4C3D2E1F00F1E2D3C4B5A69788796A5B4C3D2E1F0";
        std::filesystem::create_directories(std::filesystem::path(home.installationFile()).parent_path());
        std::ofstream(home.installationFile()) << "resourcesigningkey=" << key << "\n";
        std::filesystem::permissions(home.installationFile(), std::filesystem::perms::owner_read);
        dvr::UString error;
        REQUIRE CHECK(dvr::loadInstallationSettings(error));

        // The build's signing option works with the key the installation file gives, and only with it.
        dvr::testing::TempFolder keys;
        std::string const keyFile = keys.write("key", "\"" + key + "\"\n").string();
        std::string const defaultKeyFile =
            keys.write("default", "\"" + std::string(resources::SigningKey::defaultKeyHex) + "\"\n").string();
        CHECK(resources::File::signingRequested(dvr::UString::fromUTF8(keyFile)));
        CHECK(!resources::File::signingRequested(dvr::UString::fromUTF8(defaultKeyFile)));

        write("icons/b.png", "not a picture either");
        resources::ImageFile signer(dvrPathWithParams::ResourceIcon, "b.png", dvr::Icon::Style::Single, {1, 1});
        signer.init();
        CHECK_EQUAL(signer.getSignature().getUTF8() + "\r\n", read("icons/.b.png.hmac"));
        CHECK_EQUAL("", fatalMessage([&] { signer.verify(); }));

        // Under the built-in key the same bytes sign otherwise, and the file signed above fails.
        resources::File::setSigning(false);
        resources::SigningKey::instance().restoreDefault();
        resources::ImageFile checked(dvrPathWithParams::ResourceIcon, "b.png", dvr::Icon::Style::Single, {1, 1});
        checked.init();
        CHECK(checked.getSignature() != signer.getSignature());
        CHECK_EQUAL(resourcePath("icons/b.png") + ": Signature mismatch", fatalMessage([&] { checked.verify(); }));
    }

    TEST_FIXTURE(ResourceFixture, FramesAreCutRowByRowFromTheSheetAndKeptAsPNG)
    {
        struct Case {
            char const* name;
            int extra; // pixels beyond a whole number of cells: the cell size is rounded down
        } const cases[] = {{"exact grid", 0}, {"grid with remainder", 3}};
        for (Case const& c : cases) {
            write("icons/sheet.png", pngOf(sheetPicture(10, 14, 4, c.extra)));
            resources::ImageFile sheet(dvrPathWithParams::ResourceIcon, "sheet.png", dvr::Icon::Style::Sheet, {10, 14});
            resources::Sprite frame(sheet, 56);
            CHECK_CASE_EQUAL(c.name, std::string("sheet[56].png"), frame.getName().getUTF8());
            CHECK_CASE(c.name, resources::File::find("sheet[56].png") == &frame);
            sheet.init();
            frame.init();
            CHECK_CASE(c.name, frame.verify());
            dvrImage const cut = dvrImage::fromPNG(frame.getContents()).convert(dvr::RGB32);
            REQUIRE CHECK_CASE(c.name, cut.isOk());
            CHECK_CASE_EQUAL(c.name, 4u, cut.getWidth());
            CHECK_CASE_EQUAL(c.name, 4u, cut.getHeight());
            // Cell 56 is column 6 of row 5.
            CHECK_CASE_EQUAL(c.name, 56, static_cast<int>(cut.getPlane(0)[0]));
            CHECK_CASE_EQUAL(c.name, 56, static_cast<int>(cut.getPlane(0)[3 * cut.getLinesize(0) + 3 * 4]));
        }
        write("icons/flat.png", "not a picture");
        resources::ImageFile flat(dvrPathWithParams::ResourceIcon, "flat.png", dvr::Icon::Style::Sheet, {10, 14});
        resources::Sprite fromNothing(flat, 6);
        flat.init();
        fromNothing.init();
        CHECK(fromNothing.getContents().empty());
        CHECK(!fromNothing.getImage().isOk());
    }
}

SUITE(BuiltinResources)
{
    TEST_FIXTURE(ResourceFixture, BrandTextsAreReadOnceFromTheCheckedBytes)
    {
        write("brand.json", "{\"productname\": \"Checked\", \"configdirname\": \"checked\"}\n");
        struct BrandFromDiskAfterwards {
            ~BrandFromDiskAfterwards() { dvr::useBrandFileContents(std::nullopt); }
        } const restore;
        resources::File::initBrand();

        // Changed on disk after it was read and signed: the brand keeps the bytes that were checked.
        write("brand.json", "{\"productname\": \"Changed\", \"configdirname\": \"changed\"}");
        CHECK(resources::brand.verify());
        CHECK_EQUAL("Checked", getProductName().getUTF8());
        CHECK_EQUAL(dvr::UString::fromUTF8(home.home() + "/.checked"), userConfigDirectory());
    }

    TEST(EveryFileAndFrameIsRegisteredOnceUnderItsName)
    {
        std::vector<dvr::UString> const names = resources::File::names();
        CHECK_EQUAL(94u, names.size());
        CHECK(resources::File::find("sprite_16[56].png") == &resources::sprite_16_56);
        CHECK_EQUAL(&resources::sprite_16, &resources::sprite_16_56.getSheet());
        CHECK(resources::File::find("brand.json") == &resources::brand);
        CHECK(resources::File::find("dvrrec.ico") == &resources::voreltrec);
        CHECK(resources::File::find("settings.png") == &resources::settomgs_web);
        CHECK(resources::File::find("nothing.png") == nullptr);
        CHECK(resources::File::find("button_sprite_32.png") != nullptr);
        CHECK(resources::File::find("button_sprite_32[0].png") == nullptr);
    }
}
