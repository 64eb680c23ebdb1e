// Which frame of a looping or one-shot animation is due now, worked out from the clock on request.
#pragma once

#include <cstdint>
#include <functional>

namespace dvr {

// Tells the frame of an animation of a fixed number of frames that is due now, from the time passed
// since a reference point (a frame and the time it was due), a speed factor and a loop flag.
// Nothing ticks: every request reads the clock. Changing speed, loop mode or position first makes
// the frame due at that moment the new reference, so the animation never jumps. A plain value
// owned by its user and used on one thread at a time. Times in milliseconds.
//
// Meaningful frames need at least one frame and a cycle of at least 1 ms. With no frames the
// frame is always 0; a position that cannot be computed (a zero cycle, a speed that is not a
// number) stands on the reference frame (loop) or its nearest end.
class AnimationTimer {
public:
    // The clock: milliseconds of local wall-clock time. Tests hand in their own.
    using Clock = std::function<std::int64_t()>;

    // `referenceFrame` becomes 0 and the reference time the current time. Without a clock the
    // framework's local wall-clock time in milliseconds is read, so a change of the system clock
    // moves the animation.
    AnimationTimer(unsigned frames, unsigned cycleMs, float initialSpeed, bool looping, Clock clockSource = {});

    // The frame due now: 0 to frameCount - 1. With loop set backward play wraps from frame 0 to the
    // last frame; without it the animation stands still on its first or last frame.
    unsigned getCurrentFrame() const;

    // Makes the frame due now the reference frame, then the current time (read again) the reference time.
    void resetReferenceFrame();
    // A new speed factor (1 normal, 2 twice as fast, negative backwards); the same speed changes nothing.
    void setSpeed(float newSpeed);
    // A new loop mode; the current mode changes nothing.
    void setLoop(bool newLoop);
    // Jumps to `frame`, unchecked: a frame past the end wraps (loop) or stands on the last frame.
    void setCurrentFrame(unsigned frame);

private:
    std::int64_t now() const;

    std::uint32_t referenceFrame = 0;
    std::int64_t referenceTime = 0; // ms, on the clock
    std::uint32_t frameCount = 0;
    std::uint32_t cycleDuration = 0; // ms for one pass at speed 1
    float speed = 1.0f;
    bool loop = false;
    Clock clock;
};

} // namespace dvr
