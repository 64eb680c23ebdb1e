// The timing runs of adding motion grids ("dvrMotionBuffer_add", "dvrMotionBuffer_addSSE2"), which
// the image unit registers for the start-up option "speedtest".
#pragma once

#include "runtime/speed_test.h"

#include <memory>

class dvrMotionBuffer;

namespace performance {

// One call adds one 1584-cell motion grid into another, saturating at 255: cell by cell with
// dvrMotionBuffer::add, or 16 cells at a time with dvrMotionBuffer::addSSE2. The two grids are made
// in doInit (one with every cell 1, so sums climb and saturate) and freed in doDeinit.
class SpeedTestdvrMotionBuffer_add : public SpeedTest {
public:
    SpeedTestdvrMotionBuffer_add();
    ~SpeedTestdvrMotionBuffer_add() override;

    // The grid the calls added into; null outside doInit and doDeinit.
    dvrMotionBuffer const* sum() const { return m_sum.get(); }

protected:
    void doRun() override;
    void doInit() override;
    void doDeinit() override;

    std::unique_ptr<dvrMotionBuffer> m_sum;
    std::unique_ptr<dvrMotionBuffer> m_other;
};

class SpeedTestdvrMotionBuffer_addSSE2 final : public SpeedTestdvrMotionBuffer_add {
protected:
    void doRun() override;
};

} // namespace performance
