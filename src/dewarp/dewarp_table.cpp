// The lens projections and the builders of the dewarp tables.
#include "dewarp/dewarp_table.h"

#include <emmintrin.h>

#include <cmath>

namespace {

double angleOf(float d, float f)
{
    return std::atan(static_cast<double>(d / f));
}

struct Geometry {
    float cx;
    float cy;
    float radius;
    int inW;
    int inH;
    int outW;
    int outH;
};

Geometry geometryOf(math::Size_template<int> inSize, math::Size_template<int> outSize,
                    math::Vector_template<int> center, int radius)
{
    Geometry g{};
    g.cx = static_cast<float>(center.x) * static_cast<float>(inSize.GetWidth()) / 100.0f;
    g.cy = static_cast<float>(center.y) * static_cast<float>(inSize.GetHeight()) / 100.0f;
    g.radius = static_cast<float>(static_cast<int>(static_cast<float>(radius) *
                                                   (0.5f * static_cast<float>(inSize.GetHeight())) / 100.0f));
    g.inW = inSize.GetWidth();
    g.inH = inSize.GetHeight();
    g.outW = outSize.GetWidth();
    g.outH = outSize.GetHeight();
    return g;
}

dvrSharedObject<DewarpTable> emptyTable(int outH, int outLineWidth)
{
    dvrSharedObject<DewarpTable> table(new DewarpTable);
    table->map.assign(static_cast<std::size_t>(std::max(outH, 0)) * static_cast<std::size_t>(std::max(outLineWidth, 0)),
                      -1);
    return table;
}

// The reference walk: every pixel decided by itself, with the ray given per pixel.
template <typename Ray>
dvrSharedObject<DewarpTable> referenceTable(Geometry const& g, int inLineWidth, int outLineWidth, LensTable const* lens,
                                            Ray const& ray)
{
    dvrSharedObject<DewarpTable> table = emptyTable(g.outH, outLineWidth);
    std::uint32_t const count = lens->count();
    float const xStep = 2.0f / static_cast<float>(g.outW);
    float const yStep = 2.0f / static_cast<float>(g.outH);
    for (int y = 0; y < g.outH; ++y) {
        float const yn = static_cast<float>(y) * yStep - 1.0f;
        for (int x = 0; x < g.outW; ++x) {
            float const xn = static_cast<float>(x) * xStep - 1.0f;
            float rx = 0;
            float ry = 0;
            float rz = 0;
            ray(xn, yn, rx, ry, rz);
            float const t = -g.radius / rz;
            if (t < 0)
                continue;
            float const X = rx * t;
            float const Y = ry * t;
            double const rho = std::sqrt(static_cast<double>(X * X + Y * Y));
            if (rho >= count)
                continue;
            std::uint32_t sx = 0;
            std::uint32_t sy = 0;
            if (rho == 0) {
                sx = static_cast<std::uint32_t>(g.cx);
                sy = static_cast<std::uint32_t>(g.cy);
            } else {
                float const r = (*lens->values)[static_cast<std::size_t>(rho)];
                sx = static_cast<std::uint32_t>(static_cast<std::int64_t>(static_cast<float>(X / rho) * r + g.cx));
                sy = static_cast<std::uint32_t>(static_cast<std::int64_t>(static_cast<float>(Y / rho) * r + g.cy));
            }
            table->map[static_cast<std::size_t>(y) * static_cast<std::size_t>(outLineWidth) + static_cast<std::size_t>(x)] =
                static_cast<std::int32_t>(sy * static_cast<std::uint32_t>(inLineWidth) + sx);
        }
    }
    return table;
}

} // namespace

float equidistantProjection(float d, float f)
{
    return static_cast<float>(static_cast<double>(f) * angleOf(d, f));
}

float equisolidProjection(float d, float f)
{
    return static_cast<float>(static_cast<double>(2.0f * f) * std::sin(angleOf(d, f) * 0.5));
}

float orthographicProjection(float d, float f)
{
    return static_cast<float>(static_cast<double>(f) * std::sin(angleOf(d, f)));
}

float stereographicProjection(float d, float f)
{
    return static_cast<float>(static_cast<double>(2.0f * f) * std::tan(angleOf(d, f) * 0.5));
}

int planeLineWidth(unsigned plane, int lineWidth, dvr::PixelFormat format)
{
    switch (format) {
    case dvr::YUV420P:
        return dvr::getLineSize(format, lineWidth, plane);
    case dvr::NV12:
        return plane == 0 ? dvr::getLineSize(format, lineWidth, 0) : dvr::getLineSize(format, lineWidth, plane) >> 1;
    case dvr::RGB24:
        return dvr::getLineSize(format, lineWidth, plane) / 3;
    default:
        return lineWidth;
    }
}

math::Size_template<int> planeSize(unsigned plane, int width, int height, dvr::PixelFormat format)
{
    if ((format == dvr::YUV420P || format == dvr::NV12) && plane != 0)
        return {width >> 1, height >> 1};
    return {width, height};
}

dvrSharedObject<DewarpTable> createDewarpTable_SSE(math::Size_template<int> inSize, int inLineWidth,
                                                   math::Size_template<int> outSize, int outLineWidth,
                                                   math::Vector_template<int> center, int radius,
                                                   math::Matrix4_template<float> const& view, LensTable const* lens)
{
    Geometry const g = geometryOf(inSize, outSize, center, radius);
    dvrSharedObject<DewarpTable> table = emptyTable(g.outH, outLineWidth);
    if (g.outW <= 0 || g.outH <= 0 || !lens->values)
        return table;
    float const* V = view.data();
    std::uint32_t const count = lens->count();
    float const* const values = lens->values->data();

    // Column terms, padded to whole groups of four.
    std::size_t const padded = (static_cast<std::size_t>(g.outW) + 3) / 4 * 4;
    std::vector<float> colX(padded);
    std::vector<float> colY(padded);
    std::vector<float> colZ(padded);
    float const xStep = 2.0f / static_cast<float>(g.outW);
    for (std::size_t x = 0; x < padded; ++x) {
        float const xn = static_cast<float>(x) * xStep - 1.0f;
        colX[x] = V[0] * xn;
        colY[x] = V[1] * xn;
        colZ[x] = V[2] * xn;
    }

    float const yStep = 2.0f / static_cast<float>(g.outH);
    __m128 const minusR = _mm_set1_ps(-g.radius);
    __m128 const zero = _mm_setzero_ps();
    for (int y = 0; y < g.outH; ++y) {
        float const yn = static_cast<float>(y) * yStep - 1.0f;
        __m128 const rX = _mm_set1_ps(V[4] * yn + V[12]);
        __m128 const rY = _mm_set1_ps(V[5] * yn + V[13]);
        __m128 const rZ = _mm_set1_ps(V[6] * yn + V[14]);
        std::int32_t* const row = table->map.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(outLineWidth);
        for (int x0 = 0; x0 < g.outW; x0 += 4) {
            __m128 const t = _mm_div_ps(minusR, _mm_add_ps(_mm_loadu_ps(&colZ[static_cast<std::size_t>(x0)]), rZ));
            if (_mm_movemask_ps(_mm_cmplt_ps(t, zero)) != 0)
                continue;
            __m128 const X = _mm_mul_ps(_mm_add_ps(rX, _mm_loadu_ps(&colX[static_cast<std::size_t>(x0)])), t);
            __m128 const Y = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(&colY[static_cast<std::size_t>(x0)]), rY), t);
            __m128 const rho = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(X, X), _mm_mul_ps(Y, Y)));
            alignas(16) float xs[4];
            alignas(16) float ys[4];
            alignas(16) float rhos[4];
            alignas(16) std::int32_t indices[4];
            _mm_store_ps(xs, X);
            _mm_store_ps(ys, Y);
            _mm_store_ps(rhos, rho);
            _mm_store_si128(reinterpret_cast<__m128i*>(indices), _mm_cvttps_epi32(rho));
            std::int32_t sources[4];
            bool inside = true;
            for (int lane = 0; lane < 4 && inside; ++lane) {
                // A NaN or too large distance converts to INT_MIN, which is far beyond the table too.
                if (static_cast<std::uint32_t>(indices[lane]) >= count) {
                    inside = false;
                    break;
                }
                float sxf = g.cx;
                float syf = g.cy;
                if (rhos[lane] != 0) {
                    float const r = values[indices[lane]];
                    sxf = xs[lane] / rhos[lane] * r + g.cx;
                    syf = ys[lane] / rhos[lane] * r + g.cy;
                }
                auto const sx = static_cast<std::int32_t>(sxf);
                auto const sy = static_cast<std::int32_t>(syf);
                inside = sx >= 0 && sx < g.inW && sy >= 0 && sy < g.inH;
                sources[lane] = sy * inLineWidth + sx;
            }
            if (!inside)
                continue;
            for (int lane = 0; lane < 4 && x0 + lane < g.outW; ++lane)
                row[x0 + lane] = sources[lane];
        }
    }
    return table;
}

dvrSharedObject<DewarpTable> createDewarpTable_Simple(math::Size_template<int> inSize, int inLineWidth,
                                                      math::Size_template<int> outSize, int outLineWidth,
                                                      math::Vector_template<int> center, int radius,
                                                      math::Matrix4_template<float> const& view,
                                                      LensTable const* lens)
{
    float const* V = view.data();
    return referenceTable(geometryOf(inSize, outSize, center, radius), inLineWidth, outLineWidth, lens,
                          [V](float xn, float yn, float& rx, float& ry, float& rz) {
                              rx = ((V[4] * yn + V[0] * xn) + V[8]) + V[12];
                              ry = ((V[5] * yn + V[1] * xn) + V[9]) + V[13];
                              rz = ((V[6] * yn + V[2] * xn) + V[10]) + V[14];
                          });
}

dvrSharedObject<DewarpTable> createDewarpTable(math::Size_template<int> inSize, int inLineWidth,
                                               math::Size_template<int> outSize, int outLineWidth,
                                               math::Vector_template<int> center, int radius,
                                               math::Matrix4_template<float> const& view, LensTable const* lens)
{
    float const* V = view.data();
    return referenceTable(geometryOf(inSize, outSize, center, radius), inLineWidth, outLineWidth, lens,
                          [V](float xn, float yn, float& rx, float& ry, float& rz) {
                              rx = V[0] * xn + (V[4] * yn + V[12]);
                              ry = V[1] * xn + (V[5] * yn + V[13]);
                              rz = V[2] * xn + (V[6] * yn + V[14]);
                          });
}
