// The lookup tables of the fisheye dewarper: the lens projections, the lens table of one plane, and
// the table that names for each output pixel the input pixel it copies.
#pragma once

#include "image/pixel_format.h"
#include "runtime/shared_object.h"
#include "tools/geometry.h"
#include "tools/matrix.h"
#include "tools/vector.h"

#include <cstdint>
#include <optional>
#include <vector>

// Fisheye radius, in pixels of the fisheye picture, of a ray whose distance on the flat image plane at
// focal length f is d pixels. All give 0 for d = 0.
float equidistantProjection(float d, float f);
float equisolidProjection(float d, float f);
float orthographicProjection(float d, float f);
float stereographicProjection(float d, float f);

// One plane's lens table: entry d is the fisheye radius of flat distance d; the table ends at the
// first distance whose radius lies outside the circle. Absent (values empty optional) until built.
struct LensTable {
    std::optional<std::vector<float>> values;
    float focalPixels = 0;
    std::int32_t radiusPixels = 0;

    std::uint32_t count() const { return values ? static_cast<std::uint32_t>(values->size()) : 0; }
};

// One output plane's map: entry y · lineWidth + x is the input pixel index sy · inLineWidth + sx that
// output pixel (x, y) copies, or -1 for a pixel that sees nothing (and is never written). Shared by
// handles; read-only once built, so any thread may read it.
struct DewarpTable {
    std::vector<std::int32_t> map;
};

// The line width of a plane in pixels (U/V pairs for plane 1 of NV12) from the description's
// lineWidth, and the size of a plane (chroma planes of YUV420P and NV12 halved).
int planeLineWidth(unsigned plane, int lineWidth, dvr::PixelFormat format);
math::Size_template<int> planeSize(unsigned plane, int width, int height, dvr::PixelFormat format);

// The builders: input plane size and line width (pixels), output plane size and line width, circle
// centre (percent), circle radius (percent of half the plane height), view matrix and the plane's lens
// table, which they only read. Raise std::bad_alloc when memory runs out.
//
// The rendering builder works on four output pixels at a time: a group of which one pixel sees nothing
// (ray behind the lens, beyond the lens table, source outside the input plane) stays -1 as a whole.
dvrSharedObject<DewarpTable> createDewarpTable_SSE(math::Size_template<int> inSize, int inLineWidth,
                                                   math::Size_template<int> outSize, int outLineWidth,
                                                   math::Vector_template<int> center, int radius,
                                                   math::Matrix4_template<float> const& view, LensTable const* lens);
// Per-pixel reference forms that skip the input bound check; never used to render.
dvrSharedObject<DewarpTable> createDewarpTable_Simple(math::Size_template<int> inSize, int inLineWidth,
                                                      math::Size_template<int> outSize, int outLineWidth,
                                                      math::Vector_template<int> center, int radius,
                                                      math::Matrix4_template<float> const& view,
                                                      LensTable const* lens);
dvrSharedObject<DewarpTable> createDewarpTable(math::Size_template<int> inSize, int inLineWidth,
                                               math::Size_template<int> outSize, int outLineWidth,
                                               math::Vector_template<int> center, int radius,
                                               math::Matrix4_template<float> const& view, LensTable const* lens);
