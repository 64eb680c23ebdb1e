// The timing runs of the fisheye dewarper's table builders ("doDewarp_Simple", "doDewarp",
// "doDewarp_SSE"), which the fisheye dewarper's unit registers for the start-up option "speedtest".
#pragma once

#include "runtime/speed_test.h"
#include "tools/matrix.h"

#include <cstdint>
#include <memory>

class DVR_FisheyeCameraInterface;

namespace performance {

// One call builds the dewarp table of one width x height plane (640 x 480 for the daemon's runs),
// looking straight down from a ceiling mount 90 degrees wide through an equidistant lens whose circle
// fills the plane, with one of the three builders; the table is dropped at once. doInit makes the
// lens table, doDeinit frees it.
class SpeedTestdoDewarp : public SpeedTest {
public:
    enum class Variant { Simple, General, SSE };

    explicit SpeedTestdoDewarp(Variant variant = Variant::General, std::int32_t width = 640, std::int32_t height = 480);
    ~SpeedTestdoDewarp() override;

protected:
    void doRun() override;
    void doInit() override;
    void doDeinit() override;

private:
    Variant const m_variant;
    std::int32_t const m_width;
    std::int32_t const m_height;
    std::unique_ptr<DVR_FisheyeCameraInterface> m_camera;
    math::Matrix4_template<float> m_view;
};

class SpeedTestdoDewarp_Simple final : public SpeedTestdoDewarp {
public:
    explicit SpeedTestdoDewarp_Simple(std::int32_t width = 640, std::int32_t height = 480)
        : SpeedTestdoDewarp(Variant::Simple, width, height)
    {
    }
};

class SpeedTestdoDewarp_SSE final : public SpeedTestdoDewarp {
public:
    explicit SpeedTestdoDewarp_SSE(std::int32_t width = 640, std::int32_t height = 480)
        : SpeedTestdoDewarp(Variant::SSE, width, height)
    {
    }
};

} // namespace performance
