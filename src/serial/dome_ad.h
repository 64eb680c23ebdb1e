// dvr::Dome_AD: the American Dynamics dome protocol and its paced asynchronous sender.
#pragma once

#include "runtime/request_handler.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "runtime/weak_shared_object.h"
#include "serial/dome.h"
#include "tools/time.h"

#include <array>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <string>

namespace dvr {

class SerialPort;

// One dome: frames of the address, a command byte, up to three data bytes and a checksum that makes
// all bytes add up to 0 modulo 256. A movement that reverses is stopped first. With the asynchronous
// sender (as the factory makes it) frames go out one per 100 ms run, and a newer frame of a movement
// kind replaces one of that kind still waiting; without it every frame is written at once. The port
// is not owned.
//
// Threads: the camera's calls, serialised by its dome lock; the sender's runs on a scheduler worker.
class Dome_AD final : public dvrDome_impl {
public:
    // The kind of a frame for the sender: the movements, and 6 for one never replaced.
    enum class OverwritableCmd { Pan = 0, Tilt = 1, Zoom = 2, Iris = 3, Focus = 4, None = 6 };

    // The sender's interface: a task that queues frames and can be cut off from the dome.
    class AsyncSenderTaskInterface : public Task {
    public:
        explicit AsyncSenderTaskInterface(int priority) : Task(priority) {}
        virtual void queueCommand(std::string frame, OverwritableCmd kind) = 0;
        virtual void abort() = 0;
    };

    // The queue of frames, drained one per run every sc_sendIntervalMs (never two runs closer than
    // sc_minimumGapMs by dvrTime::now), scheduling itself while frames wait. m_queueLock guards the
    // queue, the slots and the schedule handle; m_domeLock the back pointer; never held together.
    class AsyncSenderTask final : public AsyncSenderTaskInterface {
    public:
        static constexpr int sc_sendIntervalMs = 100;
        static constexpr int sc_minimumGapMs = 90;

        // Made through create, which hands the task its weak self handle.
        static dvrSharedObject<AsyncSenderTask> create(Dome_AD* dome);

        void execute() override;
        void queueCommand(std::string frame, OverwritableCmd kind) override;
        // No frame is written after it returns, and the repetition ends.
        void abort() override;

        // The frames waiting, oldest first.
        std::list<std::string> queued() const;

    private:
        explicit AsyncSenderTask(Dome_AD* dome) : AsyncSenderTaskInterface(-1), m_dome(dome) {}

        mutable std::recursive_mutex m_queueLock;
        std::list<std::string> m_queue;
        std::array<std::optional<std::list<std::string>::iterator>, 5> m_slots;
        RequestHandle m_schedule;
        std::recursive_mutex m_domeLock;
        Dome_AD* m_dome; // guarded by m_domeLock
        std::optional<dvrTime> m_lastRun;
        dvrWeakSharedObject<AsyncSenderTask> m_self;
    };

    Dome_AD(SerialPort* port, bool asynchronous);
    ~Dome_AD() override;

    void pan_tilt_zoom(int pan, int tilt, int zoom) override;
    void iris(int direction) override;
    void focus(int direction) override;
    // Presets 1 to 96; others send nothing.
    void storePreset(int preset) override;
    void gotoPreset(int preset) override;
    void flip() override;

    void pan(int speed);
    void tilt(int speed);
    void zoom(int direction);

    // The sender; empty without one.
    dvrSharedObject<AsyncSenderTask> const& sender() const { return m_sender; }

    static unsigned char calcChecksum(unsigned char address, unsigned char command, std::optional<unsigned char> b1,
                                      std::optional<unsigned char> b2, std::optional<unsigned char> b3);

private:
    void sendCommand(OverwritableCmd kind, unsigned char command, std::optional<unsigned char> b1 = {},
                     std::optional<unsigned char> b2 = {}, std::optional<unsigned char> b3 = {});
    void writeFrame(std::string const& frame);
    void panOrTilt(int speed, int& stored, unsigned char positive, unsigned char negative, unsigned char stop,
                   OverwritableCmd kind);
    void twoWay(int direction, int& stored, unsigned char positive, unsigned char negative, unsigned char stop,
                OverwritableCmd kind);

    SerialPort* const m_port;
    int m_focus = 0;
    int m_iris = 0;
    dvrSharedObject<AsyncSenderTask> m_sender;
};

} // namespace dvr
