// dvrCamStatus: a camera's live statistics: frame counters, measured frame rate, frame sizes, the
// last motion score and the state of its stream.
#pragma once

#include <cstdint>
#include <mutex>

namespace dvr {

// One value read and written only under its own mutex. Any thread.
template <typename T> class Guarded {
public:
    T get() const
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        return m_value;
    }
    void set(T value)
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        m_value = value;
    }
    // Adds one and answers the new value.
    T increment()
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        return ++m_value;
    }

private:
    mutable std::mutex m_lock;
    T m_value{};
};

} // namespace dvr

// The statistics of one camera, owned by it. Every guarded field has its own mutex and there is no
// lock over the whole record, so readers on other threads (status text, recording store, viewers)
// see each value whole but not the record as one. lastUpdate and lastFrameCount belong to the one
// thread that calls update (the capture thread). Sizes in bytes, rate in frames per second.
class dvrCamStatus {
public:
    // Once per processed frame: every 4995 ms or more of the replaceable clock (dvrTime::now) the
    // frame rate becomes the frames counted since the last measurement divided by 5, whatever time
    // really passed; on every call averageFrameSize moves a twentieth of the way to frameSize
    // (integer arithmetic, so a constant size is approached from below and may stop short of it).
    void update();

    std::int64_t lastUpdate = 0;    // ms of the clock at the last measurement
    std::int32_t lastFrameCount = 0; // framesReceived then
    dvr::Guarded<float> fps;
    dvr::Guarded<std::int32_t> framesReceived;
    dvr::Guarded<std::int32_t> framesRecorded;
    dvr::Guarded<std::int32_t> frameSize;
    dvr::Guarded<std::int32_t> averageFrameSize;
    dvr::Guarded<std::int32_t> motionAmount;
    dvr::Guarded<std::int32_t> streamState; // drivers' code of the stream connection
    dvr::Guarded<std::uint8_t> bufferLevel; // 0..255, playback and remote cameras
};
