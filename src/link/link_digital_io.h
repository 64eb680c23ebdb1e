// dvr::LinkDigitalIO: the digital inputs and outputs of the recorder at the other end of a link, as
// the link device's own.
#pragma once

#include "text/ustring.h"

#include <cstdint>
#include <functional>
#include <map>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace dvr {

// The remote recorder's digital inputs and outputs, numbered in one row over its I/O devices in the
// order of its last list, with the requests that observe each device's inputs. Owned by the link
// (dvrDevice_client), which forwards its DigitalIO calls here. The link's client thread replaces the
// list and stores input states; any thread reads. Its shared lock guards everything below; it is
// taken before the link's requests mutex (the observe requests are entered under it) and never held
// while the link's observers are told or a line is queued.
class LinkDigitalIO {
public:
    // Enters the request that observes the inputs of the remote I/O device of that name; its id, or 0
    // when none was entered.
    using ObserveInputs = std::function<std::uint32_t(UString const& deviceName)>;

    LinkDigitalIO() = default;
    LinkDigitalIO(LinkDigitalIO const&) = delete;
    LinkDigitalIO& operator=(LinkDigitalIO const&) = delete;

    // Replaces the mirror by the devices of a "listdio" answer: lines of "devicename", "devicelabel",
    // "inputcount" and "outputcount" parameters, or of the older form name, input count, output count.
    // Lines that do not read, devices without inputs and outputs and (older form) names with blanks
    // or control characters are skipped; counts are held to 0 to 4096. observe is called for each
    // device under the lock. Returns the ids of the previous list's observe requests, which answer no
    // more.
    std::vector<std::uint32_t> receiveList(unsigned char const* data, unsigned length, ObserveInputs const& observe);
    // One "observedin" answer of the request id: lines of an input number within the remote device
    // and its state, as (global input number, state) pairs; none for an id of no current device.
    std::vector<std::pair<int, int>> observedStates(std::uint32_t id, unsigned char const* data, unsigned length) const;
    // Stores input states (global input number, state); numbers out of range are ignored. True when
    // any state changed.
    bool storeInputs(std::vector<std::pair<int, int>> const& states);

    unsigned inputCount() const;
    unsigned outputCount() const;
    // False for a number out of range.
    bool input(unsigned index) const;
    // The "setdout" line (with its CR LF) for the remote device that owns the output; empty for a
    // number out of range.
    UString outputLine(unsigned index, bool on) const;
    // The remote I/O device that owns the input or output, and its label; empty when none does.
    UString deviceNameForInput(unsigned index) const;
    UString deviceNameForOutput(unsigned index) const;
    UString labelForInput(unsigned index) const;
    UString labelForOutput(unsigned index) const;

private:
    // Adds one remote I/O device; under m_lock (write).
    void addDevice(UString const& name, UString const& label, int inputs, int outputs, ObserveInputs const& observe);

    mutable std::shared_mutex m_lock; // guards the six below
    std::vector<int> m_inputStates;
    unsigned m_outputCount = 0;
    std::map<unsigned, UString> m_inputTable;  // first input number -> remote device name
    std::map<unsigned, UString> m_outputTable; // first output number -> remote device name
    std::map<UString, UString> m_labelTable;
    std::map<std::uint32_t, unsigned> m_inputObservers; // "observedin" request id -> first input number
};

} // namespace dvr
