// dvr::LocalHost: the numeric host id of this recorder, the one place every "this recorder" check reads.
#pragma once

#include <cstdint>

namespace dvr {

// This recorder's host id: the fixed 32-bit number by which its peers know it (the serial number it
// reports over the recorder link). Entities made here carry it as the host part of their ids, and the
// entity code compares host parts with it to tell this recorder's entities from mirrored ones.
//
// There is one process-wide number, set once at start-up by whoever knows the serial number, and 0
// until then. A thread may act as another recorder for a while (ThreadOverride), which lets a test
// play two recorders in one process, each on its own threads. Any thread may read and set; reads
// and writes of the process-wide number are atomic.
class LocalHost {
public:
    // The calling thread's override when one is active, otherwise the process-wide number.
    static std::int32_t getNumber();

    // Sets the process-wide number. Threads with an active override keep theirs.
    static void setNumber(std::int32_t number);

    // While alive, the constructing thread reads `number` as this recorder's host id. Overrides nest:
    // the destructor brings back whatever the thread read before. Belongs to the constructing thread
    // and must be destroyed on it.
    class ThreadOverride {
    public:
        explicit ThreadOverride(std::int32_t number);
        ~ThreadOverride();
        ThreadOverride(ThreadOverride const&) = delete;
        ThreadOverride& operator=(ThreadOverride const&) = delete;

    private:
        bool m_hadPrevious = false;
        std::int32_t m_previous = 0;
    };
};

} // namespace dvr
