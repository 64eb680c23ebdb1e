// The cache of digital inputs and outputs and the task that polls it.
#include "devices/digital_io.h"

#include "objects/core_services.h"
#include "runtime/task_scheduler.h"

#include <algorithm>
#include <utility>

namespace dvr {

// The task gets this pointer before the concrete device is constructed. That works because DIOTask
// just stores it, and no run is scheduled until start.
CachedDigitalIO::CachedDigitalIO() : pollTask(DIOTask::create(this)) {}

CachedDigitalIO::~CachedDigitalIO()
{
    stop();
}

bool CachedDigitalIO::readDIOInput(unsigned index)
{
    // Two limits apply: the device's own count, and maxBits, which keeps the index inside the
    // array whatever the device answers.
    if (index >= numDIOInputs() || index >= maxBits)
        return false;
    std::lock_guard<std::mutex> const lock(bitsMutex);
    return inputBits[index];
}

void CachedDigitalIO::writeDIOOutput(unsigned index, bool on)
{
    if (index >= numDIOOutputs() || index >= maxBits)
        return;
    std::lock_guard<std::mutex> const lock(bitsMutex);
    outputBits[index] = on;
    outputUpdated = true;
}

bool CachedDigitalIO::isOutputUpdated() const
{
    std::lock_guard<std::mutex> const lock(bitsMutex);
    return outputUpdated;
}

void CachedDigitalIO::consumeOutputBits(bool* destination)
{
    std::lock_guard<std::mutex> const lock(bitsMutex);
    // The count is asked for with bitsMutex held, so an override that locked it would deadlock.
    unsigned const count = std::min(numDIOOutputs(), maxBits);
    for (unsigned index = 0; index < count; ++index)
        destination[index] = outputBits[index];
    // Cleared under the same lock as the copy: a concurrent write either is part of this copy or
    // sets the mark again afterwards, so none is lost between two polls.
    outputUpdated = false;
}

bool CachedDigitalIO::assignInputBits(bool const* source)
{
    std::lock_guard<std::mutex> const lock(bitsMutex);
    unsigned const count = std::min(numDIOInputs(), maxBits);
    bool changed = false;
    for (unsigned index = 0; index < count; ++index) {
        // Compared before the entry is overwritten, and once true it stays true: cached 0,1
        // against source 1,1 differs at index 0 and still answers true after index 1 matches.
        changed = changed || inputBits[index] != source[index];
        inputBits[index] = source[index];
    }
    return changed;
}

void CachedDigitalIO::start(int interval)
{
    // Attached before scheduling, so that the first run already finds the device after an earlier
    // stop detached it.
    pollTask->setDevice(this);
    RequestHandle replacement;
    if (TaskScheduler* const scheduler = coreServices().taskScheduler())
        replacement = scheduler->scheduleRepeatedTask(pollTask, interval);
    RequestHandle replaced;
    {
        std::lock_guard<std::mutex> const lock(pollRequestMutex);
        replaced = std::exchange(pollRequest, std::move(replacement));
    }
    // Released outside the lock: ending a repetition wakes the scheduler.
}

void CachedDigitalIO::stop()
{
    RequestHandle ended;
    {
        std::lock_guard<std::mutex> const lock(pollRequestMutex);
        ended = std::exchange(pollRequest, RequestHandle());
    }
    ended.reset();
    // Waits on pollMutex until a running execute has finished; a run that begins later finds null
    // and does nothing. Detaching is therefore what guarantees the end of updates, not the reset
    // above.
    pollTask->setDevice(nullptr);
}

DIOTask::DIOTask(CachedDigitalIO* device) : Task(0), polledDevice(device) {}

dvrSharedObject<DIOTask> DIOTask::create(CachedDigitalIO* device)
{
    return dvrSharedObject<DIOTask>(new DIOTask(device));
}

void DIOTask::execute()
{
    // Recursive because updateDIO may call stop, which comes back to setDevice on this thread and
    // locks again. Nothing here touches polledDevice after updateDIO returns, when it may be null.
    std::lock_guard<std::recursive_mutex> const lock(pollMutex);
    if (polledDevice != nullptr)
        polledDevice->updateDIO();
}

CachedDigitalIO* DIOTask::getDevice()
{
    std::lock_guard<std::recursive_mutex> const lock(pollMutex);
    return polledDevice;
}

void DIOTask::setDevice(CachedDigitalIO* device)
{
    std::lock_guard<std::recursive_mutex> const lock(pollMutex);
    polledDevice = device;
}

} // namespace dvr
