// The picture path of the live view's picture page for 16 cameras at a 100 ms interval: each round
// every camera's new 800 x 600 planar 4:2:0 picture (the size the page asks its playback cameras
// for) is reduced to the browser's 320 x 240 tile and compressed as JPEG by one encoder, as the page
// does before it frames it, beside libjpeg-turbo compressing the same pictures already at 320 x 240
// from their 4:2:0 planes, the form that costs it least, measured in the same run (the baseline's
// own scaling, the general one with its halving, is timed apart and not part of the ratio). The
// page's path stretches the pictures' studio-range levels to the full range JPEG holds; the
// baseline compresses the same full-range content, its tile stretched with its scaling (timed apart
// with it, outside the ratio), so that both compress pictures of the same contrast.
//
// Usage: bench_live_pictures [rounds]   (default 50 rounds, 5 s of pictures)
// Prints per camera and round the processor time of the page's path and of the baseline (ms), their
// ratio (goal: at most 1.5), and p50 and p99 of the time from a picture's capture to its JPEG being
// ready to send (goal: p99 within the 100 ms interval plus 50 ms), the cameras' pictures all captured
// at the start of a round (16 x 720 KB, mostly out of the cache by the time the page reads them, as
// a camera's decoded picture is) and compressed one after another as the page does; and the page's
// path again on each picture made just before it, still in the cache. The WebSocket
// leg to a browser is bench_live_socket's. Figures of the sanitizer builds are not comparable:
// libjpeg-turbo runs uninstrumented there; use the release preset.
#include "cpu_time.h"
#include "live_view_pictures.h"

#include "image/image.h"
#include "image/image_settings.h"
#include "image/tests/picture_settings.h"
#include "runtime/service.h"
#include "web/ui/web_picture.h"

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace bench::live;

constexpr auto kInterval = std::chrono::milliseconds(100);

// A decoded-looking picture of the camera with a pattern that moves each round.
dvrImage picture(int camera, int round)
{
    return makePicture(std::nullopt, [camera, round](unsigned, unsigned x, unsigned y) {
        return std::uint8_t((int(x + y) + round * 5 + camera * 17) & 0xff);
    });
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv)
{
    int const rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> const settings;
    dvr::WebPictureEncoder encoder(kQuality);
    tjhandle const turbo = tjInitCompress();
    FullRangeTile tile;

    double pageCpu = 0;
    double scaleCpu = 0;
    double freshCpu = 0;
    double baselineCpu = 0;
    std::size_t pageBytes = 0;
    std::size_t baselineBytes = 0;
    std::vector<double> latencies;
    auto next = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        // The cameras' pictures of this round, all captured at the round's start (making them is
        // not timed).
        std::vector<dvrImage> pictures;
        for (int camera = 0; camera < kCameras; ++camera)
            pictures.push_back(picture(camera, round));
        // The same pictures again for the baseline: a picture keeps its halving with its pixels, and
        // the baseline's scaling would otherwise reuse the halving the page's path made.
        std::vector<dvrImage> baselinePictures;
        for (int camera = 0; camera < kCameras; ++camera)
            baselinePictures.push_back(picture(camera, round));
        std::vector<std::chrono::steady_clock::time_point> const captured(kCameras, std::chrono::steady_clock::now());
        // The page's path: scale to the tile and compress, camera after camera.
        double const pageStart = bench::threadCpuMs();
        for (int camera = 0; camera < kCameras; ++camera) {
            std::string const jpeg = encoder.encode(pictures[camera], kTileWidth, kTileHeight);
            pageBytes += jpeg.size();
            latencies.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - captured[camera]).count());
        }
        pageCpu += bench::threadCpuMs() - pageStart;
        // The same path on a picture made just before, still in the cache: the part of the path's
        // time that is not spent waiting for a decoded picture's memory.
        for (int camera = 0; camera < kCameras; ++camera) {
            dvrImage const fresh = picture(camera, round);
            double const freshStart = bench::threadCpuMs();
            static_cast<void>(encoder.encode(fresh, kTileWidth, kTileHeight));
            freshCpu += bench::threadCpuMs() - freshStart;
        }

        // The baseline: libjpeg-turbo compressing the same pictures at the tile size (scaled apart,
        // and the scaling timed on its own).
        for (int camera = 0; camera < kCameras; ++camera) {
            double const scaleStart = bench::threadCpuMs();
            bool const made = tile.make(baselinePictures[camera]);
            scaleCpu += bench::threadCpuMs() - scaleStart;
            if (made)
                baselineCpu += tile.compress(turbo, baselineBytes);
        }
        next += kInterval;
        std::this_thread::sleep_until(next);
    }
    tjDestroy(turbo);

    double const perPicture = pageCpu / (rounds * kCameras);
    double const perBaseline = baselineCpu / (rounds * kCameras);
    std::printf("live pictures: %d cameras, %d rounds every %lld ms, %ux%u to %dx%d, quality %d\n", kCameras, rounds,
                static_cast<long long>(kInterval.count()), kWidth, kHeight, kTileWidth, kTileHeight, kQuality);
    std::printf("  page path (scale + JPEG)       %8.3f ms CPU per camera and round, %6zu bytes\n", perPicture,
                pageBytes / std::size_t(rounds * kCameras));
    std::printf("  libjpeg-turbo at the tile size %8.3f ms CPU per camera and round, %6zu bytes\n", perBaseline,
                baselineBytes / std::size_t(rounds * kCameras));
    std::printf("  scaling alone (halving, stretch) %6.3f ms CPU per camera and round\n",
                scaleCpu / (rounds * kCameras));
    std::printf("  ratio %.2f (goal <= 1.5)\n", perBaseline > 0 ? perPicture / perBaseline : 0.0);
    double const perFresh = freshCpu / (rounds * kCameras);
    std::printf("  page path on a picture in the cache %8.3f ms CPU, ratio %.2f\n", perFresh,
                perBaseline > 0 ? perFresh / perBaseline : 0.0);
    std::printf("  capture to JPEG ready: p50 %.2f ms, p99 %.2f ms (goal p99 <= %lld ms)\n", percentile(latencies, 0.5),
                percentile(latencies, 0.99), static_cast<long long>(kInterval.count() + 50));
    return 0;
}
