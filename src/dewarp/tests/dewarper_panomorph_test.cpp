// The panomorph dewarper over the lens library: what it offers, the codes it passes, the lens and
// mount it takes from a picture's markers, refused set-ups and the geometry of its views.
#include "dewarp/dewarper_panomorph.h"

#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstring>
#include <string>

namespace {

// No core: settings stay in the dewarper's own set.
struct PanomorphFixture {
    objects_fixture::WithoutCore core;
};

// A 256 x 256 YUV 4:2:0 lens picture: a bright disc of radius 24 around the centre (along the lens
// axis), dark elsewhere, chroma 90.
dvrImage lensPicture(dvr::PixelFormat format = dvr::YUV420P)
{
    dvrImage picture(256, 256, format, std::nullopt, 1);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            bool const bright = (x - 128) * (x - 128) + (y - 128) * (y - 128) < 24 * 24;
            const_cast<std::uint8_t*>(picture.getPlane(0))[y * picture.getLinesize(0) + x] = bright ? 220 : 20;
        }
    for (unsigned plane = 1; plane < 3 && picture.getPlane(plane) != nullptr; ++plane)
        std::memset(const_cast<std::uint8_t*>(picture.getPlane(plane)), 90,
                    static_cast<std::size_t>(picture.getLinesize(plane) * picture.getPlaneHeight(plane)));
    return picture;
}

// The picture with the library's markers in its first bytes: a lens code and a camera position.
dvrImage withMarkers(dvrImage const& picture, std::string const& lens, std::uint8_t position)
{
    dvrImage const marked = picture.copy();
    auto* bytes = const_cast<std::uint8_t*>(marked.getPlane(0));
    std::memset(bytes, 0, 16);
    std::memcpy(bytes, "VLMK", 4);
    std::memcpy(bytes + 4, lens.data(), std::min<std::size_t>(lens.size(), 5));
    bytes[10] = position;
    return marked;
}

std::uint8_t lumaAt(dvrImage const& picture, int x, int y)
{
    return picture.getPlane(0)[y * picture.getLinesize(0) + x];
}

// A ready dewarper with the first lens, rendering 64 x 48 YUV 4:2:0 at the given position.
void prepare(dvrDewarper_panomorph& dewarper, DewarperMount mount, DewarperView view, int pan, int tilt, int zoom)
{
    dewarper.init();
    dewarper.setDewarperMount(mount);
    dewarper.setDewarperView(view);
    dewarper.setPanTiltZoom(pan, tilt, zoom);
    dewarper.savePosition();
    dewarper.setOutput({64, 48}, dvr::YUV420P);
}

} // namespace

SUITE(PanomorphDewarper)
{
    TEST_FIXTURE(PanomorphFixture, OffersItsViewsMountsAndTheLibrarysLenses)
    {
        dvrDewarper_panomorph dewarper;
        CHECK_EQUAL(DEWARPER_PANOMORPH, dewarper.getDewarperType());
        CHECK(dewarper.getType() == dvr::US("panomorphdewarper"));
        CHECK((std::vector<DewarperView>{DEWARPER_VIEW_SINGLE, DEWARPER_VIEW_PANORAMIC}) == dewarper.getViews());
        CHECK((std::vector<DewarperMount>{DEWARPER_MOUNT_CEILING, DEWARPER_MOUNT_WALL, DEWARPER_MOUNT_FLOOR}) ==
              dewarper.getMounts());
        CHECK(dewarper.getExtras().empty());
        std::vector<dvr::UString> const lenses = dewarper.getLenses();
        REQUIRE CHECK_EQUAL(IMV_CameraInterface::StaticGetLensDescriptionCount(), static_cast<int>(lenses.size()));
        dewarper.init();
        CHECK(dewarper.getLens() == lenses.front());

        dvrSharedObject<dvrObject> const made(dvrObject::create(dvr::US("panomorphdewarper"), dvr::US("p")));
        CHECK(made.dynamicCast<dvrDewarper_panomorph>());
    }

    TEST(CodesPassedToTheLibrary)
    {
        struct Case {
            char const* name;
            unsigned long expected, actual;
        };
        Case const cases[] = {
            {"ceiling", 1, panomorphPositionCode(DEWARPER_MOUNT_CEILING)},
            {"floor", 2, panomorphPositionCode(DEWARPER_MOUNT_FLOOR)},
            {"wall", 0, panomorphPositionCode(DEWARPER_MOUNT_WALL)},
            {"unknown mount", 2, panomorphPositionCode(static_cast<DewarperMount>(7))},
            {"NV12", 281, panomorphColourFormat(dvr::NV12)},
            {"format 0", 257, panomorphColourFormat(dvr::GRAY8)},
            {"RGB24", 260, panomorphColourFormat(dvr::RGB24)},
            {"panoramic", 2, panomorphViewCode(DEWARPER_VIEW_PANORAMIC)},
            {"unknown view", 0, panomorphViewCode(static_cast<DewarperView>(9))},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.expected, c.actual);
        CHECK_EQUAL(DEWARPER_MOUNT_FLOOR, panomorphMountOf(5));
        CHECK_EQUAL(DEWARPER_MOUNT_CEILING, panomorphMountOf(1));
    }

    TEST_FIXTURE(PanomorphFixture, ARefusedLensLeavesTheDewarperCleanAndThePositionAsItWas)
    {
        dvrDewarper_panomorph dewarper;
        prepare(dewarper, DEWARPER_MOUNT_CEILING, DEWARPER_VIEW_SINGLE, 10, 45, 90);
        dewarper.setLens(dvr::US("ZZ999"));
        dvrImage const result = dewarper.dewarp(lensPicture());
        CHECK(!dewarper.isPrepared());
        CHECK_EQUAL(0, lumaAt(result, 32, 24)); // the cleared output
        float pan = 500, tilt = -70, zoom = 5;
        dewarper.applyPanTiltZoom(pan, tilt, zoom);
        CHECK(pan == 500 && tilt == -70 && zoom == 5);

        dewarper.setLens(dewarper.getLenses().front());
        dewarper.dewarp(lensPicture());
        REQUIRE CHECK(dewarper.isPrepared());
        // Prepared on the ceiling: the library keeps the zoom and tilt within their limits.
        dewarper.applyPanTiltZoom(pan, tilt, zoom);
        CHECK_CLOSE(140.0F, pan, 0.01F);
        CHECK_EQUAL(0.0F, tilt);
        CHECK_EQUAL(40.0F, zoom);
    }

    TEST_FIXTURE(PanomorphFixture, PicturesTheLibraryCannotTakeGiveTheClearedOutput)
    {
        dvrDewarper_panomorph dewarper;
        prepare(dewarper, DEWARPER_MOUNT_WALL, DEWARPER_VIEW_SINGLE, 0, 0, 60);
        dewarper.setOutput({64, 48}, dvr::GRAY8);
        dvrImage const grey = lensPicture(dvr::GRAY8);
        CHECK_EQUAL(0, lumaAt(dewarper.dewarp(grey), 32, 24));
        CHECK(!dewarper.isPrepared());

        dewarper.setOutput({64, 48}, dvr::NV12);
        dvrImage const result = dewarper.dewarp(lensPicture(dvr::NV12));
        CHECK(dewarper.isPrepared());
        CHECK_EQUAL(90, result.getPlane(1)[12 * result.getLinesize(1) + 32]);
    }

    TEST_FIXTURE(PanomorphFixture, MarkersChangeTheLensAndMountOnlyToKnownValues)
    {
        dvrDewarper_panomorph dewarper;
        prepare(dewarper, DEWARPER_MOUNT_CEILING, DEWARPER_VIEW_SINGLE, 0, 90, 60);
        std::vector<dvr::UString> const lenses = dewarper.getLenses();
        REQUIRE CHECK(lenses.size() >= 2);
        std::string const other = lenses.back().getUTF8();

        dvrImage const marked = withMarkers(lensPicture(), other, 1);
        CHECK_EQUAL(0, lumaAt(dewarper.dewarp(marked), 32, 24)); // the frame that adopts the lens
        CHECK(dewarper.getLens() == lenses.back());
        dewarper.setOutput({64, 48}, dvr::YUV420P);
        CHECK_EQUAL(220, lumaAt(dewarper.dewarp(marked), 32, 24)); // the next frame renders
        CHECK(dewarper.isPrepared());

        // A code the library does not know is not taken; the frame renders.
        dewarper.setOutput({64, 48}, dvr::YUV420P);
        CHECK_EQUAL(220, lumaAt(dewarper.dewarp(withMarkers(lensPicture(), "QQ123", 1)), 32, 24));
        CHECK(dewarper.getLens() == lenses.back());

        // Camera position 2 on a ceiling dewarper: the mount becomes floor.
        dewarper.setOutput({64, 48}, dvr::YUV420P);
        dewarper.dewarp(withMarkers(lensPicture(), other, 2));
        CHECK_EQUAL(DEWARPER_MOUNT_FLOOR, dewarper.getDewarperMount());
        CHECK(!dewarper.isPrepared());
    }

    TEST_FIXTURE(PanomorphFixture, ViewsLookAlongOrAcrossTheLensAxis)
    {
        struct Case {
            char const* name;
            DewarperMount mount;
            DewarperView view;
            int tilt;
            int x, y;
            std::uint8_t luma;
        };
        // The bright disc lies on the lens axis: straight ahead of a camera tilted towards the axis,
        // far from the centre of one looking near the horizon; along the bottom of a ceiling panorama.
        Case const cases[] = {
            {"ceiling, along the axis", DEWARPER_MOUNT_CEILING, DEWARPER_VIEW_SINGLE, 90, 32, 24, 220},
            {"ceiling, near the horizon", DEWARPER_MOUNT_CEILING, DEWARPER_VIEW_SINGLE, 20, 32, 24, 20},
            {"floor, along the axis", DEWARPER_MOUNT_FLOOR, DEWARPER_VIEW_SINGLE, -90, 32, 24, 220},
            {"floor, near the horizon", DEWARPER_MOUNT_FLOOR, DEWARPER_VIEW_SINGLE, -20, 32, 24, 20},
            {"wall, straight ahead", DEWARPER_MOUNT_WALL, DEWARPER_VIEW_SINGLE, 0, 32, 24, 220},
            {"wall, looking up", DEWARPER_MOUNT_WALL, DEWARPER_VIEW_SINGLE, 60, 32, 24, 20},
            {"ceiling panorama, bottom", DEWARPER_MOUNT_CEILING, DEWARPER_VIEW_PANORAMIC, 90, 32, 47, 220},
            {"ceiling panorama, top", DEWARPER_MOUNT_CEILING, DEWARPER_VIEW_PANORAMIC, 90, 32, 0, 20},
        };
        for (Case const& c : cases) {
            dvrDewarper_panomorph dewarper;
            prepare(dewarper, c.mount, c.view, 0, c.tilt, 60);
            dvrImage const result = dewarper.dewarp(lensPicture());
            CHECK_CASE(c.name, dewarper.isPrepared());
            CHECK_CASE_EQUAL(c.name, unsigned{c.luma}, unsigned{lumaAt(result, c.x, c.y)});
        }
    }
}
