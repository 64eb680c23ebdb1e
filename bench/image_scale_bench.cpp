// Timing of scaling 1080p pictures to the preview size, one new picture per frame: with the kept
// scaling context of dvrImageScaler, and with dvrImage::transform and its per-thread context cache,
// beside a libswscale context made and freed for every frame, measured in the same run.
//
// Usage: bench_image_scale   prints, per case, microseconds per frame (wall clock, best of three
// rounds of 200 frames) and the ratio to the per-frame context.
#include "image/image.h"
#include "image/image_scaler.h"
#include "image/image_settings.h"
#include "image/tests/picture_settings.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kSourceWidth = 1920;
constexpr unsigned kSourceHeight = 1080;
constexpr unsigned kPreviewWidth = 640;
constexpr unsigned kPreviewHeight = 360;
constexpr int kFrames = 200;

// A new decoded-looking frame (rows aligned to 32) with a moving pattern.
dvrImage frame(int index)
{
    dvrImage picture(kSourceWidth, kSourceHeight, dvr::YUV420P, std::nullopt, 32);
    for (unsigned plane = 0; plane < 3; ++plane)
        std::memset(const_cast<std::uint8_t*>(picture.getPlane(plane)), (index * 7 + static_cast<int>(plane) * 50) & 0xff,
                    static_cast<std::size_t>(picture.getPlaneSize(plane)));
    return picture;
}

// Microseconds per frame of the best of three rounds; making the source frames is not timed.
template <typename Scale> double microsecondsPerFrame(Scale scale)
{
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        std::chrono::steady_clock::duration spent{};
        for (int i = 0; i < kFrames; ++i) {
            dvrImage const source = frame(i);
            auto const begin = std::chrono::steady_clock::now();
            dvrImage const scaled = scale(source);
            spent += std::chrono::steady_clock::now() - begin;
            if (!scaled.isOk())
                std::fprintf(stderr, "scaling failed\n");
        }
        double const perFrame = std::chrono::duration<double, std::micro>(spent).count() / kFrames;
        if (round == 0 || perFrame < best)
            best = perFrame;
    }
    return best;
}

// The form without reuse: a context made and freed around every frame.
dvrImage scalePerCall(dvrImage const& source)
{
    SwsContext* context = sws_getContext(
        static_cast<int>(kSourceWidth), static_cast<int>(kSourceHeight),
        static_cast<AVPixelFormat>(dvr::toFfmpegFormat(dvr::YUV420P)), static_cast<int>(kPreviewWidth),
        static_cast<int>(kPreviewHeight), static_cast<AVPixelFormat>(dvr::toFfmpegFormat(dvr::YUV420P)), SWS_AREA,
        nullptr, nullptr, nullptr);
    dvrImage result(kPreviewWidth, kPreviewHeight, dvr::YUV420P, source.getTime(), 16);
    std::uint8_t const* from[4] = {source.getPlane(0), source.getPlane(1), source.getPlane(2), nullptr};
    int const fromLines[4] = {source.getLinesize(0), source.getLinesize(1), source.getLinesize(2), 0};
    std::uint8_t* to[4] = {const_cast<std::uint8_t*>(result.getPlane(0)), const_cast<std::uint8_t*>(result.getPlane(1)),
                           const_cast<std::uint8_t*>(result.getPlane(2)), nullptr};
    int const toLines[4] = {result.getLinesize(0), result.getLinesize(1), result.getLinesize(2), 0};
    sws_scale(context, from, fromLines, 0, static_cast<int>(kSourceHeight), to, toLines);
    sws_freeContext(context);
    return result;
}

} // namespace

int main()
{
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> settings;

    double const perCall = microsecondsPerFrame(scalePerCall);
    dvrImageScaler scaler;
    double const kept = microsecondsPerFrame([&scaler](dvrImage const& source) {
        scaler.set(kSourceWidth, kSourceHeight, dvr::YUV420P, kPreviewWidth, kPreviewHeight, dvr::YUV420P, false);
        return scaler.scale(source);
    });
    double const transformed = microsecondsPerFrame([](dvrImage const& source) {
        return source.transform(kPreviewWidth, kPreviewHeight, false, std::nullopt, false, false, true);
    });

    std::printf("1920x1080 yuv420p to %ux%u, area averaging, %d new frames per round\n", kPreviewWidth, kPreviewHeight,
                kFrames);
    std::printf("%-42s %9.1f us per frame\n", "context made per frame (baseline)", perCall);
    std::printf("%-42s %9.1f us per frame   x%.2f\n", "dvrImageScaler, kept context", kept, kept / perCall);
    std::printf("%-42s %9.1f us per frame   x%.2f\n", "dvrImage::transform, halved, cached context", transformed,
                transformed / perCall);
    return 0;
}
