// The motion-grid timing runs and their registration.
#include "image/motion_buffer_speed_tests.h"

#include "image/motion_buffer.h"

#include <cstring>

namespace performance {

// Times two ways of adding one motion grid into another. doInit makes both grids, the timed doRun
// adds the second into the first, and doDeinit frees them; the SSE2 run inherits that setup and
// replaces only the timed call.
SpeedTestdvrMotionBuffer_add::SpeedTestdvrMotionBuffer_add() = default;

SpeedTestdvrMotionBuffer_add::~SpeedTestdvrMotionBuffer_add() = default;

void SpeedTestdvrMotionBuffer_add::doInit()
{
    m_sum = std::make_unique<dvrMotionBuffer>();
    m_other = std::make_unique<dvrMotionBuffer>();
    // Each call raises a cell by 1, so a sum stops at 255 after at most 255 calls.
    std::memset(m_other->getData(), 1, dvrMotionBuffer::s_cells);
}

void SpeedTestdvrMotionBuffer_add::doRun()
{
    dvrMotionBuffer::add(*m_sum, *m_other);
}

void SpeedTestdvrMotionBuffer_add::doDeinit()
{
    m_sum.reset();
    m_other.reset();
}

void SpeedTestdvrMotionBuffer_addSSE2::doRun()
{
    dvrMotionBuffer::addSSE2(*m_sum, *m_other);
}

namespace {

// Built ahead of the other units' runs (see imageRunsPriority); each run before its registrar.
SpeedTestdvrMotionBuffer_add s_addRun __attribute__((init_priority(imageRunsPriority)));
// Objects of equal priority in one unit are built in definition order, so the run precedes its
// registrar.
Adder const s_addAdder __attribute__((init_priority(imageRunsPriority))) (&s_addRun, 10000000, "dvrMotionBuffer_add");
SpeedTestdvrMotionBuffer_addSSE2 s_addSSE2Run __attribute__((init_priority(imageRunsPriority)));
Adder const s_addSSE2Adder
    __attribute__((init_priority(imageRunsPriority))) (&s_addSSE2Run, 10000000, "dvrMotionBuffer_addSSE2");

} // namespace

} // namespace performance
