// The dewarp-table timing runs and their registration.
#include "dewarp/dewarp_speed_tests.h"

#include "dewarp/fisheye_camera_interface.h"

namespace performance {

SpeedTestdoDewarp::SpeedTestdoDewarp(Variant variant, std::int32_t width, std::int32_t height)
    : m_variant(variant), m_width(width), m_height(height)
{
}

SpeedTestdoDewarp::~SpeedTestdoDewarp() = default;

void SpeedTestdoDewarp::doInit()
{
    m_camera = std::make_unique<DVR_FisheyeCameraInterface>();
    m_camera->projection = &equidistantProjection;
    m_camera->center = {50, 50};
    m_camera->refreshLensTable(0, dvr::GRAY8, m_height);
    m_view = DVR_FisheyeCameraInterface::viewMatrix(DEWARPER_MOUNT_CEILING, 0, 0, 90, m_width, m_height);
}

void SpeedTestdoDewarp::doRun()
{
    math::Size_template<int> const size{m_width, m_height};
    auto const& view = m_view;
    LensTable const* const lens = &m_camera->lensTables[0];
    dvrSharedObject<DewarpTable> table;
    switch (m_variant) {
    case Variant::Simple:
        table = createDewarpTable_Simple(size, m_width, size, m_width, m_camera->center, 100, view, lens);
        break;
    case Variant::General:
        table = createDewarpTable(size, m_width, size, m_width, m_camera->center, 100, view, lens);
        break;
    case Variant::SSE:
        table = createDewarpTable_SSE(size, m_width, size, m_width, m_camera->center, 100, view, lens);
        break;
    }
}

void SpeedTestdoDewarp::doDeinit()
{
    m_camera.reset();
}

namespace {

// Built after the image unit's runs and ahead of the rest (see dewarpRunsPriority); each run before
// its registrar.
SpeedTestdoDewarp_Simple s_simpleRun __attribute__((init_priority(dewarpRunsPriority)));
Adder const s_simpleAdder __attribute__((init_priority(dewarpRunsPriority))) (&s_simpleRun, 1000, "doDewarp_Simple");
SpeedTestdoDewarp s_generalRun __attribute__((init_priority(dewarpRunsPriority)));
Adder const s_generalAdder __attribute__((init_priority(dewarpRunsPriority))) (&s_generalRun, 1000, "doDewarp");
SpeedTestdoDewarp_SSE s_sseRun __attribute__((init_priority(dewarpRunsPriority)));
Adder const s_sseAdder __attribute__((init_priority(dewarpRunsPriority))) (&s_sseRun, 1000, "doDewarp_SSE");

} // namespace

} // namespace performance
