// The fisheye tables against values worked out from the lens and view geometry.
#include "dewarp/dewarp_table.h"
#include "dewarp/fisheye_camera_interface.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cmath>

namespace {

// The reference setup: a 1000 x 1000 plane, circle centred, radius 500 pixels, focal length 500
// pixels, equidistant lens, looking 140 degrees wide.
struct Reference {
    DVR_FisheyeCameraInterface camera;
    math::Size_template<int> const size{1000, 1000};

    Reference()
    {
        camera.projection = &equidistantProjection;
        camera.center = {50, 50};
        // The projection must be set first, because the table holds its values for each distance.
        camera.refreshLensTable(0, dvr::GRAY8, 1000);
    }

    // Only mount, pan, tilt and zoom vary between tables; lens, sizes and circle stay fixed, so a
    // difference comes from the view alone.
    dvrSharedObject<DewarpTable> table(DewarperMount mount, float pan, float tilt, float zoom = 140)
    {
        auto const view = DVR_FisheyeCameraInterface::viewMatrix(mount, pan, tilt, zoom, 1000, 1000);
        return createDewarpTable_SSE(size, 1000, size, 1000, camera.center, 100, view, &camera.lensTables[0]);
    }
};

// An entry packs the source position as row * 1000 + column, or is -1 where the view pixel has no
// source.
std::int32_t entry(DewarpTable const& table, int x, int y)
{
    return table.map[static_cast<std::size_t>(y) * 1000 + static_cast<std::size_t>(x)];
}

} // namespace

// 500 · tan(1) is about 778.7, so 778 is the last whole distance inside the circle, and distances
// 0 to 778 make 779 entries.
TEST(LensTableEndsAtTheCircle)
{
    Reference reference;
    LensTable const& lens = reference.camera.lensTables[0];
    // 500 · atan(d / 500) first exceeds 500 at d = 779.
    CHECK_EQUAL(779u, lens.count());
    CHECK_EQUAL(0.0f, (*lens.values)[0]);
    CHECK_CLOSE(500 * std::atan(700.0 / 500.0), (*lens.values)[700], 1e-3);

    // Same focal length and radius: kept; a new height builds again.
    float const* before = lens.values->data();
    // An unchanged data address shows that the table was kept. After the next refresh the old
    // address is not used again; the radius of 250, half the new height, shows the rebuild.
    reference.camera.refreshLensTable(0, dvr::GRAY8, 1000);
    CHECK(before == reference.camera.lensTables[0].values->data());
    reference.camera.refreshLensTable(0, dvr::GRAY8, 500);
    CHECK_EQUAL(250, reference.camera.lensTables[0].radiusPixels);
}

// At distance 200 and focal length 300 the three formulas give about 173.9, 166.4 and 181.7, far
// enough apart for the tolerance to expose a mix-up.
TEST(ProjectionsAreZeroOnTheAxisAndFollowTheirFormulas)
{
    float (*const projections[])(float, float) = {&equidistantProjection, &equisolidProjection,
                                                   &orthographicProjection, &stereographicProjection};
    for (auto projection : projections)
        CHECK_EQUAL(0.0f, projection(0, 300));
    double const theta = std::atan(200.0 / 300.0);
    CHECK_CLOSE(600 * std::sin(theta / 2), equisolidProjection(200, 300), 1e-3);
    CHECK_CLOSE(300 * std::sin(theta), orthographicProjection(200, 300), 1e-3);
    CHECK_CLOSE(600 * std::tan(theta / 2), stereographicProjection(200, 300), 1e-3);
}

TEST(StraightDownTheLensAxis)
{
    Reference reference;
    auto const table = reference.table(DEWARPER_MOUNT_CEILING, 0, 0);
    // The source lies 273 pixels right of the centre. On the equidistant lens that is 273 / 500 =
    // 0.546 radians, about 31 degrees off the axis; the next check expects the same distance
    // downwards.
    CHECK_EQUAL(500 * 1000 + 773, entry(*table, 750, 500));
    CHECK_EQUAL(773 * 1000 + 500, entry(*table, 500, 750));
    CHECK_EQUAL(500 * 1000 + 500, entry(*table, 500, 500));
    // The view's corner looks past the lens circle and has no source.
    CHECK_EQUAL(-1, entry(*table, 0, 0));
}

// The middle view pixel looks straight along the turned axis, so its distance from the centre is
// 500 times the angle in radians. 45 degrees gives 392.7, hence 107 and 892; 30 degrees gives
// 261.8, hence 761 and 238. Fractions are cut off.
TEST(MountsTurnTheViewTheirWay)
{
    struct Case {
        char const* name;
        DewarperMount mount;
        float pan;
        float tilt;
        int sx;
        int sy;
    } const cases[] = {
        {"ceiling tilt 45", DEWARPER_MOUNT_CEILING, 0, 45, 500, 107},
        {"ceiling pan 90 tilt 45", DEWARPER_MOUNT_CEILING, 90, 45, 892, 500},
        {"floor tilt -45", DEWARPER_MOUNT_FLOOR, 0, -45, 500, 892},
        {"wall pan 30", DEWARPER_MOUNT_WALL, 30, 0, 761, 500},
        {"wall tilt 30", DEWARPER_MOUNT_WALL, 0, 30, 500, 238},
    };
    Reference reference;
    for (Case const& c : cases) {
        auto const table = reference.table(c.mount, c.pan, c.tilt);
        std::int32_t const value = entry(*table, 500, 500);
        CHECK_CASE_EQUAL(c.name, c.sy * 1000 + c.sx, value);
    }
}

TEST(ReferenceBuildersAgreeWithoutRotation)
{
    LensTable lens;
    // Filled by hand and not cut at the circle: the values go on rising towards 500 · π / 2, about
    // 785, far past the plane's size.
    std::vector<float> values(3000000);
    for (std::size_t d = 0; d < values.size(); ++d)
        values[d] = equidistantProjection(static_cast<float>(d), 500);
    lens.values = std::move(values);
    math::Matrix4_template<float> projection;
    float* const p = projection.data();
    // The fill clears the terms not set below. Equal x and y scales and no cross terms between
    // them leave the view unstretched and unrotated.
    std::fill(p, p + 16, 0.0f);
    p[0] = 4;
    p[5] = 4;
    p[10] = 1.0408163f;
    p[11] = -1;
    p[14] = 2.0408163f;
    // The builders take the inverse, which leads from view pixels back to rays.
    auto const view = projection.Inverse();
    math::Size_template<int> const size{1000, 1000};
    auto const simple = createDewarpTable_Simple(size, 1000, size, 1000, {50, 50}, 100, view, &lens);
    auto const columns = createDewarpTable(size, 1000, size, 1000, {50, 50}, 100, view, &lens);
    // Compares all entries of both maps. The centre check that follows rules out two maps that
    // agree only because both are empty.
    CHECK(simple->map == columns->map);
    CHECK_EQUAL(500 * 1000 + 500, simple->map[500 * 1000 + 500]);
}

TEST(GroupsOfFourAreMappedWhole)
{
    // A narrow input: the pixels near its right edge map outside it.
    Reference reference;
    auto const view = DVR_FisheyeCameraInterface::viewMatrix(DEWARPER_MOUNT_CEILING, 0, 0, 140, 1000, 1000);
    // Only the width shrinks; the line width stays 1000, so an entry's remainder by 1000 is still
    // its column.
    math::Size_template<int> const narrow{776, 1000};
    auto const sse = createDewarpTable_SSE(narrow, 1000, {1000, 1000}, 1000, {50, 50}, 100, view,
                                           &reference.camera.lensTables[0]);
    auto const simple = createDewarpTable_Simple(narrow, 1000, {1000, 1000}, 1000, {50, 50}, 100, view,
                                                 &reference.camera.lensTables[0]);
    // The group on row 500 whose first pixel still lies inside the narrow input and whose last does not.
    bool found = false;
    for (int x = 0; x + 3 < 1000 && !found; x += 4) {
        // The per-pixel map shows where each lane would land, which locates the group that
        // straddles column 776.
        std::int32_t const* reference4 = &simple->map[500 * 1000 + x];
        if (reference4[0] == -1 || reference4[3] == -1)
            continue;
        if (reference4[0] % 1000 < 776 && reference4[3] % 1000 >= 776) {
            found = true;
            // One lane outside the input is enough to leave all four unmapped, even the first,
            // whose own source is inside.
            for (int lane = 0; lane < 4; ++lane)
                CHECK_EQUAL(-1, sse->map[500 * 1000 + x + lane]);
        }
    }
    // Without this the test would pass unnoticed if no group crossed the edge.
    CHECK(found);
}

TEST(PlaneGeometryFollowsChromaSubsampling)
{
    CHECK_EQUAL(320, planeLineWidth(1, 640, dvr::YUV420P));
    // NV12 chroma is counted in pairs, not bytes, so it matches the planar format; likewise RGB24
    // keeps 640 pixels and is not multiplied by 3.
    CHECK_EQUAL(320, planeLineWidth(1, 640, dvr::NV12));
    CHECK_EQUAL(640, planeLineWidth(0, 640, dvr::RGB24));
    CHECK(planeSize(2, 640, 480, dvr::YUV420P) == math::Size_template<int>(320, 240));
    CHECK(planeSize(0, 640, 480, dvr::YUV420P) == math::Size_template<int>(640, 480));
}
