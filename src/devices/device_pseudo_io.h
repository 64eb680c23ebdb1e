// dvrDevice_pseudo_io: the simulated capture board with 64 digital inputs and outputs wired back to back.
#pragma once

#include "devices/device_pseudo_basic.h"
#include "devices/digital_io.h"

#include <array>
#include <atomic>

// A simulated board of type "pseudoio": what is written to output n is read back from input n, for n
// from 0 to 63; other indexes read false and are ignored. No change notification is raised: an
// observer of the inputs sees a new state only when it reads. Constructed directly, like the board.
// Any thread; each bit is read and written atomically, with no order between different bits.
class dvrDevice_pseudo_io : public dvrDevice_pseudo_basic, public dvr::DigitalIO {
public:
    explicit dvrDevice_pseudo_io(dvrCore* core);
    ~dvrDevice_pseudo_io() override;

    dvr::UString getType() const override;
    unsigned numDIOInputs() const override { return loopbackBits.size(); }
    unsigned numDIOOutputs() const override { return loopbackBits.size(); }
    void writeDIOOutput(unsigned index, bool on) override;
    bool readDIOInput(unsigned index) override;

private:
    // Outputs 0 to 63, which are also inputs 0 to 63.
    std::array<std::atomic<bool>, 64> loopbackBits{};
};
