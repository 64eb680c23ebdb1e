// dvr::DigitalIO, the digital inputs and outputs of a device; dvr::CachedDigitalIO and dvr::DIOTask,
// which keep them in a cache that one repeated task exchanges with the hardware; dvr::AnalogIO.
#pragma once

#include "runtime/request_handler.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"

#include <array>
#include <mutex>

namespace dvr {

class DIOTask;

// The digital inputs and outputs of a device, counted from 0. What the rest of the system uses: the
// "DIO_on"/"DIO_off" set lines, the rule editors and the clients that follow a device's inputs (they
// wait for DVR_NOTIFY_CHANGED of the device object, then read every input). Out-of-range indexes
// read false and are ignored when written. Any thread.
class DigitalIO {
public:
    virtual ~DigitalIO() = default;

    virtual unsigned numDIOInputs() const = 0;
    virtual unsigned numDIOOutputs() const = 0;
    virtual void writeDIOOutput(unsigned index, bool on) = 0;
    virtual bool readDIOInput(unsigned index) = 0;
};

// The analog counterpart; nothing implements or calls it yet.
class AnalogIO {
public:
    virtual ~AnalogIO() = default;
};

// Digital I/O of hardware reached over the network: reads and writes touch only a cache of 64 input
// and 64 output bits, and the device's DIOTask, repeated on the core's task scheduler, exchanges the
// cache with the hardware through updateDIO. A write reaches the hardware at the next poll (several
// writes between two polls go as the last state of each bit); a read gives the state of the last
// poll. numDIOInputs and numDIOOutputs must answer at most 64 and must not lock bitsMutex.
//
// The concrete device starts polling when its capture starts and stops it when its capture stops,
// and calls stop() first thing in its destructor (this destructor runs after its parts are gone).
//
// Threads: a scheduler worker runs updateDIO under the task's pollMutex; any thread reads and writes
// bits. Lock order: pollMutex before bitsMutex; reads, writes and the status calls never take
// pollMutex. stop waits for an update in progress; updateDIO may call stop on its own thread.
class CachedDigitalIO : public DigitalIO {
public:
    static constexpr unsigned maxBits = 64;
    // ms between two polls unless start is told otherwise.
    static constexpr int defaultPollInterval = 100;

    // All bits false, nothing pending; the task exists and is attached, nothing is scheduled.
    CachedDigitalIO();
    // stop(), then the task and the request go.
    ~CachedDigitalIO() override;
    CachedDigitalIO(CachedDigitalIO const&) = delete;
    CachedDigitalIO& operator=(CachedDigitalIO const&) = delete;

    // The cached input bit; false for an index not below numDIOInputs().
    bool readDIOInput(unsigned index) override;
    // Sets the cached output bit and marks the outputs updated (also when the bit had that value);
    // nothing for an index not below numDIOOutputs().
    void writeDIOOutput(unsigned index, bool on) override;

    // True when an output was written since the outputs were last consumed.
    bool isOutputUpdated() const;
    // Copies the first numDIOOutputs() cached output bits into destination (room for that many) and
    // clears the updated mark.
    void consumeOutputBits(bool* destination);
    // Stores the first numDIOInputs() entries of source as the cached inputs; true when any differed.
    bool assignInputBits(bool const* source);

    // Attaches the device to its task again and has the core's scheduler run it every interval ms,
    // replacing (and so ending) an earlier repetition. Without a scheduler nothing is scheduled.
    void start(int interval = defaultPollInterval);
    // Ends the repetition, then detaches the device from its task, waiting for an update in progress:
    // no update reaches the device after it returns. Harmless when not polling.
    void stop();

    // One exchange of the cache with the hardware, written by the concrete device: when outputs are
    // pending, consume and write them (a failed write is not retried); read the inputs and assign
    // them (skipped when the read fails); when that answers true, notify DVR_NOTIFY_CHANGED on the
    // device object.
    virtual void updateDIO() = 0;

protected:
    // The device's polling task, which the scheduler runs while polling.
    dvrSharedObject<DIOTask> const& getPollTask() const { return pollTask; }

private:
    std::mutex pollRequestMutex; // guards pollRequest
    RequestHandle pollRequest;
    dvrSharedObject<DIOTask> const pollTask;
    mutable std::mutex bitsMutex; // guards the three below
    bool outputUpdated = false;
    std::array<bool, maxBits> outputBits{};
    std::array<bool, maxBits> inputBits{};
};

// The repeated task of one cached device: each run calls the attached device's updateDIO under
// pollMutex; a detached task runs as a no-op until the scheduler lets it go. Created with priority 0
// and the login of the thread that constructed the device.
class DIOTask : public Task {
public:
    explicit DIOTask(CachedDigitalIO* device);
    static dvrSharedObject<DIOTask> create(CachedDigitalIO* device);

    void execute() override;

    CachedDigitalIO* getDevice();
    // Attaches the device (null detaches), waiting for a run in progress.
    void setDevice(CachedDigitalIO* device);

private:
    std::recursive_mutex pollMutex; // held around each updateDIO and around attaching and detaching
    CachedDigitalIO* polledDevice = nullptr; // not owned; guarded by pollMutex
};

} // namespace dvr
