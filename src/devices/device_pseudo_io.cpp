// The simulated board with looped-back digital I/O.
#include "devices/device_pseudo_io.h"

dvrDevice_pseudo_io::dvrDevice_pseudo_io(dvrCore* core) : dvrObject(core), dvrDevice_pseudo_basic(core)
{
    for (std::atomic<bool>& bit : loopbackBits)
        bit = false;
}

dvrDevice_pseudo_io::~dvrDevice_pseudo_io()
{
    // Called here, while loopbackBits still exists; the base destructors run after this class's
    // members are gone.
    deinit();
}

dvr::UString dvrDevice_pseudo_io::getType() const
{
    return dvr::US("pseudoio");
}

void dvrDevice_pseudo_io::writeDIOOutput(unsigned index, bool on)
{
    // Index 63 is the last one stored; 64 and above fall through without a write.
    if (index < loopbackBits.size())
        loopbackBits[index] = on;
}

bool dvrDevice_pseudo_io::readDIOInput(unsigned index)
{
    // The range test comes first, so operator[] is never reached with an index outside the array.
    return index < loopbackBits.size() && loopbackBits[index].load();
}
