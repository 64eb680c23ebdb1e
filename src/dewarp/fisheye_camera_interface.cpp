// The view matrix, the lens tables, the per-plane table builds and the pixel copy of the fisheye
// dewarper's single view.
#include "dewarp/fisheye_camera_interface.h"

#include <future>

namespace {

constexpr float s_degrees = 0.0174533f;
constexpr float s_pi = 3.1415927f;

// Table positions and values count pixels, not bytes, so both are scaled by the pixel size. In
// NV12 plane 1, a pixel is a two-byte chroma pair: entry 3 with value 10 copies bytes 20 and 21 to
// bytes 6 and 7.
void copyPlane(dvr::PixelFormat format, unsigned plane, DewarpTable const& table, std::uint8_t const* source,
               std::uint8_t* destination, std::size_t entries)
{
    int bytes = 0;
    if (format == dvr::YUV420P || (format == dvr::NV12 && plane == 0))
        bytes = 1;
    else if (format == dvr::NV12 && plane == 1)
        bytes = 2;
    else if (format == dvr::RGB24 && plane == 0)
        bytes = 3;
    if (bytes == 0)
        return;
    // Bounded by both the table and the destination plane, so a table larger than the output
    // cannot write past its end.
    std::size_t const n = std::min(entries, table.map.size());
    for (std::size_t j = 0; j < n; ++j) {
        std::int32_t const from = table.map[j];
        // -1 marks an output pixel without a source; its old content stays.
        if (from == -1)
            continue;
        for (int b = 0; b < bytes; ++b)
            destination[j * static_cast<std::size_t>(bytes) + static_cast<std::size_t>(b)] =
                source[static_cast<std::size_t>(from) * static_cast<std::size_t>(bytes) + static_cast<std::size_t>(b)];
    }
}

} // namespace

math::Matrix4_template<float> DVR_FisheyeCameraInterface::viewMatrix(DewarperMount mount, float pan, float tilt,
                                                                     float zoom, std::int32_t outputWidth,
                                                                     std::int32_t outputHeight)
{
    math::Matrix4_template<float> rotation;
    // Ceiling and floor differ just in the sign of pan, while wall pans about Y instead of Z and
    // does so before the tilt. Rotations do not commute, so the order of the calls matters.
    switch (mount) {
    case DEWARPER_MOUNT_CEILING:
        rotation.RotateXRad(-tilt * s_degrees);
        rotation.RotateZRad(-pan * s_degrees);
        break;
    case DEWARPER_MOUNT_FLOOR:
        rotation.RotateXRad(-tilt * s_degrees);
        rotation.RotateZRad(pan * s_degrees);
        break;
    case DEWARPER_MOUNT_WALL:
        rotation.RotateYRad(-pan * s_degrees);
        rotation.RotateXRad(-tilt * s_degrees);
        break;
    default:
        break;
    }

    // The half width equals half the view angle in radians, not its tangent, so it stays finite at
    // 180. Zoom 140 gives m of about 0.778 and right of about 1.22, which is 70 degrees; an aspect
    // of 2 halves that to a top of about 0.61.
    float const m = s_degrees * zoom / s_pi;
    float const right = s_pi * m * 0.5f;
    float const left = -s_pi * m * 0.5f;
    float const aspect = static_cast<float>(static_cast<std::uint32_t>(outputWidth)) /
                         static_cast<float>(static_cast<std::uint32_t>(outputHeight));
    float const top = m * (s_pi / aspect) * 0.5f;
    float const bottom = -(s_pi / aspect) * m * 0.5f;
    math::Matrix4_template<float> projection;
    float* const p = projection.data();
    std::fill(p, p + 16, 0.0f);
    p[0] = 2 / (right - left);
    p[5] = 2 / (top - bottom);
    p[8] = (left + right) / (right - left);
    p[9] = (bottom + top) / (top - bottom);
    p[10] = 1.0408163f;
    p[11] = -1;
    p[14] = 2.0408163f;
    // Both matrices are inverted because the tables work backwards, from an output pixel to the
    // place in the source.
    return rotation.Inverse() * projection.Inverse();
}

void DVR_FisheyeCameraInterface::refreshLensTable(unsigned plane, dvr::PixelFormat format, int height)
{
    LensTable& lens = lensTables[plane];
    int const planeHeight = dvr::getPlaneHeight(format, height, plane);
    // Sizes are taken per plane, so subsampled chroma gets a smaller circle. For YUV420P of height
    // 1080 with radius and focal 100, plane 0 gives H and F of 540 and plane 1 gives 270.
    float const H = static_cast<float>(planeHeight / 2) * static_cast<float>(radius) / 100.0f;
    float const F = static_cast<float>(focal) * H / 100.0f;
    auto const J = static_cast<std::int32_t>(H);
    if (lens.values && lens.focalPixels == F && lens.radiusPixels == J)
        return;
    lens.focalPixels = F;
    lens.radiusPixels = J;
    lens.values.reset();
    std::vector<float> values;
    // Ends the loop for a projection that never exceeds the radius. The product is computed in 64
    // bits to avoid overflow; a radius of 0 gives an empty table that still counts as present.
    std::int64_t const limit = 10 * static_cast<std::int64_t>(J);
    for (std::int64_t d = 0; d < limit; ++d) {
        float const v = projection(static_cast<float>(d), F);
        if (v > static_cast<float>(J))
            break;
        values.push_back(v);
    }
    lens.values = std::move(values);
}

// A new position makes only the dewarp tables stale, so lens can be false then. A new projection
// needs lens true, because refreshLensTable compares focal length and radius and would keep values
// of the old projection.
void DVR_FisheyeCameraInterface::discardTables(bool lens)
{
    for (std::size_t i = 0; i < tables.size(); ++i) {
        tables[i] = {};
        if (lens)
            lensTables[i].values.reset();
    }
}

void DVR_FisheyeCameraInterface::dewarpToSingle(DewarperBuffer* in, DewarperBuffer* out, DewarperMount viewMount)
{
    int const planes = std::min(dvr::getPlaneCount(in->format), static_cast<int>(tables.size()));
    if (planes <= 0)
        return;
    math::Matrix4_template<float> const V = viewMatrix(viewMount, pan, tilt, zoom, out->width, out->height);

    bool missing = false;
    for (int i = 0; i < planes; ++i) {
        // Finished for each plane before any build starts, since the tasks read the lens tables
        // through pointers.
        refreshLensTable(static_cast<unsigned>(i), in->format, in->height);
        missing = missing || !tables[static_cast<std::size_t>(i)];
    }
    if (missing) {
        // One empty slot rebuilds the tables of all planes, which keeps them on the same view
        // matrix.
        std::vector<std::future<dvrSharedObject<DewarpTable>>> builds;
        for (int i = 0; i < planes; ++i) {
            auto const plane = static_cast<unsigned>(i);
            // Without a launch policy a build may run on another thread or be deferred until get.
            // The matrix, center and radius are copied into the task, but the lens table is passed
            // by address and must not change until the builds are done.
            builds.push_back(std::async(createDewarpTable_SSE, planeSize(plane, in->width, in->height, in->format),
                                        planeLineWidth(plane, in->lineWidth, in->format),
                                        planeSize(plane, out->width, out->height, out->format),
                                        planeLineWidth(plane, out->lineWidth, out->format), center, radius, V,
                                        &lensTables[plane]));
        }
        // In plane order; a failed build leaves the remaining futures to finish in their destructors.
        for (int i = 0; i < planes; ++i)
            tables[static_cast<std::size_t>(i)] = builds[static_cast<std::size_t>(i)].get();
    }

    std::uint8_t const* source = in->pixels;
    std::uint8_t* destination = out->pixels;
    // Tested after the builds, so a frame without pixels still prepares the tables for the next
    // one.
    if (source == nullptr || destination == nullptr)
        return;
    for (int i = 0; i < planes; ++i) {
        auto const plane = static_cast<unsigned>(i);
        // Counts whole lines including padding, as lineWidth and lineCount are used instead of the
        // visible size.
        math::Size_template<int> const size = planeSize(plane, out->lineWidth, out->lineCount, out->format);
        std::size_t const entries = static_cast<std::size_t>(std::max(size.GetWidth(), 0)) *
                                    static_cast<std::size_t>(std::max(size.GetHeight(), 0));
        if (tables[plane])
            copyPlane(out->format, plane, *tables[plane], source, destination, entries);
        // The planes lie one after another in a single buffer, so the pointers advance even when a
        // plane was not copied. For YUV420P with 640 by 480 lines, plane 1 starts at byte 307200
        // and plane 2 at 384000.
        source += dvr::getImageSize(in->format, in->lineWidth, in->lineCount, plane);
        destination += dvr::getImageSize(out->format, out->lineWidth, out->lineCount, plane);
    }
}
