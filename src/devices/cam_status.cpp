// The frame-rate measurement and running frame-size average of a camera's statistics.
#include "devices/cam_status.h"

#include "tools/time.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

void dvrCamStatus::update()
{
    std::int64_t const now = dvrTime::now().toMilliSeconds();
    // Compared on the low 32 bits as a signed difference, so a clock that jumps back counts too.
    auto const elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                                   static_cast<std::uint32_t>(lastUpdate));
    if (std::abs(static_cast<std::int64_t>(elapsed)) > 4994) {
        lastUpdate = now;
        std::int32_t const received = framesReceived.get();
        float const rate = static_cast<float>(received - lastFrameCount) / 5.0F;
        fps.set(std::clamp(rate, 0.0F, std::numeric_limits<float>::max()));
        lastFrameCount = received;
    }
    std::int64_t const average = (std::int64_t{averageFrameSize.get()} * 19 + frameSize.get()) / 20;
    averageFrameSize.set(static_cast<std::int32_t>(average));
}
