// The animation frame computed from a reference point, the elapsed time and the speed.
#include "text/animation_timer.h"

#include <wx/longlong.h>
#include <wx/time.h>

#include <cmath>
#include <cstdint>
#include <utility>

namespace dvr {

AnimationTimer::AnimationTimer(unsigned frames, unsigned cycleMs, float initialSpeed, bool looping, Clock clockSource)
    : frameCount(frames), cycleDuration(cycleMs), speed(initialSpeed), loop(looping), clock(std::move(clockSource))
{
    referenceTime = now();
}

std::int64_t AnimationTimer::now() const
{
    if (clock)
        return clock();
    return wxGetLocalTimeMillis().GetValue();
}

unsigned AnimationTimer::getCurrentFrame() const
{
    if (frameCount == 0)
        return 0;
    double const elapsed = static_cast<double>(now() - referenceTime);
    double const position =
        static_cast<double>(speed) * (static_cast<double>(frameCount) * elapsed) / static_cast<double>(cycleDuration) +
        static_cast<double>(referenceFrame);

    // Truncation toward zero; a position beyond the 64-bit range (or not a number) is pinned
    // first, since converting it would be undefined.
    std::int64_t v;
    if (std::isnan(position))
        v = referenceFrame;
    else if (position >= 9.2e18)
        v = INT64_MAX;
    else if (position <= -9.2e18)
        v = INT64_MIN;
    else
        v = static_cast<std::int64_t>(position);

    std::int64_t const count = frameCount;
    if (loop) {
        std::int64_t frame = v % count;
        if (frame < 0)
            frame += count;
        return static_cast<unsigned>(frame);
    }
    if (v <= 0)
        return 0;
    if (v >= count)
        return frameCount - 1;
    return static_cast<unsigned>(v);
}

void AnimationTimer::resetReferenceFrame()
{
    referenceFrame = getCurrentFrame();
    referenceTime = now();
}

void AnimationTimer::setSpeed(float newSpeed)
{
    if (newSpeed != speed) { // a NaN on either side counts as a change
        resetReferenceFrame();
        speed = newSpeed;
    }
}

void AnimationTimer::setLoop(bool newLoop)
{
    if (newLoop != loop) {
        resetReferenceFrame();
        loop = newLoop;
    }
}

void AnimationTimer::setCurrentFrame(unsigned frame)
{
    resetReferenceFrame();
    referenceFrame = frame;
}

} // namespace dvr
