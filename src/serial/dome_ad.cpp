// The American Dynamics frames and their paced sender.
#include "serial/dome_ad.h"

#include "objects/core_services.h"
#include "runtime/task_scheduler.h"
#include "serial/serial_port.h"

#include <algorithm>
#include <cstdlib>

namespace dvr {

// The weak self handle needs an existing shared object, so it is set after construction.
// queueCommand later turns it into a strong handle for the scheduler; keeping it weak here stops
// the task from owning itself.
dvrSharedObject<Dome_AD::AsyncSenderTask> Dome_AD::AsyncSenderTask::create(Dome_AD* dome)
{
    dvrSharedObject<AsyncSenderTask> task(new AsyncSenderTask(dome));
    task->m_self = dvrWeakSharedObject<AsyncSenderTask>(task);
    return task;
}

void Dome_AD::AsyncSenderTask::queueCommand(std::string frame, OverwritableCmd kind)
{
    std::lock_guard const lock(m_queueLock);
    // OverwritableCmd::None is 6, beyond the five slots, so such a frame is appended at the end
    // and no later frame replaces it.
    auto const slot = static_cast<std::size_t>(kind);
    bool const replaceable = slot < m_slots.size();
    // Replacing in place keeps the older frame's turn: with pan 10 and then a preset waiting, a
    // new pan 50 goes out before the preset. Slots can hold iterators because std::list keeps them
    // valid while other nodes are added or removed.
    if (replaceable && m_slots[slot])
        **m_slots[slot] = std::move(frame);
    else {
        m_queue.push_back(std::move(frame));
        if (replaceable)
            m_slots[slot] = std::prev(m_queue.end());
    }
    // A running repetition will reach the new frame by itself. The check shares m_queueLock with
    // the empty-queue check in execute, so a frame cannot slip in between that check and the end
    // of the schedule and be left behind.
    if (m_schedule.active())
        return;
    dvrSharedObject<AsyncSenderTask> const self = m_self.get();
    TaskScheduler* const scheduler = coreServices().taskScheduler();
    // Without a scheduler the frame simply stays queued, and the next queueCommand tries again to
    // start the repetition.
    if (self && scheduler != nullptr)
        m_schedule = scheduler->scheduleRepeatedTask(self, sc_sendIntervalMs);
}

void Dome_AD::AsyncSenderTask::execute()
{
    dvrTime const now = dvrTime::now();
    // A run that comes too early leaves the queue and m_lastRun alone: 40 ms after the last
    // accepted run it does nothing, at 95 ms it goes on.
    if (m_lastRun && (*m_lastRun + dvrTime::convertMillis(sc_minimumGapMs)) > now)
        return;
    m_lastRun = now;
    std::string frame;
    {
        std::lock_guard const lock(m_queueLock);
        // The repetition ends on the first accepted run that finds nothing, one run after the last
        // frame was taken. The next queueCommand schedules it anew.
        if (m_queue.empty()) {
            m_schedule.reset();
            return;
        }
        // The slot of the front frame must be cleared before pop_front destroys the node;
        // otherwise the next frame of that kind would be written through a dangling iterator.
        for (auto& slot : m_slots)
            if (slot && *slot == m_queue.begin())
                slot.reset();
        frame = std::move(m_queue.front());
        m_queue.pop_front();
    }
    if (frame.empty())
        return;
    // m_queueLock is already released, so a slow write does not hold up queueCommand. m_domeLock
    // stays held during the write to keep the dome alive until it ends.
    std::lock_guard const lock(m_domeLock);
    if (m_dome != nullptr)
        m_dome->writeFrame(frame);
}

void Dome_AD::AsyncSenderTask::abort()
{
    {
        std::lock_guard const lock(m_domeLock);
        // Getting the lock waits out a write in progress, and later runs find null.
        m_dome = nullptr;
    }
    std::lock_guard const lock(m_queueLock);
    m_schedule.reset();
}

std::list<std::string> Dome_AD::AsyncSenderTask::queued() const
{
    std::lock_guard const lock(m_queueLock);
    return m_queue;
}

Dome_AD::Dome_AD(SerialPort* port, bool asynchronous) : m_port(port)
{
    if (asynchronous)
        m_sender = AsyncSenderTask::create(this);
}

Dome_AD::~Dome_AD()
{
    // The scheduler is given a strong handle and may keep the task longer than the dome lives, so
    // the back pointer is cut here, while the dome is still whole.
    if (m_sender)
        m_sender->abort();
}

unsigned char Dome_AD::calcChecksum(unsigned char address, unsigned char command, std::optional<unsigned char> b1,
                                    std::optional<unsigned char> b2, std::optional<unsigned char> b3)
{
    unsigned sum = address + command + b1.value_or(0) + b2.value_or(0) + b3.value_or(0);
    // The outer modulo turns 256 into 0 when the sum is already a multiple of 256. Example: 0x01,
    // 0xC0, 0x82 and 50 add up to 373, which leaves 117, so the checksum is 139 and the total 512.
    return static_cast<unsigned char>((256 - sum % 256) % 256);
}

void Dome_AD::writeFrame(std::string const& frame)
{
    if (m_port != nullptr)
        m_port->sendData(reinterpret_cast<unsigned char const*>(frame.data()), static_cast<unsigned>(frame.size()));
}

void Dome_AD::sendCommand(OverwritableCmd kind, unsigned char command, std::optional<unsigned char> b1,
                          std::optional<unsigned char> b2, std::optional<unsigned char> b3)
{
    // Only the low byte goes out; the unset address -7 would be sent as 0xF9.
    auto const address = static_cast<unsigned char>(getAddress() & 0xFF);
    std::string frame;
    frame += static_cast<char>(address);
    frame += static_cast<char>(command);
    // Absent bytes are left out, not sent as 0, so a frame has 3 to 6 bytes with its checksum.
    for (std::optional<unsigned char> const& byte : {b1, b2, b3})
        if (byte)
            frame += static_cast<char>(*byte);
    frame += static_cast<char>(calcChecksum(address, command, b1, b2, b3));
    if (m_sender)
        m_sender->queueCommand(std::move(frame), kind);
    else
        writeFrame(frame);
}

void Dome_AD::panOrTilt(int speed, int& stored, unsigned char positive, unsigned char negative, unsigned char stop,
                        OverwritableCmd kind)
{
    bool const reverses = stored != 0 && ((speed > 0) != (stored > 0));
    if (speed == 0 || reverses)
        sendCommand(OverwritableCmd::None, stop);
    if (speed == 0) {
        // Speed 0 yields two stop frames: the one above of kind None, and this one in the
        // movement's own kind, which overwrites a frame of that kind still waiting.
        sendCommand(kind, stop);
        stored = 0;
        return;
    }
    int const clamped = std::clamp(speed, -100, 100);
    sendCommand(kind, 0xC0, clamped > 0 ? positive : negative, static_cast<unsigned char>(std::abs(clamped)));
    // The limited value is kept: after a request for 250, getPan reports 100, and pan_tilt_zoom
    // given 250 again sees a difference and sends again.
    stored = clamped;
}

void Dome_AD::twoWay(int direction, int& stored, unsigned char positive, unsigned char negative, unsigned char stop,
                     OverwritableCmd kind)
{
    if (direction != 0 && stored != 0 && ((direction > 0) != (stored > 0)))
        sendCommand(OverwritableCmd::None, stop);
    if (direction == 0) {
        sendCommand(OverwritableCmd::None, stop);
        sendCommand(kind, stop);
    } else {
        sendCommand(kind, direction > 0 ? positive : negative);
    }
    // The direction is stored unlimited although the frame carries just its sign, so a zoom of 20
    // after 10 sends the same bytes once more.
    stored = direction;
}

void Dome_AD::pan(int speed)
{
    // 0x82 and 0x81 travel as data behind the command 0xC0, while the stop 0x83 is a command of
    // its own without data.
    panOrTilt(speed, m_pan, 0x82, 0x81, 0x83, OverwritableCmd::Pan);
}

void Dome_AD::tilt(int speed)
{
    panOrTilt(speed, m_tilt, 0x84, 0x85, 0x86, OverwritableCmd::Tilt);
}

void Dome_AD::zoom(int direction)
{
    twoWay(direction, m_zoom, 0x8A, 0x8B, 0x8C, OverwritableCmd::Zoom);
}

void Dome_AD::iris(int direction)
{
    twoWay(direction, m_iris, 0x90, 0x91, 0x92, OverwritableCmd::Iris);
}

void Dome_AD::focus(int direction)
{
    twoWay(direction, m_focus, 0x88, 0x87, 0x89, OverwritableCmd::Focus);
}

void Dome_AD::pan_tilt_zoom(int panSpeed, int tiltSpeed, int zoomDirection)
{
    // Each axis is compared by itself, so a changed tilt does not repeat the pan frame, and zeros
    // on a dome at rest send nothing.
    if (panSpeed != m_pan)
        pan(panSpeed);
    if (tiltSpeed != m_tilt)
        tilt(tiltSpeed);
    if (zoomDirection != m_zoom)
        zoom(zoomDirection);
}

void Dome_AD::storePreset(int preset)
{
    // Presets count from 1 for the caller and from 0 on the line: 1 goes as 0 and 96 as 95. The
    // byte before it tells storing (0x01) from going there (0x02).
    if (preset >= 1 && preset <= 96)
        sendCommand(OverwritableCmd::None, 0xC7, 0x01, static_cast<unsigned char>(preset - 1));
}

void Dome_AD::gotoPreset(int preset)
{
    if (preset >= 1 && preset <= 96)
        sendCommand(OverwritableCmd::None, 0xC7, 0x02, static_cast<unsigned char>(preset - 1));
}

void Dome_AD::flip()
{
    sendCommand(OverwritableCmd::None, 0xCC);
}

} // namespace dvr
